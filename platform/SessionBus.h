#pragma once
// The desktop session's message bus. Qt asks it for the tray icon, the global menu and the
// accessibility bridge, and the password store asks it too; each of them waits for the bus without
// a limit, and one that waits holds every other ask of the process (and its end) with it. A bus
// that never answers would so hold the program for ever. The program therefore lets the bus
// library itself connect and register first, in a child process ended at a limit; a bus the
// library does not reach in time, or finds no way to, is forgotten by the process, so that every
// later ask fails at once, launching nothing, and the program goes on without what needs the bus.

#include <QDeadlineTimer>
#include <sys/types.h>

namespace platform {

enum class SessionBusAnswer {
    Answered,    // the library connected and registered
    Silent,      // the library was still connecting or registering at the limit (or died asking)
    Unreachable, // the library gave up at once (no bus, or no library): forgotten too
    Unchecked,   // no child process could be made to ask
};

// What the process's environment gets in place of a bus that did not answer or could not be
// reached: an address every ask refuses at once.
extern const char *const ForgottenSessionBus;

// The check of this process's session bus (DBUS_SESSION_BUS_ADDRESS, or the library's default
// when unset). Made before the process starts any thread: it forks the child that asks.
class SessionBusCheck
{
public:
    explicit SessionBusCheck(int timeoutMs = 2000);
    ~SessionBusCheck();
    SessionBusCheck(const SessionBusCheck &) = delete;
    SessionBusCheck &operator=(const SessionBusCheck &) = delete;

    // Waits for the child's verdict, at most until the limit after the check was made; a child
    // still asking then is ended with everything it started, and a silent or unreachable bus is
    // forgotten.
    // Nothing of the process may have asked the bus before.
    SessionBusAnswer settle();

private:
    SessionBusAnswer wait();
    void endChild(bool kill);

    QDeadlineTimer FDeadline;
    SessionBusAnswer FAnswer = SessionBusAnswer::Unchecked;
    bool FSettled = false;
    pid_t FChild = -1;
    int FVerdict = -1; // the read end of the child's verdict pipe
};

} // namespace platform
