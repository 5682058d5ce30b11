/*
 * Drives a non-blocking IPv4 connection from open() to closeSocket() with two socket notifiers.
 * open() starts the connect and arms the write notifier; the first write readiness settles the
 * outcome in onWritable(), which then creates the read notifier. Later, a send that finds the
 * system buffer full arms the write notifier again. Errors go through fail(), and every way of
 * closing ends in closeSocket(). Handlers may close the socket while they run, so code that goes
 * on after one compares the descriptor again.
 */
#include "platform/Socket.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
std::atomic<quint64> nextSocketId{1};
}

int wouldBlockError()
{
    return EWOULDBLOCK;
}

QString socketErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

StreamSocket::StreamSocket()
    : id_(nextSocketId.fetch_add(1))
{}

// The descriptor and the connected flag are atomic so that other threads can ask for the state;
// peer and lastError_ are plain and belong to the main thread.
class ClientSocket::Connection : public StreamSocket
{
public:
    explicit Connection(ClientSocket &owner)
        : owner_(owner)
    {}

    bool hasHandle() const override { return fd.load() >= 0; }
    bool isConnected() const override { return connected.load() && hasHandle(); }

    qint64 sendBuf(const QByteArray &data) override
    {
        const int handle = fd.load();
        if (handle < 0) {
            lastError_ = ENOTCONN;
            return -1;
        }
        if (data.isEmpty())
            return 0;
        // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a SIGPIPE,
        // which would end the process by default.
        const ssize_t n = ::send(handle, data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        lastError_ = (errno == EAGAIN) ? EWOULDBLOCK : errno;
        if (lastError_ == EWOULDBLOCK)
            owner_.armWriteNotifier(); // report write readiness once room is back
        return -1;
    }

    int lastError() const override { return lastError_; }

    QByteArray receiveText() override
    {
        QByteArray all;
        const int handle = fd.load();
        if (handle < 0)
            return all;
        char chunk[65536];
        while (all.size() < ReadBudget) {
            // The last chunk is cut to what is left of the budget: 1048576 bytes are at most 16
            // full chunks of 65536.
            const size_t room = size_t(qMin<qsizetype>(qsizetype(sizeof chunk), ReadBudget - all.size()));
            const ssize_t n = ::recv(handle, chunk, room, 0);
            if (n <= 0)
                break; // would block, end of stream or error: the read notifier reports the latter two
            all.append(chunk, qsizetype(n));
        }
        return all;
    }

    QString remoteAddress() const override { return connected.load() ? peer : QString(); }

    std::atomic<int> fd{-1};
    std::atomic<bool> connected{false};
    QString peer;

private:
    ClientSocket &owner_;
    int lastError_ = 0;
};

ClientSocket::ClientSocket(QObject *parent)
    : QObject(parent)
    , connection_(new Connection(*this))
{}

qint64 ClientSocket::bytesWaiting() const
{
    const int handle = connection_->fd.load();
    int count = 0;
    if (handle < 0 || ::ioctl(handle, FIONREAD, &count) != 0)
        return 0;
    return count;
}

ClientSocket::~ClientSocket()
{
    // Must come before the delete, because closeSocket() works on connection_.
    closeSocket(false);
    delete connection_;
}

bool ClientSocket::active() const
{
    return connection_->hasHandle();
}

StreamSocket &ClientSocket::socket()
{
    return *connection_;
}

void ClientSocket::fire(const Event &handler)
{
    if (handler)
        handler(*this, *connection_);
}

void ClientSocket::open()
{
    if (active())
        return;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port_);
    if (::inet_pton(AF_INET, address_.toLatin1().constData(), &peer.sin_addr) != 1) {
        fail(ErrorEvent::Connect, EINVAL);
        return;
    }
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) {
        fail(ErrorEvent::Connect, errno);
        return;
    }
    // These options are set before the connect, so they hold from the start. With IdleSec 30,
    // IntervalSec 10 and Count 3 the timeout is (30 + 10 * 3) * 1000 = 60000 ms, the same span
    // after which unanswered probes end the connection.
    if (keepAlive_.IdleSec > 0) {
        const int on = 1;
        ::setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
        ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &keepAlive_.IdleSec, sizeof keepAlive_.IdleSec);
        ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &keepAlive_.IntervalSec, sizeof keepAlive_.IntervalSec);
        ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &keepAlive_.Count, sizeof keepAlive_.Count);
        // Data the peer never acknowledges (a ping into a vanished network) ends it as soon.
        const unsigned timeoutMs = unsigned(keepAlive_.IdleSec + keepAlive_.IntervalSec * keepAlive_.Count) * 1000u;
        ::setsockopt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, sizeof timeoutMs);
    }
    // Stored before OnConnecting runs, so that active() is already true in the handler and a
    // close() from there finds the descriptor.
    connection_->fd.store(handle);
    connection_->connected.store(false);
    connection_->peer = address_;
    opening_ = true;
    fire(OnConnecting);
    if (connection_->fd.load() != handle)
        return; // the handler closed it
    // EINPROGRESS is the normal answer of a non-blocking connect.
    if (::connect(handle, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0 && errno != EINPROGRESS) {
        fail(ErrorEvent::Connect, errno);
        return;
    }
    // The outcome of the connect, immediate or not, is reported from the event loop, so that no
    // handler runs inside open().
    armWriteNotifier();
}

// The notifier is made once for each descriptor and then only switched on again; closeSocket()
// deletes it.
void ClientSocket::armWriteNotifier()
{
    const int handle = connection_->fd.load();
    if (handle < 0)
        return;
    if (!writeNotifier_) {
        writeNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Write, this);
        connect(writeNotifier_, &QSocketNotifier::activated, this, &ClientSocket::onWritable);
    }
    writeNotifier_->setEnabled(true);
}

void ClientSocket::onWritable()
{
    // A socket with buffer room is writable nearly all the time, so a notifier left on would fire
    // on every turn of the event loop. sendBuf() arms it again when it meets a full buffer.
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
    const int handle = connection_->fd.load();
    if (handle < 0)
        return;
    if (opening_) {
        opening_ = false;
        int code = 0;
        socklen_t len = sizeof code;
        // SO_ERROR holds the result of the finished connect, 0 for success.
        if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &code, &len) != 0)
            code = errno;
        if (code != 0) {
            fail(ErrorEvent::Connect, code);
            return;
        }
        connection_->connected.store(true);
        readPaused_ = false;
        readNotifier_ = new QSocketNotifier(handle, QSocketNotifier::Read, this);
        connect(readNotifier_, &QSocketNotifier::activated, this, &ClientSocket::onReadable);
        fire(OnConnect);
        if (connection_->fd.load() != handle)
            return;
    }
    // Reached right after OnConnect too, so a new connection reports its first write readiness
    // without a failed send.
    fire(OnWrite);
}

void ClientSocket::onReadable()
{
    const int handle = connection_->fd.load();
    if (handle < 0)
        return;
    char probe;
    // Peeking leaves the byte in place for receiveText() and tells data, end of stream and error
    // apart before any handler runs.
    const ssize_t n = ::recv(handle, &probe, 1, MSG_PEEK);
    if (n > 0) {
        fire(OnRead);
        return;
    }
    if (n == 0) {
        closeSocket(true); // the peer closed the connection
        return;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return;
    fail(ErrorEvent::Receive, errno);
}

// Reports first and closes afterwards, so the handler still sees the open socket, if one was made.
// The handler may change code, which is a local copy. After a failed connect no OnDisconnect
// follows, because the connected flag was never set.
void ClientSocket::fail(ErrorEvent event, int code)
{
    opening_ = false;
    if (OnError)
        OnError(*this, *connection_, event, code);
    closeSocket(true);
}

ClientSocket::KeepAlive ClientSocket::activeKeepAlive() const
{
    KeepAlive result;
    const int handle = connection_->fd.load();
    int on = 0;
    socklen_t len = sizeof on;
    if (handle < 0 || ::getsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &on, &len) != 0 || !on)
        return result;
    // getsockopt() writes the length back, so it is set anew before each call.
    len = sizeof result.IdleSec;
    ::getsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &result.IdleSec, &len);
    len = sizeof result.IntervalSec;
    ::getsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &result.IntervalSec, &len);
    len = sizeof result.Count;
    ::getsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &result.Count, &len);
    unsigned timeoutMs = 0;
    len = sizeof timeoutMs;
    ::getsockopt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, &len);
    result.UnacknowledgedMs = int(timeoutMs);
    return result;
}

void ClientSocket::setReadPaused(bool paused)
{
    // Kept only for the current connection: onWritable() and closeSocket() both reset it, so a
    // pause set before the connect completes is lost.
    readPaused_ = paused;
    if (readNotifier_)
        readNotifier_->setEnabled(!paused);
}

void ClientSocket::close()
{
    closeSocket(true);
}

void ClientSocket::closeSocket(bool withEvents)
{
    // Taking the descriptor out first makes a second call return at once, also one made from a
    // handler.
    const int handle = connection_->fd.exchange(-1);
    if (handle < 0)
        return;
    const bool wasConnected = connection_->connected.exchange(false);
    opening_ = false;
    readPaused_ = false;
    // Notifiers must go before their descriptor does.
    delete readNotifier_;
    readNotifier_ = nullptr;
    delete writeNotifier_;
    writeNotifier_ = nullptr;
    ::close(handle);
    // Comes last, when all connection state is reset, so the handler may call open() again.
    if (withEvents && wasConnected)
        fire(OnDisconnect);
}

} // namespace platform
