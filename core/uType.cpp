#include "core/uType.h"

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

QByteArray DecodeDOP(const QByteArray &text)
{
    QByteArray s = text;
    StrReplaceAll(s, "%10", "\n");
    StrReplaceAll(s, "%13", "\r");
    StrReplaceAll(s, "%22", "\r\n");
    StrReplaceAll(s, "%21", "\r\n");
    StrReplaceAll(s, "%61", "=");
    StrReplaceAll(s, "%20", " ");
    StrReplaceAll(s, "%25", "%");
    return s;
}

void SplitToList(const QByteArray &text, const QByteArray &delimiter, QByteArrayList &list)
{
    if (delimiter.isEmpty())
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(delimiter, from);
        if (at < 0)
            break;
        list.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
    list.append(text.mid(from));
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
