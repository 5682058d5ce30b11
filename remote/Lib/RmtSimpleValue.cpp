/*
 * Gives scalar values their fallback conversions, which either pass the request to a neighbouring
 * conversion or throw an error naming the class. Forwarding goes through virtual calls, so a class
 * that overrides only GetInteger and SetInteger also answers for LargeInt, Cardinal, OID and
 * linked objects. Text and WideString are forwarded to SetString when stored, but have no such
 * route when read. No value is held at this level, and TypeCheck decides by the kind GetType
 * reports.
 */
#include "remote/Lib/RmtSimpleValue.h"

#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtObjectLinks.h"

namespace {

// The kinds a scalar's TypeCheck answers True for, besides 19: the family of its own kind.
int family(std::uint8_t code)
{
    switch (TRmtValueKind(code)) {
    case TRmtValueKind::Integer:
    case TRmtValueKind::Cardinal:
    case TRmtValueKind::LargeInt:
    case TRmtValueKind::OID:
        return 1;
    case TRmtValueKind::Float:
    case TRmtValueKind::Currency:
    case TRmtValueKind::DateTime:
        return 2;
    case TRmtValueKind::Text:
    case TRmtValueKind::String:
    case TRmtValueKind::WideString:
        return 3;
    default:
        // Adding 100 keeps these results clear of families 1 to 3 and different for each code, so
        // such a kind matches no other.
        return 100 + code;
    }
}

} // namespace

TRmtValuePtr TRmtSimpleValue::Extracted(TRmtValuePtr self)
{
    // Touch no member after this reset: self may be the last owner of the very object the method
    // runs on.
    self.reset();
    return nullptr;
}

// The answer is not symmetric: a ByteStream accepts String, yet a String refuses ByteStream, which
// has a family of its own.
bool TRmtSimpleValue::TypeCheck(std::uint8_t code) const
{
    const auto own = std::uint8_t(GetType());
    if (code == std::uint8_t(TRmtValueKind::Variant) || code == own)
        return true;
    // A byte stream also answers for the 8-bit string.
    if (own == std::uint8_t(TRmtValueKind::ByteStream))
        return code == std::uint8_t(TRmtValueKind::String);
    return family(code) == family(own);
}

// Never returns, which is why the getters that end in this call need no return statement.
void TRmtSimpleValue::CannotGet(const char *target) const
{
    throw EConvertError(
        QStringLiteral("Can not convert %1 to %2.").arg(QLatin1StringView(ClassName()), QLatin1StringView(target)));
}

void TRmtSimpleValue::CannotSet(const char *source) const
{
    throw EConvertError(
        QStringLiteral("Can not convert %1 to %2.").arg(QLatin1StringView(source), QLatin1StringView(ClassName())));
}

bool TRmtSimpleValue::GetBoolean() const
{
    CannotGet("Boolean");
}
TRmtCurrency TRmtSimpleValue::GetCurrency() const
{
    CannotGet("Currency");
}
TDateTime TRmtSimpleValue::GetDateTime() const
{
    CannotGet("TDateTime");
}
QString TRmtSimpleValue::GetException() const
{
    CannotGet("TRmtExceptionValue");
}
QString TRmtSimpleValue::GetVarName() const
{
    CannotGet("TRmtVariableName");
}
std::int32_t TRmtSimpleValue::GetInteger() const
{
    CannotGet("Integer");
}
double TRmtSimpleValue::GetFloat() const
{
    CannotGet("Float");
}
QByteArray TRmtSimpleValue::GetString() const
{
    CannotGet("AnsiString");
}
QString TRmtSimpleValue::GetWideString() const
{
    CannotGet("WideString");
}
QString TRmtSimpleValue::GetText() const
{
    CannotGet("Text");
}
TRmtStreamPtr TRmtSimpleValue::GetByteStream()
{
    CannotGet("TStream");
}
TRmtVariant TRmtSimpleValue::GetVariant() const
{
    CannotGet("Variant");
}

std::int64_t TRmtSimpleValue::GetLargeInt() const
{
    // Values pass through 32 bits here, so a class holding wider integers has to override this.
    return GetInteger();
}

std::uint32_t TRmtSimpleValue::GetCardinal() const
{
    // Keeps the low 32 bits without a range check: -1 reads as 4294967295.
    return std::uint32_t(GetLargeInt());
}

std::int64_t TRmtSimpleValue::GetOID() const
{
    return GetLargeInt();
}

TRmtObject *TRmtSimpleValue::GetLinkedObject() const
{
    TRmtObjectManager &manager = CheckActiveObjectManager();
    // The ID is read with GetLargeInt, so overriding GetOID alone does not change the lookup.
    return manager.FindObject(GetLargeInt());
}

void TRmtSimpleValue::SetNull(bool value)
{
    throw ERmtInfo(QStringLiteral("Can not re-set %1 to NULL.").arg(QLatin1StringView(ClassName())));
}

void TRmtSimpleValue::SetBoolean(bool)
{
    CannotSet("Boolean");
}
void TRmtSimpleValue::SetCurrency(TRmtCurrency)
{
    CannotSet("Currency");
}
void TRmtSimpleValue::SetDateTime(TDateTime)
{
    CannotSet("TDateTime");
}
void TRmtSimpleValue::SetException(const QString &)
{
    CannotSet("TRmtExceptionValue");
}
void TRmtSimpleValue::SetVarName(const QString &)
{
    CannotSet("TRmtVariableName");
}
void TRmtSimpleValue::SetInteger(std::int32_t)
{
    CannotSet("Integer");
}
void TRmtSimpleValue::SetFloat(double)
{
    CannotSet("Float");
}
void TRmtSimpleValue::SetString(const QByteArray &)
{
    CannotSet("AnsiString");
}
void TRmtSimpleValue::SetByteStream(const TRmtStream *)
{
    CannotSet("TStream");
}
bool TRmtSimpleValue::SetVariant(const TRmtVariant &)
{
    CannotSet("Variant");
}

void TRmtSimpleValue::SetCardinal(std::uint32_t value)
{
    SetLargeInt(std::int64_t(value));
}

void TRmtSimpleValue::SetLargeInt(std::int64_t value)
{
    // Only the low 32 bits go on. SetCardinal(4294967295) reaches SetInteger as -1, and
    // GetCardinal turns a stored -1 back into 4294967295.
    SetInteger(std::int32_t(std::uint32_t(value)));
}

void TRmtSimpleValue::SetOID(std::int64_t value)
{
    SetLargeInt(value);
}

void TRmtSimpleValue::SetLinkedObject(TRmtObject *value)
{
    TRmtObjectManager &manager = CheckActiveObjectManager();
    SetLargeInt(manager.FindOID(value));
}

void TRmtSimpleValue::SetWideString(const QString &value)
{
    // SetString receives UTF-8 bytes, not characters: a single "é" arrives as the two bytes C3 A9.
    SetString(RmtText::Utf8EncodeText(value));
}

void TRmtSimpleValue::SetText(const QString &value)
{
    SetString(RmtText::Utf8EncodeText(value));
}
