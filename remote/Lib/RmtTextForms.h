#pragma once
// Text forms of numbers and dates shared by the conversions and every encoding of the value
// model, and its UTF-8 codec. "." is the decimal point whatever the locale.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

// Days since 1899-12-30 00:00 in the whole part, the time of day as the fraction.
using TDateTime = double;

// A fixed-point amount: the value times 10000.
struct TRmtCurrency
{
    std::int64_t Scaled = 0;

    static constexpr std::int64_t Scale = 10000;
    // Rounded to 4 decimals, halves to even; EConvertError when out of range or not a number.
    static TRmtCurrency FromDouble(double value);
    double ToDouble() const { return double(Scaled) / double(Scale); }
    // Rounded to a whole amount, halves to even.
    std::int64_t Rounded() const;
    friend bool operator==(TRmtCurrency, TRmtCurrency) = default;
};

namespace RmtText {

QByteArray FormatInteger(std::int64_t value);
QByteArray FormatUnsigned(std::uint64_t value);
// The integer text padded on the left with "0" up to width.
QByteArray FormatPadded(std::int64_t value, int width);
// Optional sign and decimal digits; EConvertError naming the text otherwise.
std::int32_t ParseInt32(QByteArrayView text);
std::int64_t ParseInt64(QByteArrayView text);
// The same rules without raising.
bool TryParseInt64(QByteArrayView text, std::int64_t &value);

QByteArray FormatFloatDot(double value);
QByteArray FormatCurrencyDot(TRmtCurrency value);
double ParseFloatDot(QByteArrayView text);
TRmtCurrency ParseCurrencyDot(QByteArrayView text);

QByteArray FormatDateTimeText(TDateTime value);
TDateTime ParseDateTimeText(QByteArrayView text);
// EConvertError when the date or time does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// Each UTF-16 unit on its own: a surrogate pair becomes two three-byte sequences, as peers expect.
QByteArray Utf8EncodeText(QStringView text);
// Two- and three-byte sequences as the peers write them, four-byte sequences as surrogate pairs;
// a cut or malformed sequence makes the whole result empty.
QString Utf8DecodeText(QByteArrayView bytes);

// ASCII a to z turned to upper case, every other character as it is.
QString FoldName(QStringView name);
QByteArray FoldAscii(QByteArrayView text);
// The text rule of Boolean payloads and conversions: empty, "0", "F", "N", "FALSE" and "NO"
// (ASCII case folded) are False.
bool TextToBoolean(QByteArrayView text);

} // namespace RmtText
