#pragma once
// TFrm_Orlin_Memvo: the sticky-note program's main window. It lives in the notification area,
// shows itself only as the note manager (the list LV_NoteData of all notes of the user), takes
// commands from its command line and from other programs (copy data 1001 to 1003), watches that
// the messenger is still signed in as its user and ends otherwise, and rings the notes' alarms.
// Implementation files: OrlinMemvo.cpp (creation, manager, tray), OrlinMemvoCommands.cpp
// (commands, the messenger watch, the ends of the program).

#include "notes/MemvoSettings.h"
#include "notes/NoteContext.h"
#include "notes/NoteStore.h"
#include "platform/KeptRoom.h"
#include "platform/RoomKeeper.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QThreadPool;
class QTimer;
class QTreeView;

namespace platform {
class ProgramWindow;
}

namespace memvo {

class TNoteListModel;

// What the program is given from outside: its command line, the site's identification text,
// where its data lives, and for tests shorter timers, message boxes that answer and a recorder of
// the program's end.
struct TMemvoEnvironment
{
    QStringList CommandLine; // the program path, then the arguments
    QByteArray IdentificationText;
    QString DataDir; // empty: the user's local data folder
    platform::SoundPlayer *Sound = nullptr;
    double TimerScale = 1.0;
    // Ends the event loop; empty: the application quits.
    std::function<void()> Quit;
    // Message boxes; empty ones show the program's own (information / warning with yes and no).
    std::function<bool(const QString &title, const QString &text)> AskYesNo;
    std::function<void(const QString &title, const QString &text)> ShowInfo;
    // Modal dialogs are shown through this; empty: exec(). Tests drive the dialog instead.
    std::function<void(QWidget *dialog)> RunDialog;
};

class TFrm_Orlin_Memvo : public QWidget
{
    Q_OBJECT
public:
    static const char *const ClassName; // "TFrm_Orlin_Memvo"
    static const QString MainCaption;   // "Tavin군 메신저 - 메모장"
    static const char *const MutexName; // "ORLIN-MEMVO"
    static const char *const MessengerClass;
    static const QString MessengerCaption;
    static constexpr quint32 CopyDataCommand = 1001, CopyDataNewNote = 1002, CopyDataManager = 1003;
    static constexpr int WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONUP = 0x0205;

    explicit TFrm_Orlin_Memvo(TMemvoEnvironment environment);
    ~TFrm_Orlin_Memvo() override;

    // --- Commands ---
    // The items of text (CR LF lines), or of the program's own command line for null.
    bool ParseCommand(const QByteArray *text);
    qintptr CopyDataReceived(quint32 dwData, const QByteArray &data);
    // The program's arguments as the items of a command: one pair of enclosing quotes removed.
    static QStringList CommandItems(const QStringList &commandLine);
    // The lines of a command text: up to its terminating zero, cut at CR LF.
    static QStringList CommandLines(const QByteArray &text);
    // Whether items ask the running program to end: "/stop" or "/lock", with the plug-in's five
    // values after the word or, as a person types them, alone.
    static bool EndCommand(const QStringList &items);
    // Whether a message only asks whether the program runs for a user ("/isrun").
    static bool RunQuestion(quint32 dwData, const QByteArray &data);

    // --- Timers ---
    // The messenger watch: asks at the start and at each tick, without waiting.
    void Tm_IsRunMainTimer();
    // Whether the messenger's first answer came (or its time passed) and the user's part of the
    // start was made: until then only a run question and an end are acted on, the rest waits.
    bool StartedForUser() const { return FStartedForUser; }
    void Tm_StartTimer();
    void Tm_AlarmCheckTimer();
    // Another program changed the store (the Memvo of another desktop session of the user): the
    // open notes and the manager's list take what it saved.
    void Tm_StoreWatchTimer();

    // --- Notes and manager ---
    void NewNote();
    void NewNoteWithText(const QByteArray &text);
    // Reads the list on a worker and replaces the manager's rows when it is read; a refresh
    // asked for meanwhile runs once more after it.
    void RefreshList();
    // Lists read and shown so far.
    int ListLoads() const { return FListLoads; }
    bool ListLoading() const { return FListLoading; }
    void ShowManager();
    void ShowOptions();
    void ViewSelected();
    void DeleteSelected();
    // Deletes every note, row and file of the user after two questions.
    void WipeAllNotes();

    // --- Tray ---
    void TrayIconMessage(int mouseMessage);
    void TaskbarCreated();
    bool TrayShown() const;

    // --- Ends ---
    // Saves what the notes still hold, then ends the event loop; once only.
    void EndProgram(const QString &reason);
    bool Ended() const { return FEnded; }
    // The desktop session ends: always yes, after the notes are saved.
    bool QueryEndSession();
    void ApplicationException(const QString &text);

    // --- State ---
    TMemvoContext &Context() { return FContext; }
    TDm_History &Store() { return FStore; }
    TMemvoSettings &Settings() { return FSettings; }
    QString SettingsKey() const;
    QString UserId() const { return FUserId; }
    QString UserName() const { return FUserName; }
    QString PlugInName() const { return FPlugInName; }
    bool IsMainWindowListening() const;
    TNoteListModel *NoteList() const { return FNoteList; }
    QTreeView *ListView() const { return LV_NoteData; }
    QMenu *TrayMenu() const { return Pmu_TrayIcon; }

    void ShowInfo(const QString &text);
    // An information box that nothing waits on: it stays until the person closes it.
    void TellWithoutWait(const QString &text);
    bool AskYesNo(const QString &text);
    void RunDialog(QWidget *dialog);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void BuildTray();
    void WireContext();
    void OpenStore();
    // The code of the selected row; false without a selection, and for a row without a code,
    // which is reported and the list read again.
    bool SelectedCode(int &row, QString &code);
    bool RunValuesValid() const;
    void ShowFontDialog(const QString &code);
    void ShowTitleDialog(const QString &code);
    void ShowAlarmDialog(const QString &code);
    void BringToFront();
    void ListLoaded(QList<TNoteListItem> items);
    // Opens the notes whose text the last end kept, with that text, and says so.
    void OfferKeptNotes();

    TMemvoEnvironment FEnv;
    TMemvoContext FContext;
    TDm_History FStore;
    TMemvoSettings FSettings;

    // The values of /run.
    QString FIdentText, FPlugInName, FUserId, FUserName, FShowMode;
    int FPlugInId = 0;
    bool FRunSeen = false;
    bool FRunRefused = false;

    void MessengerAnswered(bool found, std::optional<qintptr> answer);
    void StartForUser();
    bool FAskingMessenger = false;
    bool FStartedForUser = false;
    // Commands that came before the messenger's first answer.
    QList<QPair<quint32, QByteArray>> FWaitingCommands;

    bool StopRequested = false;
    int IsRunAnswer = -1;
    bool LockRequested = false;
    bool ShowNotes = true;
    bool FEnded = false;
    // Room beside the settings for what the end keeps there, and the mark of what is unsaved
    // (OrlinMemvoCommands.cpp).
    platform::KeptRoom FRoom;
    // Takes the room and writes its mark away from the windows' thread while the run lives.
    platform::RoomKeeper FRoomKeeper{FRoom};
    QString RoomFolder() const;
    QString RoomName() const;
    void MarkUnsaved();
    void TakeRoom();
    void TellEndedRuns();
    bool FRefreshSuspended = false;
    bool FTrayWasAvailable = false;
    std::unique_ptr<QThreadPool> FListReader;
    bool FListLoading = false, FListAgain = false;
    bool FOfferKept = false; // at the first list loaded
    int FListLoads = 0;

    std::unique_ptr<platform::ProgramWindow> FCommandWindow;
    QSystemTrayIcon *FTrayIcon = nullptr;
    TNoteListModel *FNoteList = nullptr;
    QTreeView *LV_NoteData = nullptr;
    QPushButton *Btn_NewNote = nullptr, *Btn_View = nullptr, *Btn_Delete = nullptr, *Btn_Refresh = nullptr,
                *Btn_Options = nullptr;
    QMenu *Pmu_TrayIcon = nullptr;
    QTimer *Tm_IsRunMain = nullptr, *Tm_Start = nullptr, *Tm_AlarmCheck = nullptr, *Tm_TrayWatch = nullptr;
    QTimer *Tm_StoreWatch = nullptr;
};

} // namespace memvo
