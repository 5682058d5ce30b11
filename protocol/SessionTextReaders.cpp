/*
 * Turns two kinds of list text into values, dropping malformed or excess parts instead of
 * reporting an error. Both readers work in one call and share no state.
 */
#include "protocol/SessionTextReaders.h"

#include "core/uType.h"

#include <QStringList>

QByteArrayList SplitNoteKeys(const QByteArray &keys)
{
    QByteArrayList entries;
    QByteArray entry;
    bool quoted = false;
    auto take = [&] {
        const QByteArray key = entry.trimmed();
        if (!key.isEmpty() && key.size() <= MaxNoteKeyLength && entries.size() < MaxNoteKeys)
            entries << key;
        entry.clear();
    };
    for (char c : keys) {
        if (entries.size() >= MaxNoteKeys)
            break;
        // Quotes are dropped and only switch the separators off: a,"b c" d gives the keys a, b c
        // and d.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == ' '))
            take();
        else if (entry.size() <= MaxNoteKeyLength) // a longer key is skipped whole
            entry += c;
    }
    // The last key has no separator after it.
    take();
    return entries;
}

TMessageSettings ReadMessageSettings(const QByteArray &segment)
{
    TMessageSettings settings;
    if (segment.size() > MaxSettingsLength)
        return settings;
    const QString text = QString::fromUtf8(DecodeDOP(segment));
    const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pairs.size() && i < MaxSettingsPairs; ++i) {
        const qsizetype equals = pairs[i].indexOf(QLatin1Char('='));
        // Skips a pair without "=" or without a name; only the first "=" divides, so X=b=c has the
        // value b=c.
        if (equals <= 0)
            continue;
        const QString name = pairs[i].left(equals);
        // Decoded again only after the split, so a blank produced by this second decoding stays
        // inside the value.
        const QString value = QString::fromUtf8(DecodeDOP(pairs[i].mid(equals + 1).toUtf8()));
        if (name == QLatin1String("PRIVATE_INFO_OPEN_YN"))
            settings.PrivateInfoOpen = value != QLatin1String("N");
        else if (name == QLatin1String("MESSAGE_HEAD"))
            settings.MessageHead = value;
        else if (name == QLatin1String("MESSAGE_TAIL"))
            settings.MessageTail = value;
    }
    return settings;
}
