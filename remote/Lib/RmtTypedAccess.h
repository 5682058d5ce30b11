#pragma once
// The typed accessors every container offers on its slots (a record's or data set's field by name,
// an array's item by index): getters that convert what is stored, with the null defaults, and
// setters that reuse a stored scalar of the right class or store a new one.

#include "remote/Lib/RmtScalars.h"
#include "remote/Lib/RmtVariant.h"

#include "remote/Lib/RmtErrors.h"
#include <QByteArray>
#include <QString>

#include <typeinfo>

class TRmtValue;
class TRmtRecord;
class TRmtFunctionInfo;
class TRmtArray;
class TRmtDataSet;

// The getter rules on a stored object, shared by every container: absent gives the null default, a
// nested TRmtValue is followed to its content, a scalar answers through its own conversion, a
// composite gives its text form to the text getters and is refused with "<prefix><class> to ..."
// by the others.
namespace RmtAccess {

const TRmtValueObject *Content(const TRmtValueObject *obj);
TRmtValueObject *Content(TRmtValueObject *obj);

bool Boolean(const TRmtValueObject *obj, const char *prefix);
std::int32_t Integer(const TRmtValueObject *obj, const char *prefix);
std::uint32_t Cardinal(const TRmtValueObject *obj, const char *prefix);
std::int64_t LargeInt(const TRmtValueObject *obj, const char *prefix);
TDateTime DateTime(const TRmtValueObject *obj, const char *prefix);
QByteArray String(const TRmtValueObject *obj, const char *prefix);
QString WideString(const TRmtValueObject *obj, const char *prefix);
QString Text(const TRmtValueObject *obj, const char *prefix);
QString Exception(const TRmtValueObject *obj, const char *prefix);
TRmtStreamPtr ByteStream(TRmtValueObject *obj, const char *prefix);
// The stored container of the class (or a subclass); none when null.
TRmtRecord *Record(TRmtValueObject *obj, const char *prefix);
TRmtFunctionInfo *FunctionInfo(TRmtValueObject *obj, const char *prefix);
TRmtArray *Array(TRmtValueObject *obj, const char *prefix);
TRmtDataSet *DataSet(TRmtValueObject *obj, const char *prefix);
// ERmtInfo for a stored composite: a Variant cannot replace it.
void CheckVariantTarget(const TRmtValueObject *obj);

// The replace rule of a record field or array slot: the same object does nothing, none frees the
// old object, a scalar or null is replaced, a TRmtValue takes the new object itself, any other
// composite refuses with ERmtInfo assigned().
template<class Message> void ReplaceSlot(TRmtValuePtr &slot, TRmtValuePtr obj, Message &&assigned);
// When held is a TRmtValue, it takes obj through its own SetObject.
bool PassToValue(TRmtValueObject &held, TRmtValuePtr &obj);
bool IsScalar(const TRmtValueObject *obj);

constexpr const char *ContainerPrefix = "Can not convert ";
constexpr const char *ValuePrefix = "Unable to convert ";

} // namespace RmtAccess

template<class Message> void RmtAccess::ReplaceSlot(TRmtValuePtr &slot, TRmtValuePtr obj, Message &&assigned)
{
    if (obj.get() == slot.get()) {
        // Handed what the slot owns already: nothing changes, and it stays owned once.
        (void)obj.release();
        return;
    }
    if (!obj || !slot || IsScalar(slot.get())) {
        slot = std::move(obj);
        return;
    }
    if (!PassToValue(*slot, obj))
        throw ERmtInfo(assigned());
}

// Derived provides GetObject (Key), SetObject (Key, TRmtValuePtr) and AutoCreate.
template<class Derived, class Key> class TRmtTypedAccess
{
public:
    bool GetBoolean(const Key &key) const { return RmtAccess::Boolean(Stored(key), Prefix); }
    std::int32_t GetInteger(const Key &key) const { return RmtAccess::Integer(Stored(key), Prefix); }
    std::uint32_t GetCardinal(const Key &key) const { return RmtAccess::Cardinal(Stored(key), Prefix); }
    std::int64_t GetLargeInt(const Key &key) const { return RmtAccess::LargeInt(Stored(key), Prefix); }
    TDateTime GetDateTime(const Key &key) const { return RmtAccess::DateTime(Stored(key), Prefix); }
    QByteArray GetString(const Key &key) const { return RmtAccess::String(Stored(key), Prefix); }
    QString GetWideString(const Key &key) const { return RmtAccess::WideString(Stored(key), Prefix); }
    QString GetText(const Key &key) const { return RmtAccess::Text(Stored(key), Prefix); }
    // The stream stays owned by the stored byte-stream value (and whoever else took it).
    TRmtStreamPtr GetByteStream(const Key &key) { return RmtAccess::ByteStream(Self().GetObject(key), Prefix); }
    // The stored container; when null, none or, with AutoCreate, a new empty one stored there.
    TRmtRecord *GetRecord(const Key &key);
    TRmtFunctionInfo *GetFunctionInfo(const Key &key);
    TRmtArray *GetArray(const Key &key);
    TRmtDataSet *GetDataSet(const Key &key);
    bool GetNull(const Key &key) const { return Self().GetObject(key) == nullptr; }
    // The stored object's kind code, 0 when null.
    std::uint8_t GetValueType(const Key &key) const;

    void SetBoolean(const Key &key, bool value) { Store<TRmtBooleanValue>(key, value); }
    void SetInteger(const Key &key, std::int32_t value) { Store<TRmtIntegerValue>(key, value); }
    void SetCardinal(const Key &key, std::uint32_t value) { Store<TRmtCardinalValue>(key, value); }
    void SetLargeInt(const Key &key, std::int64_t value) { Store<TRmtLargeIntValue>(key, value); }
    void SetDateTime(const Key &key, TDateTime value) { Store<TRmtDateTimeValue>(key, value); }
    void SetString(const Key &key, const QByteArray &value) { Store<TRmtStringValue>(key, value); }
    void SetText(const Key &key, const QString &value) { Store<TRmtTextValue>(key, value); }
    void SetException(const Key &key, const QString &value) { Store<TRmtExceptionValue>(key, value); }
    // True frees and clears the slot; False does nothing.
    void SetNull(const Key &key, bool value);
    void SetAsObject(const Key &key, TRmtValuePtr obj) { Self().SetObject(key, std::move(obj)); }
    // Stores a copy of record; none frees and clears the slot.
    void SetRecord(const Key &key, const TRmtRecord *record) { Self().SetObjectCopy(key, record); }
    // Stores the Variant in a scalar that accepts it, else in a new scalar of its type (null for an
    // empty or null Variant); a stored composite refuses.
    void SetVariant(const Key &key, const TRmtVariant &value);
    // Stores a copy of obj (the container keeps none of the caller's); obj stored already does nothing.
    void SetObjectCopy(const Key &key, const TRmtValueObject *obj);

    TRmtRecord *NewRecord(const Key &key);
    TRmtFunctionInfo *NewFunction(const Key &key, const QString &functionName);
    TRmtArray *NewArray(const Key &key);
    TRmtDataSet *NewDataSet(const Key &key);
    // Empties the byte stream stored in the slot, or stores a new one; answers its stream.
    TRmtStreamPtr NewByteStream(const Key &key);

private:
    static constexpr const char *Prefix = RmtAccess::ContainerPrefix;

    const Derived &Self() const { return static_cast<const Derived &>(*this); }
    Derived &Self() { return static_cast<Derived &>(*this); }
    const TRmtValueObject *Stored(const Key &key) const { return Self().GetObject(key); }

    template<class Scalar, class V> void Store(const Key &key, const V &value)
    {
        TRmtValueObject *stored = Self().GetObject(key);
        if (stored && typeid(*stored) == typeid(Scalar))
            static_cast<Scalar *>(stored)->Value = value;
        else
            Self().SetObject(key, std::make_unique<Scalar>(value));
    }
    template<class Container> Container *StoreNew(const Key &key, std::unique_ptr<Container> made);
};
