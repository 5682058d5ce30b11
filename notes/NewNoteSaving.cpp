// A note's loading and saving: which of its row and its file holds the newer text, what a
// failed save tells, keeps and tries again, and what a save made elsewhere changes here.
#include "core/LogThread.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"
#include "notes/NewNote.h"
#include "notes/NoteStore.h"

#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

namespace memvo {

namespace {

// The row kept the text its file could not take. Unless the file was written after that (its
// bytes are no longer those the row names), the row's text is the newer one.
bool RowTextIsNewer(const QByteArray &pending, const QByteArray &olderFile, TNoteFileState state, const QString &file)
{
    return !pending.isEmpty() && (state != TNoteFileState::Readable || NoteFileDigest(file) == olderFile);
}

} // namespace

void TFrm_NewNote::LoadNote()
{
    if (FContext.Store)
        FRowExists = FContext.Store->LoadNote(FContext.UserId, FCode, FNoteInfo);
    // The row's copy of the text is the window's only while it is taken now.
    const QByteArray pending = std::exchange(FNoteInfo.PendingRichText, {});
    const QByteArray olderFile = std::exchange(FNoteInfo.PendingFileDigest, {});
    if (!FContext.Paths)
        return;
    const QString file = FContext.Paths->NoteFile(FCode);
    const TNoteFileState state = ReadNoteFileState(file, FContext.UserId, FNoteInfo.RichText);
    if (RowTextIsNewer(pending, olderFile, state, file)) {
        if (state == TNoteFileState::Damaged)
            KeepDamagedNoteFile(file);
        FNoteInfo.RichText = pending;
        FPendingSave = TPendingSave::Full; // the file is written once the note is shown
        return;
    }
    switch (state) {
    case TNoteFileState::Readable:
        break;
    case TNoteFileState::Missing:
        // Still damaged while its put-aside copy is all there is of its text.
        FDamaged = !FIsNew && HasDamagedCopy(file);
        break;
    case TNoteFileState::Damaged: {
        FDamaged = true;
        const QString aside = KeepDamagedNoteFile(file);
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_NewNote.LoadNote > the note file of %1 cannot be read; %2")
                            .arg(FCode, aside.isEmpty() ? QStringLiteral("it stays where it is")
                                                        : QStringLiteral("put aside as ") + aside));
        break;
    }
    }
}

void TFrm_NewNote::FlushPendingSaves()
{
    // Not shown yet: the text it was made with (handed over, or kept by an earlier end) is in no
    // editor and no timer. Its first show sets it up, and the saves below then owe it.
    if (Tm_Start->isActive())
        OnStart();
    bool saved = false;
    if (Tm_AutoSave_Contents->isActive()) {
        FContentsTag = 4;
        OnAutoSaveContents();
        saved = true;
    }
    if (Tm_AutoSave_FormRect->isActive()) {
        FFormRectTag = 3;
        OnAutoSaveFormRect();
        saved = true;
    }
    if (!saved && FPendingSave != TPendingSave::None)
        SaveNote(FPendingSave == TPendingSave::State);
}

void TFrm_NewNote::SaveNote(bool stateOnly)
{
    if (FDeleted)
        return;
    // A damaged note keeps its row's text and never gets a file of what it shows.
    stateOnly = stateOnly || FDamaged;
    // A full save that failed is still owed; it writes the state too.
    stateOnly = stateOnly && FPendingSave != TPendingSave::Full;
    FStored = true;
    if (!FContext.Store)
        return;
    QString reason;
    if (stateOnly) {
        const bool written =
            FContext.Store->SaveNote(FContext.UserId, FCode, true, FNoteInfo, &reason) != TDm_History::Failed;
        SaveDone(written ? TSaveOutcome::Saved : TSaveOutcome::NotSaved, false, reason);
        return;
    }
    // The file once the store has seen that no save made elsewhere came after this text's: when
    // it cannot take the text, the row keeps it whole, naming the older file.
    QString fileReason;
    bool fileWritten = !FContext.Paths;
    FNoteInfo.PendingRichText.clear();
    FNoteInfo.PendingFileDigest.clear();
    const auto writeFile = [&](TNoteInfo &info) {
        if (!FContext.Paths)
            return;
        FContext.Paths->ForceFolders();
        const QString file = FContext.Paths->NoteFile(FCode);
        fileWritten = WriteNoteFile(file, info.RichText, FContext.UserId, &fileReason);
        if (!fileWritten) {
            info.PendingRichText = TrimRichText(info.RichText);
            info.PendingFileDigest = NoteFileDigest(file);
        }
    };
    const int result = FContext.Store->SaveText(FContext.UserId, FCode, FNoteInfo, writeFile, &reason);
    FNoteInfo.PendingRichText.clear();
    FNoteInfo.PendingFileDigest.clear();
    if (result == TDm_History::Outdated) {
        KeepTextBesideNewerSave();
        return;
    }
    if (result == TDm_History::Inserted && FContext.RefreshManager)
        FContext.RefreshManager();
    if (result != TDm_History::Failed)
        FRowExists = true;
    // A stored note is read back from its file, so a text the file took is kept even when the
    // row (its title, state and the manager's summary) could not follow.
    if (result == TDm_History::Failed)
        SaveDone(fileWritten && FContext.Paths && FRowExists ? TSaveOutcome::KeptInFile : TSaveOutcome::NotSaved, true,
                 reason);
    else
        SaveDone(fileWritten ? TSaveOutcome::Saved : TSaveOutcome::KeptInRow, true, fileReason);
}

bool TFrm_NewNote::HasUnsavedEdits() const
{
    return Tm_AutoSave_Contents->isActive() || FPendingSave == TPendingSave::Full || !FOfferedRtf.isEmpty();
}

void TFrm_NewNote::TakeNewerSave()
{
    if (!FDeleted && !FDamaged && !HasUnsavedEdits())
        TakeStoredText();
}

bool TFrm_NewNote::TakeStoredText()
{
    TNoteInfo stored;
    if (!FContext.Store || !FContext.Store->LoadNote(FContext.UserId, FCode, stored) ||
        stored.Revision == FNoteInfo.Revision)
        return false;
    QByteArray rtf;
    const QString file = FContext.Paths ? FContext.Paths->NoteFile(FCode) : QString();
    const TNoteFileState state =
        file.isEmpty() ? TNoteFileState::Missing : ReadNoteFileState(file, FContext.UserId, rtf);
    if (RowTextIsNewer(stored.PendingRichText, stored.PendingFileDigest, state, file))
        rtf = TrimRichText(stored.PendingRichText);
    else if (state == TNoteFileState::Damaged)
        return false; // what this window shows stays; the file is dealt with at the note's next load
    FNoteInfo.Title = stored.Title;
    FNoteInfo.Contents = stored.Contents;
    FNoteInfo.LastModifyDate = stored.LastModifyDate;
    FNoteInfo.RichText = rtf;
    FNoteInfo.Revision = stored.Revision;
    FitTitle();
    // Not shown yet: the first show puts the text in the editor.
    if (FContentsTag == 0)
        return true;
    Tm_AutoSave_Contents->stop();
    FContentsTag = 0; // what the editor is given is no edit
    if (rtf.isEmpty())
        MREdt_Contents->setPlainText(stored.Contents); // no file: the row's text stands in
    else
        MREdt_Contents->SetRtf(rtf);
    MREdt_Contents->verticalScrollBar()->setValue(0);
    FLastText = MREdt_Contents->PlainText();
    FContentsTag = 3;
    ShowLastModify();
    return true;
}

void TFrm_NewNote::KeepTextBesideNewerSave()
{
    // This window's text as a note of its own, saved now; the note shows the newer save.
    TFrm_NewNote *copy = SaveAsNewNote();
    copy->FlushPendingSaves();
    TakeStoredText();
    SaveDone(TSaveOutcome::Saved, true, QString());
    // The new note's own save failure is told by it; this says only where the text went.
    const QString kept = copy->TextUnsaved()
                             ? QString::fromUtf8("새 메모 \"%2\"의 창으로 옮겼으나 아직 저장하지 못했습니다(저장할 "
                                                 "수 있게 되면 다시 저장합니다). ")
                             : QString::fromUtf8("새 메모 \"%2\"(으)로 따로 저장했으며, ");
    FToldBeside = QString::fromUtf8("메모 \"%1\"은(는) 다른 곳(같은 사용자의 다른 메모장)에서 먼저 수정되었습니다."
                                    "\r\n\r\n이 창에서 입력한 내용은 덮어쓰지 않고 ") +
                  kept + QString::fromUtf8("이 메모에는 다른 곳에서 저장한 내용을 표시합니다.");
    FToldBeside = FToldBeside.arg(FNoteInfo.Title, copy->NoteInfo().Title);
    TellSaveFailure(FToldBeside);
}

void TFrm_NewNote::OfferKeptText(const QString &keptCode, const QString &title, const QByteArray &rtf)
{
    FKeptCode = keptCode;
    FOfferedRtf = TrimRichText(rtf);
    if (!title.isEmpty()) {
        FNoteInfo.Title = title;
        FitTitle();
    }
    // Before the first show the editor is still empty; the first show applies it.
    if (FContentsTag != 0)
        ApplyOfferedText();
}

void TFrm_NewNote::ApplyOfferedText()
{
    MREdt_Contents->SetRtf(std::exchange(FOfferedRtf, {}));
    MREdt_Contents->verticalScrollBar()->setValue(0);
    // Saved now, not after the typing pause: it waited a whole run already.
    Tm_AutoSave_Contents->stop();
    FContentsTag = 3;
    FLastText = MREdt_Contents->PlainText();
    FNoteInfo.Contents = FLastText;
    FNoteInfo.RichText = MREdt_Contents->Rtf();
    FNoteInfo.LastModifyDate = QDateTime::currentDateTime();
    SaveNote(false);
}

void TFrm_NewNote::SettleKeptText()
{
    if (!FKeptCode.isEmpty() && FContext.KeptTextSettled)
        FContext.KeptTextSettled(std::exchange(FKeptCode, {}));
}

void TFrm_NewNote::SaveDone(TSaveOutcome outcome, bool full, const QString &reason)
{
    // A text kept in its row or file is read back from there at the next start.
    if (full && outcome != TSaveOutcome::NotSaved && FOfferedRtf.isEmpty())
        SettleKeptText();
    const bool wasUnsaved = FTextUnsaved;
    const auto tellUnsaved = qScopeGuard([&] {
        if (FTextUnsaved != wasUnsaved && FContext.UnsavedChanged)
            FContext.UnsavedChanged();
    });
    if (outcome == TSaveOutcome::Saved) {
        // A state save leaves a failed full save owed; it never gets here as one (see SaveNote).
        FPendingSave = TPendingSave::None;
        FTextUnsaved = false;
        FSaveFailure.clear();
        FToldFailures.clear();
        FLastFailure = TSaveOutcome::Saved;
        Tm_RetrySave->stop();
        if (full)
            ShowLastModify();
        return;
    }
    if (full) {
        FPendingSave = TPendingSave::Full;
        FTextUnsaved = outcome == TSaveOutcome::NotSaved;
        FLastFailure = outcome;
    } else if (FPendingSave == TPendingSave::None) {
        FPendingSave = TPendingSave::State;
    }
    FSaveFailure = reason;
    Tm_RetrySave->start();
    ShowLastModify();
    const QString kind = QString::number(int(outcome)) + QLatin1Char('|') + reason;
    if (FToldFailures.contains(kind))
        return;
    FToldFailures.insert(kind);
    TellSaveFailure(SaveFailureText(outcome, FNoteInfo.Title, reason));
}

QString TFrm_NewNote::SaveFailureText(TSaveOutcome outcome, const QString &title, const QString &reason)
{
    switch (outcome) {
    case TSaveOutcome::KeptInRow:
        return QString::fromUtf8("메모 \"%1\"의 파일을 저장하지 못했습니다.\r\n이유: %2\r\n\r\n"
                                 "내용은 메모 데이터베이스에 보관했으며, 파일을 쓸 수 있게 되면 다시 저장합니다.")
            .arg(title, reason);
    case TSaveOutcome::KeptInFile:
        return QString::fromUtf8("메모 \"%1\"의 정보를 메모 데이터베이스에 기록하지 못했습니다.\r\n이유: %2\r\n\r\n"
                                 "내용은 메모 파일에 저장했으므로 다음 실행 때에도 그대로 보입니다. 데이터베이스에 "
                                 "쓸 수 있게 되면 다시 저장합니다.")
            .arg(title, reason);
    default:
        return QString::fromUtf8("메모 \"%1\"을(를) 저장하지 못했습니다.\r\n이유: %2\r\n\r\n"
                                 "입력한 내용은 메모 창에 그대로 있으며, 저장할 수 있게 되면 다시 저장합니다.")
            .arg(title, reason);
    }
}

// Told without waiting for the person: a save runs from timers and keystrokes.
void TFrm_NewNote::TellSaveFailure(const QString &text)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_NewNote.SaveNote > %1: %2").arg(FCode, text));
    const QString title = QString::fromUtf8("메모장");
    if (FContext.ShowInfo) {
        FContext.ShowInfo(title, text);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void TFrm_NewNote::ShowLastModify()
{
    if (FDamaged) {
        Lbl_LastModifyDate->setText(QString::fromUtf8("손상된 메모 (읽기 전용)"));
        return;
    }
    if (FTextUnsaved) {
        Lbl_LastModifyDate->setText(QString::fromUtf8("저장하지 못함 - 다시 시도합니다"));
        return;
    }
    Lbl_LastModifyDate->setText(
        QString::fromUtf8("최종 수정: %1").arg(TCommonClassLite::FormatDateTimeShort(FNoteInfo.LastModifyDate)));
}

} // namespace memvo
