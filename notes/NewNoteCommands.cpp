// A note's commands: its menus, showing and hiding, the alarm, printing, text files and sending
// the text to the messenger.
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "core/uMyDialogs.h"
#include "core/uType.h"
#include "notes/CommonClassLite.h"
#include "notes/NewNote.h"
#include "platform/Audio.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>

// Resources of a static library are registered by name, outside any namespace.
static void initNoteSounds()
{
    // The initialiser of a local static runs on the first call only, so the sounds are registered
    // once however often an alarm rings. Until then the path in AlarmClip cannot be opened.
    static const bool done = [] {
        Q_INIT_RESOURCE(NoteSounds);
        return true;
    }();
    Q_UNUSED(done);
}

namespace memvo {

namespace {

const QString MessengerClass = QStringLiteral("TFrm_Main_Orlin");
const QString MessengerCaption = QString::fromUtf8("Tavin군 메신저");
const QString AlarmClip = QStringLiteral(":/notes/sounds/WAV_ALARM.wav");
const QString TextFilter = QString::fromUtf8("텍스트 문서 (*.txt)|*.txt");

// The menu is the connection's context, so the action can't run after the menu is gone. As the
// menus are children of the note, the note pointer captured by the actions stays good as long as
// they can fire.
template<typename F> QAction *addItem(QMenu *menu, const char *text, F action)
{
    QAction *item = menu->addAction(QString::fromUtf8(text));
    QObject::connect(item, &QAction::triggered, menu, action);
    return item;
}

} // namespace

void TFrm_NewNote::BuildMenus()
{
    Pmu_MainMenu = new QMenu(this);
    Pmu_MainMenu->setObjectName(QStringLiteral("Pmu_MainMenu"));
    QMenu *m = Pmu_MainMenu;
    addItem(m, "새 메모", [this] {
        // The context's functions are tested at the click, not when the menu is built, so one that
        // is set later still works and one that is not set makes the item do nothing.
        if (FContext.NewNote)
            FContext.NewNote();
    });
    addItem(m, "삭제", [this] { RequestDelete(); });
    Mi_Fold = addItem(m, "접기", [this] { ToggleFold(); });
    addItem(m, "숨기기", [this] { HideNote(); });
    m->addSeparator();
    addItem(m, "글꼴/메모색 설정...", [this] {
        if (FContext.ShowFontDialog)
            FContext.ShowFontDialog(FCode);
    });
    Mi_ChangeTitle = addItem(m, "제목 변경...", [this] {
        // Damage is tested at the click too, so the item refuses whatever the note's state was
        // when the menu was built.
        if (FContext.ShowTitleDialog && !FDamaged)
            FContext.ShowTitleDialog(FCode);
    });
    Mi_StayOnTop = addItem(m, "항상 위", [this] { ToggleStayOnTop(); });
    // A click flips the check mark by itself; ShowMainMenu sets it from the note's real state
    // before each showing.
    Mi_StayOnTop->setCheckable(true);
    addItem(m, "인쇄", [this] { PrintNote(); });
    addItem(m, "알람 설정...", [this] {
        if (FContext.ShowAlarmDialog)
            FContext.ShowAlarmDialog(FCode);
    });
    addItem(m, "쪽지로 보내기", [this] { SendToMessenger(); });
    m->addSeparator();
    Mi_LoadTextFile = addItem(m, "텍스트파일 읽어오기", [this] { LoadTextFile(); });
    addItem(m, "텍스트파일 저장하기", [this] { SaveTextFile(); });
    Mi_SaveAsNew = addItem(m, "새 메모로 저장", [this] { SaveAsNewNote(); });
    m->addSeparator();
    QMenu *place = m->addMenu(QString::fromUtf8("메모 위치"));
    // These actions capture nothing: they call the class-wide operations, which reach all notes
    // from any note's menu.
    addItem(place, "모든 메모 항상 위로", [] { StayOnTopAll(); });
    addItem(place, "모든 메모 일반 상태로", [] { NormalStateAll(); });
    QMenu *arrange = m->addMenu(QString::fromUtf8("메모 정렬"));
    addItem(arrange, "모든 메모 보기", [] { ShowAll(); });
    addItem(arrange, "모든 메모 숨기기", [] { HideAll(); });
    addItem(arrange, "모든 메모 접기", [] { FoldAll(); });
    addItem(arrange, "모든 메모 펼치기", [] { UnfoldAll(); });
    addItem(arrange, "모든 메모 정렬", [] { AlignAll(); });
    addItem(arrange, "바둑판식 정렬", [] { TileAll(); });
    m->addSeparator();
    addItem(m, "메모장 관리 보기", [this] {
        if (FContext.ShowManager)
            FContext.ShowManager();
    });
    addItem(m, "환경 설정...", [this] {
        if (FContext.ShowOptions)
            FContext.ShowOptions();
    });

    Pmu_Edit_Write = new QMenu(this);
    Pmu_Edit_Write->setObjectName(QStringLiteral("Pmu_Edit_Write"));
    // The pointer is copied into the actions below, so the editor must exist before the menus are
    // built and must not be replaced afterwards.
    TRichEdit *e = MREdt_Contents;
    // Cut, paste and delete work even on a note the editor holds read-only, but never change the
    // text of a damaged note.
    const auto writable = [this, e](auto operation) {
        return [this, e, operation] {
            if (FDamaged)
                return;
            // Qt's editors ignore cut and paste while read-only, so the lock is lifted for the one
            // operation and then put back as it was, leaving an editable note editable.
            const bool readOnly = e->isReadOnly();
            e->setReadOnly(false);
            operation();
            e->setReadOnly(readOnly);
        };
    };
    addItem(Pmu_Edit_Write, "실행 취소(&U)", [e] { e->undo(); });
    Pmu_Edit_Write->addSeparator();
    addItem(Pmu_Edit_Write, "잘라내기(&T)", writable([e] { e->cut(); }));
    addItem(Pmu_Edit_Write, "복사(&C)", [e] { e->copy(); });
    addItem(Pmu_Edit_Write, "붙여넣기(&P)", writable([e] { e->paste(); }));
    addItem(Pmu_Edit_Write, "삭제(&D)", writable([e] { e->textCursor().removeSelectedText(); }));
    Pmu_Edit_Write->addSeparator();
    addItem(Pmu_Edit_Write, "모두 선택(&A)", [e] { e->selectAll(); });
}

void TFrm_NewNote::ShowEditMenu(const QPoint &pos)
{
    // The position is in viewport coordinates; mapping it from the editor itself would be off by
    // the editor's frame. Unlike exec in ShowMainMenu, popup returns at once.
    Pmu_Edit_Write->popup(MREdt_Contents->viewport()->mapToGlobal(pos));
}

void TFrm_NewNote::ShowMainMenu()
{
    Mi_StayOnTop->setChecked(IsStayOnTop());
    // Blocks until the menu closes, and the chosen action has run by then, so the save below also
    // covers what it changed.
    Pmu_MainMenu->exec(Pnl_Main->mapToGlobal(QPoint(0, 0)));
    SaveNote(true);
}

void TFrm_NewNote::ShowNote()
{
    // Must be read before the next two lines, which clear the mark and make the window visible;
    // afterwards the note would never seem to have been hidden.
    const bool wasHidden = FNoteInfo.IsHide || !isVisible();
    FNoteInfo.IsHide = false;
    show();
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Only a note coming back from hiding gets its transparency again; level 0 needs nothing
    // applied.
    if (wasHidden && FTransparencyLevel != 0)
        ApplyTransparency();
    SaveNote(true);
}

void TFrm_NewNote::HideNote()
{
    // Pending text is written before the window goes, and the mark is set before the second save
    // so that the stored state says hidden.
    FlushPendingSaves();
    FNoteInfo.IsHide = true;
    hide();
    SaveNote(true);
}

bool TFrm_NewNote::IsActiveNote() const
{
    return isVisible() && !FNoteInfo.IsHide;
}

// --- Alarm ---

void TFrm_NewNote::SetAlarm(bool isAlarm, const QDateTime &alarmTime)
{
    FNoteInfo.IsAlarm = isAlarm;
    FNoteInfo.AlarmTime = alarmTime;
    // A new time makes the alarm due afresh; with the old acknowledgement left in place,
    // CheckAlarm would skip it.
    FNoteInfo.IsAlarmOK = false;
    SaveNote(true);
}

void TFrm_NewNote::CheckAlarm(const QDateTime &time)
{
    // isHidden asks about the panel's own state. With isVisible, a panel already shown inside a
    // hidden note would count as not shown, and the alarm would fire again at each check.
    if (!FNoteInfo.IsAlarm || FNoteInfo.IsAlarmOK || !Pnl_AlarmOk->isHidden() || !FNoteInfo.AlarmTime.isValid())
        return;
    // Due from a minute before its time until acknowledged, so an alarm that fell due while the
    // program was not running rings when it starts.
    if (time.secsTo(FNoteInfo.AlarmTime) > 60)
        return;
    FireAlarm();
}

void TFrm_NewNote::FireAlarm()
{
    bool done = false;
    if (FContext.Options.TypeSound) {
        // Must come before the play call, since the clip lies in the resource registered here.
        initNoteSounds();
        if (FContext.Sound)
            FContext.Sound->play(AlarmClip);
        // Shown even when there is no sound device, so the person can still acknowledge the alarm.
        Pnl_AlarmOk->show();
        Pnl_AlarmOk->raise();
        done = true;
    }
    if (FContext.Options.TypeNudge) {
        Shake(true);
        done = true;
    }
    // With sound and nudge both off there is nothing to acknowledge by hand, so the alarm is
    // marked as done at once; otherwise each check would find it due again.
    if (!done) {
        AcknowledgeAlarm();
        return;
    }
    // A running timer is left alone, because starting it again would begin its interval anew.
    if (!Tm_CheckAlarmOK->isActive())
        Tm_CheckAlarmOK->start();
}

void TFrm_NewNote::AcknowledgeAlarm()
{
    FNoteInfo.IsAlarmOK = true;
    Pnl_AlarmOk->hide();
    Tm_CheckAlarmOK->stop();
    // Kept, so that the alarm does not ring again at the next start.
    SaveNote(true);
}

// --- Print and text files ---

void TFrm_NewNote::PrintNote()
{
    if (TCommonClassLite::PrinterCount() == 0) {
        ShowInfo(QString::fromUtf8("설치된 프린터 정보가 없습니다."));
        return;
    }
    if (!TCommonClassLite::HasDefaultPrinter()) {
        ShowInfo(QString::fromUtf8("기본 프린터가 설정되어있지 않습니다."));
        return;
    }
    try {
        QPrinter printer;
        TMyPrintDialog dialog(this, printer);
        // Cancelling, or a copy count below one, ends here with nothing sent to the printer.
        if (!dialog.Execute() || dialog.Copies < 1)
            return;
        printer.setDocName(QString::fromUtf8("메모장_") + FContext.UserId + QLatin1Char('_') + FCode);
        // The name and the number of copies must be set before print, which starts the job.
        printer.setCopyCount(dialog.Copies);
        MREdt_Contents->print(&printer);
    } catch (const std::exception &) {
        // A printer that fails leaves the note as it is.
    }
}

void TFrm_NewNote::LoadTextFile()
{
    if (FDamaged)
        return;
    QString path;
    // A chooser set in the context replaces the dialog; false asks for a file to open and true, in
    // SaveTextFile, for one to write. An empty path means cancelled in both.
    if (FContext.ChooseTextFile) {
        path = FContext.ChooseTextFile(false, QString());
    } else {
        TMyOpenDialog dialog(this);
        dialog.Filter = TextFilter;
        dialog.DefaultExt = QStringLiteral("txt");
        if (dialog.Execute())
            path = dialog.FileName;
    }
    if (path.isEmpty())
        return; // cancelled
    QFile file(path);
    // A folder is refused by the first test; a file that exists but can't be opened gets the same
    // message.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        ShowInfo(QString::fromUtf8("해당 파일은 존재하지 않습니다."));
        return;
    }
    // Replaces the whole text of the note. The bytes are read as code page 949, matching what
    // SaveTextFile writes, and line ends are reduced to the single newline.
    MREdt_Contents->setPlainText(
        Cp949::toUnicode(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    MREdt_Contents->verticalScrollBar()->setValue(0);
}

void TFrm_NewNote::SaveTextFile()
{
    const QString proposed =
        QString::fromUtf8("메모장_") + FContext.UserId + QLatin1Char('_') + FCode + QStringLiteral(".txt");
    QString path;
    if (FContext.ChooseTextFile) {
        path = FContext.ChooseTextFile(true, proposed);
    } else {
        TMySaveDialog dialog(this);
        dialog.Filter = TextFilter;
        dialog.DefaultExt = QStringLiteral("txt");
        dialog.FileName = proposed;
        if (dialog.Execute())
            path = dialog.FileName;
    }
    if (path.isEmpty())
        return;
    // Written whole or not at all: a full disk must not leave the chosen file cut short.
    const bool existed = QFileInfo::exists(path);
    QString reason;
    bool inPlace = false;
    // On failure, inPlace separates a new file that is there but unconfirmed from one that was not
    // put in place; the messages below depend on it.
    if (platform::writeWholeFile(path, Cp949::fromUnicode(MREdt_Contents->PlainText()), &reason, &inPlace))
        return;
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_NewNote.SaveTextFile > %1: %2%3")
                                                 .arg(path, reason,
                                                      inPlace ? QStringLiteral(" (after the new file was in place)")
                                                              : QString()));
    // The folder's sync failed after the new file took the old one's place: it is there, but the
    // disk did not confirm that it will stay.
    if (inPlace) {
        ShowInfo(QString::fromUtf8("텍스트 파일을 저장했지만 디스크에 안전하게 기록되었는지 확인하지 못했습니다.\r\n"
                                   "파일: %1\r\n이유: %2\r\n\r\n새 파일은 저장되어 있지만, 컴퓨터가 갑자기 꺼지면 "
                                   "남아 있지 않을 수 있습니다.")
                     .arg(path, reason));
        return;
    }
    // The two-string arg fills both places in one pass, so a path that itself contains %2 is not
    // altered by the reason. The added sentence appears only if a file stood there before the
    // write.
    ShowInfo(QString::fromUtf8("텍스트 파일을 저장하지 못했습니다.\r\n파일: %1\r\n이유: %2").arg(path, reason) +
             (existed ? QString::fromUtf8("\r\n\r\n원래 있던 파일은 바뀌지 않았습니다.") : QString()));
}

TFrm_NewNote *TFrm_NewNote::SaveAsNewNote()
{
    // No code is passed, so a new one is drawn and the source note's row and file are not touched.
    // The window deletes itself when closed; callers must not delete the returned pointer.
    auto *copy = new TFrm_NewNote(FContext, FTransparencyLevel, true);
    // Set before ShowNote, whose save then already carries the title.
    copy->FNoteInfo.Title = FNoteInfo.Title;
    copy->ApplyNoteInfo(FNoteInfo.Font, FNoteInfo.FontColor, FNoteInfo.ColorIndex);
    // Saved once it is shown, as every new note made with a text.
    copy->SetRichText(MREdt_Contents->Rtf());
    copy->ShowNote();
    return copy;
}

// --- The messenger ---

QString TFrm_NewNote::SendMsgText() const
{
    const auto escaped = [](const QString &text) {
        return QString::fromUtf8(EncodeDOP(text.toUtf8()));
    };
    const QStringList lines = {QStringLiteral("Tavin Messenger"),
                               QStringLiteral("/sendmsg"),
                               escaped(FContext.UserId),
                               QString(),
                               QString(),
                               escaped(MREdt_Contents->PlainText()),
                               QString(),
                               QString(),
                               QString(),
                               QStringLiteral("1")};
    return lines.join(QStringLiteral("\r\n"));
}

void TFrm_NewNote::SendToMessenger()
{
    // The class and caption name the receiving window, so both constants must match the
    // messenger's own.
    TCommonClassLite::SendCopyDataText(MessengerClass, MessengerCaption, SendMsgText());
}

} // namespace memvo
