/*
 * Turns the session server's settings answer into a TSettings, undoing the two layers of escaping
 * in turn.
 */
#include "client/MessageSettings.h"

#include "core/uType.h"

#include <QStringList>

namespace MessageSettings {

std::optional<TSettings> ParseUCR(const QByteArray &code, const QByteArray &settings)
{
    if (code != "10")
        return std::nullopt;
    QString privateOpen;
    TSettings result;
    // Only the outer escaping is undone before the split, so a blank inside a value is still
    // escaped and does not cut the pair.
    const QStringList pairs = QString::fromUtf8(DecodeDOP(settings)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // Cuts at the first '=', so "A=b=c" gives the value "b=c".
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = pair.left(equals);
        const QString value = QString::fromUtf8(DecodeDOP(pair.mid(equals + 1).toUtf8()));
        if (name == QLatin1String("PRIVATE_INFO_OPEN_YN"))
            privateOpen = value;
        else if (name == QLatin1String("MESSAGE_HEAD"))
            result.NoteHead = value;
        else if (name == QLatin1String("MESSAGE_TAIL"))
            result.NoteTail = value;
    }
    // A missing entry also leaves the profile public.
    result.ProfilePublic = privateOpen != QLatin1String("N");
    return result;
}

} // namespace MessageSettings
