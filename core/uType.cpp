#include "core/uType.h"

#include <bit>
#include <cstring>

const std::array<QByteArray, StatusCount> StatusCodes = {"OFF", "ONL", "BSY", "AWY", "AAW", "MOM", "EAT", "MET", "PHO"};

const std::array<QString, StatusCount> StatusNames = {
    QStringLiteral("오프라인"),      QStringLiteral("온라인"),        QStringLiteral("다른 용무 중"),
    QStringLiteral("잠시 자리비움"), QStringLiteral("잠시 자리비움"), QStringLiteral("오래 자리비움"),
    QStringLiteral("식사 중"),       QStringLiteral("회의 중"),       QStringLiteral("통화 중"),
};

void StrReplaceAll(QByteArray &s, const QByteArray &find, const QByteArray &replace)
{
    if (find.isEmpty())
        return;
    s.replace(find, replace);
}

QByteArray EncodeDOP(const QByteArray &text)
{
    QByteArray s = text;
    StrReplaceAll(s, "%", "%25");
    StrReplaceAll(s, " ", "%20");
    StrReplaceAll(s, "=", "%61");
    StrReplaceAll(s, "\r\n", "%21");
    StrReplaceAll(s, "\r", "%13");
    StrReplaceAll(s, "\n", "%10");
    return s;
}

namespace {

// The text of an escape "%" + a + b, or null for a pair that is no escape. No escape has a "%"
// among its two digits, so escapes never overlap and one left-to-right pass finds exactly the
// matches of the seven replacement passes; only "%25" makes a "%", and nothing is scanned again.
const char *Unescaped(char a, char b)
{
    switch (a) {
    case '1':
        return b == '0' ? "\n" : b == '3' ? "\r" : nullptr;
    case '2':
        return b == '0' ? " " : (b == '1' || b == '2') ? "\r\n" : b == '5' ? "%" : nullptr;
    case '6':
        return b == '1' ? "=" : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

QByteArray DecodeDOP(const QByteArray &text)
{
    if (!text.contains('%'))
        return text; // shares the bytes: no copy
    return DecodeDOPFrom(text);
}

namespace {

// Decodes size bytes of in (holding a "%" at or after first) into out, which has room for size
// bytes; returns the decoded length.
qsizetype DecodeInto(const char *in, qsizetype size, const char *percent, char *out)
{
    char *const start = out;
    qsizetype at = 0;
    while (percent) {
        const qsizetype p = percent - in;
        std::memcpy(out, in + at, size_t(p - at));
        out += p - at;
        const char *plain = p + 2 < size ? Unescaped(in[p + 1], in[p + 2]) : nullptr;
        if (plain) {
            while (*plain)
                *out++ = *plain++;
            at = p + 3;
        } else {
            *out++ = '%';
            at = p + 1;
        }
        percent = at < size ? static_cast<const char *>(std::memchr(in + at, '%', size_t(size - at))) : nullptr;
    }
    std::memcpy(out, in + at, size_t(size - at));
    return (out + (size - at)) - start;
}

const char *FirstPercent(QByteArrayView text)
{
    if (text.size() > 32)
        return static_cast<const char *>(std::memchr(text.data(), '%', size_t(text.size())));
    for (const char &c : text)
        if (c == '%')
            return &c;
    return nullptr;
}

} // namespace

QByteArray DecodeDOPFrom(QByteArrayView text)
{
    const char *percent = FirstPercent(text);
    if (!percent)
        return text.toByteArray();
    // Every escape is three bytes and gives at most two: the result is never longer.
    QByteArray result(text.size(), Qt::Uninitialized);
    result.truncate(DecodeInto(text.data(), text.size(), percent, result.data()));
    return result;
}

qsizetype IndexOfLineEnd(QByteArrayView text, qsizetype from)
{
    const char *data = text.data();
    while (from + 1 < text.size()) {
        const auto *cr = static_cast<const char *>(std::memchr(data + from, '\r', size_t(text.size() - from - 1)));
        if (!cr)
            return -1;
        if (cr[1] == '\n')
            return cr - data;
        from = cr - data + 1;
    }
    return -1;
}

void SplitToViews(QByteArrayView text, QByteArrayView delimiter, std::vector<QByteArrayView> &views)
{
    if (delimiter.isEmpty())
        return;
    qsizetype from = 0;
    if (delimiter.size() == 1) {
        // Fields are short: one look at each byte beats a library search per field.
        const char *data = text.data();
        const char d = delimiter[0];
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (data[i] == d) {
                views.emplace_back(data + from, i - from);
                from = i + 1;
            }
        }
    } else {
        for (;;) {
            const qsizetype at = text.indexOf(delimiter, from);
            if (at < 0)
                break;
            views.push_back(text.sliced(from, at - from));
            from = at + delimiter.size();
        }
    }
    views.push_back(text.sliced(from));
}

void SplitDecodedViews(QByteArrayView line, char delimiter, std::vector<QByteArrayView> &fields, QByteArray &scratch)
{
    // Decoded fields are never longer than the line: with room for it, scratch never moves.
    if (scratch.size() < line.size())
        scratch.resize(line.size());
    char *out = scratch.data();
    const char *data = line.data();
    const qsizetype size = line.size();
    qsizetype from = 0;
    const char *percent = nullptr;
    auto take = [&](qsizetype end) {
        if (!percent) {
            fields.emplace_back(data + from, end - from);
            return;
        }
        const qsizetype length = DecodeInto(data + from, end - from, percent, out);
        fields.emplace_back(out, length);
        out += length;
        percent = nullptr;
    };
    auto visit = [&](qsizetype i) {
        if (data[i] == delimiter) {
            take(i);
            from = i + 1;
        } else if (!percent) {
            percent = data + i;
        }
    };
    // Eight bytes at a time: a word with neither a delimiter nor a "%" is passed over whole.
    constexpr quint64 ones = 0x0101010101010101ull, lows = 0x7f7f7f7f7f7f7f7full;
    const quint64 delimiters = ones * quint8(delimiter), percents = ones * quint8('%');
    auto zeroBytes = [](quint64 x) {
        return ~(((x & lows) + lows) | x | lows);
    }; // exact per byte
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        for (quint64 hits = zeroBytes(word ^ delimiters) | zeroBytes(word ^ percents); hits; hits &= hits - 1)
            visit(i + std::countr_zero(hits) / 8);
    }
    for (; i < size; ++i)
        if (data[i] == delimiter || data[i] == '%')
            visit(i);
    take(size);
}

void SplitToList(const QByteArray &text, const QByteArray &delimiter, QByteArrayList &list)
{
    if (delimiter.isEmpty())
        return;
    std::vector<QByteArrayView> views;
    SplitToViews(text, delimiter, views);
    list.reserve(list.size() + qsizetype(views.size()));
    // A text that is one segment is shared, not copied.
    if (views.size() == 1)
        return list.append(text);
    for (QByteArrayView view : views)
        list.append(view.toByteArray());
}

QByteArray StatusCodeOf(int index)
{
    if (index < 0 || index >= StatusCount)
        return StatusCodes[0];
    return StatusCodes[index];
}

static int findStatus(const QByteArray &code)
{
    const QByteArray upper = code.toUpper();
    for (int i = 0; i < StatusCount; ++i)
        if (StatusCodes[i] == upper)
            return i;
    return -1;
}

int StatusIndexOf(const QByteArray &code)
{
    const int index = findStatus(code);
    return index < 0 ? 0 : index;
}

QByteArray NormalizeStatus(const QByteArray &code)
{
    const int index = findStatus(code);
    return index < 0 ? StatusCodes[1] : StatusCodes[index];
}

bool IsOnlineStatus(const QByteArray &code)
{
    return findStatus(code) > 0;
}

bool IsAwayStatus(const QByteArray &code)
{
    const int index = findStatus(code);
    return index == 3 || index == 4;
}

bool YNToBool(const QByteArray &text)
{
    return !text.isEmpty() && text.toUpper() != "N";
}

bool IsInCommaList(const QByteArray &list, const QByteArray &item)
{
    return (',' + list + ',').contains(',' + item + ',');
}

bool HasComma(const QByteArray &text)
{
    return text.contains(',');
}

bool IsAdminID(const QByteArray &id)
{
    return id.startsWith('~');
}

bool SplitIDPrefix(const QByteArray &id, QByteArray &prefix, QByteArray &name)
{
    const qsizetype dot = id.indexOf('.');
    if (dot < 0) {
        prefix.clear();
        name = id;
        return false;
    }
    prefix = id.left(dot);
    name = id.mid(dot + 1);
    return true;
}

QByteArray IDPrefixOf(const QByteArray &id)
{
    const qsizetype dot = id.indexOf('.');
    return dot < 0 ? QByteArray() : id.left(dot);
}

QByteArray StripIDPrefix(const QByteArray &id)
{
    const qsizetype dot = id.indexOf('.');
    return dot < 0 ? id : id.mid(dot + 1);
}
