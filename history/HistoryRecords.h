#pragma once
// The records of the dialog, transfer and notification lists. Like TMsgHistory they keep the
// stored bytes; deciphering and formatting happen when a row is drawn.

#include "history/MsgHistory.h"
#include "history/NotifyHistory.h"
#include "protocol/FileTransferInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// One dialog of a dialog list.
struct TDialogHistory
{
    QByteArray SessionCode;
    QByteArray StartDate;
    bool Protect = false;
    QByteArray SenderID, SenderName; // members joined with single blanks, in row order
    QByteArray StoredContents;       // the enciphered first line as stored

    void AddMember(const QByteArray &id, const QByteArray &name);
    // The first line deciphered, CR LF as blanks; made once.
    const QString &Contents() const;
    // Sub-items of the message box's list: the first line and the start time.
    QStringList SubItems() const;

private:
    mutable std::shared_ptr<const QString> FContents;
};

// One stored chat line as the dialog viewer reads it.
struct THistoryPacketData
{
    QByteArray ContentsType; // the type of the line's last packet row
    QByteArray SenderID;
    QByteArray Packet; // the line's packet texts joined without separator
};

// What a finished, cancelled or failed transfer stores, in the order the send-file and
// receive-file windows give it. Each file entry is stored with its Path (where it was sent from,
// where it arrived) and read back with that path in Path, whatever characters it holds, and the
// stored text in FileName; an entry without one, and a row of an earlier version, holds the bare
// name, which names no file.
struct TFileSave
{
    QString SessionCode, UniqueCode, SenderID, SenderName, RecvID, RecvName;
    QString Title;    // the memo cut to 50 bytes; stored enciphered
    QString Contents; // the memo
    QString State;    // "S", "C" or "F"
    QString SendDate; // "yyyy-mm-dd hh:nn:ss"
    QList<TFileTransferInfo> Files;
    qint64 TotalFileSize = 0;
};

// One file transfer of a transfer list.
struct TFileHistory
{
    QByteArray Kind; // "1" sent, "2" received
    QByteArray SessionCode, UniqueCode;
    QByteArray Date;
    QByteArray StoredTitle; // enciphered as stored
    QByteArray SenderID, SenderName, RecvID, RecvName;
    QByteArray State; // "S" completed, "C" cancelled, "F" failed

    // The title deciphered, CR LF as blanks; made once.
    const QString &Title() const;
    // The list row: caption FState; sender, recipient, title and time.
    QString Caption() const { return QString::fromLatin1(State); }
    QStringList SubItems(const HistoryDisplayName &displayName) const;

private:
    mutable std::shared_ptr<const QString> FTitle;
};

namespace NotifyText {
// The title from just after its first "제 목: " (all of it without one), CR LF as blanks.
QString ShownTitle(const QString &title);
// A list row: kind name, sender name, title (cut as above when cutTitle) and the time.
QStringList SubItems(const TNotifyHistory &notify, bool cutTitle);
} // namespace NotifyText
