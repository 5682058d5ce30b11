#include "platform/TerminateSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
// When the first request came (CLOCK_MONOTONIC, ns; 0: none yet). A signal sent to the process
// may be handled on any of its threads, so TERM and HUP sent together can run the handler on two
// threads at once: the first to set this is the first request. A lock-free atomic is safe in a
// handler.
std::atomic<long long> g_firstRequestNs{0};
static_assert(std::atomic<long long>::is_always_lock_free);
std::function<void()> g_action; // main thread only

long long monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now); // async-signal-safe
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void onSignal(int signal)
{
    const int saved = errno;
    const long long now = monotonicNs();
    long long first = 0;
    if (!g_firstRequestNs.compare_exchange_strong(first, now)) {
        // A desktop's log-out sends TERM and HUP together, a closing terminal HUP after INT: those
        // belong to the first request, whose end runs. Only a request that comes once the end has
        // had its time means the end is stuck: the process ends now. Only async-signal-safe calls
        // here: a fixed line to stderr, then _exit.
        if (now - first < kEndGraceMs * 1000000LL) {
            errno = saved;
            return;
        }
        static const char line[] = "second terminate request: ending at once\n";
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, line, sizeof line - 1);
        ::_exit(128 + signal);
    }
    g_requested = 1;
    const char byte = 1;
    // A full pipe already holds a request that is still to be read.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void runAction()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (g_action)
        g_action();
    else
        QCoreApplication::exit(0);
}

} // namespace

void installTerminateSignals()
{
    if (g_pipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    // The handler must never block, and the reader drains what is there.
    ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
    ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    // Lives as long as the application object: requests are read on its (the main) thread.
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, &runAction);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void setTerminateAction(std::function<void()> action)
{
    g_action = std::move(action);
}

bool terminateRequested()
{
    return g_requested != 0;
}

} // namespace platform
