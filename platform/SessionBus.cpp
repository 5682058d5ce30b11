#include "platform/SessionBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace platform {

const char *const ForgottenSessionBus = "disabled:";

namespace {

// One ';'-separated entry of a bus address: "method:key=value,...", the values %-escaped.
struct AddressEntry
{
    QByteArray method;
    QList<std::pair<QByteArray, QByteArray>> values;

    // The first value of key, as the bus library reads it; null when the entry has none.
    QByteArray value(const char *key) const
    {
        for (const auto &[name, value] : values)
            if (name == key)
                return value;
        return {};
    }
};

QList<AddressEntry> addressEntries(const QByteArray &address)
{
    QList<AddressEntry> entries;
    for (const QByteArray &text : address.split(';')) {
        if (text.isEmpty())
            continue;
        const qsizetype colon = text.indexOf(':');
        AddressEntry entry{text.left(colon), {}};
        if (colon >= 0)
            for (const QByteArray &pair : text.mid(colon + 1).split(',')) {
                const qsizetype equals = pair.indexOf('=');
                if (equals > 0)
                    entry.values.append({pair.left(equals), QByteArray::fromPercentEncoding(pair.mid(equals + 1))});
            }
        entries.append(entry);
    }
    return entries;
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
    Socket() = default;
    explicit Socket(int family)
        : fd(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {}
    Socket(Socket &&other) noexcept
        : fd(std::exchange(other.fd, -1))
    {}
    Socket &operator=(Socket &&other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

// How connecting to an entry went.
enum class Reach {
    Taken,   // the connection is made: this entry is the bus
    Passed,  // it did not connect: the bus library goes on to the next entry
    Waiting, // the connection is still pending at the deadline: the library's connect would wait
};

Reach connectTo(const Socket &socket, const sockaddr *target, socklen_t length, const QDeadlineTimer &deadline)
{
    if (socket.fd < 0)
        return Reach::Passed;
    if (::connect(socket.fd, target, length) == 0)
        return Reach::Taken;
    // A unix socket with a full backlog says EAGAIN: the connection waits for the bus to take it.
    if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR)
        return Reach::Passed;
    if (!waitFor(socket.fd, POLLOUT, deadline))
        return Reach::Waiting;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? Reach::Taken
                                                                                           : Reach::Passed;
}

// The entry's socket path, or its abstract name after a zero byte. The bus library takes names
// of at most 99 bytes (the zero byte counted) and passes over longer ones.
Reach connectUnix(const AddressEntry &entry, Socket &socket, const QDeadlineTimer &deadline)
{
    QByteArray name = entry.value("path");
    if (name.isNull() && !entry.value("abstract").isNull())
        name = '\0' + entry.value("abstract");
    sockaddr_un target = {};
    if (name.isEmpty() || name.size() > 99)
        return Reach::Passed;
    target.sun_family = AF_UNIX;
    std::memcpy(target.sun_path, name.constData(), size_t(name.size()));
    socket = Socket(AF_UNIX);
    return connectTo(socket, reinterpret_cast<const sockaddr *>(&target),
                     socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size())), deadline);
}

// Each address of the entry's host in the resolver's order, as the bus library tries them. A
// nonce-tcp bus first reads the 16 bytes of its nonce file.
Reach connectTcp(const AddressEntry &entry, Socket &socket, const QDeadlineTimer &deadline)
{
    const QByteArray port = entry.value("port");
    const QByteArray host = entry.value("host").isNull() ? QByteArrayLiteral("localhost") : entry.value("host");
    const QByteArray family = entry.value("family");
    const QByteArray nonceFile = entry.value("noncefile");
    if (port.isNull() || (entry.method == "nonce-tcp") == nonceFile.isNull())
        return Reach::Passed;
    addrinfo hints = {};
    hints.ai_family = family.isNull() ? AF_UNSPEC : family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : -1;
    if (hints.ai_family < 0)
        return Reach::Passed;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_ADDRCONFIG;
    QByteArray nonce;
    if (!nonceFile.isNull()) {
        QFile file(QFile::decodeName(nonceFile));
        if (!file.open(QIODevice::ReadOnly) || (nonce = file.read(16)).isEmpty())
            return Reach::Passed;
        nonce.resize(16, '\0');
    }
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0)
        return Reach::Passed;
    Reach reach = Reach::Passed;
    for (const addrinfo *address = found; address && reach == Reach::Passed; address = address->ai_next) {
        socket = Socket(address->ai_family);
        reach = connectTo(socket, address->ai_addr, address->ai_addrlen, deadline);
    }
    ::freeaddrinfo(found);
    if (reach == Reach::Taken && !nonce.isEmpty() &&
        ::send(socket.fd, nonce.constData(), size_t(nonce.size()), MSG_NOSIGNAL) != ssize_t(nonce.size()))
        return Reach::Passed;
    return reach;
}

// The credentials byte and an authentication request without a mechanism: a bus answers with the
// mechanisms it takes (on TCP too, where it refuses this one), and nothing is authenticated.
SessionBusAnswer greet(const Socket &socket, const QDeadlineTimer &deadline)
{
    static const char greeting[] = "\0AUTH\r\n";
    if (::send(socket.fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL) != ssize_t(sizeof greeting - 1))
        return SessionBusAnswer::Unreachable;
    if (!waitFor(socket.fd, POLLIN, deadline))
        return SessionBusAnswer::Silent;
    char answer[64];
    return ::recv(socket.fd, answer, sizeof answer, 0) > 0 ? SessionBusAnswer::Answered : SessionBusAnswer::Unreachable;
}

} // namespace

SessionBusAnswer greetSessionBus(const QByteArray &address, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const QList<AddressEntry> entries = addressEntries(address);
    if (entries.isEmpty())
        return SessionBusAnswer::Unchecked;
    // The bus library connects to the first entry that takes the connection, passing over the
    // others; that one is the bus that answers or hangs.
    for (const AddressEntry &entry : entries) {
        Socket socket;
        Reach reach = Reach::Passed;
        if (entry.method == "unix")
            reach = connectUnix(entry, socket, deadline);
        else if (entry.method == "tcp" || entry.method == "nonce-tcp")
            reach = connectTcp(entry, socket, deadline);
        else if (entry.method == "autolaunch" || entry.method == "unixexec")
            return SessionBusAnswer::Unchecked; // it starts a program to reach its bus
        // Any other form the library does not open either.
        if (reach == Reach::Waiting)
            return SessionBusAnswer::Silent;
        if (reach == Reach::Taken)
            return greet(socket, deadline);
    }
    return SessionBusAnswer::Unreachable;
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
