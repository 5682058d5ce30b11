#pragma once
// The roots of the value model: every library object is a TRmtObject; every value of a remote
// call, result, portal message or stored setting is a TRmtValueObject, owned by exactly one
// container or by the code that created it.

#include "remote/Lib/RmtKinds.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <memory>

class TRmtCodeReader;
class TRmtVariant;

class TRmtObject
{
public:
    virtual ~TRmtObject() = default;
    // The class name, as the error texts quote it ("TRmtStringValue").
    virtual const char *ClassName() const = 0;
};

class TRmtValueObject : public TRmtObject
{
public:
    // Fills this object from one of the same class.
    virtual void CopyFrom(const TRmtValueObject &source) = 0;
    // Called when a container hands this object out without freeing it; answers what the taker now
    // owns: a scalar frees itself (nothing), a composite is the taker's.
    virtual std::unique_ptr<TRmtValueObject> Extracted(std::unique_ptr<TRmtValueObject> self) { return self; }
    virtual TRmtValueKind GetType() const = 0;
    virtual bool TypeCheck(std::uint8_t code) const = 0;
    // Reads this empty object's own kind at the reader's position and moves past it.
    virtual void from_Code(TRmtCodeReader &reader) = 0;
    virtual std::unique_ptr<TRmtValueObject> copyOf() const = 0;
    // Appends the object's code to buffer.
    virtual void to_Code(QByteArray &buffer) const = 0;

    // The XML-RPC and JSON forms (RmtXmlRpc*.cpp, RmtJson*.cpp): append the object's text, or read
    // this empty object's own kind at at and move past it.
    void to_XMLRPC(QByteArray &buffer) const;
    void to_JSON(QByteArray &buffer) const;
    void from_XMLrpc(QByteArrayView data, qsizetype &at);
    void from_JSON(QStringView data, qsizetype &at);

    QByteArray ToCodeString() const;
    // Reads this object from data at at and moves at past it (left as it was on failure).
    void ReadCodeAt(QByteArrayView data, qsizetype &at);
};

using TRmtValuePtr = std::unique_ptr<TRmtValueObject>;

// A new empty object of the kind: none for 0, an empty TRmtValue for 19, ERmtInfo for others.
TRmtValuePtr ObjectFromType(std::uint8_t code);
// A new scalar holding the Variant's value, none for empty and null; EConvertError for tags
// without a value class.
TRmtValuePtr ObjectFromVariant(const TRmtVariant &value);
// True when obj is absent or a null, variable name, exception or scalar: nothing to descend into.
bool IsSimpleValue(const TRmtValueObject *obj);

// Hands obj out of its container (see TRmtValueObject::Extracted).
inline TRmtValuePtr ExtractObject(TRmtValuePtr obj)
{
    TRmtValueObject *raw = obj.get();
    return raw ? raw->Extracted(std::move(obj)) : nullptr;
}
