#pragma once
// One note of a note list, and the filter the lists take. A record keeps the stored bytes (code
// page 949) as the list read them; the texts a list row shows are derived on first use, so
// reading a long list formats nothing.

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// What a note list is narrowed to. Dates are day bounds "yyyy-mm-dd": the first day of the range
// and the day after its last. SearchKind: -1 no search, 0 sender name, 1 recipient name, 2 title,
// 3 body; any other value gives an empty list. BuddyID applies only without a search.
struct TNoteFilter
{
    QString BuddyID;
    QString StartDate, EndDate;
    int SearchKind = -1;
    QString SearchWord;
};

// The caption of a person known by id and name (stored bytes).
using HistoryDisplayName = std::function<QString(const QByteArray &id, const QByteArray &name)>;

struct TMsgHistoryTexts
{
    QString Caption;      // " >"
    QStringList SubItems; // sender caption, "", "", title, note time (and the status of a sent note)
    QString RecvCaption;  // captions of the "R" and "F" recipients in row order
    QString Title;        // the title with every CR LF as a blank
};

struct TMsgHistory
{
    QByteArray Kind; // "1" sent, "2" received
    QByteArray SenderID, SenderName, SessionCode, UniqueCode;
    QByteArray Date; // FSendDate or FRecvDate as stored
    QByteArray Reserved;
    bool UnRead = false;
    bool Protect = false;
    bool Important = false;
    // Recipients by type, each list joined with single blanks in row order.
    QByteArray RecvID, RecvName, RefRecvID, RefRecvName, HrefRecvID, HrefRecvName;
    QByteArray FuncOption;
    QByteArray TitleBytes; // FTitle as stored
    QByteArray RevCancel;  // sent-note list only, for a delivered reserved note
    QDateTime ReserveTime; // filled together with RevCancel
    QByteArray RegDate;
    QString Status; // sent-note list only: "발송실패", "발송완료", "예약", "예약취소"

    // Adds one recipient row of the note ("R", "F" or "H"; anything else adds nothing).
    void AddRecipient(QByteArrayView id, QByteArrayView name, QByteArrayView type);
    // The same, keeping a first recipient's id and name as shared copies of id and name.
    void AddSharedRecipient(const QByteArray &id, const QByteArray &name, QByteArrayView type);

    // The row texts, made on the first call and kept; displayName gives the captions of the
    // sender and the recipients.
    const TMsgHistoryTexts &Texts(const HistoryDisplayName &displayName) const;

private:
    // The "R" and "F" recipients in row order as id, name pairs, kept once there are two: a lone
    // one is RecvID/RecvName or RefRecvID/RefRecvName itself (FFirstCaption says which).
    QByteArrayList FCaptions;
    int FCaptionCount = 0;
    char FFirstCaption = 0;
    mutable std::shared_ptr<const TMsgHistoryTexts> FTexts;
};

namespace MsgHistoryText {
// Texts of a sent note's status.
extern const QString SendFailed, SendDone, Reserved, ReserveCancelled;
// The status of a sent note at time now; fills RevCancel and ReserveTime of a reserved note.
void SetSendStatus(TMsgHistory &note, const QByteArray &revCancel, const QDateTime &now);
// The note time as the lists show it ("2024-03-03 오후 1:05:07"); the stored text when it is no
// date.
QString NoteTimeText(const QByteArray &date);
} // namespace MsgHistoryText
