/*
 * Turns the space-separated attachment lists of a source note's header into entries for a new
 * composer, and fills in the heading block of a quoted text. Both functions work only on their
 * arguments, and the caller's id counter is the one thing they change.
 */
#include "conversations/SendMsgOriginal.h"

#include "core/uType.h"
#include "protocol/uMsgPacket.h"

namespace noteoriginal {

namespace {

QByteArrayList Items(const QByteArray &list)
{
    QByteArrayList items;
    SplitToList(list.trimmed(), " ", items);
    return items;
}

QString Decoded(const QByteArray &item)
{
    return QString::fromUtf8(DecodeDOP(item));
}

} // namespace

QList<TSendAttach> Attachments(const TMsgHeader &header, bool forward, const QByteArray &ownId,
                               const QByteArray &uniqueCode, int &counter)
{
    QList<TSendAttach> entries;
    const QByteArrayList names = Items(header.Attach);
    const QByteArrayList servers = Items(header.AttachServer);
    const QByteArrayList infos = Items(header.AttachInfoEx);
    if (header.Attach.trimmed().isEmpty() || names.size() != servers.size())
        return entries;
    for (qsizetype n = 0; n < names.size(); ++n) {
        TSendAttach entry;
        entry.LocalPath = Decoded(names[n]);
        // A skipped item uses up no id, but its position still counts: with the second of three
        // names empty, a reopened note gets server names with (0) and (2).
        if (entry.LocalPath.isEmpty())
            continue;
        // value(n) yields an empty item when the info list is shorter than the names, where plain
        // indexing would run out of range.
        entry.Voice = Decoded(infos.value(n)).startsWith(QLatin1Char('V'));
        entry.PassThrough = forward;
        entry.ServerName = forward
                               ? Decoded(servers[n])
                               : QString::fromUtf8(ownId + '_' + uniqueCode + '(' + QByteArray::number(n) + ").enc1");
        entry.Id = ++counter;
        entries << entry;
    }
    return entries;
}

QString QuoteBlock(const TQuoteTexts &t)
{
    return QStringLiteral("----------- 원본 내용 -----------\r\n제       목 : %1\r\n보낸 사람 : %2\r\n받는 사람 : "
                          "%3\r\n참       조 : %4\r\n보낸 날짜 : %5\r\n받는 날짜 : %6\r\n\r\n\r\n")
        .arg(t.Title, t.From, t.To, t.Ref, t.SentDate, t.RecvDate);
}

} // namespace noteoriginal
