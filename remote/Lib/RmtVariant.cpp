/*
 * Builds tagged values and reads their text back. Each factory fills only the payload member its
 * tag uses and leaves the others at their defaults, so the defaulted equality, which compares all
 * members, depends on the tag and that payload alone.
 */
#include "remote/Lib/RmtVariant.h"

#include "core/Cp949.h"

TRmtVariant TRmtVariant::Boolean(bool value)
{
    TRmtVariant v(VT_BOOL);
    v.FInteger = value ? 1 : 0;
    return v;
}

TRmtVariant TRmtVariant::Integer(Tag tag, std::int64_t value)
{
    TRmtVariant v(tag);
    // The casts wrap rather than clamp: 300 as VT_UI1 becomes 44, and 200 as VT_I1 becomes -56.
    // VT_I8 takes the default branch uncut.
    switch (tag) {
    case VT_I1:
        v.FInteger = std::int8_t(value);
        break;
    case VT_I2:
        v.FInteger = std::int16_t(value);
        break;
    case VT_I4:
        v.FInteger = std::int32_t(value);
        break;
    case VT_UI1:
        v.FInteger = std::uint8_t(value);
        break;
    case VT_UI2:
        v.FInteger = std::uint16_t(value);
        break;
    case VT_UI4:
        v.FInteger = std::uint32_t(value);
        break;
    default:
        v.FInteger = value;
        break;
    }
    return v;
}

TRmtVariant TRmtVariant::Float(Tag tag, double value)
{
    TRmtVariant v(tag);
    // A VT_R4 is rounded to single precision at once, so the stored double holds just what that
    // type can carry.
    v.FFloat = tag == VT_R4 ? double(float(value)) : value;
    return v;
}

TRmtVariant TRmtVariant::Currency(TRmtCurrency value)
{
    TRmtVariant v(VT_CY);
    // The scaled integer is kept as it is, so AsCurrency returns it without a detour through
    // floating point.
    v.FInteger = value.Scaled;
    return v;
}

TRmtVariant TRmtVariant::Text(const QString &value, Tag tag)
{
    TRmtVariant v(tag);
    v.FText = value;
    return v;
}

TRmtVariant TRmtVariant::AnsiString(const QByteArray &value)
{
    TRmtVariant v(VT_ANSISTRING);
    v.FBytes = value;
    return v;
}

bool TRmtVariant::IsInteger() const
{
    // Booleans and currency also live in FInteger but do not count as integers here.
    switch (FTag) {
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
        return true;
    default:
        return false;
    }
}

QString TRmtVariant::AsText() const
{
    // A tag that is not text gives an empty string, since FText was never filled.
    return FTag == VT_ANSISTRING ? Cp949::toUnicode(FBytes) : FText;
}

QByteArray TRmtVariant::AsAnsiString() const
{
    return FTag == VT_ANSISTRING ? FBytes : Cp949::fromUnicode(FText);
}
