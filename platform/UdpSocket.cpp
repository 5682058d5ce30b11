/*
 * Opens and binds a UDP socket, moves datagrams through it and turns its failures into numbers
 * from 10000 up with their texts. Open publishes the descriptor in an atomic that sending,
 * receiving and closing load, then starts a polling thread or a read notifier. Both lead to
 * OnReceive, whose handler has to take the datagram, since readiness is signalled again while one
 * waits. A send that would block re-arms the write notifier, which leads to OnWriteReady; other
 * failures go to ReportError. Close ends the thread and the notifiers before the descriptor.
 * Handlers and settings belong in place before Open.
 */
#include "platform/UdpSocket.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QtEndian>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Written when SendTo or ReceiveFrom fails and not cleared by a later success, so it has meaning
// only right after one of them returned -1 on the same thread.
thread_local int lastSocketError = 0;

// A row is found by Errno to get the number, or by Code to get the text.
struct SocketErrorInfo
{
    int Code;
    int Errno; // 0: no errno stands for it
    const char *Text;
};

// The Berkeley texts of the socket error numbers.
constexpr SocketErrorInfo SocketErrorTable[] = {
    {10004, EINTR, "Interrupted system call"},
    {10009, EBADF, "Bad file number"},
    {10013, EACCES, "Permission denied"},
    {10014, EFAULT, "Bad address"},
    {10022, EINVAL, "Invalid argument"},
    {10024, EMFILE, "Too many open files"},
    {10035, EWOULDBLOCK, "Operation would block"},
    {10036, EINPROGRESS, "Operation now in progress"},
    {10037, EALREADY, "Operation already in progress"},
    {10038, ENOTSOCK, "Socket operation on non-socket"},
    {10039, EDESTADDRREQ, "Destination address required"},
    {10040, EMSGSIZE, "Message too long"},
    {10041, EPROTOTYPE, "Protocol wrong type for socket"},
    {10042, ENOPROTOOPT, "Protocol not available"},
    {10043, EPROTONOSUPPORT, "Protocol not supported"},
    {10044, ESOCKTNOSUPPORT, "Socket type not supported"},
    {10045, EOPNOTSUPP, "Operation not supported on socket"},
    {10046, EPFNOSUPPORT, "Protocol family not supported"},
    {10047, EAFNOSUPPORT, "Address family not supported by protocol family"},
    {10048, EADDRINUSE, "Address already in use"},
    {10049, EADDRNOTAVAIL, "Can't assign requested address"},
    {10050, ENETDOWN, "Network is down"},
    {10051, ENETUNREACH, "Network is unreachable"},
    {10052, ENETRESET, "Network dropped connection on reset"},
    {10053, ECONNABORTED, "Software caused connection abort"},
    {10054, ECONNRESET, "Connection reset by peer"},
    {10055, ENOBUFS, "No buffer space available"},
    {10056, EISCONN, "Socket is already connected"},
    {10057, ENOTCONN, "Socket is not connected"},
    {10058, ESHUTDOWN, "Can't send after socket shutdown"},
    {10059, ETOOMANYREFS, "Too many references: can't splice"},
    {10060, ETIMEDOUT, "Connection timed out"},
    {10061, ECONNREFUSED, "Connection refused"},
    {10062, ELOOP, "Too many levels of symbolic links"},
    {10063, ENAMETOOLONG, "File name too long"},
    {10064, EHOSTDOWN, "Host is down"},
    {10065, EHOSTUNREACH, "No route to host"},
    {10066, ENOTEMPTY, "Directory not empty"},
    {10067, 0, "Too many processes"},
    {10068, EUSERS, "Too many users"},
    {10069, EDQUOT, "Disc quota exceeded"},
    {10070, ESTALE, "Stale NFS file handle"},
    {10071, EREMOTE, "Too many levels of remote in path"},
    {10091, 0, "Network sub-system is unusable"},
    {10092, 0, "WinSock DLL cannot support this application"},
    {10093, 0, "WinSock not initialized"},
    {11001, 0, "Host not found"},
    {11002, 0, "Non-authoritative host not found"},
    {11003, 0, "Non-recoverable error"},
    {11004, 0, "No Data"},
};

// inet_pton takes four decimal parts and nothing shorter: "127.1" is refused, as is a host name.
bool ParseDotted(const QString &text, in_addr &address)
{
    return ::inet_pton(AF_INET, text.toLatin1().constData(), &address) == 1;
}

quint32 AddressValue(const in_addr &address)
{
    const auto *b = reinterpret_cast<const quint8 *>(&address.s_addr);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

} // namespace

// Swapping two bytes is its own inverse, so this and PortNumberToRaw do the same arithmetic; the
// two names tell which form a value is in. Raw 0x2148 becomes 0x4821.
quint16 RawPortToNumber(quint16 raw)
{
    return qbswap(raw);
}

quint16 PortNumberToRaw(quint16 number)
{
    return qbswap(number);
}

bool IsDottedAddress(const QString &text)
{
    in_addr address{};
    return ParseDotted(text, address);
}

// Undoes AddressValue: 0x0A01A8C0 gives 192 from the lowest byte, then 168, 1 and 10. The last
// shift needs no mask because ip has 32 unsigned bits.
QString DottedAddress(quint32 ip)
{
    return QStringLiteral("%1.%2.%3.%4").arg(ip & 0xFF).arg(ip >> 8 & 0xFF).arg(ip >> 16 & 0xFF).arg(ip >> 24);
}

int SocketErrorFromErrno(int error)
{
    // POSIX lets the two names have different values, and the table lists only EWOULDBLOCK.
    if (error == EAGAIN)
        error = EWOULDBLOCK;
    for (const SocketErrorInfo &info : SocketErrorTable) {
        // Rows with Errno 0 are passed over; otherwise an error of 0 would match the first of them
        // and come back as 10067 instead of 0.
        if (info.Errno != 0 && info.Errno == error)
            return info.Code;
    }
    return error;
}

QString SocketErrorDescription(int code)
{
    for (const SocketErrorInfo &info : SocketErrorTable) {
        if (info.Code == code)
            return QString::fromLatin1(info.Text);
    }
    return QStringLiteral("Not a WinSock error");
}

// The leading "+" tells ReportError to put the text in brackets behind the description of the
// code.
QString TNullUDPSocket::SelectErrorMessage(SelectEvent event)
{
    switch (event) {
    case SelectEvent::Read:
        return QStringLiteral("+Error while receiving.");
    case SelectEvent::Write:
        return QStringLiteral("+Error while sending.");
    case SelectEvent::OutOfBand:
        return QStringLiteral("+Error OOB.");
    case SelectEvent::Accept:
        return QStringLiteral("+Error while accepting incoming connection.");
    case SelectEvent::Connect:
        return QStringLiteral("+Error while connecting.");
    case SelectEvent::Close:
        return QStringLiteral("+Error while disconnecting.");
    case SelectEvent::Other:
        break;
    }
    return QStringLiteral("+Undefined error.");
}

// What the polling thread shares with its owner. It outlives the owner when a handler running
// on the polling thread closes the socket, so the thread never touches a freed object.
struct TNullUDPSocket::PollState
{
    std::atomic<bool> Stop{false};
    // Closed when the last holder lets go, either the socket's poll_ or the polling thread's own
    // copy of the pointer, so the number cannot be reused while the thread still polls it.
    int WakeFd = -1;
    ~PollState()
    {
        if (WakeFd >= 0)
            ::close(WakeFd);
    }
};

TNullUDPSocket::TNullUDPSocket(QObject *parent)
    : QObject(parent)
{}

TNullUDPSocket::~TNullUDPSocket()
{
    // Also joins the polling thread: destroying a std::thread that is still joinable would
    // terminate the program.
    Close();
}

// Runs on the thread that met the error, so OnError may be called on the polling thread. Code
// 10054 with "+Error while receiving." gives "Connection reset by peer (Error while receiving.).".
void TNullUDPSocket::ReportError(int code, const QString &message)
{
    QString text;
    if (message.isEmpty())
        text = SocketErrorDescription(code);
    else if (message.startsWith(QLatin1Char('+')))
        text = SocketErrorDescription(code) + QStringLiteral(" (") + message.mid(1) + QStringLiteral(").");
    else
        text = message;
    if (OnError) {
        OnError(text, code);
        return;
    }
    qWarning("TNullUDPSocket > %s (error number : 0x%06X).", qPrintable(text), unsigned(code));
}

bool TNullUDPSocket::Open()
{
    if (IsOpen())
        Close();
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        ReportError(SocketErrorFromErrno(errno));
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // On a little-endian machine the two swaps cancel out: raw 0x2148 becomes 0x4821, and htons
    // stores it as the bytes 48 21, the port in network order.
    local.sin_port = htons(RawPortToNumber(quint16(Port)));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!BindAddress.isEmpty() && !ParseDotted(BindAddress, local.sin_addr)) {
        ::close(handle);
        ReportError(SocketErrorFromErrno(EADDRNOTAVAIL));
        return false;
    }
    if (::bind(handle, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        ::close(handle);
        ReportError(SocketErrorFromErrno(error));
        return false;
    }
    // Stored only once bind has succeeded, so IsOpen means a bound socket, and before the polling
    // starts, because startPolling and armWriteNotifier read it.
    fd_.store(handle);
    if (ThreadEvent) {
        startPolling();
    } else {
        readNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Read, this);
        connect(readNotifier_, &QSocketNotifier::activated, this, &TNullUDPSocket::onReadable);
    }
    armWriteNotifier(); // a fresh socket can send: reported once
    return true;
}

void TNullUDPSocket::Close()
{
    // The thread and the notifiers must stop watching before the descriptor is closed: its number
    // may be given to another file at once, and they would then watch that one.
    stopPolling();
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    // The exchange leaves -1 behind, so a second Close finds nothing to close.
    const int handle = fd_.exchange(-1);
    if (handle >= 0 && ::close(handle) != 0)
        ReportError(SocketErrorFromErrno(errno));
}

// Asks the kernel rather than returning Port: with Port 0 the system picks the port, and this is
// how to learn which.
quint16 TNullUDPSocket::BoundPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    const int handle = fd_.load();
    if (handle < 0 || ::getsockname(handle, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return 0;
    return PortNumberToRaw(ntohs(local.sin_port));
}

void TNullUDPSocket::startPolling()
{
    auto state = std::make_shared<PollState>();
    state->WakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->WakeFd < 0) {
        ReportError(SocketErrorFromErrno(errno));
        return;
    }
    poll_ = state;
    const int handle = fd_.load();
    // The thread holds its own share of state and a copy of the descriptor, so its loop condition
    // can still be checked after a handler has closed the socket.
    pollThread_ = std::thread([this, state, handle] {
        while (!state->Stop.load()) {
            pollfd fds[2] = {{handle, POLLIN, 0}, {state->WakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                // A signal interrupted the wait; nothing is lost by waiting again.
                if (errno == EINTR)
                    continue;
                return;
            }
            // A stop goes before a waiting datagram. The wake-up counter is not read back, so it
            // stays readable and a stop written just before poll is entered still ends the wait.
            if (fds[1].revents != 0 || state->Stop.load())
                return;
            // The descriptor is not open; poll would return at once each time and the loop would
            // spin.
            if (fds[0].revents & POLLNVAL)
                return;
            // A pending socket error wakes the handler as data does: its receive call then returns
            // that error and clears it.
            if (fds[0].revents & (POLLIN | POLLERR)) {
                if (OnReceive)
                    OnReceive(*this);
                else
                    discardOne();
            }
        }
    });
}

// Waits for a running OnReceive to return unless called from it, so the caller must not hold a
// lock that the handler takes.
void TNullUDPSocket::stopPolling()
{
    if (!poll_)
        return;
    // Set before the wake-up, so a thread that is busy in its handler sees it at the next loop
    // check without going through poll.
    poll_->Stop.store(true);
    // An eventfd accepts writes of eight bytes, hence the 64-bit value.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(poll_->WakeFd, &one, sizeof one);
    if (pollThread_.joinable()) {
        if (pollThread_.get_id() == std::this_thread::get_id())
            pollThread_.detach(); // closed by its own handler: it ends when the handler returns
        else
            pollThread_.join();
    }
    // Gives up the owner's share only; a detached thread keeps the state and its wake-up
    // descriptor until its loop ends.
    poll_.reset();
}

// Reading one byte removes the whole datagram, as the rest of it is dropped. Without a handler to
// read it, the same datagram would signal readiness without end.
void TNullUDPSocket::discardOne()
{
    char byte;
    [[maybe_unused]] const ssize_t n = ::recv(fd_.load(), &byte, 1, 0);
}

void TNullUDPSocket::onReadable()
{
    const int handle = fd_.load();
    if (handle < 0)
        return;
    int pending = 0;
    socklen_t length = sizeof pending;
    // Reading SO_ERROR also clears it, so the error is reported once. OnReceive is skipped this
    // time; a datagram that waits as well activates the notifier again.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0) {
        ReportError(SocketErrorFromErrno(pending), SelectErrorMessage(SelectEvent::Read));
        return;
    }
    if (OnReceive)
        OnReceive(*this);
    else
        discardOne();
}

// Must run on the thread the socket object belongs to, because a QSocketNotifier may be created
// and enabled only there.
void TNullUDPSocket::armWriteNotifier()
{
    const int handle = fd_.load();
    if (handle < 0)
        return;
    if (!writeNotifier_) {
        writeNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Write, this);
        connect(writeNotifier_, &QSocketNotifier::activated, this, &TNullUDPSocket::onWritable);
    }
    writeNotifier_->setEnabled(true);
}

void TNullUDPSocket::onWritable()
{
    // A socket with room is writable all the time, so the notifier would fire without pause; it is
    // switched off until armWriteNotifier is called again. Done before the handler, which may
    // close the socket and so delete the notifier.
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    if (OnWriteReady)
        OnWriteReady(*this);
}

int TNullUDPSocket::LastError()
{
    return lastSocketError;
}

// On failure length keeps the caller's value, so the same call can be repeated. A negative length
// is sent as an empty datagram.
int TNullUDPSocket::SendTo(const QString &address, quint16 port, int &length, const char *data)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(RawPortToNumber(port));
    const int handle = fd_.load();
    int error = 0;
    if (handle < 0)
        error = SocketErrorFromErrno(ENOTSOCK);
    else if (!ParseDotted(address, peer.sin_addr))
        error = SocketErrorFromErrno(EDESTADDRREQ);
    if (error == 0) {
        const ssize_t sent = ::sendto(handle, data, size_t(qMax(length, 0)), MSG_NOSIGNAL,
                                      reinterpret_cast<sockaddr *>(&peer), sizeof peer);
        if (sent >= 0) {
            length = int(sent);
            return int(sent);
        }
        error = SocketErrorFromErrno(errno);
    }
    // Set before ReportError, so an OnError handler on this thread can already read it through
    // LastError.
    lastSocketError = error;
    if (error == SocketErrors::WouldBlock) {
        // Report write readiness once room is back, from the owner's thread.
        QMetaObject::invokeMethod(this, &TNullUDPSocket::armWriteNotifier, Qt::QueuedConnection);
    } else {
        ReportError(error);
    }
    return -1;
}

int TNullUDPSocket::SendText(const QString &address, quint16 port, const QByteArray &data)
{
    int length = int(data.size());
    return SendTo(address, port, length, data.constData());
}

int TNullUDPSocket::ReceiveFrom(char *buffer, int &size, ThostAbout &about)
{
    if (size > 0)
        std::memset(buffer, 0, size_t(size));
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    // One byte is held back, so the zero filled in above still ends the data. With size 512 the
    // room is 511: a datagram of 600 bytes gives n = 600 and fails as too long, and it is gone
    // from the queue.
    const int room = qMax(size - 1, 0);
    const int handle = fd_.load();
    // MSG_TRUNC makes the call return the datagram's real length, so a longer one is noticed.
    const ssize_t n = handle < 0 ? -1
                                 : ::recvfrom(handle, buffer, size_t(room), MSG_TRUNC,
                                              reinterpret_cast<sockaddr *>(&peer), &peerLength);
    int error = 0;
    if (n < 0)
        error = SocketErrorFromErrno(handle < 0 ? ENOTSOCK : errno);
    else if (n > room)
        error = SocketErrors::MessageTooLong;
    if (error != 0) {
        lastSocketError = error;
        about = ThostAbout{};
        about.Location = QStringLiteral("error receiving");
        // Finding no datagram is normal on a non-blocking socket, so it is left to the return
        // value and LastError.
        if (error != SocketErrors::WouldBlock)
            ReportError(error);
        return -1;
    }
    // Changed on success only. An empty datagram is a success too and gives 0.
    size = int(n);
    about = ThostAbout{};
    about.Location = DottedAddress(AddressValue(peer.sin_addr));
    about.Port = PortNumberToRaw(ntohs(peer.sin_port));
    // Location is dotted here, so no forward lookup happens; with ReverseDNS set, the name query
    // holds up the receiving thread until it is answered.
    ResolveHost(about);
    return int(n);
}

QByteArray TNullUDPSocket::ReceiveText(ThostAbout &about)
{
    // At least one byte, so a PacketSize of 0 or less still gives a valid buffer. It may start
    // uninitialized because ReceiveFrom clears it.
    QByteArray buffer(qMax(PacketSize, 1), Qt::Uninitialized);
    int size = int(buffer.size());
    // A failure and an empty datagram both give an empty array; about.Location tells them apart.
    if (ReceiveFrom(buffer.data(), size, about) < 0)
        return QByteArray();
    buffer.truncate(size);
    return buffer;
}

// A host name is looked up on the calling thread, which waits for the answer. The port in host_
// stays as it was.
void TNullUDPSocket::SetLocation(const QString &location)
{
    host_.Location = location;
    ResolveHost(host_);
}

void TNullUDPSocket::ResolveHost(ThostAbout &about) const
{
    in_addr address{};
    if (ParseDotted(about.Location, address)) {
        about.IP = AddressValue(address);
        about.IPText = DottedAddress(about.IP);
        about.Name = QStringLiteral("NO REVERSE DNS!");
        if (ReverseDNS) {
            sockaddr_in peer{};
            peer.sin_family = AF_INET;
            peer.sin_addr = address;
            char name[NI_MAXHOST];
            // NI_NAMEREQD makes the call fail when the address has no name; without it the dotted
            // address would come back as if it were one.
            about.Name = ::getnameinfo(reinterpret_cast<sockaddr *>(&peer), sizeof peer, name, sizeof name, nullptr, 0,
                                       NI_NAMEREQD) == 0
                             ? QString::fromLocal8Bit(name)
                             : QStringLiteral("reverse dns lookup error");
        }
        return;
    }
    addrinfo hints{};
    // Restricting the results to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (!about.Location.isEmpty() &&
        ::getaddrinfo(about.Location.toLocal8Bit().constData(), nullptr, &hints, &found) == 0 && found) {
        about.Name = about.Location;
        // The first result is taken, and its address is copied out before the list is freed.
        about.IP = AddressValue(reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr);
        about.IPText = DottedAddress(about.IP);
        ::freeaddrinfo(found);
        return;
    }
    if (found)
        ::freeaddrinfo(found);
    // Reached for an empty location or a failed lookup: the old address is cleared so that it
    // cannot be taken for the new one. Port is left alone.
    about.IP = 0;
    about.Name.clear();
    about.IPText.clear();
    about.Location = QStringLiteral("error");
}

} // namespace platform
