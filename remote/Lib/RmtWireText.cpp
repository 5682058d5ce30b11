/*
 * Converts bytes, markup text and dates to and from their textual wire forms. Dates are split into
 * a calendar day and milliseconds for writing, and parsing puts the two halves together again
 * under the same sign rule. The Base64 and entity decoders pass over or keep what they do not
 * recognize, whereas malformed dates end in EConvertError. No state is kept between calls.
 */
#include "remote/Lib/RmtWireText.h"

#include "remote/Lib/RmtErrors.h"

#include <QDate>
#include <cmath>

namespace RmtWireText {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Added to the whole days of a TDateTime: 45292 gives Julian day 2460311, which is 2024-01-01.
constexpr qint64 DayZeroJulian = 2415019; // 1899-12-30
constexpr qint64 MsPerDay = 86400000;
constexpr qsizetype QuoteLimit = 100;

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Padding and line breaks land here too, and Base64Decode skips them.
    return -1;
}

// The date and the time of day of a value; a date outside the calendar counts as none.
struct DateTimeParts
{
    bool hasDate = false;
    QDate date;
    qint64 ms = 0;
};

DateTimeParts split(TDateTime value)
{
    DateTimeParts parts;
    // NaN and infinities give no date and time zero; they must not reach the integer conversions
    // below, whose result would be undefined.
    if (!std::isfinite(value))
        return parts;
    const double whole = std::trunc(value);
    // The time is the size of the fraction whatever the sign, so -1.25 is 06:00 on day -1.
    // Rounding can reach a full day, as 0.999999999999 does with 86400000, and the cap keeps that
    // at the last millisecond instead of an hour of 24.
    parts.ms = std::min<qint64>(qint64(std::llround(std::fabs(value - whole) * double(MsPerDay))), MsPerDay - 1);
    // Day 0 counts as no date. The size limit keeps the day number within a range that converts
    // cleanly, and the year check keeps years to the four digits the formats use.
    if (whole != 0 && std::fabs(whole) < 4.0e6) {
        parts.date = QDate::fromJulianDay(qint64(whole) + DayZeroJulian);
        parts.hasDate = parts.date.isValid() && parts.date.year() >= 1 && parts.date.year() <= 9999;
    }
    return parts;
}

QByteArray pad(qint64 value, int width)
{
    return RmtText::FormatPadded(value, width);
}

QByteArray clock(qint64 ms)
{
    // Milliseconds are cut off, not rounded: 3723999 gives 01:02:03. The hours need no modulo
    // because split keeps ms below one day.
    return pad(ms / 3600000, 2) + ':' + pad(ms / 60000 % 60, 2) + ':' + pad(ms / 1000 % 60, 2);
}

bool allDigits(QByteArrayView text)
{
    // Without this an empty part, such as the month in "2024--05", would pass as a number.
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

int number(QByteArrayView text)
{
    // Nine digits always fit an int, and the digit test also refuses signs and spaces.
    if (!allDigits(text) || text.size() > 9)
        throw EConvertError(QStringLiteral("'%1' is not a valid date or time").arg(Quoted(text)));
    return int(RmtText::ParseInt64(text));
}

TDateTime parseDate(QByteArrayView text)
{
    int year, month, day;
    // With dashes the parts may have any width up to nine digits, so "2024-3-5" is split
    // correctly. A third dash ends up in the day part, where number refuses it.
    if (text.contains('-')) {
        const qsizetype first = text.indexOf('-');
        const qsizetype second = text.indexOf('-', first + 1);
        if (second < 0)
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Quoted(text)));
        year = number(text.first(first));
        month = number(text.sliced(first + 1, second - first - 1));
        day = number(text.sliced(second + 1));
    } else {
        if (text.size() > 8)
            throw EConvertError(QStringLiteral("Date Part too long."));
        if (text.size() != 8)
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(Quoted(text)));
        year = number(text.first(4));
        month = number(text.sliced(4, 2));
        day = number(text.sliced(6, 2));
    }
    // All zeros is how FormatXmlRpcDateTime writes a missing date, so it must give 0 before
    // EncodeDate sees it.
    if (year == 0 && month == 0 && day == 0)
        return 0;
    return RmtText::EncodeDate(year, month, day);
}

TDateTime parseTime(QByteArrayView text)
{
    // The text from the plus sign on is dropped without shifting the time: "10:00:00+09:00" reads
    // as 10:00:00.
    const qsizetype suffix = text.indexOf('+');
    if (suffix >= 0)
        text = text.first(suffix);
    if (text.endsWith('Z'))
        text.chop(1);
    const qsizetype first = text.indexOf(':');
    const qsizetype second = first < 0 ? -1 : text.indexOf(':', first + 1);
    // Both colons are required, so hours and minutes alone are refused.
    if (second < 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Quoted(text)));
    QByteArrayView seconds = text.sliced(second + 1);
    int ms = 0;
    if (const qsizetype dot = seconds.indexOf('.'); dot >= 0) {
        // At most three digits are kept and the rest cut. Padding on the right gives them their
        // place value: ".5" becomes 500 ms and ".1239" becomes 123. A dot with nothing after it is
        // refused.
        QByteArray fraction =
            seconds.sliced(dot + 1).first(std::min<qsizetype>(seconds.size() - dot - 1, 3)).toByteArray();
        if (!allDigits(fraction))
            throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(Quoted(text)));
        fraction = fraction.leftJustified(3, '0');
        ms = number(fraction);
        seconds = seconds.first(dot);
    }
    return RmtText::EncodeTime(number(text.first(first)), number(text.sliced(first + 1, second - first - 1)),
                               number(seconds), ms);
}

} // namespace

QByteArray Base64Encode(QByteArrayView bytes, int lineLength)
{
    QByteArray out;
    // Four characters per three bytes, plus a line break per 57 bytes, which fill a 76-character
    // line. It is only a capacity, so other line lengths may cost a reallocation but do not change
    // the result.
    out.reserve((bytes.size() + 2) / 3 * 4 + (lineLength > 0 ? bytes.size() / 57 * 2 : 0));
    int column = 0;
    auto put = [&](char c) {
        // The break is written only when another character follows, so the output never ends in
        // one. A lineLength of zero or less gives a single line.
        if (lineLength > 0 && column == lineLength) {
            out.append("\r\n");
            column = 0;
        }
        out.append(c);
        ++column;
    };
    for (qsizetype i = 0; i < bytes.size(); i += 3) {
        const qsizetype left = std::min<qsizetype>(3, bytes.size() - i);
        // The cast to unsigned keeps bytes from 0x80 up from spreading their sign bit over the
        // group.
        std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (left > 1)
            group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (left > 2)
            group |= std::uint8_t(bytes[i + 2]);
        put(Alphabet[(group >> 18) & 63]);
        put(Alphabet[(group >> 12) & 63]);
        // Missing bytes become padding: the single byte "M" gives "TQ==", and two bytes give three
        // characters and one "=".
        put(left > 1 ? Alphabet[(group >> 6) & 63] : '=');
        put(left > 2 ? Alphabet[group & 63] : '=');
    }
    return out;
}

QByteArray Base64Decode(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int count = 0;
    for (const char c : text) {
        const int value = sextet(c);
        // Characters outside the alphabet are skipped, and "=" does not end the decoding.
        if (value < 0)
            continue;
        group = (group << 6) | std::uint32_t(value);
        if (++count == 4) {
            // The narrowing to char keeps the low eight bits, so no masks are needed.
            out.append(char(group >> 16));
            out.append(char(group >> 8));
            out.append(char(group));
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, of which the top 8 are a byte: "TQ" makes 0x4D0, and
    // the shift gives 0x4D. Three hold 18 bits and give two bytes. A single leftover has only 6
    // bits and is dropped.
    if (count == 2) {
        out.append(char(group >> 4));
    } else if (count == 3) {
        out.append(char(group >> 10));
        out.append(char(group >> 2));
    }
    return out;
}

QByteArray XmlEscape(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        // Only these two characters are replaced; quotes and ">" pass unchanged, so the result
        // suits element text rather than a quoted attribute value.
        if (c == '&')
            out.append("&amp;");
        else if (c == '<')
            out.append("&lt;");
        else
            out.append(c);
    }
    return out;
}

QByteArray XmlUnescape(QByteArrayView text)
{
    // The names are in upper case because the entity is folded before the comparison. NBSP becomes
    // an ordinary space.
    static const struct
    {
        const char *name;
        char value;
    } named[] = {{"LT", '<'}, {"GT", '>'}, {"AMP", '&'}, {"QUOT", '"'}, {"APOS", '\''}, {"NBSP", ' '}};

    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The semicolon must be among the six characters after the ampersand, so an entity has at
        // most five: "&#x41;" is decoded, while "&#x0041;" stays as it is. end is also the
        // entity's length.
        const qsizetype end =
            c == '&' ? text.sliced(i + 1, std::min<qsizetype>(6, text.size() - i - 1)).indexOf(';') : -1;
        if (end < 0) {
            out.append(c);
            continue;
        }
        const QByteArrayView entity = text.sliced(i + 1, end);
        bool known = false;
        char value = 0;
        if (entity.startsWith('#') && entity.size() > 1) {
            const bool hex = entity.size() > 2 && (entity[1] == 'x' || entity[1] == 'X');
            const QByteArray digits = entity.sliced(hex ? 2 : 1).toByteArray();
            bool ok = false;
            const int code = digits.toInt(&ok, hex ? 16 : 10);
            // Only codes that fit one byte are taken, and "&#200;" yields the raw byte 200, not a
            // UTF-8 sequence. The sign tests are needed because toInt would accept "+65".
            known = ok && code >= 0 && code <= 255 && digits[0] != '+' && digits[0] != '-';
            value = char(code);
        } else {
            const QByteArray upper = RmtText::FoldAscii(entity);
            for (const auto &candidate : named) {
                if (upper == candidate.name) {
                    known = true;
                    value = candidate.value;
                }
            }
        }
        // Only the ampersand is copied and scanning resumes right behind it, so an entity inside
        // the rejected stretch is still found: "& &lt;" gives "& <".
        if (!known) {
            out.append(c);
            continue;
        }
        out.append(value);
        // This lands on the semicolon, and the loop's own increment steps past it.
        i += end + 1;
    }
    return out;
}

QByteArray FormatXmlRpcDateTime(TDateTime value)
{
    const DateTimeParts parts = split(value);
    // A missing date is written as eight zeros to keep the width: 0.5 gives "00000000T12:00:00".
    const QByteArray date = parts.hasDate
                                ? pad(parts.date.year(), 4) + pad(parts.date.month(), 2) + pad(parts.date.day(), 2)
                                : QByteArray("00000000");
    return date + 'T' + clock(parts.ms);
}

QByteArray FormatJsonDateTime(TDateTime value)
{
    const DateTimeParts parts = split(value);
    QByteArray time;
    // Midnight is left out, so a whole day is written as a date alone and 0 as empty text, which
    // ParseIsoDateTime reads back as 0.
    if (parts.ms != 0) {
        time = clock(parts.ms);
        if (parts.ms % 1000 != 0)
            time += '.' + pad(parts.ms % 1000, 3);
    }
    if (!parts.hasDate)
        return time;
    QByteArray out = pad(parts.date.year(), 4) + '-' + pad(parts.date.month(), 2) + '-' + pad(parts.date.day(), 2);
    if (!time.isEmpty())
        out += 'T' + time;
    return out;
}

TDateTime ParseIsoDateTime(QByteArrayView text)
{
    try {
        const QByteArrayView trimmed = QByteArrayView(text).trimmed();
        // Without a "T", a colon decides: "12:30:00" is a time and "20240102" a date. The missing
        // half counts as 0.
        const qsizetype t = trimmed.indexOf('T');
        QByteArrayView datePart, timePart;
        if (t >= 0) {
            datePart = trimmed.first(t);
            timePart = trimmed.sliced(t + 1);
        } else if (!trimmed.contains(':')) {
            datePart = trimmed;
        } else {
            timePart = trimmed;
        }
        const TDateTime date = datePart.isEmpty() ? 0 : parseDate(datePart);
        const TDateTime time = timePart.isEmpty() ? 0 : parseTime(timePart);
        // Before day 0 the time is subtracted, matching split: day -1 at 06:00 gives -1.25, not
        // -0.75.
        return date >= 0 ? date + time : date - time;
    } catch (const ERmtError &e) {
        throw EConvertError(e.Message() + QStringLiteral("\r\nInvalid DateTime format."));
    }
}

QString Quoted(QByteArrayView text)
{
    // Shortens the text for messages and adds no quotation marks itself. The limit counts bytes,
    // so the cut may fall inside a multibyte character, which fromUtf8 then shows as a replacement
    // character.
    if (text.size() <= QuoteLimit)
        return QString::fromUtf8(text);
    return QString::fromUtf8(text.first(QuoteLimit)) + QStringLiteral("...");
}

QString Quoted(QStringView text)
{
    // Here the limit counts UTF-16 units instead of bytes.
    if (text.size() <= QuoteLimit)
        return text.toString();
    return text.first(QuoteLimit).toString() + QStringLiteral("...");
}

} // namespace RmtWireText
