#pragma once
// The base of the scalar values: every conversion between value types, with the default each
// scalar class keeps where it has no conversion of its own. The defaults chain (LargeInt through
// Integer, Cardinal through LargeInt, Text through String) before they refuse.

#include "remote/Lib/RmtObject.h"
#include "remote/Lib/RmtStream.h"
#include "remote/Lib/RmtTextForms.h"
#include "remote/Lib/RmtVariant.h"

#include <QString>
#include <cstdint>

class TRmtSimpleValue : public TRmtValueObject
{
public:
    // A scalar handed out of its container frees itself: its value is gone.
    TRmtValuePtr Extracted(TRmtValuePtr self) override;
    // Its own kind, 19 and the related kinds (the integers among each other, ...).
    bool TypeCheck(std::uint8_t code) const override;

    virtual bool GetBoolean() const;
    virtual TRmtCurrency GetCurrency() const;
    virtual TDateTime GetDateTime() const;
    virtual QString GetException() const;
    virtual QString GetVarName() const;
    virtual std::int32_t GetInteger() const;
    virtual std::uint32_t GetCardinal() const;
    virtual std::int64_t GetLargeInt() const;
    virtual double GetFloat() const;
    virtual QByteArray GetString() const;
    virtual QString GetWideString() const;
    virtual QString GetText() const;
    virtual TRmtStreamPtr GetByteStream();
    virtual std::int64_t GetOID() const;
    // The object the calling thread's active object manager finds for the ID.
    virtual TRmtObject *GetLinkedObject() const;

    // True stores the class's null value; False does nothing.
    virtual void SetNull(bool value);
    virtual void SetBoolean(bool value);
    virtual void SetCurrency(TRmtCurrency value);
    virtual void SetDateTime(TDateTime value);
    virtual void SetException(const QString &value);
    virtual void SetVarName(const QString &value);
    virtual void SetInteger(std::int32_t value);
    virtual void SetCardinal(std::uint32_t value);
    virtual void SetLargeInt(std::int64_t value);
    virtual void SetFloat(double value);
    virtual void SetString(const QByteArray &value);
    virtual void SetWideString(const QString &value);
    virtual void SetText(const QString &value);
    virtual void SetByteStream(const TRmtStream *value);
    virtual void SetOID(std::int64_t value);
    virtual void SetLinkedObject(TRmtObject *value);
    virtual TRmtVariant GetVariant() const;
    // Stores the Variant when the class accepts its tag and answers whether it did.
    virtual bool SetVariant(const TRmtVariant &value);

protected:
    [[noreturn]] void CannotGet(const char *target) const;
    [[noreturn]] void CannotSet(const char *source) const;
};
