#pragma once
// The sticky-note plug-in: starts the Memvo program for the signed-in user, watches that it runs
// for that user, forwards the messenger's lock and unlock to it, and hands it the messenger's
// requests for a new note or the note manager. Its one session form is never shown; closing it
// leaves the program running.

#include "plugins/common/PlugInSkeleton.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <optional>

class QTimer;

namespace memvoplugin {

inline constexpr const char *ProgramName = "Memvo";
inline constexpr const char *MutexName = "ORLIN-MEMVO";
inline constexpr const char *WindowClass = "TFrm_Orlin_Memvo";
inline constexpr quint32 CopyDataCommand = 1001, CopyDataNewNote = 1002, CopyDataManager = 1003;
// A program that has not appeared by then, and a request whose window has not, are given up.
inline constexpr int AppearLimitMs = 30000;
// How long the messenger waits for the program to take a copy-data message.
inline constexpr int CopyDataWaitMs = 2000;

const plugin::TPlugInIdentity &Identity();
QString WindowCaption(); // "Tavin군 메신저 - 메모장"

class TForm1 : public plugin::TSessionForm
{
    Q_OBJECT
public:
    TForm1(const QByteArray &sessionText, quint32 mode);
    ~TForm1() override;

    void RunMemvoProgram();
    void RunMemvoProgramHidden();
    void SetMemvoLock(bool locked);
    void QueueMemvoCopyData(std::intptr_t kind, const char *text);

    // The program's arguments for a command word; show is "Show" or "Hide" for /run.
    static QStringList CommandArguments(const QString &word, const QString &show = QString());
    // The seven lines of the run check, with the terminating zero.
    static QByteArray RunCheckText();
    static bool ProgramRuns();

    void Tm_Check_ExeTimer();
    void Timer_ShowNewMemoTimer();

private:
    void Launch(const QStringList &arguments);
    void StartWatch();
    void RunCheckAnswered(std::optional<qintptr> answer);
    void HandedOver();
    void GiveUpWhenLate();

    bool FLocked = false;
    QString FShowMode = QStringLiteral("Hide");
    // The pending copy-data request: dwData and its block (cbData is the block's size).
    quint32 FPendingData = 0;
    QByteArray FPendingBlock;
    bool FPending = false;
    int FRequestNumber = 0;
    QDeadlineTimer FAppearBy;
    QDeadlineTimer FHandOverBy;
    bool FSeenRunning = false;
    bool FAsking = false;      // a run check waits for its answer
    bool FHandingOver = false; // a request waits for the program to take it
    QTimer *Tm_Check_Exe;
    QTimer *Timer_ShowNewMemo;
};

} // namespace memvoplugin
