// What the program and the dialogs do with all notes at once, and finding a note by its code.
#include "core/LogThread.h"
#include "notes/CommonClassLite.h"
#include "notes/NewNote.h"

#include <QMessageBox>
#include <QToolButton>

namespace memvo {

namespace {

// Acts on all open notes at once, or on one found by its code, and builds the messages that name
// several notes. The bulk operations walk either the whole window list or the list drawn up here,
// which holds only notes on screen, so folding, stacking and arranging leave hidden notes hidden.
// Loops that make notes do something walk a copy, because a called note may change the shared list
// meanwhile. The calls for a single note look it up first and do nothing when it has no window.
QList<TFrm_NewNote *> activeNotes()
{
    QList<TFrm_NewNote *> notes;
    for (TFrm_NewNote *note : TFrm_NewNote::NoteWindows())
        if (note->IsActiveNote())
            notes << note;
    return notes;
}

// The work area holds a point; its right and bottom edges lie outside it.
bool inArea(const QRect &area, int x, int y)
{
    return x >= area.x() && x < area.x() + area.width() && y >= area.y() && y < area.y() + area.height();
}

} // namespace

TFrm_NewNote *TFrm_NewNote::FindNote(const QString &code)
{
    // Answers the first match, or null when no window has the code, so callers must test the
    // result; a note that is stored but not open is not found.
    for (TFrm_NewNote *note : NoteWindows())
        if (note->Code() == code)
            return note;
    return nullptr;
}

void TFrm_NewNote::SetTitleOfNote(const QString &code, const QString &title)
{
    if (TFrm_NewNote *note = FindNote(code))
        note->ChangeTitle(title);
}

void TFrm_NewNote::SetAlarmOfNote(const QString &code, bool isAlarm, const QDateTime &alarmTime)
{
    if (TFrm_NewNote *note = FindNote(code))
        note->SetAlarm(isAlarm, alarmTime);
}

void TFrm_NewNote::ApplyFontBgToNote(const QString &code, const QFont &font, quint32 fontColor, int colorIndex)
{
    if (TFrm_NewNote *note = FindNote(code))
        note->ApplyNoteInfo(font, fontColor, colorIndex);
}

void TFrm_NewNote::CheckAlarms(const QDateTime &time)
{
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(NoteWindows()))
        note->CheckAlarm(time);
}

void TFrm_NewNote::StayOnTopAll()
{
    for (TFrm_NewNote *note : activeNotes()) {
        // Every note gets the same Tag before the toggle, so notes already on top and notes that
        // are not start from one value.
        note->MImg_StayOnTop->setProperty("Tag", 0);
        note->ToggleStayOnTop();
    }
}

void TFrm_NewNote::NormalStateAll()
{
    for (TFrm_NewNote *note : activeNotes()) {
        note->MImg_StayOnTop->setProperty("Tag", 1);
        note->ToggleStayOnTop();
    }
}

void TFrm_NewNote::ShowAll()
{
    // Takes all windows, because ShowNote is what clears the hidden mark; activeNotes would leave
    // out the very notes to bring back.
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(NoteWindows()))
        note->ShowNote();
}

void TFrm_NewNote::HideAll()
{
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(NoteWindows()))
        note->HideNote();
}

void TFrm_NewNote::FoldAll()
{
    for (TFrm_NewNote *note : activeNotes()) {
        // Qt counts a minimised window as visible, so such a note is in this list; ShowNote
        // restores it before it is folded.
        note->ShowNote();
        note->Fold();
    }
}

void TFrm_NewNote::UnfoldAll()
{
    for (TFrm_NewNote *note : activeNotes()) {
        note->ShowNote();
        note->Unfold();
    }
}

void TFrm_NewNote::AlignAll()
{
    const QRect area = TCommonClassLite::GetWorkArea();
    int y = 0;
    for (TFrm_NewNote *note : activeNotes()) {
        // Notes step down the right edge by 20 pixels until one would pass the bottom. In an area
        // 1040 high from y 0, notes 300 high go to 0, 20 and so on to 740; the next, at 760, would
        // end at 1060 and starts again at 0.
        if (y + note->height() > area.y() + area.height())
            y = 0;
        note->move(area.x() + area.width() - note->width(), y);
        y += 20;
    }
}

void TFrm_NewNote::TileAll()
{
    const QRect area = TCommonClassLite::GetWorkArea();
    TFrm_NewNote *previous = nullptr;
    for (TFrm_NewNote *note : activeNotes()) {
        // A folded note keeps its size, so the placing below must use each note's own width and
        // height.
        if (!note->FNoteInfo.IsFold)
            note->resize(note->FContext.SizeW, note->FContext.SizeH);
        QPoint at(0, 0);
        if (previous) {
            const int x = previous->x() + previous->width();
            const int y = previous->y();
            const int h = note->height();
            // Goes right of the previous note if its last pixel column still fits, else to a new
            // row if that fits, else back to the origin. In an area of 1920 by 1040 with notes of
            // 300 by 200, six fill a row (the last ends at 1799), rows start at 0 to 800, and the
            // 31st note lands at 0, 0 again.
            if (inArea(area, x + note->width() - 1, y))
                at = QPoint(x, y);
            else if (inArea(area, x, y + h) && inArea(area, x, y + 2 * h))
                at = QPoint(0, y + h);
        }
        note->move(at);
        previous = note;
    }
}

void TFrm_NewNote::DeleteAllNoteWindows()
{
    // The copy keeps the backward iterators valid even if deleting a note changes the shared list.
    const QList<TFrm_NewNote *> notes = NoteWindows();
    for (auto it = notes.crbegin(); it != notes.crend(); ++it)
        (*it)->DeleteNote();
}

QStringList TFrm_NewNote::FlushAllPendingSaves()
{
    QStringList told;
    // A save that meets a newer one made elsewhere opens a note: the list grows meanwhile.
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(NoteWindows())) {
        // Cleared first, so that only what this flush tells is collected, not a message from an
        // earlier save.
        note->FToldBeside.clear();
        note->FlushPendingSaves();
        // The exchange leaves the note's own text empty, so the same message is not collected
        // twice.
        if (!note->FToldBeside.isEmpty())
            told << std::exchange(note->FToldBeside, {});
    }
    return told;
}

void TFrm_NewNote::TakeNewerSaves()
{
    for (TFrm_NewNote *note : QList<TFrm_NewNote *>(NoteWindows()))
        note->TakeNewerSave();
}

void TFrm_NewNote::OpenNotes(TMemvoContext &context, const QStringList &codes)
{
    QList<TFrm_NewNote *> opened;
    for (const QString &code : codes) {
        if (TFrm_NewNote *open = FindNote(code)) {
            open->ShowNote();
            continue;
        }
        auto *note = new TFrm_NewNote(context, context.TransparencyLevel, false, code);
        note->show();
        note->activateWindow();
        // Only windows made here are collected, so a damaged note that was already open is not
        // reported again, and one message follows once all are shown.
        opened << note;
    }
    ReportDamaged(context, opened);
}

namespace {

// One line per note that tells it from the others: untitled notes share one title, so the line
// adds the note's date and the start of its text.
QString NoteLine(const TNoteInfo &info)
{
    constexpr qsizetype ShownLength = 30;
    // Line breaks and runs of spaces become single spaces, which keeps each note on one line of
    // the message.
    QString line = QStringLiteral("- ") + info.Title.simplified();
    if (info.LastModifyDate.isValid())
        line +=
            QStringLiteral(" (") + info.LastModifyDate.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char(')');
    const QString text = info.Contents.simplified();
    if (text.isEmpty())
        return line;
    if (text.size() <= ShownLength)
        return line + QStringLiteral(" \"") + text + QLatin1Char('"');
    // Never half of a character that takes two code units.
    const qsizetype cut = text[ShownLength - 1].isHighSurrogate() ? ShownLength - 1 : ShownLength;
    // Thirty code units are shown; if unit 30 is the first half of a surrogate pair, only 29 are.
    // A text of exactly 30 units was returned above without the ellipsis.
    return line + QStringLiteral(" \"") + text.left(cut) + QString::fromUtf8("…\"");
}

} // namespace

void TFrm_NewNote::ReportDamaged(const TMemvoContext &context, const QList<TFrm_NewNote *> &notes)
{
    QStringList titles;
    for (const TFrm_NewNote *note : notes)
        if (note->IsDamaged())
            titles << NoteLine(note->NoteInfo());
    if (titles.isEmpty())
        return;
    const QString title = QString::fromUtf8("메모장");
    const QString text = QString::fromUtf8("다음 메모의 파일이 손상되어 읽을 수 없습니다.\r\n\r\n") +
                         titles.join(QStringLiteral("\r\n")) +
                         QString::fromUtf8("\r\n\r\n손상된 파일은 지우지 않고 따로 보관했습니다. 메모에는 저장된 "
                                           "앞부분만 읽기 전용으로 보입니다. 메뉴의 \"새 메모로 저장\"으로 그 "
                                           "내용을 새 메모로 만들 수 있습니다.");
    // A ShowInfo set in the context takes the place of the box, so the message appears once.
    if (context.ShowInfo) {
        context.ShowInfo(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    // Notes may themselves stay on top and could cover the box, which blocks until it is answered.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void TFrm_NewNote::LogUnsavedNotes()
{
    for (const TFrm_NewNote *note : NoteWindows()) {
        if (!note->SavePending())
            continue;
        QString kept;
        // FLastFailure describes full saves only. If it is still Saved while a save is pending, no
        // text save failed and just the window state is owed.
        switch (note->FLastFailure) {
        case TSaveOutcome::KeptInRow:
            kept = QStringLiteral("its text is kept in the database row and written to its file at the next start");
            break;
        case TSaveOutcome::KeptInFile:
            kept = QStringLiteral("its text is kept in its file; the row keeps the older state");
            break;
        case TSaveOutcome::NotSaved:
            kept = QStringLiteral("the text typed since its last save is kept nowhere");
            break;
        case TSaveOutcome::Saved:
            kept = QStringLiteral("its window state is not saved");
            break;
        }
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_NewNote.LogUnsavedNotes > note %1 not saved (%2): %3")
                            .arg(note->Code(), note->SaveFailure(), kept));
    }
}

QString TFrm_NewNote::UnsavedNotesText(const QList<const TFrm_NewNote *> &notes)
{
    QStringList lines, reasons;
    for (const TFrm_NewNote *note : notes) {
        lines << NoteLine(note->NoteInfo());
        // Each reason is listed once: three notes that failed for the same reason give three lines
        // and one reason.
        if (!reasons.contains(note->SaveFailure()))
            reasons << note->SaveFailure();
    }
    if (lines.isEmpty())
        return {};
    return QString::fromUtf8("메모장이 지난번 끝날 때 다음 메모를 저장하지 못했습니다. 마지막으로 저장된 뒤에 입력한 "
                             "내용은 남아 있지 않습니다.\r\n\r\n") +
           lines.join(QStringLiteral("\r\n")) + QString::fromUtf8("\r\n\r\n이유: ") +
           reasons.join(QStringLiteral(", "));
}

QString TFrm_NewNote::OfferedNotesText(const QList<TNoteInfo> &notes)
{
    QStringList lines;
    // Works from note infos, not windows, so it needs no open note.
    for (const TNoteInfo &info : notes)
        lines << NoteLine(info);
    if (lines.isEmpty())
        return {};
    return QString::fromUtf8(
               "메모장이 지난번 끝날 때 다음 메모를 저장하지 못해 입력한 내용을 따로 보관해 "
               "두었습니다. 그 내용으로 메모를 다시 열었으며, 저장할 수 있으면 바로 저장합니다.\r\n\r\n") +
           lines.join(QStringLiteral("\r\n"));
}

} // namespace memvo
