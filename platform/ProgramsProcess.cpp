/*
 * Finds, watches and ends processes through /proc, signals and process descriptors. A process
 * matches a program when its exe link equals the canonical path and its real and effective user
 * are both the caller's. terminateProgram goes from the scan to a descriptor, a second check, a
 * polite request and finally SIGKILL, while StartedProcess keeps a descriptor for one known pid.
 * Both rely on waitForExit and sendSignal, which work by plain pid when there is no descriptor.
 */
#include "platform/Messages.h"
#include "platform/Programs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {
namespace {

// Real and effective user of a process from /proc/<pid>/status; nullopt when unreadable.
std::optional<std::pair<uid_t, uid_t>> processUids(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("Uid:"))
            continue;
        // The real user comes first and the effective one second: "Uid:\t1000\t0\t0\t0" becomes
        // "1000 0 0 0" and yields {1000, 0}, which isOwnProcessRunning rejects for user 1000.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        if (ids.size() < 2)
            return std::nullopt;
        return std::pair{uid_t(ids.at(0).toULong()), uid_t(ids.at(1).toULong())};
    }
    return std::nullopt;
}

bool isOwnProcessRunning(qint64 pid, const QString &canonicalExe)
{
    const auto uids = processUids(pid);
    if (!uids || uids->first != ::getuid() || uids->second != ::getuid())
        return false;
    // The link of a zombie or of a process of another user cannot be read: it does not match.
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == canonicalExe;
}

int pidfdOpen(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    // terminateProgram tells by ENOSYS that descriptors are unsupported and goes on by pid; any
    // other error makes it take the process for gone.
    errno = ENOSYS;
    return -1;
#endif
}

// A descriptor stays bound to its process, so the signal cannot reach a later process that was
// given the same pid.
bool sendSignal(int pidfd, qint64 pid, int signal)
{
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0)
        return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
#endif
    return ::kill(pid_t(pid), signal) == 0;
}

// Waits until the process has ended (a zombie counts as ended).
bool waitForExit(int pidfd, qint64 pid, int timeoutMs)
{
    // A process descriptor becomes readable when its process ends. A timeout of 0 makes this a
    // plain check of the state.
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeoutMs);
        } while (rc < 0 && errno == EINTR);
        return rc > 0;
    }
    // Without process descriptors: poll the process state.
    for (int waited = 0;; waited += 10) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may contain ')' itself, so the last one
        // counts: in "42 (a) b) Z 1" the state is two characters after it.
        const qsizetype close = text.lastIndexOf(')');
        if (close > 0 && text.mid(close + 2, 1) == "Z")
            return true;
        if (waited >= timeoutMs)
            return false;
        ::usleep(10000);
    }
}

} // namespace

QList<qint64> findProcesses(const QString &exePath)
{
    QList<qint64> pids;
    const QString canonical = QFileInfo(exePath).canonicalFilePath();
    if (canonical.isEmpty())
        return pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && isOwnProcessRunning(pid, canonical))
            pids.append(pid);
    }
    // The folder lists names as text, which can put "10" before "9"; sorting by number makes
    // terminateProgram's first pid the lowest.
    std::sort(pids.begin(), pids.end());
    return pids;
}

QStringList runningProgramPaths()
{
    QStringList paths;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QString path = QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe"));
        // The exe link of another user's process is usually unreadable, so the first
        // NUL-terminated argument stands in. It is the name the process was started with and may
        // be relative. Kernel threads have neither and are left out.
        if (path.isEmpty()) {
            QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly)) {
                const QByteArray text = cmdline.read(4096);
                path = QString::fromLocal8Bit(text.left(text.indexOf('\0')));
            }
        }
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

TerminateResult terminateProgram(const QString &exePath, int timeoutMs)
{
    const QString canonical = QFileInfo(exePath).canonicalFilePath();
    const QList<qint64> pids = findProcesses(exePath);
    if (pids.isEmpty())
        return TerminateResult::NotRunningOrClosed;
    const qint64 pid = pids.first();
    if (pid == ::getpid())
        return TerminateResult::Failed;
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0 && errno != ENOSYS)
        return TerminateResult::NotRunningOrClosed;
    // The pid may have been reused between the scan and opening it: check once more.
    if (!isOwnProcessRunning(pid, canonical)) {
        if (pidfd >= 0)
            ::close(pidfd);
        return TerminateResult::NotRunningOrClosed;
    }

    // Our own programs close their windows on WM_CLOSE; others are asked with SIGTERM.
    bool asked = false;
    // The post comes before "|| asked" so that every window of the process gets the message, even
    // after one has accepted it. SIGTERM follows only when none did.
    const QList<ProgramWindowRef> windows = FindWindows();
    for (const ProgramWindowRef &w : windows) {
        if (w.Pid == pid)
            asked = PostProgramMessage(w, WM_CLOSE) || asked;
    }
    if (!asked)
        sendSignal(pidfd, pid, SIGTERM);

    TerminateResult result;
    // A negative timeout becomes 0, because poll() would wait on it without end.
    if (waitForExit(pidfd, pid, qMax(timeoutMs, 0)))
        result = TerminateResult::NotRunningOrClosed;
    else if (sendSignal(pidfd, pid, SIGKILL) && waitForExit(pidfd, pid, 5000))
        result = TerminateResult::Killed;
    else
        result = TerminateResult::Failed;
    if (pidfd >= 0)
        ::close(pidfd);
    return result;
}

bool forbidCoreDumps()
{
    // Clearing the flag also hides this process's exe link from other unprivileged programs, a
    // case where runningProgramPaths falls back to cmdline.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace platform

namespace platform {

StartedProcess::StartedProcess(qint64 pid)
    : FPid(pid)
{
    // Opened at once, so that later calls stay with this process even if its pid is reused after
    // it ends.
    if (pid > 0 && pid != ::getpid())
        FPidFd = pidfdOpen(pid);
}

StartedProcess::~StartedProcess()
{
    if (FPidFd >= 0)
        ::close(FPidFd);
}

bool StartedProcess::isRunning() const
{
    // kill() passes through this check too, so pid 0 or a negative one, which would signal whole
    // groups of processes, is never used, nor is the caller's own.
    if (FPid <= 0 || FPid == ::getpid())
        return false;
    if (FPidFd >= 0)
        return !waitForExit(FPidFd, FPid, 0);
    // Signal 0 only tests that the pid exists. A zombie still passes that test, so its state is
    // read once as well.
    return ::kill(pid_t(FPid), 0) == 0 && !waitForExit(-1, FPid, 0);
}

bool StartedProcess::kill()
{
    if (!isRunning())
        return false;
    return sendSignal(FPidFd, FPid, SIGKILL);
}

} // namespace platform
