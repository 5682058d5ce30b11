#pragma once
// Programs of one user talking to each other: finding another program's window by class and
// caption, sending it a block of data with a synchronous integer answer (as WM_COPYDATA did),
// posting it a message, named mutexes, and ending a program by its file path.
//
// Every program window listens on a local socket in a per-user folder that only its owner can
// open (0700); the folder also holds one small file per window naming its class and caption, and
// the lock files of the named mutexes. Every connection is checked: its peer must run as the
// same user.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace platform {

// The per-user folder: $XDG_RUNTIME_DIR/orlin, else /tmp/orlin-<uid>; when that name was taken by
// someone else (or is open to others), a private folder under the user's cache root. Created
// owner-only; empty when none is usable. Tests point it at a temporary folder.
void setProgramsFolder(const QString &folder);
QString programsFolder();
// Why the usual folder was not used (for the log), empty when it was.
QString programsFolderNote();
// The choice itself, for given roots; note as above.
QString resolveProgramsFolder(const QString &runtimeDir, const QString &tempDir, const QString &privateRoot,
                              QString &note);

// The clock that stamps a window when it is made (ms since the epoch); null restores the system
// clock. Tests set one that stands still or steps back.
void setProgramsClock(std::function<qint64()> clock);

// The user id of the process at the other end of a connected local socket.
using PeerUidSource = std::function<std::optional<uid_t>(qintptr socketDescriptor)>;
std::optional<uid_t> socketPeerUid(qintptr socketDescriptor);

// A window of some program as found in the folder.
struct ProgramWindowRef
{
    QString Id;
    QString ClassName;
    QString Caption;
    qint64 Pid = 0;
    bool isNull() const { return Id.isEmpty(); }
};

// A window other programs can find and talk to. Of the messages other programs post, WM_CLOSE and
// the messages the window accepted reach target (as WindowMessageEvent); copy data goes to the
// handler, whose answer the sender receives.
class ProgramWindow : public QObject
{
    Q_OBJECT
public:
    using CopyDataHandler = std::function<qintptr(quint32 dwData, const QByteArray &data)>;
    using QuestionTest = std::function<bool(quint32 dwData, const QByteArray &data)>;

    ProgramWindow(const QString &className, const QString &caption, QObject *target, QObject *parent = nullptr);
    ~ProgramWindow() override;

    bool isListening() const;
    QString id() const;
    QString className() const;
    QString caption() const;
    void setCaption(const QString &caption);
    void setCopyDataHandler(CopyDataHandler handler);
    // While this thread waits in SendCopyData for another program, what arrives here is given to
    // the handler at once only when isQuestion says it merely asks (its answer opens, closes and
    // changes nothing); anything else is answered 0 at once and handed to the handler from the
    // event loop, after the waiting call has returned, so nothing the waiting caller holds is
    // closed or changed under it. Without a test nothing counts as a question.
    void setQuestionTest(QuestionTest isQuestion);
    // Messages other programs may post to this window besides WM_CLOSE (such as a request to log
    // out); everything else they post is still refused.
    void acceptPostedMessage(quint32 msg);
    bool acceptsPostedMessage(quint32 msg) const;
    // Tests replace the credential source to play a peer of another user.
    void setPeerUidSource(PeerUidSource source);

    // Used by the senders of this process: answers as the remote side would.
    qintptr deliverCopyData(quint32 dwData, const QByteArray &data);
    void deliverPosted(quint32 msg, qint64 wParam, qint64 lParam);
    // Used by a sender of this thread while it waits for an answer: what to watch, and serving
    // what arrived there.
    QList<qintptr> waitingDescriptors() const;
    void serveArrived(const QList<qintptr> &ready);

signals:
    void peerRefused();            // a connection from another user was closed unread
    void postRefused(quint32 msg); // another program posted a message this window does not accept

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    bool writeInfoFile();

    QString FFolder;
    QString FClassName;
    QString FCaption;
    QObject *FTarget;
    QString FId;
    qint64 FOrder = 0;   // place among the windows registered in the folder
    qint64 FCreated = 0; // ms since the epoch
    QLocalServer *FServer = nullptr;
    CopyDataHandler FHandler;
    QuestionTest FIsQuestion;
    PeerUidSource FPeerUid;
    QList<quint32> FAcceptedPosts;
};

// The newest window of that class; caption null means any caption. Null when none runs.
ProgramWindowRef FindWindow(const QString &className, const QString &caption = QString());
QList<ProgramWindowRef> FindWindows(const QString &className = QString());

// WM_COPYDATA: blocks until the receiver answered (or timeoutMs passed); false when it could not
// be delivered, result then stays unchanged. Meanwhile the windows of the calling thread still
// answer what other programs send them, so two programs asking each other never wait each other
// out.
bool SendCopyData(const ProgramWindowRef &window, quint32 dwData, const QByteArray &data, qintptr &result,
                  int timeoutMs = 10000);
// The same without holding the thread: done gets the answer, or nothing when it could not be
// delivered or no answer came within timeoutMs, from this thread's event loop, never from inside
// this call; never once context has gone.
void SendCopyDataLater(const ProgramWindowRef &window, quint32 dwData, const QByteArray &data, int timeoutMs,
                       QObject *context, std::function<void(std::optional<qintptr>)> done);
// A posted message to another program's window; returns once it is handed over.
bool PostProgramMessage(const ProgramWindowRef &window, quint32 msg, qint64 wParam = 0, qint64 lParam = 0);

// A named mutex: a lock file held with flock while the object lives.
class NamedMutex
{
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    bool isHeld() const { return FFd >= 0; }
    // Another holder had it first (what ERROR_ALREADY_EXISTS told).
    bool alreadyExists() const { return FAlreadyExists; }
    // Neither held nor held by another: the lock file could not be made or opened.
    bool unusable() const { return !isHeld() && !FAlreadyExists; }
    // Whether someone holds the mutex of that name now.
    static bool exists(const QString &name);

private:
    int FFd = -1;
    bool FAlreadyExists = false;
};

// Program start: this process writes no core dump and other processes of the user cannot read
// its memory, since both would show the messages and keys it holds. False when refused.
bool forbidCoreDumps();

// Processes of this user whose program file is exePath (compared as full canonical paths).
QList<qint64> findProcesses(const QString &exePath);

// The program file of every process that can be seen: the executable's path where it can be read,
// else the first word of its command line (processes of other users). For callers that look for
// a program by its file name, in any folder.
QStringList runningProgramPaths();

// A process this program started, held by a process descriptor so that a reused process id is
// never signalled. Works for programs whose path cannot be read (their core-dump guard hides it).
class StartedProcess
{
public:
    explicit StartedProcess(qint64 pid);
    ~StartedProcess();
    StartedProcess(const StartedProcess &) = delete;
    StartedProcess &operator=(const StartedProcess &) = delete;

    qint64 pid() const { return FPid; }
    // Still running (an exited process waiting to be reaped counts as gone).
    bool isRunning() const;
    // Ends it at once (SIGKILL); false when it was gone already.
    bool kill();

private:
    qint64 FPid;
    int FPidFd = -1;
};

enum class TerminateResult : int { Failed = 0, NotRunningOrClosed = 1, Killed = 2 };
// Asks the first such process to close (WM_CLOSE to its windows, else SIGTERM), waits up to
// timeoutMs, then kills it. Failed for this very process.
TerminateResult terminateProgram(const QString &exePath, int timeoutMs);

} // namespace platform
