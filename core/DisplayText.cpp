/*
 * Formats file names, dates and group captions for display. Dates are written and parsed with one
 * fixed format and the Korean locale, so DateTime's output can be read back by ParseDateTime to
 * the whole second.
 */
#include "core/DisplayText.h"

#include "core/BuddyInfoRecord.h"
#include "core/CommonClass.h"
#include "core/uType.h"

#include <QLocale>
#include <algorithm>
#include <exception>

namespace DisplayText {

namespace {

const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd AP h:mm:ss");

QLocale Korean()
{
    return QLocale(QLocale::Korean, QLocale::SouthKorea);
}

} // namespace

QString FileNamePart(const QString &path)
{
    // Without a separator both searches give -1, so mid(0) returns the whole path; "C:\a/b.txt"
    // gives b.txt.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString DateTime(const QDateTime &value)
{
    return Korean().toString(value, DateTimeFormat);
}

QString DateTime(const QString &stored)
{
    QDateTime value;
    try {
        value = TCommonClass::TextToDateTime(stored);
    } catch (const std::exception &) {
    }
    return value.isValid() ? DateTime(value) : stored;
}

QDateTime ParseDateTime(const QString &text)
{
    return Korean().toDateTime(text, DateTimeFormat);
}

QString GroupCaption(const QString &name, const std::vector<const TBuddyInfo *> &members)
{
    int online = 0, count = 0;
    for (const TBuddyInfo *member : members) {
        if (!member)
            continue;
        ++count;
        // A person the user blocks is drawn offline whatever his presence, and counts so.
        const QByteArray block = member->BlockFlag().toUpper();
        online += IsOnlineStatus(member->StatusCode()) && (block.isEmpty() || block == "N") ? 1 : 0;
    }
    if (count == 0)
        return name;
    // The name is joined after the counts are filled in, so a "%1" within it stays as typed. Three
    // members with one online give "Name (1/3)".
    return name + QStringLiteral(" (%1/%2)").arg(online).arg(count);
}

} // namespace DisplayText
