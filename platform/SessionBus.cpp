#include "platform/SessionBus.h"

#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

const char *const ForgottenSessionBus = "disabled:";

namespace {

// The bus library's connect-and-register of the session bus, the call Qt's bus module makes: it
// returns once the connection is authenticated and the bus has answered its Hello, or null when
// the library gave up. Every address form, its order of entries and its launchers are the
// library's own.
using BusGetPrivate = void *(*)(int busType, void *error);
constexpr int SessionBusType = 0;
constexpr char Registered = 'R', Refused = 'F';

// The library Qt's bus module is linked with, loaded once and kept; null when it is not there
// (then nothing of the program reaches a bus).
BusGetPrivate busLibrary()
{
    void *library = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<BusGetPrivate>(::dlsym(library, "dbus_bus_get_private")) : nullptr;
}

[[noreturn]] void askInChild(BusGetPrivate connect, int verdictPipe, pid_t parent)
{
    // A group of its own, so that what the library starts (autolaunch:, unixexec:) ends with it at
    // the limit; and it ends with the program.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    const char verdict = connect(SessionBusType, nullptr) ? Registered : Refused;
    while (::write(verdictPipe, &verdict, 1) < 0 && errno == EINTR) {
    }
    // Nothing of the parent's (its exit handlers, buffered output) runs here.
    ::_exit(0);
}

} // namespace

SessionBusCheck::SessionBusCheck(int timeoutMs)
    : FDeadline(timeoutMs)
{
    const BusGetPrivate connect = busLibrary();
    if (!connect) {
        FAnswer = SessionBusAnswer::Unreachable;
        return;
    }
    int verdictPipe[2];
    if (::pipe2(verdictPipe, O_CLOEXEC) != 0)
        return;
    const pid_t parent = ::getpid();
    FChild = ::fork();
    if (FChild == 0) {
        ::close(verdictPipe[0]);
        askInChild(connect, verdictPipe[1], parent);
    }
    ::close(verdictPipe[1]);
    if (FChild < 0) {
        ::close(verdictPipe[0]);
        return;
    }
    // Made here too, so that the group exists whenever the limit comes.
    ::setpgid(FChild, FChild);
    FVerdict = verdictPipe[0];
}

SessionBusCheck::~SessionBusCheck()
{
    if (FVerdict >= 0)
        ::close(FVerdict);
    if (FChild > 0)
        endChild(!FSettled);
}

SessionBusAnswer SessionBusCheck::settle()
{
    if (!FSettled) {
        FSettled = true;
        FAnswer = wait();
        // A bus the library found no way to is forgotten too: without an address the library's
        // next try would launch one again (autolaunch:), forking from a process that by then runs
        // other threads, where a child may hang on a lock another thread held and the ask with it.
        if (FAnswer == SessionBusAnswer::Silent || FAnswer == SessionBusAnswer::Unreachable)
            qputenv("DBUS_SESSION_BUS_ADDRESS", ForgottenSessionBus);
    }
    return FAnswer;
}

SessionBusAnswer SessionBusCheck::wait()
{
    if (FChild <= 0)
        return FAnswer;
    char verdict = 0;
    for (;;) {
        pollfd entry{FVerdict, POLLIN, 0};
        const int ready = ::poll(&entry, 1, int(FDeadline.remainingTime()));
        if (ready > 0) {
            if (::read(FVerdict, &verdict, 1) < 0 && errno == EINTR)
                continue;
            break;
        }
        if (ready == 0 || errno != EINTR)
            break;
    }
    ::close(FVerdict);
    FVerdict = -1;
    if (verdict == 0)
        endChild(true);
    else if (::waitpid(FChild, nullptr, WNOHANG) == FChild)
        FChild = -1;
    // else the child is still leaving (a large process takes a while): it is reaped at the end.

    // A child that ended without a verdict met in the library what would end the program: the bus
    // is forgotten as a silent one is.
    return verdict == Registered ? SessionBusAnswer::Answered
           : verdict == Refused  ? SessionBusAnswer::Unreachable
                                 : SessionBusAnswer::Silent;
}

void SessionBusCheck::endChild(bool kill)
{
    if (kill) {
        ::kill(-FChild, SIGKILL);
        ::kill(FChild, SIGKILL);
    }
    while (::waitpid(FChild, nullptr, 0) < 0 && errno == EINTR) {
    }
    FChild = -1;
}

} // namespace platform
