/*
 * Gives a worker thread blocking reads and writes over a non-blocking socket: each call tries recv
 * or send first and goes to poll, with the time-out, only when the kernel has no bytes to give or
 * no room to take them. Bytes read before the handover are served ahead of the socket. An atomic
 * flag set by Shutdown lets another thread end a call the worker is blocked in, while the
 * descriptor stays open until the destructor.
 */
#include "platform/BlockingStream.h"

#include <QTcpSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

BlockingStream::BlockingStream(qintptr descriptor, QByteArray prebuffered)
    : FFd(int(descriptor))
    , FPrebuffered(std::move(prebuffered))
{
    // Non-blocking, so every wait goes through poll with its time-out.
    const int flags = ::fcntl(FFd, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(FFd, F_SETFL, flags | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(FFd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

BlockingStream::~BlockingStream()
{
    if (FFd >= 0)
        ::close(FFd);
}

BlockingStream *BlockingStream::FromSocket(QTcpSocket *socket)
{
    // The socket is deleted on every path, so the caller's pointer is dead whatever comes back.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState || socket->socketDescriptor() < 0) {
        delete socket;
        return nullptr;
    }
    const int fd = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    // These bytes have already left the kernel, so recv on the duplicate would never see them.
    QByteArray held = socket->readAll();
    // Cut the former owner's handlers first, or abort would report a disconnect to them.
    socket->disconnect();
    // Closing the original descriptor leaves the connection open on the duplicate.
    socket->abort();
    delete socket;
    if (fd < 0)
        return nullptr;
    return new BlockingStream(fd, std::move(held));
}

void BlockingStream::SetBufferSizes(int bytes)
{
    ::setsockopt(FFd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void BlockingStream::Shutdown()
{
    // The descriptor is only shut down, not closed: a closed number could be reused while the
    // worker still polls it.
    if (!FShutdown.exchange(true))
        ::shutdown(FFd, SHUT_RDWR);
}

BlockingStream::Result BlockingStream::Wait(short events, int timeoutMs)
{
    pollfd p{FFd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        if (r > 0)
            return Result::Ok;
        if (r == 0)
            return Result::Timeout;
        // An interrupted poll starts again with the full time-out, so signals can lengthen the
        // wait.
        if (errno != EINTR) {
            FErrorText = QString::fromLocal8Bit(std::strerror(errno));
            return Result::Error;
        }
    }
}

BlockingStream::Result BlockingStream::ReadSome(char *buffer, qint64 max, int timeoutMs, qint64 &got)
{
    got = 0;
    if (max <= 0)
        return Result::Ok;
    // Held bytes are handed out even after Shutdown, since the flag is tested further down. With
    // 10 held and max 4, three calls return 4, 4 and 2.
    if (FPrebufferedAt < FPrebuffered.size()) {
        got = qMin<qint64>(max, FPrebuffered.size() - FPrebufferedAt);
        std::memcpy(buffer, FPrebuffered.constData() + FPrebufferedAt, size_t(got));
        FPrebufferedAt += got;
        return Result::Ok;
    }
    for (;;) {
        if (FShutdown.load())
            return Result::Closed;
        const ssize_t r = ::recv(FFd, buffer, size_t(max), 0);
        if (r > 0) {
            got = r;
            return Result::Ok;
        }
        if (r == 0)
            return Result::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FErrorText = QString::fromLocal8Bit(std::strerror(errno));
            return FShutdown.load() ? Result::Closed : Result::Error;
        }
        // Readiness is only a hint, so the loop goes back to recv after it.
        const Result w = Wait(POLLIN, timeoutMs);
        if (w != Result::Ok)
            return w;
    }
}

BlockingStream::Result BlockingStream::ReadFull(char *buffer, qint64 n, int timeoutMs)
{
    // On a failure part way, the bytes already read are consumed and their count is not reported,
    // so the caller cannot simply repeat the call.
    qint64 done = 0;
    while (done < n) {
        qint64 got = 0;
        const Result r = ReadSome(buffer + done, n - done, timeoutMs, got);
        if (r != Result::Ok)
            return r;
        done += got;
    }
    return Result::Ok;
}

BlockingStream::Result BlockingStream::WriteAll(const char *data, qint64 n, int timeoutMs)
{
    qint64 sent = 0;
    while (sent < n) {
        if (FShutdown.load())
            return Result::Closed;
        // The kernel may take only part of the data, hence the running offset. MSG_NOSIGNAL turns
        // a write to a closed peer into EPIPE instead of a SIGPIPE that would end the process.
        const ssize_t r = ::send(FFd, data + sent, size_t(n - sent), MSG_NOSIGNAL);
        if (r >= 0) {
            sent += r;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            FErrorText = QString::fromLocal8Bit(std::strerror(errno));
            return (errno == EPIPE || errno == ECONNRESET || FShutdown.load()) ? Result::Closed : Result::Error;
        }
        const Result w = Wait(POLLOUT, timeoutMs);
        if (w != Result::Ok)
            return w;
    }
    return Result::Ok;
}

} // namespace platform
