/*
 * Converts integers, floats, currency amounts, dates and UTF-16 text to bytes and back,
 * independent of locale. Number parsers check the complete text and throw EConvertError quoting
 * it, while TryParseInt64 reports failure by its result and the UTF-8 decoder by an empty string.
 * TryParseInt64 also reads the fields of a date, and currency text is read digit by digit before a
 * double is tried. Nothing is kept between calls, so the functions can be called in any order.
 */
#include "remote/Lib/RmtTextForms.h"

#include "remote/Lib/RmtErrors.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Julian day of 1899-12-30, day 0 of TDateTime.
constexpr qint64 DayZeroJulian = 2415019;
// The dates a TDateTime can name: 0001-01-01 to 9999-12-31.
constexpr qint64 FirstDay = -693593;
constexpr qint64 LastDay = 2958465;
constexpr qint64 MsPerDay = 86400000;

QString quoted(QByteArrayView text)
{
    // Quotes at most 100 bytes, so a huge input cannot blow up the message. Latin-1 gives each
    // byte one character, whatever the encoding of the input.
    return QStringLiteral("'%1'").arg(QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 100))));
}

[[noreturn]] void notInteger(QByteArrayView text)
{
    throw EConvertError(QStringLiteral("%1 is not a valid integer value").arg(quoted(text)));
}

[[noreturn]] void notFloat(QByteArrayView text)
{
    throw EConvertError(QStringLiteral("%1 is not a valid floating point value").arg(quoted(text)));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Sign, digits, an optional "." with digits, an optional exponent; nothing else.
bool isDecimalText(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass while "-" and "."
    // fail.
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(text[i]))
            ++i, ++exponent;
        // An exponent mark needs a digit after it: "1E" and "1E+" are refused.
        if (exponent == 0)
            return false;
    }
    // Leftover characters refuse the text, as with the second point in "1.2.3".
    return i == n;
}

QByteArrayView trimSpaces(QByteArrayView text)
{
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

} // namespace

TRmtCurrency TRmtCurrency::FromDouble(double value)
{
    // Under the default rounding mode nearbyint takes halves to even: 0.03125 scales to 312.5 and
    // becomes 312, while 0.09375 scales to 937.5 and becomes 938.
    const double scaled = std::nearbyint(value * double(Scale));
    // The limit is 2^63, which a double holds exactly. It is excluded at the top, because the
    // largest int64 is one less, but allowed at the bottom. The test must precede the cast, which
    // is undefined for values that do not fit.
    if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 || scaled < -9.2233720368547758e18)
        throw EConvertError(QStringLiteral("Value out of the Currency range."));
    return TRmtCurrency{std::int64_t(scaled)};
}

std::int64_t TRmtCurrency::Rounded() const
{
    // Division truncates toward zero, so the remainder has the sign of the amount and both
    // directions need a branch. Scaled 25000 gives 2 with rest 5000 and stays 2; 35000 gives 3
    // with the same rest and becomes 4; -35000 becomes -4.
    std::int64_t whole = Scaled / Scale;
    const std::int64_t rest = Scaled % Scale;
    const std::int64_t half = Scale / 2;
    if (rest > half || (rest == half && whole % 2 != 0))
        ++whole;
    else if (rest < -half || (rest == -half && whole % 2 != 0))
        --whole;
    return whole;
}

namespace RmtText {

QByteArray FormatInteger(std::int64_t value)
{
    // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
    // room and its error needs no check.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QByteArray(buffer, end - buffer);
}

QByteArray FormatUnsigned(std::uint64_t value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QByteArray(buffer, end - buffer);
}

QByteArray FormatPadded(std::int64_t value, int width)
{
    // The width is a minimum: a longer number is not cut, so 12345 at width 4 keeps its five
    // digits.
    return FormatInteger(value).rightJustified(width, '0');
}

bool TryParseInt64(QByteArrayView text, std::int64_t &value)
{
    if (text.isEmpty())
        return false;
    const char *begin = text.data();
    const char *end = begin + text.size();
    // from_chars accepts a leading "-" but not "+", so the plus is skipped by hand.
    const bool plus = *begin == '+';
    if (plus)
        ++begin;
    // Without the second test "+-5" would be read as -5.
    if (begin == end || (plus && *begin == '-'))
        return false;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    // The number must end where the text ends. For "12x" the value is already set to 12 when this
    // returns false, so callers may use it only after true.
    return error == std::errc() && ptr == end;
}

std::int64_t ParseInt64(QByteArrayView text)
{
    std::int64_t value = 0;
    if (!TryParseInt64(text, value))
        notInteger(text);
    return value;
}

std::int32_t ParseInt32(QByteArrayView text)
{
    std::int64_t value = 0;
    // Parsing in 64 bits first lets the range be tested afterwards: "3000000000" is a valid int64
    // but is refused here.
    if (!TryParseInt64(text, value) || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        notInteger(text);
    return std::int32_t(value);
}

QByteArray FormatFloatDot(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0 and leaves here too, so "-0" is never produced.
    if (value == 0)
        return "0";
    // d.dddddddddddddde+X: 15 significant digits, correctly rounded.
    char buffer[40];
    // Precision 14 means one digit before the point and 14 after it. The sum 0.1 + 0.2 is thereby
    // written as 3.00000000000000e-01 and ends up as "0.3".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14).ptr;
    const QByteArrayView text(buffer, end - buffer);
    const bool negative = text.front() == '-';
    const qsizetype e = text.indexOf('e');
    QByteArray digits;
    digits.reserve(15);
    for (char c : text.first(e))
        if (isDigit(c))
            digits.append(c);
    // Trailing zeros are dropped but one digit stays, as the layouts below need at least one.
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    // The exponent text has a sign and at least two digits, such as "+03"; ParseInt64 accepts both
    // the plus and the leading zero.
    const int exponent = int(ParseInt64(text.sliced(e + 1)));

    QByteArray out;
    if (negative)
        out.append('-');
    // Exponents -4 to 14 are written without "E". With at most 15 digits, exponent 14 is the last
    // at which the digits reach the units place without filler zeros beyond the precision.
    if (exponent > -5 && exponent < 15) {
        if (exponent < 0) {
            out.append("0.");
            // For 0.00012 the digits are "12" and the exponent is -4, so three zeros go in
            // between.
            out.append(QByteArray(-exponent - 1, '0'));
            out.append(digits);
        } else if (digits.size() <= exponent + 1) {
            out.append(digits);
            // For 1500 the digits are "15" and the exponent is 3, so two zeros are added.
            out.append(QByteArray(exponent + 1 - digits.size(), '0'));
        } else {
            // For 12.5 the digits are "125" and the exponent is 1, so the point falls after two
            // digits.
            out.append(digits.first(exponent + 1));
            out.append('.');
            out.append(digits.sliced(exponent + 1));
        }
        return out;
    }
    // Scientific form drops the plus and the padding of the exponent: 1.5e+20 becomes "1.5E20" and
    // 1e-07 becomes "1E-7".
    out.append(digits.front());
    if (digits.size() > 1) {
        out.append('.');
        out.append(digits.sliced(1));
    }
    out.append('E');
    out.append(FormatInteger(exponent));
    return out;
}

QByteArray FormatCurrencyDot(TRmtCurrency value)
{
    const std::int64_t scaled = value.Scaled;
    // The magnitude as unsigned, so the lowest amount does not overflow.
    const std::uint64_t magnitude = scaled < 0 ? 0 - std::uint64_t(scaled) : std::uint64_t(scaled);
    // The sign is written separately because the whole part may be 0: scaled -5000 has to give
    // "-0.5".
    QByteArray out = scaled < 0 ? QByteArray("-") : QByteArray();
    out.append(FormatUnsigned(magnitude / TRmtCurrency::Scale));
    // The remainder needs its leading zeros back before the trailing ones go: scaled 10500 leaves
    // 500, which becomes "0500", then "05", and the result is "1.05".
    QByteArray fraction = FormatUnsigned(magnitude % TRmtCurrency::Scale).rightJustified(4, '0');
    while (fraction.endsWith('0'))
        fraction.chop(1);
    if (!fraction.isEmpty()) {
        out.append('.');
        out.append(fraction);
    }
    return out;
}

double ParseFloatDot(QByteArrayView text)
{
    const QByteArrayView trimmed = trimSpaces(text);
    // The syntax check comes first because from_chars alone would accept words such as "inf" and
    // "nan". Errors quote the text as passed in, untrimmed.
    if (!isDecimalText(trimmed))
        notFloat(text);
    const char *begin = trimmed.data();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), value);
    // Well-formed text can still exceed the range of a double, as "1E999" does.
    if (error != std::errc() || !std::isfinite(value))
        notFloat(text);
    return value;
}

namespace {

// Sign, digits and up to any number of decimals without exponent, read exactly (a double would
// lose the last decimals of large amounts); the fifth decimal and beyond round half to even.
bool parseCurrencyExactly(QByteArrayView text, TRmtCurrency &out)
{
    // Texts with an exponent are left to the double path in ParseCurrencyDot.
    if (!isDecimalText(text) || text.contains('E') || text.contains('e'))
        return false;
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+')
        text = text.sliced(1);
    const qsizetype dot = text.indexOf('.');
    const QByteArrayView whole = dot < 0 ? text : text.first(dot);
    const QByteArrayView fraction = dot < 0 ? QByteArrayView() : text.sliced(dot + 1);
    unsigned __int128 scaled = 0;
    for (const char c : whole) {
        scaled = scaled * 10 + unsigned(c - '0');
        // Stopping above 2^64 keeps the 128-bit sum from wrapping on endless digits and leaves
        // room for the four decimals that follow.
        if (scaled > (unsigned __int128)(1) << 64)
            return false;
    }
    // Takes exactly four decimals, counting absent ones as 0: "1.5" becomes 15000.
    for (qsizetype i = 0; i < 4; ++i)
        scaled = scaled * 10 + (i < fraction.size() ? unsigned(fraction[i] - '0') : 0u);
    if (fraction.size() > 4) {
        const char first = fraction[4];
        const bool rest = std::any_of(fraction.begin() + 5, fraction.end(), [](char c) { return c != '0'; });
        // "1.00005" is a tie on the even 10000 and stays; "1.00015" is a tie on the odd 10001 and
        // becomes 10002; "1.000051" lies above the tie and becomes 10001.
        if (first > '5' || (first == '5' && (rest || scaled % 2 == 1)))
            ++scaled;
    }
    // The negative side reaches one unit further, to 2^63. The check follows the rounding, which
    // may itself have passed the limit.
    const unsigned __int128 limit = negative ? (unsigned __int128)(1) << 63 : ((unsigned __int128)(1) << 63) - 1;
    if (scaled > limit)
        return false;
    // Negating as unsigned avoids signed overflow for the lowest amount.
    out.Scaled = negative ? std::int64_t(0 - std::uint64_t(scaled)) : std::int64_t(scaled);
    return true;
}

} // namespace

TRmtCurrency ParseCurrencyDot(QByteArrayView text)
{
    TRmtCurrency exact;
    // A refusal here covers bad syntax as well as exponents. The double path then throws for the
    // former and reads "1.5E3" as scaled 15000000.
    if (parseCurrencyExactly(trimSpaces(text), exact))
        return exact;
    return TRmtCurrency::FromDouble(ParseFloatDot(text));
}

TDateTime EncodeDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    // QDate also knows years before 1 and after 9999, so its own validity test is not enough.
    if (year < 1 || year > 9999 || !date.isValid())
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // 1900-01-01 has Julian day 2415021 and so gives 2.
    return double(date.toJulianDay() - DayZeroJulian);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    // The result stays below 1, so adding it to a date cannot move the day: 18:00 is 64800000 ms
    // and gives 0.75.
    return double(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / double(MsPerDay);
}

QByteArray FormatDateTimeText(TDateTime value)
{
    // Exactly 0 yields empty text, so midnight of 1899-12-30 has no written form.
    if (value == 0 || !std::isfinite(value))
        return {};
    // Before day 0 the fraction still counts forward from midnight, hence the truncation and the
    // absolute value: -1.25 is 06:00 on 1899-12-29, written "1899-12-29 6:0:0.0".
    const double whole = std::trunc(value);
    qint64 ms = qint64(std::llround(std::fabs(value - whole) * double(MsPerDay)));
    // Rounding can reach a full day; the cap holds it at the last millisecond instead of showing
    // hour 24.
    if (ms >= MsPerDay)
        ms = MsPerDay - 1;

    QByteArray time;
    if (ms != 0) {
        // Fields are unpadded, and the part after the point is a count of milliseconds, not a
        // decimal fraction: 7 ms is written ".7" and parsed back as 7.
        time = FormatInteger(ms / 3600000) + ':' + FormatInteger(ms / 60000 % 60) + ':' +
               FormatInteger(ms / 1000 % 60) + '.' + FormatInteger(ms % 1000);
    }
    // Day 0 stands for "no date", so 0.5 gives just "12:0:0.0". Days outside the calendar range
    // also lose their date part, which must happen before the cast to an integer.
    if (whole == 0 || whole < double(FirstDay) || whole > double(LastDay))
        return time;
    const QDate date = QDate::fromJulianDay(qint64(whole) + DayZeroJulian);
    QByteArray out = FormatInteger(date.year()) + '-' + FormatInteger(date.month()) + '-' + FormatInteger(date.day());
    if (!time.isEmpty())
        out += ' ' + time;
    return out;
}

namespace {

// Consumes one field of a date-time text: up to its separator and at most maxLength characters.
class DateTimeFields
{
public:
    explicit DateTimeFields(QByteArrayView text)
        : FRest(trimSpaces(text))
    {}
    QByteArrayView Rest() const { return FRest; }

    int Take(qsizetype maxLength, char separator, bool emptyIsZero = false)
    {
        // A separator of 0 means the field has none and is bounded by length alone.
        const qsizetype at = separator ? FRest.indexOf(separator) : -1;
        QByteArrayView field;
        if (at >= 0 && at <= maxLength) {
            field = FRest.first(at);
            FRest = FRest.sliced(at + 1);
        } else if (at < 0 && FRest.size() <= maxLength) {
            field = FRest;
            FRest = {};
        } else {
            // With the separator absent or too far away, the field is cut at its full width. This
            // is how compact dates work: "20240131" yields 2024, 01 and 31.
            field = FRest.first(maxLength);
            FRest = FRest.sliced(maxLength);
        }
        FRest = trimSpaces(FRest);
        std::int64_t value = 0;
        // Lets trailing parts be left out: "10:30" has nothing left for seconds and milliseconds,
        // and both become 0.
        if (field.isEmpty() && emptyIsZero)
            return 0;
        if (!TryParseInt64(field, value))
            throw EConvertError(QStringLiteral("Invalid DateTime format."));
        // The callers ask for at most 4 characters, so the value fits an int.
        return int(value);
    }

private:
    QByteArrayView FRest;
};

TDateTime parseDateTime(QByteArrayView text)
{
    DateTimeFields fields(text);
    const bool hasT = text.contains('T');
    char separator = 0;
    // The order of tests matters: "-" wins over "/". Text with only ":" is a bare time and keeps
    // separator 0, while plain digits get "-" so that the fixed field widths apply.
    if (text.contains('-'))
        separator = '-';
    else if (text.contains('/'))
        separator = '/';
    else if (hasT || !text.contains(':'))
        separator = '-';

    TDateTime date = 0;
    if (separator) {
        const int year = fields.Take(4, separator);
        const int month = fields.Take(2, separator);
        const int day = fields.Take(2, hasT ? 'T' : ' ');
        date = EncodeDate(year, month, day);
    }
    // The date fields are already consumed, so a colon still present can only belong to a time.
    if (!fields.Rest().contains(':'))
        return date;
    const int hour = fields.Take(2, ':');
    const int minute = fields.Take(2, ':');
    const int second = fields.Take(2, '.', true);
    // The sign of a zone offset ends the milliseconds. What follows is not read, so
    // "12:00:00.250+02:00" stays 12:00:00.250 with no shift. Without a fraction the sign comes
    // first, the field is empty and counts as 0.
    const char zone = fields.Rest().contains('+') ? '+' : fields.Rest().contains('-') ? '-' : 0;
    const int millisecond = fields.Take(3, zone, true);
    const TDateTime time = EncodeTime(hour, minute, second, millisecond);
    // Before day 0 the time is subtracted so that the fraction grows with the hour, matching
    // FormatDateTimeText: day -1 at 06:00 is -1.25.
    return date >= 0 ? date + time : date - time;
}

} // namespace

TDateTime ParseDateTimeText(QByteArrayView text)
{
    try {
        return parseDateTime(text);
    } catch (const ERmtError &e) {
        // Keeps the specific reason, such as a date that does not exist, as the first line of the
        // message.
        throw EConvertError(e.Message() + QStringLiteral("\r\nInvalid date format."));
    }
}

QByteArray Utf8EncodeText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit < 0x80) {
            out.append(char(unit));
        } else if (unit < 0x800) {
            out.append(char(0xC0 | (unit >> 6)));
            out.append(char(0x80 | (unit & 0x3F)));
        } else {
            // Surrogates take this branch like other units from 0x800 up: D83D becomes ED A0 BD.
            out.append(char(0xE0 | (unit >> 12)));
            out.append(char(0x80 | ((unit >> 6) & 0x3F)));
            out.append(char(0x80 | (unit & 0x3F)));
        }
    }
    return out;
}

QString Utf8DecodeText(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    // Pure ASCII, including empty input, needs no decoding and returns here.
    if (std::all_of(data, data + size, [](unsigned char b) { return b < 0x80; }))
        return QString::fromLatin1(bytes);
    // One unit per byte is enough room, since no sequence yields more units than it has bytes;
    // four bytes give two.
    QString out(size, Qt::Uninitialized);
    char16_t *units = reinterpret_cast<char16_t *>(out.data());
    qsizetype count = 0;
    // Tells whether n bytes starting at the position lie inside the input and all but the first
    // are continuation bytes. It must run before those bytes are combined, or a cut sequence would
    // read past the end.
    auto follows = [&](qsizetype at, qsizetype n) {
        if (at + n > size)
            return false;
        for (qsizetype k = 1; k < n; ++k)
            if ((data[at + k] & 0xC0) != 0x80)
                return false;
        return true;
    };
    for (qsizetype i = 0; i < size;) {
        const unsigned char b0 = data[i];
        if (b0 < 0x80) {
            units[count++] = b0;
            ++i;
        } else if ((b0 & 0xF8) == 0xF0) {
            if (!follows(i, 4))
                return {};
            const char32_t code = (char32_t(b0 & 0x07) << 18) | (char32_t(data[i + 1] & 0x3F) << 12) |
                                  (char32_t(data[i + 2] & 0x3F) << 6) | char32_t(data[i + 3] & 0x3F);
            // Refuses four-byte forms of characters that need fewer bytes, and codes beyond the
            // Unicode range.
            if (code < 0x10000 || code > 0x10FFFF)
                return {};
            // U+1F600 less 0x10000 leaves F600, whose upper bits give D83D and lower ten bits
            // DE00.
            units[count++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
            units[count++] = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            i += 4;
        } else if (b0 & 0x20) {
            if (!follows(i, 3))
                return {};
            // Surrogate halves are not filtered out, so the two three-byte sequences
            // Utf8EncodeText writes for a pair come back as that pair.
            units[count++] = char16_t(((b0 & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F));
            i += 3;
        } else {
            if (!follows(i, 2))
                return {};
            units[count++] = char16_t(((b0 & 0x1F) << 6) | (data[i + 1] & 0x3F));
            i += 2;
        }
    }
    // Drops the uninitialized tail that multi-byte sequences left unused.
    out.truncate(count);
    return out;
}

QString FoldName(QStringView name)
{
    QString out = name.toString();
    for (QChar &ch : out) {
        if (ch.unicode() >= 'a' && ch.unicode() <= 'z')
            ch = QChar(ch.unicode() - 32);
    }
    return out;
}

QByteArray FoldAscii(QByteArrayView text)
{
    QByteArray out = text.toByteArray();
    // Bytes of multi-byte UTF-8 characters lie outside a to z, so folding leaves them intact.
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    }
    return out;
}

bool TextToBoolean(QByteArrayView text)
{
    // The longest False word has five characters, so longer text is True without being folded.
    // Spaces are not trimmed, which makes " 0" True.
    if (text.size() > 5)
        return true;
    const QByteArray folded = FoldAscii(text);
    return !(folded.isEmpty() || folded == "0" || folded == "F" || folded == "N" || folded == "FALSE" ||
             folded == "NO");
}

} // namespace RmtText
