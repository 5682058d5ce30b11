#include "core/uType.h"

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

QByteArray DecodeDOPFrom(QByteArrayView text)
{
    const char *in = text.data();
    const qsizetype size = text.size();
    const char *percent = size ? static_cast<const char *>(std::memchr(in, '%', size_t(size))) : nullptr;
    if (!percent)
        return text.toByteArray();
    // Every escape is three bytes and gives at most two: the result is never longer.
    QByteArray result(size, Qt::Uninitialized);
    char *out = result.data();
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
    out += size - at;
    result.truncate(out - result.constData());
    return result;
}

void SplitToViews(QByteArrayView text, QByteArrayView delimiter, std::vector<QByteArrayView> &views)
{
    if (delimiter.isEmpty())
        return;
    qsizetype from = 0;
    if (delimiter.size() == 1) {
        const char *data = text.data();
        const char d = delimiter[0];
        for (;;) {
            const void *hit = from < text.size() ? std::memchr(data + from, d, size_t(text.size() - from)) : nullptr;
            if (!hit)
                break;
            const qsizetype at = static_cast<const char *>(hit) - data;
            views.emplace_back(data + from, at - from);
            from = at + 1;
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
