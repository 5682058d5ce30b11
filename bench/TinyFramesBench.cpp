// 20,000 tiny frames from a loopback server: the time until a server link has handled every one
// (read, reassembled, each command run on the main thread), as a ratio to the time a bare socket
// takes to read the same bytes. Prints the figures of the median of several rounds.
#include "protocol/BasPacket.h"
#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Frames = 20000;
constexpr int Rounds = 5;
constexpr quint16 Port = 6931;
const char *const Address = "127.0.0.169";

// Accepts one connection, writes the stream, then waits until the client is done.
class StreamServer
{
public:
    explicit StreamServer(const QByteArray &stream)
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(Port);
        ::inet_pton(AF_INET, Address, &at.sin_addr);
        if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(listenFd_, 1) != 0) {
            std::perror("bench server");
            std::exit(1);
        }
        thread_ = std::thread([this, stream] {
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            for (qsizetype at = 0; fd >= 0 && at < stream.size();) {
                const ssize_t n = ::send(fd, stream.constData() + at, size_t(stream.size() - at), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += n;
            }
            while (!done_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::close(fd);
        });
    }
    ~StreamServer()
    {
        done_ = true;
        thread_.join();
        ::close(listenFd_);
    }

private:
    int listenFd_ = -1;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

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
    CountingLink()
        : TCSocket(nullptr, 5000, 30000, QStringLiteral("CT:SS"))
    {}
    CountingThread *Thread() const { return static_cast<CountingThread *>(RecvThread()); }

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
};

void ServeUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

qint64 LinkRound(const QByteArray &stream)
{
    StreamServer server(stream);
    CountingLink link;
    link.SetLog([](const QString &, const QString &) {});
    QElapsedTimer timer;
    timer.start();
    link.ConnectByAddress(QString::fromLatin1(Address), Port);
    ServeUntil([&] { return link.Thread() && link.Thread()->handled.load() == Frames; });
    const qint64 ns = timer.nsecsElapsed();
    link.Disconnect();
    return ns;
}

qint64 BareRound(const QByteArray &stream)
{
    StreamServer server(stream);
    platform::ClientSocket socket;
    socket.setAddress(QString::fromLatin1(Address));
    socket.setPort(Port);
    qint64 received = 0;
    socket.OnRead = [&received](platform::ClientSocket &, platform::StreamSocket &s) {
        received += s.receiveText().size();
    };
    QElapsedTimer timer;
    timer.start();
    socket.open();
    ServeUntil([&] { return received == stream.size(); });
    const qint64 ns = timer.nsecsElapsed();
    socket.close();
    return ns;
}

qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TCSocket::InitPrebuiltFrames("Orlin bench identification text 34");
    QByteArray stream;
    for (int i = 0; i < Frames; ++i)
        stream += TBasPacketSend("ECH " + QByteArray::number(i) + "\r\n", 0).Frame;
    std::vector<qint64> link, bare;
    for (int round = 0; round < Rounds; ++round) {
        bare.push_back(BareRound(stream));
        link.push_back(LinkRound(stream));
    }
    const double linkMs = double(Median(link)) / 1e6;
    const double bareMs = double(Median(bare)) / 1e6;
    std::printf("%d tiny frames (%lld bytes): server link %.1f ms, bare socket %.2f ms, ratio %.1f\n", Frames,
                static_cast<long long>(stream.size()), linkMs, bareMs, linkMs / bareMs);
    std::printf("per frame: %.2f us through the link\n", linkMs * 1000.0 / Frames);
    return 0;
}
