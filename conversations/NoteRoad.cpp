/*
 * Works out who a note goes to and builds the text lines and summaries that go with it.
 * Addressees() yields the joined ids of each kind, which NoticeBatches() can take to make
 * recipient lists. The functions keep no state between calls.
 */
#include "conversations/NoteRoad.h"

#include "core/Cp949.h"
#include "core/uType.h"

#include <QSet>

namespace noteroad {

namespace {

// Ids, names and codes arrive as CP949 bytes and must pass through here before they are turned
// into UTF-8.
QString Text(const QByteArray &local)
{
    return Cp949::toUnicode(local);
}

} // namespace

TAddressees Addressees(const TArrBuddyInfo &recv, const TArrBuddyInfo &ref, const TArrBuddyInfo &href,
                       bool sendToOffline)
{
    TAddressees result;
    QSet<QByteArray> earlier; // ids of the lists already walked
    auto walk = [&](const TArrBuddyInfo &list, char kind, QByteArray &ids) {
        QSet<QByteArray> thisList;
        for (const TBuddyInfo &buddy : list) {
            const QByteArray id = buddy.UID();
            if (id.isEmpty())
                continue;
            // Noted before the checks below: someone blocked or offline in recv is not addressed
            // through ref or href either.
            thisList.insert(id);
            if (earlier.contains(id) || YNToBool(buddy.BlockFlag()))
                continue;
            if (!sendToOffline && !IsOnlineStatus(buddy.StatusCode()))
                continue;
            result.People.append({Text(id), Text(buddy.Name()), kind});
            if (!ids.isEmpty())
                ids += ',';
            ids += Text(id).toUtf8();
        }
        // Joined only after the walk, so the check above compares with earlier lists and not with
        // this one.
        earlier.unite(thisList);
    };
    walk(recv, 'R', result.RecvIds);
    walk(ref, 'F', result.RefIds);
    walk(href, 'H', result.HRefIds);
    return result;
}

QList<QByteArray> NoticeBatches(const QByteArray &recvIds, const QByteArray &refIds, const QByteArray &hrefIds)
{
    const QByteArray joined = (recvIds + ',' + refIds + ',' + hrefIds).trimmed();
    const QByteArrayList entries = joined.split(',');
    qsizetype listText = 0;
    QByteArrayList ids;
    for (const QByteArray &entry : entries) {
        // Each entry counts its length plus 2, empty ones too: "a,b", "" and "c" join to "a,b,,c"
        // and count 3 + 3 + 2 + 3 = 11.
        listText += entry.trimmed().size() + 2;
        if (!entry.trimmed().isEmpty())
            ids << entry.trimmed();
    }
    QList<QByteArray> batches;
    if (ids.isEmpty())
        return batches;
    // Short lists go out as the joined text, empty parts included: the session server splits
    // the target itself and peers rely on that form.
    if (listText <= NoticeBatchChars) {
        batches << joined;
        return batches;
    }
    QByteArray batch;
    for (const QByteArray &id : ids) {
        if (!batch.isEmpty())
            batch += ',';
        batch += id;
        // Tested after adding, so an id is never split and a batch may pass the limit: ids of 50
        // characters go out in fours, at 203.
        if (batch.size() >= NoticeBatchChars) {
            batches << batch;
            batch.clear();
        }
    }
    if (!batch.trimmed().isEmpty())
        batches << batch;
    return batches;
}

QByteArray NMSLine(const QString &msAddress, const QByteArray &sessionCode)
{
    return "NMS " + EncodeDOP(msAddress.toUtf8()) + ' ' + EncodeDOP(Text(sessionCode).toUtf8()) + "\r\n";
}

QByteArray MKRLine(const QByteArray &uniqueCode)
{
    return "MKR " + EncodeDOP(Text(uniqueCode).toUtf8()) + "\r\n";
}

QString CountsText(int files, int voices, const QString &text, bool skipFirst)
{
    const QString from = skipFirst ? text.mid(1) : text;
    const int links = int(from.count(QStringLiteral("http://"), Qt::CaseInsensitive));
    return QStringLiteral("F:%1,V:%2,U:%3").arg(files).arg(voices).arg(links);
}

} // namespace noteroad
