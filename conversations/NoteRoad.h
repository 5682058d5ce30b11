#pragma once
// The rules of a note on its way that need no window: who is addressed, the read-receipt and
// instruction limit, the history summary, and the NMS notices after delivery.

#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace noteroad {

// Fewer addressees than this may ask for a read receipt or mark an instruction.
constexpr int ReceiptAddresseeLimit = 10;
// A notice's recipient list goes out once it reaches this many characters.
constexpr int NoticeBatchChars = 200;

struct TAddressee
{
    QString Id, Name;
    char Kind = 'R'; // 'R' recipient, 'F' Ref copy, 'H' hidden-Ref copy
};

struct TAddressees
{
    QList<TAddressee> People;            // in addressing order
    QByteArray RecvIds, RefIds, HRefIds; // ids joined with "," (UTF-8)
    int Count() const { return int(People.size()); }
};

// Walks the three lists in order: no id, blocked, offline without sendToOffline, and people
// already addressed by an earlier list are skipped; everyone else once.
TAddressees Addressees(const TArrBuddyInfo &recv, const TArrBuddyInfo &ref, const TArrBuddyInfo &href,
                       bool sendToOffline);

// The recipient lists of the NMS notices: the joined id text as it stands when the ids are
// short, else batches of non-empty ids sent as soon as they reach NoticeBatchChars.
QList<QByteArray> NoticeBatches(const QByteArray &recvIds, const QByteArray &refIds, const QByteArray &hrefIds);
// The notice line: the message server and the note session, UTF-8 and escaped.
QByteArray NMSLine(const QString &msAddress, const QByteArray &sessionCode);
QByteArray MKRLine(const QByteArray &uniqueCode);

// "F:<files>,V:<voice clips>,U:<links>" as the history keeps it; links count "http://" in text
// (from its second character when skipFirst, case-insensitive).
QString CountsText(int files, int voices, const QString &text, bool skipFirst);

} // namespace noteroad
