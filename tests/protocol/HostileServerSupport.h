#pragma once
// A server link against a loopback server that misbehaves on purpose (floods, drips, never
// reads), and a probe that measures how late the main thread answers queued calls meanwhile.

#include "ConnectionTestSupport.h"
#include "protocol/BasPacket.h"
#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"
#include "protocol/SendPacketThread.h"

#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A one-connection server on its own thread: accepts, then runs its behaviour on the socket
// until the behaviour returns or the server is stopped.
class MisbehavingServer
{
public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool> &stop)>;

    bool Listen(const char *address, quint16 port, Behaviour behaviour)
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &at.sin_addr);
        if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(listenFd_, 4) != 0)
            return false;
        thread_ = std::thread([this, behaviour] {
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd < 0)
                return;
            clientFd_ = fd;
            behaviour(fd, stop_);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            done_ = true;
        });
        return true;
    }
    // Writes all of data unless stopped; false once the peer is gone or the server stops.
    static bool WriteAll(int fd, const QByteArray &data, const std::atomic<bool> &stop)
    {
        qsizetype at = 0;
        while (at < data.size() && !stop) {
            const ssize_t n = ::send(fd, data.constData() + at, size_t(data.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            at += n;
        }
        return !stop;
    }
    bool Done() const { return done_; }
    ~MisbehavingServer()
    {
        stop_ = true;
        if (listenFd_ >= 0)
            ::shutdown(listenFd_, SHUT_RDWR);
        if (clientFd_ >= 0)
            ::shutdown(clientFd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        if (listenFd_ >= 0)
            ::close(listenFd_);
    }

private:
    int listenFd_ = -1;
    std::atomic<int> clientFd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Counts the ECH lines it is given; every handler runs on the main thread.
class CountingThread : public TCPacketThread
{
public:
    CountingThread(TCSocket *link, platform::StreamSocket *socket)
        : TCPacketThread(link, socket, {{"INF", 2}, {"ECH", 2}}, true, true, true, true, true, true, true)
    {}
    std::atomic<int> handled{0};

protected:
    void PerformCommand(int) override { ++handled; }
    void PerformMSG(TMsgPacketRecv &) override {}
    void PerformDAT(TDatPacketRecv &) override {}
    void PerformBOT(TBotPacketRecv &) override {}
    bool PerformICP(TIcpPacketRecv &) override { return true; }
    bool PerformISP(TIspPacketRecv &) override { return true; }
    void PerformRMC(TRMCPacketRecv &) override {}
};

class CountingLink : public TCSocket
{
public:
    explicit CountingLink(QObject *mainForm)
        : TCSocket(mainForm, 5000, 30000, QStringLiteral("CT:SS"))
    {}
    CountingThread *Thread() const { return static_cast<CountingThread *>(RecvThread()); }
    int disconnects = 0;

protected:
    void OnCSocketConnect(platform::ClientSocket &sender, platform::StreamSocket &socket) override
    {
        TCSocket::OnCSocketConnect(sender, socket);
        AttachRecvThread(socket, new CountingThread(this, &socket));
    }
    void OnCSocketRead(platform::ClientSocket &, platform::StreamSocket &socket) override
    {
        ReadIntoRecvThread(socket, QStringLiteral("SS(R)"));
    }
    void OnCSocketDisconnect(platform::ClientSocket &sender, platform::StreamSocket &socket) override
    {
        ++disconnects;
        TCSocket::OnCSocketDisconnect(sender, socket);
    }
};

// Posts a queued call every 10 ms and records the longest wait until one ran; also samples a
// value (a backlog, a queue) at each call and keeps its maximum.
class ResponsivenessProbe
{
public:
    explicit ResponsivenessProbe(std::function<qint64()> sample = {})
        : sample_(std::move(sample))
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, &context_, [this] {
            const qint64 postedAt = clock_.elapsed();
            QMetaObject::invokeMethod(
                &context_,
                [this, postedAt] {
                    worst_ = std::max(worst_, clock_.elapsed() - postedAt);
                    if (sample_)
                        peak_ = std::max(peak_, sample_());
                },
                Qt::QueuedConnection);
        });
        timer_.start(10);
    }
    qint64 WorstMs() const { return worst_; }
    qint64 Peak() const { return peak_; }

private:
    std::function<qint64()> sample_;
    QElapsedTimer clock_;
    QTimer timer_;
    QObject context_;
    qint64 worst_ = 0;
    qint64 peak_ = 0;
};

inline QByteArray EchoFrame(int n)
{
    return TBasPacketSend("ECH " + QByteArray::number(n) + "\r\n", 0).Frame;
}
