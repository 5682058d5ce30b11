#include "platform/SessionBus.h"

#include <QDeadlineTimer>
#include <QList>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

const char *const ForgottenSessionBus = "disabled:";

namespace {

// The socket of the first unix entry: its path, or its abstract name with the leading zero byte.
QByteArray unixSocketName(const QByteArray &address)
{
    for (const QByteArray &entry : address.split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray &pair : entry.mid(5).split(',')) {
            const qsizetype equals = pair.indexOf('=');
            if (equals < 0)
                continue;
            const QByteArray key = pair.left(equals);
            const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
            if (key == "path")
                return value;
            if (key == "abstract")
                return QByteArray(1, '\0') + value;
        }
    }
    return {};
}

// Waits for events on fd until the deadline; false when it passed first.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

class Socket
{
public:
    Socket()
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {}
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    const int fd;
};

} // namespace

SessionBusAnswer greetSessionBus(const QByteArray &address, int timeoutMs)
{
    const QByteArray name = unixSocketName(address);
    sockaddr_un target = {};
    if (name.isEmpty() || size_t(name.size()) >= sizeof target.sun_path)
        return SessionBusAnswer::Unchecked;
    const QDeadlineTimer deadline(timeoutMs);
    Socket socket;
    if (socket.fd < 0)
        return SessionBusAnswer::Unchecked;
    target.sun_family = AF_UNIX;
    std::memcpy(target.sun_path, name.constData(), size_t(name.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name[0] ? 1 : 0));
    if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&target), length) != 0) {
        // A full backlog: the connection waits for the bus to take it.
        if (errno != EAGAIN && errno != EINPROGRESS)
            return SessionBusAnswer::Unreachable;
        if (!waitFor(socket.fd, POLLOUT, deadline))
            return SessionBusAnswer::Silent;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return SessionBusAnswer::Unreachable;
    }
    // The credentials byte and an authentication request without a mechanism: a bus answers with
    // the mechanisms it takes, and nothing is authenticated.
    static const char greeting[] = "\0AUTH\r\n";
    if (::send(socket.fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL) != ssize_t(sizeof greeting - 1))
        return SessionBusAnswer::Unreachable;
    if (!waitFor(socket.fd, POLLIN, deadline))
        return SessionBusAnswer::Silent;
    char answer[64];
    return ::recv(socket.fd, answer, sizeof answer, 0) > 0 ? SessionBusAnswer::Answered : SessionBusAnswer::Unreachable;
}

SessionBusCheck::SessionBusCheck(int timeoutMs)
    : FThread([this, timeoutMs, address = qgetenv("DBUS_SESSION_BUS_ADDRESS")] {
        FAnswer = greetSessionBus(address, timeoutMs);
    })
{}

SessionBusCheck::~SessionBusCheck()
{
    if (FThread.joinable())
        FThread.join();
}

SessionBusAnswer SessionBusCheck::settle()
{
    if (!FSettled) {
        FThread.join();
        FSettled = true;
        if (FAnswer == SessionBusAnswer::Silent)
            qputenv("DBUS_SESSION_BUS_ADDRESS", ForgottenSessionBus);
    }
    return FAnswer;
}

} // namespace platform
