/*
 * Turns texts into the byte forms that history searches and the enciphered columns use, and reads
 * or edits the small delimited strings that notes carry. Option lists split at ',' and then ':',
 * note keys at '|'. The functions share no state, so calls need no order.
 */
#include "history/HistoryText.h"

#include "core/Cp949.h"
#include "core/EncryptClass.h"

#include <QStringList>

namespace HistoryText {

QByteArray TextToHex(const QByteArray &text)
{
    return text.toHex().toUpper();
}

// The word "A" becomes "%41%". Hex digits hold no '%' or '_', so the word itself can add no
// wildcard.
QByteArray SearchPattern(const QByteArray &word)
{
    return '%' + TextToHex(word) + '%';
}

// Both names go into the SQL text as they are; only the search word is bound. SQLite's instr
// compares bytes only when both sides are blobs, hence the cast.
QByteArray SearchCondition(const QByteArray &column, const QByteArray &parameter)
{
    return "instr(CAST(" + column + " AS BLOB), " + parameter + ") > 0";
}

QByteArray SearchWordBytes(const QString &word)
{
    return Cp949::fromUnicode(word);
}

QByteArray EncipherColumn(const QByteArray &text)
{
    int keyIndex = 0;
    // The key index and method must equal those in DecipherColumn, or values already stored can no
    // longer be read back.
    return TEncryptClass::CryptText(text, keyIndex, TEncryptClass::AesSha1, true, true);
}

QByteArray DecipherColumn(const QByteArray &stored)
{
    int keyIndex = 0;
    return TEncryptClass::CryptText(stored, keyIndex, TEncryptClass::AesSha1, false, false);
}

QString OneLine(const QByteArray &text)
{
    QString line = Cp949::toUnicode(text);
    // Only the pair is replaced; a lone CR or LF stays in the text.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return line;
}

QString GetCancelFuncOption(const QString &funcOption)
{
    for (const QString &item : funcOption.split(QLatin1Char(','))) {
        const QStringList pair = item.split(QLatin1Char(':'));
        // A bare "C" without a colon is passed over. "A:2,C:1" yields "1".
        if (pair.size() >= 2 && pair[0] == QLatin1String("C"))
            return pair[1];
    }
    return QString();
}

QString SetCancelFuncOption(const QString &funcOption)
{
    // Every list gets the mark, short ones too: a cancelled note must never lose it.
    if (funcOption.isEmpty())
        return QStringLiteral("C:1");
    QStringList items = funcOption.split(QLatin1Char(','));
    bool found = false;
    for (QString &item : items) {
        QStringList pair = item.split(QLatin1Char(':'));
        if (pair[0] != QLatin1String("C"))
            continue;
        // A bare "C" splits into one part, so the second must exist before it is assigned.
        if (pair.size() < 2)
            pair.append(QString());
        pair[1] = QStringLiteral("1");
        // Joining all parts keeps any beyond the second: "C:0:x" becomes "C:1:x".
        item = pair.join(QLatin1Char(':'));
        found = true;
    }
    if (!found)
        items.append(QStringLiteral("C:1"));
    return items.join(QLatin1Char(','));
}

bool IsSafeFileId(const QString &id)
{
    if (id.isEmpty() || id.size() > 64 || id.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        // Explicit ASCII ranges keep out letters of other scripts, and path separators too.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-' || u == '.' || u == '@';
        if (!ok)
            return false;
    }
    return true;
}

NoteKey SplitNoteKey(const QByteArray &key)
{
    const qsizetype bar = key.indexOf('|');
    // Only the first bar splits: "12|kim" gives code "12" and sender "kim".
    if (bar < 0)
        return {key.trimmed(), QByteArray()};
    return {key.left(bar).trimmed(), key.mid(bar + 1).trimmed()};
}

bool NoteKeyNames(const QByteArray &key, const QByteArray &sender, const QByteArray &code)
{
    const NoteKey named = SplitNoteKey(key);
    // A key without a sender matches that code from any sender. The key's parts were trimmed, so
    // sender and code must come without outer blanks.
    return named.Code == code && (named.Sender.isEmpty() || named.Sender == sender);
}

} // namespace HistoryText
