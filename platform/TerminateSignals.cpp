#include "platform/TerminateSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
std::function<void()> g_action; // main thread only

void onSignal(int signal)
{
    const int saved = errno;
    // A second request means the first one's end is stuck (or too slow for the person): the
    // process ends now. Only async-signal-safe calls here: a fixed line to stderr, then _exit.
    if (g_requested) {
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
