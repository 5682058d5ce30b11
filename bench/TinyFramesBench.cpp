// 20,000 tiny frames from a loopback server, read by a client the way the program reads them,
// against a bare socket reading the same bytes. Both sides connect the same client socket to the
// same kind of server (a thread that accepts one connection and writes the whole stream), wait
// in the same event loop (blocked until something happens, as the program's main loop is), and
// are read by the same socket class with the same read sizes; each round times from opening the
// connection to the end of the work:
// - bare socket: every byte has been read on the main thread;
// - server link: every frame has been reassembled on the receive thread and its command run on
//   the main thread, one step per read.
// The rounds alternate between the two sides. The figure is the ratio of their best rounds, the
// ones least disturbed by other work on the machine; the medians are printed beside it.
#include "BenchArguments.h"
#include "protocol/BasPacket.h"
#include "protocol/CPacketThread.h"
#include "protocol/CSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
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
constexpr int Rounds = 11;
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

// Runs the event loop until done, sleeping while nothing happens; the timer only bounds a sleep.
void ServeUntil(const std::function<bool()> &done)
{
    QTimer tick;
    tick.start(50);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

struct Figures
{
    double best = 0, median = 0; // milliseconds
};

Figures Summary(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return {double(ns.front()) / 1e6, double(ns[ns.size() / 2]) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    TCSocket::InitPrebuiltFrames("Orlin bench identification text 34");
    QByteArray stream;
    for (int i = 0; i < Frames; ++i)
        stream += TBasPacketSend("ECH " + QByteArray::number(i) + "\r\n", 0).Frame;
    std::vector<qint64> link, bare;
    for (int round = 0; round < Rounds; ++round) {
        if (round % 2 == 0) {
            bare.push_back(BareRound(stream));
            link.push_back(LinkRound(stream));
        } else {
            link.push_back(LinkRound(stream));
            bare.push_back(BareRound(stream));
        }
    }
    const Figures l = Summary(link), b = Summary(bare);
    std::printf("%d tiny frames (%lld bytes), %d rounds each\n", Frames, static_cast<long long>(stream.size()), Rounds);
    std::printf("best:   server link %.2f ms, bare socket %.2f ms, ratio %.1f (goal at most 10: %.2f of it)\n", l.best,
                b.best, l.best / b.best, l.best / b.best / 10.0);
    std::printf("median: server link %.2f ms, bare socket %.2f ms, ratio %.1f\n", l.median, b.median,
                l.median / b.median);
    std::printf("per frame through the link: %.3f us at best\n", l.best * 1000.0 / Frames);
    return 0;
}
