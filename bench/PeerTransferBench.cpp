// Copies one file over loopback TCP twice in one run: with a plain pair of threads (read and
// send, receive and write) as the limit, then with the two transfer threads directly, from the
// first request to the verified target (both CRCs included; the sender's is computed when the
// file is listed, as the send window does). Prints both in MiB/s and their ratio, and the
// figure through the test service's relay. Usage: bench_peer_transfer [MiB, default 1024]

#include "core/LogThread.h"
#include "platform/BlockingStream.h"
#include "testserver/FileRelayServer.h"
#include "transfer/FileTransferThread.h"
#include "transfer/RelayJoin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <algorithm>
#include <thread>
#include <unistd.h>

namespace {

// A connected loopback TCP pair.
void TcpPair(int &a, int &b)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    ::listen(listener, 1);
    a = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(a, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    b = ::accept(listener, nullptr, nullptr);
    ::close(listener);
}

double Plain(const QString &source, const QString &target, qint64 size)
{
    int a, b;
    TcpPair(a, b);
    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] {
        QFile in(source);
        in.open(QIODevice::ReadOnly);
        QByteArray buffer(1 << 20, '\0');
        platform::BlockingStream out(a);
        for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
            out.WriteAll(buffer.constData(), n, -1);
    });
    std::thread receiver([&] {
        QFile out(target);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray buffer(1 << 20, '\0');
        platform::BlockingStream in(b);
        qint64 done = 0;
        while (done < size) {
            qint64 got = 0;
            if (in.ReadSome(buffer.data(), buffer.size(), -1, got) != platform::BlockingStream::Result::Ok)
                break;
            out.write(buffer.constData(), got);
            done += got;
        }
    });
    sender.join();
    receiver.join();
    return double(size) / (1 << 20) / (timer.nsecsElapsed() / 1e9);
}

QList<TFileTransferInfo> Listing(const QString &path, qint64 size, const QByteArray &crc)
{
    TFileTransferInfo e;
    e.Index = 0;
    e.ParentIndex = -1;
    e.Size = e.TransferSize = size;
    e.Path = path;
    e.CRC = crc;
    return {e};
}

// Runs both threads over the two streams; false when the target did not verify.
bool RunThreads(std::unique_ptr<TPeerStream> sendStream, std::unique_ptr<TPeerStream> recvStream, bool relay,
                qint32 sendNo, qint32 recvNo, const QString &source, const QString &target, qint64 size,
                const QByteArray &crc, QObject &owner)
{
    TFileSendTransferThread send(&owner, Listing(source, size, crc), relay, true, std::move(sendStream));
    TFileRecvTransferThread recv(&owner, Listing(target, size, QByteArray()), relay, true, std::move(recvStream));
    send.SetRelayNumbers(sendNo, recvNo);
    recv.SetRelayNumbers(recvNo, sendNo);
    recv.SetRenameOnConflict(false);
    send.start();
    recv.start();
    while (!send.isFinished() || !recv.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return recv.State() == TFileTransferThread::stDone && recv.Files().at(0).FileState == TFileTransferThread::fsCrcOk;
}

std::unique_ptr<TPeerStream> Stream(int fd)
{
    return std::make_unique<TSocketPeerStream>(std::make_unique<platform::BlockingStream>(fd));
}

std::unique_ptr<TPeerStream> JoinRelay(const QString &address, qint32 &number)
{
    std::unique_ptr<TPeerStream> stream;
    bool done = false;
    TRelayJoin join(address, "bench", [&](QTcpSocket *socket, qint32 n) {
        stream = socket ? TSocketPeerStream::FromSocket(socket) : nullptr;
        number = n;
        done = true;
    });
    join.Start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return stream;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TLogThread::Shutdown();
    const qint64 mib = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 size = mib << 20;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, '\0');
        QRandomGenerator gen(1);
        for (qint64 i = 0; i < mib; ++i) {
            gen.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            f.write(block);
        }
        f.flush();
        ::fsync(f.handle());
    }
    // The limit is the better of two plain runs, one before and one after the threads, so that
    // neither side pays alone for the page cache the other left behind.
    auto plainRun = [&] {
        const double figure = Plain(source, dir.filePath(QStringLiteral("plain.bin")), size);
        QFile::remove(dir.filePath(QStringLiteral("plain.bin")));
        ::sync();
        return figure;
    };
    double plain = plainRun();

    QObject owner;
    QElapsedTimer listing;
    listing.start();
    const QByteArray crc = GetFileCRCText(source).toLatin1(); // when the file is listed
    const double listingSeconds = listing.nsecsElapsed() / 1e9;

    int a, b;
    TcpPair(a, b);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    const bool ok = RunThreads(Stream(a), Stream(b), false, 0, 0, source, dir.filePath(QStringLiteral("direct.bin")),
                               size, crc, owner);
    const double directSeconds = timer.nsecsElapsed() / 1e9;
    const double direct = double(mib) / directSeconds;
    QFile::remove(dir.filePath(QStringLiteral("direct.bin")));
    ::sync();
    plain = std::max(plain, plainRun());

    double relayed = 0;
    testserver::FileRelayServer standard(QStringLiteral("127.0.0.1"));
    bool relayOk = false;
    if (standard.Listen()) {
        qint32 sendNo = 0, recvNo = 0;
        auto s = JoinRelay(QStringLiteral("127.0.0.1"), sendNo);
        auto r = JoinRelay(QStringLiteral("127.0.0.1"), recvNo);
        if (s && r) {
            timer.restart();
            relayOk = RunThreads(std::move(s), std::move(r), true, sendNo, recvNo, source,
                                 dir.filePath(QStringLiteral("relay.bin")), size, crc, owner);
            relayed = double(mib) / (timer.nsecsElapsed() / 1e9);
        }
    }
    std::printf("file %lld MiB\n", static_cast<long long>(mib));
    std::printf("plain TCP copy:              %8.1f MiB/s (the limit, better of two runs)\n", plain);
    std::printf("transfer threads, direct:    %8.1f MiB/s, verified %s\n", direct, ok ? "yes" : "NO");
    std::printf("ratio direct / plain:        %8.3f (at least 0.7)\n", direct / plain);
    std::printf("  with the listing CRC too:  %8.3f (%.2f s of CRC at listing)\n",
                (double(mib) / (directSeconds + listingSeconds)) / plain, listingSeconds);
    std::printf("transfer threads, relayed:   %8.1f MiB/s, verified %s (test relay on the main thread)\n", relayed,
                relayOk ? "yes" : "NO");
    return ok && direct / plain >= 0.7 ? 0 : 1;
}
