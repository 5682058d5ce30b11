/*
 * Turns stored dialog, transfer and notification records into the texts of list rows. Dialog
 * contents and transfer titles are deciphered on first use and then kept, while dates are
 * formatted at each call.
 */
#include "history/HistoryRecords.h"

#include "core/Cp949.h"
#include "history/HistoryText.h"

void TDialogHistory::AddMember(const QByteArray &id, const QByteArray &name)
{
    // Both texts get the blank together: a/Kim then b/Lee gives "a b" and "Kim Lee".
    if (!SenderID.isEmpty() || !SenderName.isEmpty()) {
        SenderID += ' ';
        SenderName += ' ';
    }
    SenderID += id;
    SenderName += name;
}

const QString &TDialogHistory::Contents() const
{
    // Copies made after this share the text, and a later change to StoredContents would not show.
    if (!FContents)
        FContents = std::make_shared<const QString>(HistoryText::OneLine(HistoryText::DecipherColumn(StoredContents)));
    return *FContents;
}

QStringList TDialogHistory::SubItems() const
{
    return {Contents(), MsgHistoryText::NoteTimeText(StartDate)};
}

const QString &TFileHistory::Title() const
{
    if (!FTitle)
        FTitle = std::make_shared<const QString>(HistoryText::OneLine(HistoryText::DecipherColumn(StoredTitle)));
    return *FTitle;
}

QStringList TFileHistory::SubItems(const HistoryDisplayName &displayName) const
{
    auto caption = [&](const QByteArray &id, const QByteArray &name) {
        // Without a displayName function the stored name is converted from code page 949.
        return displayName ? displayName(id, name) : Cp949::toUnicode(name);
    };
    return {caption(SenderID, SenderName), caption(RecvID, RecvName), Title(), MsgHistoryText::NoteTimeText(Date)};
}

namespace NotifyText {

QString ShownTitle(const QString &title)
{
    static const QString mark = QStringLiteral("제 목: ");
    const qsizetype at = title.indexOf(mark);
    // The mark is 5 characters long, so a mark found at 3 keeps the title from position 8.
    QString shown = at < 0 ? title : title.mid(at + mark.size());
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return shown;
}

QStringList SubItems(const TNotifyHistory &notify, bool cutTitle)
{
    QString title = notify.Title;
    if (cutTitle)
        title = ShownTitle(title);
    else
        title.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return {notify.NotifyName, notify.SenderName, title,
            MsgHistoryText::NoteTimeText(Cp949::fromUnicode(notify.RecvDate))};
}

} // namespace NotifyText
