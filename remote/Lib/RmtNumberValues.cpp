// Boolean, the integers, Float, Currency and DateTime: conversions that need more than a line,
// and their code forms (plain; the zero value has an empty payload).

#include "remote/Lib/RmtCode.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtScalars.h"

#include <cmath>

namespace {

// Rounded to the nearest whole number, halves to the even one; EConvertError beyond 64 bits.
std::int64_t roundedToInt64(double value, const char *className, bool truncate)
{
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4. Truncation drops the fraction toward zero.
    const double whole = truncate ? std::trunc(value) : std::nearbyint(value);
    // The limit is 2 to the power of 63. It is itself too large for the type, hence >=, while its
    // negative still fits, hence <. NaN and the infinities fail isfinite; converting any of these
    // would be undefined.
    if (!std::isfinite(whole) || whole >= 9.2233720368547758e18 || whole < -9.2233720368547758e18)
        throw EConvertError(QStringLiteral("Can not convert %1 to Integer.").arg(QLatin1StringView(className)));
    return std::int64_t(whole);
}

QByteArrayView letters(TRmtValueKind kind)
{
    return RmtKinds::Letters(std::uint8_t(kind));
}

} // namespace

// Takes the target first, though the message names the source first. It always raises, so callers
// need no path after it.
void RmtCopyMismatch(const TRmtObject &target, const TRmtObject &source)
{
    throw ERmtInfo(QStringLiteral("Can not copy %1 into %2.")
                       .arg(QLatin1StringView(source.ClassName()), QLatin1StringView(target.ClassName())));
}

void TRmtBooleanValue::from_Code(TRmtCodeReader &reader)
{
    Value = RmtText::TextToBoolean(reader.ReadPlain("B"));
}

// False is the zero value here and has an empty payload; only true writes a letter.
void TRmtBooleanValue::to_Code(QByteArray &buffer) const
{
    RmtCode::WritePlain(buffer, "B", Value ? "T" : "");
}

// Accepts a Boolean variant only. For another tag it returns false and leaves Value as it was, as
// the other SetVariant methods here do.
bool TRmtBooleanValue::SetVariant(const TRmtVariant &value)
{
    if (value.GetTag() != TRmtVariant::VT_BOOL)
        return false;
    Value = value.AsBoolean();
    return true;
}

// Shared by the four integer kinds, with K supplying the expected letters. The 32-bit signed kind
// has its own parser; the others are read as 64-bit and converted to T.
template<class Derived, class T, TRmtValueKind K> void TRmtIntegerOf<Derived, T, K>::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPlain(letters(K));
    if (payload.isEmpty())
        Value = 0;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        Value = RmtText::ParseInt32(payload);
    else
        Value = T(RmtText::ParseInt64(payload));
}

template<class Derived, class T, TRmtValueKind K> void TRmtIntegerOf<Derived, T, K>::to_Code(QByteArray &buffer) const
{
    // Widened to 64 bits before formatting, so a Cardinal of 4294967295 is written with that value
    // and not as a negative number.
    RmtCode::WritePlain(buffer, letters(K), Value == 0 ? QByteArray() : RmtText::FormatInteger(std::int64_t(Value)));
}

// The template bodies are in this file, so other files can link only to the kinds instantiated
// here. A new integer kind needs its own line.
template class TRmtIntegerOf<TRmtIntegerValue, std::int32_t, TRmtValueKind::Integer>;
template class TRmtIntegerOf<TRmtCardinalValue, std::uint32_t, TRmtValueKind::Cardinal>;
template class TRmtIntegerOf<TRmtLargeIntValue, std::int64_t, TRmtValueKind::LargeInt>;
template class TRmtIntegerOf<TRmtOIDValue, std::int64_t, TRmtValueKind::OID>;

// Rounds, unlike the DateTime version, which truncates.
std::int64_t TRmtFloatValue::GetLargeInt() const
{
    return roundedToInt64(Value, ClassName(), false);
}

void TRmtFloatValue::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPlain("F");
    Value = payload.isEmpty() ? 0.0 : RmtText::ParseFloatDot(payload);
}

void TRmtFloatValue::to_Code(QByteArray &buffer) const
{
    // Negative zero compares equal to 0 as well, so it is written empty and read back as plain
    // 0.0.
    RmtCode::WritePlain(buffer, "F", Value == 0 ? QByteArray() : RmtText::FormatFloatDot(Value));
}

bool TRmtFloatValue::SetVariant(const TRmtVariant &value)
{
    if (value.GetTag() != TRmtVariant::VT_R4 && value.GetTag() != TRmtVariant::VT_R8)
        return false;
    Value = value.AsDouble();
    return true;
}

void TRmtCurrencyValue::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPlain("C");
    Value = payload.isEmpty() ? TRmtCurrency{} : RmtText::ParseCurrencyDot(payload);
}

void TRmtCurrencyValue::to_Code(QByteArray &buffer) const
{
    // Tests the scaled integer, so the zero check is exact and no small amount is taken for zero.
    RmtCode::WritePlain(buffer, "C", Value.Scaled == 0 ? QByteArray() : RmtText::FormatCurrencyDot(Value));
}

bool TRmtCurrencyValue::SetVariant(const TRmtVariant &value)
{
    if (value.GetTag() != TRmtVariant::VT_CY)
        return false;
    Value = value.AsCurrency();
    return true;
}

// Truncates so that the time of day never moves the result to the next day: 2.75 gives 2, where
// rounding would give 3.
std::int64_t TRmtDateTimeValue::GetLargeInt() const
{
    return roundedToInt64(Value, ClassName(), true);
}

void TRmtDateTimeValue::from_Code(TRmtCodeReader &reader)
{
    const QByteArrayView payload = reader.ReadPlain("D");
    Value = payload.isEmpty() ? 0.0 : RmtText::ParseDateTimeText(payload);
}

void TRmtDateTimeValue::to_Code(QByteArray &buffer) const
{
    // Has no zero test of its own, unlike the number kinds above: FormatDateTimeText gets 0 as
    // well.
    RmtCode::WritePlain(buffer, "D", RmtText::FormatDateTimeText(Value));
}

// Plain floating-point variants are taken along with VT_DATE, as the value is held as a double in
// any case. The Float version does not accept VT_DATE in return.
bool TRmtDateTimeValue::SetVariant(const TRmtVariant &value)
{
    const auto tag = value.GetTag();
    if (tag != TRmtVariant::VT_R4 && tag != TRmtVariant::VT_R8 && tag != TRmtVariant::VT_DATE)
        return false;
    Value = value.AsDouble();
    return true;
}
