// Finding frames in a byte stream: complete frames are taken in order, frames still arriving
// wait, and garbage or unreadable headers are skipped without stalling.

#include "protocol/FrameScan.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

const QByteArray Ping = "BAS 5 0 10\r\n\r\nUE5HDQo=";
const QByteArray Rmc = "RMC x y 1 A 10\r\n";

QByteArrayList takeAll(QByteArray &buffer)
{
    QByteArrayList frames;
    QByteArray frame;
    while (FrameScan::TakeFrame(buffer, frame))
        frames.append(frame);
    return frames;
}

// As a stream reader takes them, remembering how far it scanned.
QByteArrayList takeAll(QByteArray &buffer, FrameScan::Progress &progress)
{
    QByteArrayList frames;
    QByteArray frame;
    while (FrameScan::TakeFrame(buffer, frame, progress))
        frames.append(frame);
    return frames;
}

// As the receive threads take them: every frame of a read at once, read in place.
QByteArrayList takeAllInPlace(QByteArray &buffer, FrameScan::Progress &progress)
{
    QByteArrayList frames;
    FrameScan::TakeFrames(buffer, progress, [&](QByteArrayView frame) {
        frames.append(frame.toByteArray());
        return true;
    });
    return frames;
}

TEST(FrameScan, StreamsGiveTheirFramesAndKeepWhatIsStillArriving)
{
    const struct
    {
        const char *name;
        QByteArray stream;
        QByteArrayList frames;
        QByteArray left;
    } cases[] = {
        {"two frames and a third arriving", Ping + Ping + Ping.left(20), {Ping, Ping}, Ping.left(20)},
        {"garbage before a frame", "xyz" + Ping, {Ping}, ""},
        {"unreadable header with its empty line", "BAS 1 0 abc\r\n\r\nzz" + Ping, {Ping}, ""},
        {"lower-case kind", "bas 1 0 10\r\n\r\nUE5HDQo=" + Ping, {Ping}, ""},
        {"header followed by text", "BAS 1 0 10\r\nhello\r\n" + Ping, {Ping}, ""},
        {"wrong token count", "BAS 1 0 0 10\r\n\r\n" + Ping, {Ping}, ""},
        {"RMC line after a garbage line", "noise\r\n" + Rmc + Ping, {Rmc, Ping}, ""},
        {"no frame name, no line", "just noise", {}, ""},
        {"a name cut at the end is kept", "noise BA", {}, "BA"},
        {"a name inside garbage is resumed at", "BAS 1 x\r\n\r\nDATA" + Ping, {Ping}, ""},
        {"header that never ends", "BAS 1 0 " + QByteArray(20000, '7') + Ping, {Ping}, ""},
        {"an absurd length is not waited for", "BAS 1 0 999999999999\r\n\r\n" + Ping, {Ping}, ""},
        {"a large length still arriving waits", "BAS 1 0 1000\r\n\r\nabc", {}, "BAS 1 0 1000\r\n\r\nabc"},
    };
    for (const auto &c : cases) {
        QByteArray buffer = c.stream;
        EXPECT_EQ(takeAll(buffer), c.frames) << c.name;
        EXPECT_EQ(buffer, c.left) << c.name;
        buffer = c.stream;
        FrameScan::Progress progress;
        EXPECT_EQ(takeAllInPlace(buffer, progress), c.frames) << c.name << " (in place)";
        EXPECT_EQ(buffer, c.left) << c.name << " (in place)";
    }
}

TEST(FrameScan, ByteByByteArrivalGivesTheSameFrames)
{
    const QByteArray stream =
        "junk" + Ping + Rmc + "BAS 9 0 x\r\n\r\n" + "BAS 1 2 3 4 5 6 7\r\n" + Ping + "BAS 1 0 10\rx" + Ping + "MES";
    for (const int way : {0, 1, 2}) {
        QByteArray buffer;
        QByteArrayList frames;
        FrameScan::Progress progress;
        for (const char c : stream) {
            buffer.append(c);
            frames += way == 0 ? takeAll(buffer) : way == 1 ? takeAll(buffer, progress) : takeAllInPlace(buffer, progress);
        }
        EXPECT_EQ(frames, (QByteArrayList{Ping, Rmc, Ping, Ping})) << way;
        EXPECT_EQ(buffer, "MES");
    }
}

TEST(FrameScan, AFrameHandedOverIsGoneEvenWhenItsHandlingFailsOrStops)
{
    FrameScan::Progress progress;
    QByteArray buffer = "xx" + Ping + Rmc + Ping;
    int seen = 0;
    EXPECT_THROW(FrameScan::TakeFrames(buffer, progress,
                                       [&](QByteArrayView) -> bool {
                                           ++seen;
                                           throw std::runtime_error("handler failed");
                                       }),
                 std::runtime_error);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(buffer, Rmc + Ping) << "the failed frame and the garbage before it are dropped";
    FrameScan::TakeFrames(buffer, progress, [&](QByteArrayView frame) { return frame != Rmc; });
    EXPECT_EQ(buffer, Ping) << "a stop keeps the frames after the one it stopped at";
    EXPECT_EQ(takeAllInPlace(buffer, progress), QByteArrayList{Ping});
}

TEST(FrameScan, AHeaderDrippedByteByByteIsScannedInLinearTime)
{
    // An envelope naming a long recipient list, one byte per read.
    const QByteArray header = "ICP kim " + QByteArray("lee,").repeated(50000) + "park 0 0 10\r\n\r\n";
    const QByteArray stream = header + "UE5HDQo=" + Ping;
    ASSERT_LT(header.size(), PacketLimits::MaxEnvelopeHeaderLine);
    QByteArray buffer;
    QByteArrayList frames;
    FrameScan::Progress progress;
    QElapsedTimer timer;
    timer.start();
    for (const char c : stream) {
        buffer.append(c);
        frames += takeAll(buffer, progress);
    }
    EXPECT_LT(timer.elapsed(), 3000) << "rescanning the header from its start each time took minutes";
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].size(), header.size() + 8);
    EXPECT_EQ(frames[1], Ping);

    // A header beyond the envelope limit is given up, however slowly it comes.
    buffer = "ICP kim " + QByteArray(PacketLimits::MaxEnvelopeHeaderLine, 'x');
    progress = {};
    EXPECT_TRUE(takeAll(buffer, progress).isEmpty());
    buffer += "y";
    EXPECT_TRUE(takeAll(buffer, progress).isEmpty());
    EXPECT_LT(buffer.size(), 4) << "skipped as garbage";
}

TEST(FrameScan, GarbageIsScannedInLinearTime)
{
    // Frame names and line breaks everywhere: each probe gives up quickly and the skip moves on.
    QByteArray buffer = QByteArray("ICP a b ").repeated(200000) + QByteArray("\r\nRMC 1 ").repeated(100000) + Ping;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(takeAll(buffer), QByteArrayList{Ping});
    // A scan that probed back over the buffer would take hours on these 2.4 MB; the bound leaves
    // room for the sanitizers and the fuzzer's coverage on a busy two-core machine.
    EXPECT_LT(timer.elapsed(), 30000);
}

} // namespace

// Reads moved in as the receive threads move them find the frames of the whole stream, wherever
// the reads are cut; a read that completes a frame lends it only the missing bytes and is then
// read where it lies.
TEST(FrameScan, ReadsMovedInGiveTheStreamsFramesAndCopyOnlyWhatAFrameLacks)
{
    const QByteArray stream = Ping + "junk" + Ping + Rmc + "BAS 9 0 x\r\n\r\n" + Ping + "BAS 1 0 10\rx" + Ping + Ping;
    QByteArray whole = stream;
    const QByteArrayList expected = takeAll(whole);
    for (qsizetype readSize = 1; readSize <= stream.size(); ++readSize) {
        QByteArray buffer;
        FrameScan::Progress progress;
        QByteArrayList frames;
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            QByteArray read = stream.mid(at, readSize);
            do {
                FrameScan::MoveRead(buffer, read);
                frames += takeAllInPlace(buffer, progress);
            } while (!read.isEmpty());
        }
        EXPECT_EQ(frames, expected) << readSize;
        EXPECT_EQ(buffer, whole) << readSize;
    }

    QByteArray buffer = Ping.left(20);
    QByteArray read = Ping.mid(20) + Ping + Ping.left(3);
    const char *const rest = read.constData() + (Ping.size() - 20);
    FrameScan::MoveRead(buffer, read);
    EXPECT_EQ(buffer, Ping);
    EXPECT_EQ(read.constData(), rest) << "the rest stays where it was read";
    FrameScan::Progress progress;
    EXPECT_EQ(takeAllInPlace(buffer, progress), QByteArrayList{Ping});
    FrameScan::MoveRead(buffer, read);
    EXPECT_EQ(buffer.constData(), rest) << "taken over, not copied";
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(takeAllInPlace(buffer, progress), QByteArrayList{Ping});
    EXPECT_EQ(buffer, Ping.left(3));
}
