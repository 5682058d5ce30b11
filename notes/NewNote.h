#pragma once
// TFrm_NewNote: one sticky note, a borderless tool window with a caption bar (menu icon, title,
// transparency slider and small buttons), a rich-text editor and a status line. A note saves
// itself: its window state shortly after every change, its text about a second after typing
// stops. All open notes stand in one class-wide list through which the program and the dialogs
// find a note by its code and act on all notes at once.
// A save that fails is told to the person once per reason, keeps the text in the window and is
// tried again until it succeeds; while the note file cannot be written the row keeps the text.
// Another program on the same store (the Memvo of another desktop session) may save the same
// note: a window without edits of its own takes that text; a window whose save meets it keeps
// its own text as a new note, shows the newer one and tells the person.
// Implementation files: NewNote.cpp (creation, layout, closing), NewNoteSaving.cpp (loading and
// saving), NewNoteMotion.cpp (fold,
// title, bounds, resizing, on top, transparency, shaking), NewNoteCommands.cpp (alarm, print,
// text files, sending, menus), NewNoteAll.cpp (the class-wide operations).

#include "notes/NoteContext.h"
#include "notes/NoteInfo.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TRichEdit;

namespace memvo {

class TFrm_NewNote : public QWidget
{
    Q_OBJECT
public:
    // code empty: a new code is drawn. The window deletes itself when closed.
    TFrm_NewNote(TMemvoContext &context, int transparencyLevel, bool isNew, const QString &code = QString());
    ~TFrm_NewNote() override;

    // The colours of a note: window, caption bar and borders (0x00BBGGRR).
    struct TNoteColors
    {
        quint32 Window, Caption, Border;
    };
    static const TNoteColors NoteColors[10];

    QString Code() const { return FCode; }
    bool IsNew() const { return FIsNew; }
    bool Stored() const { return FStored; }
    bool Deleted() const { return FDeleted; }
    bool DeleteRequested() const { return FDeleteRequested; }
    const TNoteInfo &NoteInfo() const { return FNoteInfo; }
    int TransparencyLevel() const { return FTransparencyLevel; }
    bool IsShaking() const;
    // Its note file could not be read: the note shows the row's text, read-only, and is never
    // saved over; the damaged file was put aside.
    bool IsDamaged() const { return FDamaged; }
    // Visible and not hidden by the user.
    bool IsActiveNote() const;

    void ShowNote();
    void HideNote();
    void SaveNote(bool stateOnly);
    void DeleteNote();
    // Saves what the debounce timers still hold, or tries once more what failed.
    void FlushPendingSaves();
    // The last save left something unwritten; it is tried again.
    bool SavePending() const { return FPendingSave != TPendingSave::None; }
    // The text shown is kept nowhere it is read back from: its row could not be written.
    bool TextUnsaved() const { return FTextUnsaved; }
    // Why the last save failed.
    QString SaveFailure() const { return FSaveFailure; }
    // Typed text, a failed text save or an offered text waits to be saved.
    bool HasUnsavedEdits() const;
    // Shows the note's save made elsewhere since this window's text, unless it has unsaved edits.
    void TakeNewerSave();
    void SetRichText(const QByteArray &rtf);
    // The text an earlier end could not store, kept under keptCode: shown in the editor (once the
    // note is first shown) and saved at once; once it is stored, the kept copy goes.
    void OfferKeptText(const QString &keptCode, const QString &title, const QByteArray &rtf);
    // The code the note's offered text was kept under; empty when none is pending.
    QString KeptCode() const { return FKeptCode; }
    void ChangeTitle(const QString &title);
    void SetAlarm(bool isAlarm, const QDateTime &alarmTime);
    void ApplyNoteInfo(const QFont &font, quint32 fontColor, int colorIndex);
    void Fold();
    void Unfold();
    void ToggleFold();
    void ToggleStayOnTop();
    bool IsStayOnTop() const;
    void SetupTransparency(int level);
    // The slider's grip dragged to left (in caption coordinates); the level reaches every note.
    void DragTransparencyGrip(int left);
    void Shake(bool withPanel);
    void CheckAlarm(const QDateTime &time);
    void AcknowledgeAlarm();
    void PrintNote();
    void LoadTextFile();
    void SaveTextFile();
    void SendToMessenger();
    // A new note with this note's title, font, colours and text ("새 메모로 저장", for a damaged note).
    TFrm_NewNote *SaveAsNewNote();
    // The text "쪽지로 보내기" hands to the messenger.
    QString SendMsgText() const;
    void RequestDelete();
    void RecordBounds(bool moveOnly);
    void FitTitle();
    // The menu of the caption bar.
    QMenu *MainMenu() const { return Pmu_MainMenu; }
    TRichEdit *Editor() const { return MREdt_Contents; }

    // --- All notes ---
    static const QList<TFrm_NewNote *> &NoteWindows();
    static TFrm_NewNote *FindNote(const QString &code);
    static void SetTitleOfNote(const QString &code, const QString &title);
    static void SetAlarmOfNote(const QString &code, bool isAlarm, const QDateTime &alarmTime);
    static void ApplyFontBgToNote(const QString &code, const QFont &font, quint32 fontColor, int colorIndex);
    static void CheckAlarms(const QDateTime &time);
    static void StayOnTopAll();
    static void NormalStateAll();
    static void ShowAll();
    static void HideAll();
    static void FoldAll();
    static void UnfoldAll();
    static void AlignAll();
    static void TileAll();
    static void DeleteAllNoteWindows();
    // Every note's pending saves and a last try of the failed ones; the program's exits call it.
    // Answers what it told of texts that met a newer save made elsewhere and became notes of
    // their own (an end that shows no box says it at the next start).
    static QStringList FlushAllPendingSaves();
    // TakeNewerSave on every note; the program calls it when another program changed the store.
    static void TakeNewerSaves();
    // Logs each note that still owes a save, and where its text is kept (row, file or nowhere).
    static void LogUnsavedNotes();
    // The message, for the next start, naming the notes whose text could not be saved nor kept
    // for that start; empty when there are none.
    static QString UnsavedNotesText(const QList<const TFrm_NewNote *> &notes);
    // The message naming the notes whose kept text was offered back (titles, dates and texts).
    static QString OfferedNotesText(const QList<TNoteInfo> &notes);
    // Opens the listed notes in order: an open one is brought to the front and the rest still open.
    static void OpenNotes(TMemvoContext &context, const QStringList &codes);
    // One message naming the damaged notes among notes (none: nothing is said).
    static void ReportDamaged(const TMemvoContext &context, const QList<TFrm_NewNote *> &notes);
    // Where and in which colour the last new note opened (-1: none yet).
    static int LastNewLeft, LastNewTop, LastNewColor;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void BuildMenus();
    void LayoutControls();
    void LoadNote();
    // The row and the file go; the window stays until it closes.
    void RemoveFromStore();
    void PlaceWindow();
    void ApplyColors();
    void ApplyTransparency();
    void PlaceGrip();
    void SetFoldedControlsVisible(bool visible);
    void OnStart();
    void OnContentsChanged();
    void OnAutoSaveContents();
    void OnAutoSaveFormRect();
    void ApplyOfferedText();
    // The text, title and time of the note's save in the store, when it is not the one this
    // window's text is based on; false when it is, or when it cannot be read.
    bool TakeStoredText();
    void KeepTextBesideNewerSave();
    void SettleKeptText();
    // KeptInRow: the file failed, the row keeps the text; KeptInFile: the row failed, the file of a
    // stored note holds the text (it is read back from there); NotSaved: kept nowhere.
    enum class TSaveOutcome { Saved, KeptInRow, KeptInFile, NotSaved };
    void SaveDone(TSaveOutcome outcome, bool full, const QString &reason);
    void TellSaveFailure(const QString &text);
    static QString SaveFailureText(TSaveOutcome outcome, const QString &title, const QString &reason);
    void OnShakeTick();
    void FireAlarm();
    void ShowLastModify();
    void ShowMainMenu();
    bool CaptionMouse(QWidget *target, QEvent *event);
    bool BorderMouse(QWidget *border, QEvent *event);
    Qt::Edges ResizeEdgesAt(QWidget *border, const QPoint &pos) const;
    void ShowEditMenu(const QPoint &pos);
    bool AskYesNo(const QString &text);
    void ShowInfo(const QString &text);
    void SetStayOnTopState(bool onTop);

    TMemvoContext &FContext;
    QString FCode;
    bool FIsNew;
    bool FStored;
    bool FDeleted = false;
    bool FDeleteRequested = false;
    bool FDamaged = false;
    // The store holds a row of this note (loaded from it, or written by a full save).
    bool FRowExists = false;
    TNoteInfo FNoteInfo;
    QString FLastText;
    int FTransparencyLevel = 0;
    QPoint FShakeOrigin;
    int FShakeStep = 0, FShakeSteps = 0;
    // Caption and border dragging.
    QPoint FPressGlobal, FPressWindowPos;
    QRect FPressGeometry;
    Qt::Edges FResizeEdges;
    bool FCaptionPressed = false, FCaptionDragged = false;
    int FGripPressX = -1;

    // Controls, named as the form names them.
    QFrame *Pnl_Mini_Caption = nullptr;
    QLabel *Img_Caption = nullptr;
    QLabel *Lbl_Title = nullptr;
    QLabel *FImgTransparent = nullptr;
    QLabel *FImgTransparentGrip = nullptr;
    QToolButton *MBDeleteItem = nullptr;
    QToolButton *MImg_Alarm = nullptr;
    QToolButton *MImg_StayOnTop = nullptr;
    QToolButton *MImg_Minimized = nullptr;
    QToolButton *BImg_Mini_Close = nullptr;
    QFrame *Pnl_Main = nullptr;
    QLabel *Lbl_BorderLeft = nullptr, *Lbl_BorderRight = nullptr, *Lbl_BorderTop = nullptr, *Lbl_BorderBottom = nullptr;
    TRichEdit *MREdt_Contents = nullptr;
    QFrame *Pnl_Bottom = nullptr;
    QLabel *Lbl_LastModifyDate = nullptr;
    QLabel *Img_RightCorner_Mini = nullptr;
    QFrame *Pnl_AlarmOk = nullptr;
    QToolButton *MImg_AlarmOK = nullptr;
    QMenu *Pmu_MainMenu = nullptr;
    QMenu *Pmu_Edit_Write = nullptr;
    QAction *Mi_Fold = nullptr;
    QAction *Mi_StayOnTop = nullptr;
    QAction *Mi_ChangeTitle = nullptr;
    QAction *Mi_LoadTextFile = nullptr;
    QAction *Mi_SaveAsNew = nullptr;
    QTimer *Tm_Start = nullptr;
    QTimer *Tm_AutoSave_Contents = nullptr;
    QTimer *Tm_AutoSave_FormRect = nullptr;
    QTimer *Tm_Shake = nullptr;
    QTimer *Tm_CheckAlarmOK = nullptr;
    QTimer *Tm_RetrySave = nullptr;
    // The debounce counters of the two auto-save timers.
    int FContentsTag = 0;
    int FFormRectTag = 0;
    // What a failed save left to write: a full save also writes the state.
    enum class TPendingSave { None, State, Full };
    TPendingSave FPendingSave = TPendingSave::None;
    bool FTextUnsaved = false;
    // How the last full save that failed ended.
    TSaveOutcome FLastFailure = TSaveOutcome::Saved;
    QString FSaveFailure;
    // The failures told since the last save that succeeded, by kind and reason.
    QSet<QString> FToldFailures;
    // What the last save that met a newer one made elsewhere told.
    QString FToldBeside;
    // A text kept by an earlier end: the code it was kept under, and the text until it is shown.
    QString FKeptCode;
    QByteArray FOfferedRtf;
};

} // namespace memvo
