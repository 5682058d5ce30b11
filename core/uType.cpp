#include "core/uType.h"

#include "core/FieldScan.h"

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

qsizetype DecodeDOPInto(const char *in, qsizetype size, const char *percent, char *out)
{
    // Copied whole, then unescaped in place from the first "%" on: the write never passes the
    // read, and fields are short, so one copy and a byte loop beat a copy per plain run.
    std::memcpy(out, in, size_t(size));
    char *write = out + (percent - in);
    const char *read = write;
    const char *const end = out + size;
    while (read < end) {
        const char *plain = read[0] == '%' && read + 2 < end ? Unescaped(read[1], read[2]) : nullptr;
        if (!plain) {
            *write++ = *read++;
            continue;
        }
        while (*plain)
            *write++ = *plain++;
        read += 3;
    }
    return write - out;
}

QByteArray DecodeDOPFrom(QByteArrayView text)
{
    const char *percent = FirstPercent(text);
    if (!percent)
        return text.toByteArray();
    // Every escape is three bytes and gives at most two: the result is never longer.
    QByteArray result(text.size(), Qt::Uninitialized);
    result.truncate(DecodeDOPInto(text.data(), text.size(), percent, result.data()));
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
    ForEachField(line, delimiter, [&](qsizetype from, qsizetype end, const char *percent) {
        if (!percent) {
            fields.emplace_back(data + from, end - from);
            return;
        }
        const qsizetype length = DecodeDOPInto(data + from, end - from, percent, out);
        fields.emplace_back(out, length);
        out += length;
    });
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
