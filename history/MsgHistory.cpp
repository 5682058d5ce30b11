/*
 * Builds up a note record and derives from its stored bytes the texts a list shows. Recipients
 * come in row by row, SetSendStatus settles a sent note's status, and Texts decodes and caches the
 * result on first use. Adding an "R" or "F" recipient drops that cache, but a later change to
 * Status, Date or TitleBytes does not, so set those before the first Texts call.
 */
#include "history/MsgHistory.h"

#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/DisplayText.h"
#include "history/HistoryText.h"

namespace {

// An empty list takes the value whole, so there is no leading blank. An empty first name leaves no
// gap either: "" and then "Kim" gives "Kim".
void Append(QByteArray &list, const QByteArray &value)
{
    if (list.isEmpty())
        list = value; // shared, not copied
    else
        list.append(' ').append(value);
}

// A stored date text to its value; invalid when it is none.
QDateTime DateValue(const QByteArray &text)
{
    try {
        return TCommonClass::TextToDateTime(Cp949::toUnicode(text));
    } catch (const std::exception &) {
        return QDateTime();
    }
}

} // namespace

// Copies the viewed bytes into the record, so the caller's buffer may be reused afterwards.
void TMsgHistory::AddRecipient(QByteArrayView id, QByteArrayView name, QByteArrayView type)
{
    AddSharedRecipient(id.toByteArray(), name.toByteArray(), type);
}

void TMsgHistory::AddSharedRecipient(const QByteArray &id, const QByteArray &name, QByteArrayView type)
{
    if (type == "H") {
        // "H" recipients do not appear in the row texts, so the cache and the caption count stay
        // as they are.
        Append(HrefRecvID, id);
        Append(HrefRecvName, name);
        return;
    }
    if (type != "R" && type != "F")
        return;
    // Most notes have one or two caption recipients: the list is made only for a second one, from
    // the first one's fields before they are joined with it.
    if (FCaptionCount == 0) {
        FFirstCaption = type.front();
    } else {
        // Has to run before the joins below, while the fields still hold the first recipient
        // alone. For R (a, Kim) and then F (b, Lee), the list becomes a, Kim and then gains b,
        // Lee.
        if (FCaptionCount == 1) {
            const bool first = FFirstCaption == 'R';
            FCaptions = {first ? RecvID : RefRecvID, first ? RecvName : RefRecvName};
        }
        FCaptions << id << name;
    }
    ++FCaptionCount;
    if (type == "R") {
        Append(RecvID, id);
        Append(RecvName, name);
    } else {
        Append(RefRecvID, id);
        Append(RefRecvName, name);
    }
    FTexts.reset();
}

// The first call's displayName shapes the kept texts; a different one passed later has no effect
// until the cache is dropped.
const TMsgHistoryTexts &TMsgHistory::Texts(const HistoryDisplayName &displayName) const
{
    if (FTexts)
        return *FTexts;
    auto texts = std::make_shared<TMsgHistoryTexts>();
    auto caption = [&](const QByteArray &id, const QByteArray &name) {
        return displayName ? displayName(id, name) : Cp949::toUnicode(name);
    };
    texts->Caption = QStringLiteral(" >");
    texts->Title = HistoryText::OneLine(TitleBytes);
    texts->SubItems = {caption(SenderID, SenderName), QString(), QString(), texts->Title,
                       MsgHistoryText::NoteTimeText(Date)};
    if (Kind == "1" && !Status.isEmpty())
        texts->SubItems.append(Status);
    if (FCaptionCount == 1) {
        const bool first = FFirstCaption == 'R';
        texts->RecvCaption = caption(first ? RecvID : RefRecvID, first ? RecvName : RefRecvName);
    } else {
        QStringList captions;
        for (qsizetype i = 0; i + 1 < FCaptions.size(); i += 2)
            captions.append(caption(FCaptions[i], FCaptions[i + 1]));
        texts->RecvCaption = captions.join(QLatin1Char(' '));
    }
    FTexts = std::move(texts);
    return *FTexts;
}

namespace MsgHistoryText {

const QString SendFailed = QStringLiteral("발송실패");
const QString SendDone = QStringLiteral("발송완료");
const QString Reserved = QStringLiteral("예약");
const QString ReserveCancelled = QStringLiteral("예약취소");

// A RegDate of "1" wins over a reservation, and a cancellation wins over the time. With a
// reservation for 10:00 and no cancellation, the note counts as reserved up to and including
// 10:00, and as sent after that.
void SetSendStatus(TMsgHistory &note, const QByteArray &revCancel, const QDateTime &now)
{
    note.RegDate = note.RegDate.trimmed();
    if (note.RegDate == "1") {
        note.Status = SendFailed;
        return;
    }
    if (note.Reserved.isEmpty()) {
        note.Status = SendDone;
        return;
    }
    note.RevCancel = revCancel;
    note.ReserveTime = DateValue(note.Reserved);
    if (!note.RevCancel.isEmpty())
        note.Status = ReserveCancelled;
    else if (note.ReserveTime.isValid() && note.ReserveTime >= now)
        note.Status = Reserved;
    else
        note.Status = SendDone; // a time that has passed, or one that cannot be read
}

QString NoteTimeText(const QByteArray &date)
{
    return DisplayText::DateTime(Cp949::toUnicode(date));
}

} // namespace MsgHistoryText
