// Copies one file over loopback TCP in one run, five rounds. Each round runs
// - a plain streaming copy (read and send, receive and write, 1 MiB at a time);
// - a plain copy at the records' pace: the same file reads and writes, but as the transfer
//   records travel, one fixed-size data record in flight and each answered by a fixed-size
//   record before the next goes (the connection's exchange, without CRC or anything else): the
//   limit the transfer can reach on this machine;
// - the two transfer threads directly, from the first request to the verified target (both CRCs
//   included: the sender sums each block as it reads it, the receiver as it writes it).
// Prints the medians, the median of the rounds' ratios threads / records' pace (at least 0.8)
// and threads / streaming copy, and the figure through the test service's relay.
// Usage: bench_peer_transfer [MiB, default 512]

#include "BenchArguments.h"
#include "core/LogThread.h"
#include "platform/BlockingStream.h"
#include "testserver/FileRelayServer.h"
#include "transfer/FileTransferThread.h"
#include "transfer/PeerRecords.h"
#include "transfer/RelayJoin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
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

// Runs a sending and a receiving function at once on the two ends of a loopback TCP pair;
// the figure is the file's size over the time both took, in MiB/s.
double TimedCopy(qint64 size, const std::function<void(int)> &send, const std::function<void(int)> &receive)
{
    int a, b;
    TcpPair(a, b);
    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] { send(a); });
    std::thread receiver([&] { receive(b); });
    sender.join();
    receiver.join();
    return double(size) / (1 << 20) / (timer.nsecsElapsed() / 1e9);
}

double Plain(const QString &source, const QString &target, qint64 size)
{
    return TimedCopy(
        size,
        [&](int fd) {
            QFile in(source);
            in.open(QIODevice::ReadOnly);
            QByteArray buffer(1 << 20, '\0');
            platform::BlockingStream out(fd);
            for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
                out.WriteAll(buffer.constData(), n, -1);
        },
        [&](int fd) {
            QFile out(target);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            QByteArray buffer(1 << 20, '\0');
            platform::BlockingStream in(fd);
            qint64 done = 0;
            while (done < size) {
                qint64 got = 0;
                if (in.ReadSome(buffer.data(), buffer.size(), -1, got) != platform::BlockingStream::Result::Ok)
                    break;
                out.write(buffer.constData(), got);
                done += got;
            }
        });
}

// The same file reads and writes, but one fixed-size record in flight, each answered by one.
double PlainAtRecordPace(const QString &source, const QString &target, qint64 size)
{
    return TimedCopy(
        size,
        [&](int fd) {
            QFile in(source);
            in.open(QIODevice::ReadOnly);
            TPeerRecord record(false), answer(false);
            platform::BlockingStream out(fd);
            out.SetBufferSizes(4 * 1024 * 1024);
            for (qint64 n; (n = in.read(record.Data(), record.DataSize())) > 0;) {
                if (out.WriteAll(record.Bytes().constData(), record.Size(), -1) != platform::BlockingStream::Result::Ok ||
                    out.ReadFull(answer.Bytes().data(), answer.Size(), -1) != platform::BlockingStream::Result::Ok)
                    break;
            }
        },
        [&](int fd) {
            QFile out(target);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            TPeerRecord record(false), answer(false);
            platform::BlockingStream in(fd);
            in.SetBufferSizes(4 * 1024 * 1024);
            for (qint64 done = 0; done < size;) {
                if (in.ReadFull(record.Bytes().data(), record.Size(), -1) != platform::BlockingStream::Result::Ok ||
                    in.WriteAll(answer.Bytes().constData(), answer.Size(), -1) != platform::BlockingStream::Result::Ok)
                    break;
                const qint64 n = qMin<qint64>(record.DataSize(), size - done);
                out.write(record.Data(), n);
                done += n;
            }
        });
}

QList<TFileTransferInfo> Listing(const QString &path, qint64 size)
{
    TFileTransferInfo e;
    e.Index = 0;
    e.ParentIndex = -1;
    e.Size = e.TransferSize = size;
    e.Path = path;
    return {e};
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Runs both threads over the two streams; false when the target did not verify.
bool RunThreads(std::unique_ptr<TPeerStream> sendStream, std::unique_ptr<TPeerStream> recvStream, bool relay,
                qint32 sendNo, qint32 recvNo, const QString &source, const QString &target, qint64 size, QObject &owner)
{
    TFileSendTransferThread send(&owner, Listing(source, size), relay, true, std::move(sendStream));
    TFileRecvTransferThread recv(&owner, Listing(target, size), relay, true, std::move(recvStream));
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
    long long mib = 512;
    if (!bench::Arguments(argc, argv, "[MiB, default 512]", 1,
                          [&](int, const char *text) { return bench::PositiveNumber(text, 1 << 20, mib); }))
        return 2;
    TLogThread::Shutdown();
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
    QObject owner;
    constexpr int Rounds = 5;
    QList<double> plains, paced, directs, ratios, streamRatios;
    bool ok = true;
    for (int round = 0; round < Rounds; ++round) {
        const QString plainTarget = dir.filePath(QStringLiteral("plain.bin"));
        ::sync();
        const double plain = Plain(source, plainTarget, size);
        QFile::remove(plainTarget);
        ::sync();
        const double pace = PlainAtRecordPace(source, plainTarget, size);
        QFile::remove(plainTarget);
        ::sync();
        int a, b;
        TcpPair(a, b);
        const QString target = dir.filePath(QStringLiteral("direct.bin"));
        QElapsedTimer timer;
        timer.start();
        ok = RunThreads(Stream(a), Stream(b), false, 0, 0, source, target, size, owner) && ok;
        const double direct = double(mib) / (timer.nsecsElapsed() / 1e9);
        QFile::remove(target);
        plains << plain;
        paced << pace;
        directs << direct;
        ratios << direct / pace;
        streamRatios << direct / plain;
        std::printf("round %d: streaming %8.1f MiB/s, records' pace %8.1f MiB/s, threads %8.1f MiB/s, ratio %.3f\n",
                    round + 1, plain, pace, direct, direct / pace);
    }
    const double ratio = Median(ratios);

    double relayed = 0;
    testserver::FileRelayServer standard(QStringLiteral("127.0.0.1"));
    bool relayOk = false;
    if (standard.Listen()) {
        qint32 sendNo = 0, recvNo = 0;
        auto s = JoinRelay(QStringLiteral("127.0.0.1"), sendNo);
        auto r = JoinRelay(QStringLiteral("127.0.0.1"), recvNo);
        if (s && r) {
            QElapsedTimer timer;
            timer.start();
            relayOk = RunThreads(std::move(s), std::move(r), true, sendNo, recvNo, source,
                                 dir.filePath(QStringLiteral("relay.bin")), size, owner);
            relayed = double(mib) / (timer.nsecsElapsed() / 1e9);
        }
    }
    QFile::remove(dir.filePath(QStringLiteral("relay.bin")));
    std::printf("file %lld MiB, %d rounds\n", static_cast<long long>(mib), Rounds);
    std::printf("plain streaming copy:        %8.1f MiB/s (median)\n", Median(plains));
    std::printf("plain copy, records' pace:   %8.1f MiB/s (median; the limit)\n", Median(paced));
    std::printf("transfer threads, direct:    %8.1f MiB/s (median, both CRCs), verified %s\n", Median(directs),
                ok ? "yes" : "NO");
    std::printf("ratio threads / pace:        %8.3f (median of the rounds, at least 0.8)\n", ratio);
    std::printf("ratio threads / streaming:   %8.3f (median of the rounds; one record in flight caps it)\n",
                Median(streamRatios));
    std::printf("transfer threads, relayed:   %8.1f MiB/s, verified %s (test relay on the main thread)\n", relayed,
                relayOk ? "yes" : "NO");
    return ok && ratio >= 0.8 ? 0 : 1;
}
