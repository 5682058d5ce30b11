#include "history/StoredFilePath.h"

#include "core/Cp949.h"

#include <cctype>

namespace StoredFilePath {

namespace {

constexpr char EscapedMark = '\0';

QByteArray EscapeCode(char32_t code)
{
    return "&#x" + QByteArray::number(quint32(code), 16).toUpper() + ';';
}

// The characters of text one by one; a lone surrogate stands for itself.
template<class Each> void ForEachCode(const QString &text, Each each)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            each(QChar::surrogateToUcs4(c, text[i + 1]), text.mid(i, 2));
            ++i;
        } else {
            each(char32_t(c.unicode()), QString(c));
        }
    }
}

// A "&#xHEX;" at the start of bytes: its length, and the code in code; 0 when there is none.
qsizetype ParseEscape(QByteArrayView bytes, char32_t &code)
{
    if (!bytes.startsWith("&#x"))
        return 0;
    const qsizetype end = bytes.indexOf(';');
    if (end < 4 || end > 9)
        return 0;
    bool ok = false;
    const uint value = bytes.sliced(3, end - 3).toByteArray().toUInt(&ok, 16);
    if (!ok || value > 0x10FFFF)
        return 0;
    for (char digit : bytes.sliced(3, end - 3))
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return 0; // toUInt would take a sign or blanks
    code = value;
    return end + 1;
}

} // namespace

QByteArray Escaped(const QString &word)
{
    QByteArray out;
    ForEachCode(word, [&](char32_t code, const QString &character) {
        const QByteArray local = Cp949::fromUnicode(character);
        out += code != U'&' && code != 0 && Cp949::toUnicode(local) == character ? local : EscapeCode(code);
    });
    return out;
}

QByteArray Encode(const QString &path)
{
    const QByteArray local = Cp949::fromUnicode(path);
    if (Cp949::toUnicode(local) == path && !local.contains(EscapedMark))
        return local;
    return Escaped(path) + EscapedMark;
}

QString Decode(const QByteArray &stored)
{
    if (!stored.endsWith(EscapedMark))
        return Cp949::toUnicode(stored);
    // '&' is never the second byte of a double-byte character, so each one starts a character.
    const QByteArrayView bytes = QByteArrayView(stored).chopped(1);
    QString path;
    qsizetype run = 0; // where the code page's text not yet converted starts
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const qsizetype length = bytes[i] == '&' ? ParseEscape(bytes.sliced(i), code) : 0;
        if (length == 0) {
            ++i;
            continue;
        }
        path += Cp949::toUnicode(bytes.sliced(run, i - run).toByteArray());
        if (code > 0xFFFF)
            path += QString::fromUcs4(&code, 1);
        else
            path += QChar(char16_t(code));
        i += length;
        run = i;
    }
    return path + Cp949::toUnicode(bytes.sliced(run).toByteArray());
}

QString Name(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

} // namespace StoredFilePath
