#pragma once
// The desktop session's message bus. Qt asks it for the tray icon, the global menu and the
// accessibility bridge, and the password store asks it too; each of them waits for the bus without
// a limit, and one that waits holds every other ask of the process (and its end) with it. A bus
// whose socket accepts but never answers would so hold the program for ever. The program greets
// the bus first, with a limit; a bus that does not answer in time is forgotten by the process, so
// that every later ask fails at once and the program goes on without what needs the bus.

#include <QByteArray>
#include <thread>

namespace platform {

enum class SessionBusAnswer {
    Answered,    // the bus answered the greeting
    Silent,      // it took the connection and said nothing within the limit
    Unreachable, // no bus there: every ask fails at once anyway
    Unchecked,   // no address, or one that starts a program to reach its bus (a launcher)
};

// Greets the bus at address (the form of DBUS_SESSION_BUS_ADDRESS) and waits at most timeoutMs
// for the first bytes of an answer. The bus is the first entry of the list that takes the
// connection, its unix socket or TCP port reached as the bus library reaches it; entries that do
// not connect are passed over.
SessionBusAnswer greetSessionBus(const QByteArray &address, int timeoutMs);

// What the process's environment gets in place of a bus that did not answer: an address every
// ask refuses at once.
extern const char *const ForgottenSessionBus;

// The check of this process's bus, on a thread of its own while the program starts.
class SessionBusCheck
{
public:
    explicit SessionBusCheck(int timeoutMs = 2000);
    ~SessionBusCheck();
    SessionBusCheck(const SessionBusCheck &) = delete;
    SessionBusCheck &operator=(const SessionBusCheck &) = delete;

    // Waits for the check (at most its limit). A silent bus is then forgotten. Nothing of the
    // process may have asked the bus before.
    SessionBusAnswer settle();

private:
    // Before the thread, which writes the answer as soon as it starts.
    SessionBusAnswer FAnswer = SessionBusAnswer::Unchecked;
    bool FSettled = false;
    std::thread FThread;
};

} // namespace platform
