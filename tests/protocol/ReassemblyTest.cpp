// The note reassembly store: which frames make one message, and the bounds that keep frames
// from other users from piling up.

#include "PacketTestUtil.h"
#include "protocol/uMsgPacketInfo.h"

#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The frames of a note as the receiving side reads them.
QList<TMsgPacket> framesOf(const QByteArray &content, const QByteArray &sender, const QByteArray &window,
                           const QByteArray &session = "ses")
{
    TMsgPacketSend send("1", "", window, session, sender, sender, content, "", QDateTime(), 0);
    send.SetTitle(QString::fromLatin1(window));
    send.MakePacket();
    QList<TMsgPacket> frames;
    for (const QByteArray &frame : send.Frames)
        frames.append(TMsgPacketRecv(frame, true).Packet);
    return frames;
}

QByteArray combined(std::unique_ptr<TMsgPacketData> data)
{
    if (!data || !data->Combine(false, false))
        return "<none>";
    return data->BodyText;
}

TEST(MsgReassembly, TwoLongNotesOfOneSenderInOneSessionInterleaved)
{
    TMsgPacketInfo info;
    const QByteArray one(9000, '1'), two(9000, '2');
    // Two composer windows, and a chat window whose two long lines share its key.
    for (const auto &[windowA, windowB] : {std::pair<QByteArray, QByteArray>{"W1", "W2"}, {"C1", "C1"}}) {
        const QList<TMsgPacket> a = framesOf(one, "kim", windowA);
        const QList<TMsgPacket> b = framesOf(two, "kim", windowB);
        ASSERT_EQ(a.size(), 3);
        QByteArrayList bodies;
        for (int i = 0; i < 3; ++i) {
            if (auto done = info.AddPacket(a[i]))
                bodies.append(combined(std::move(done)));
            if (auto done = info.AddPacket(b[i]))
                bodies.append(combined(std::move(done)));
        }
        EXPECT_EQ(bodies, (QByteArrayList{one, two})) << windowA.constData();
        EXPECT_EQ(info.Count(), 0);
    }
}

TEST(MsgReassembly, AnotherSenderOrSessionStartsANewMessage)
{
    TMsgPacketInfo info;
    const QList<TMsgPacket> a = framesOf(QByteArray(5000, 'a'), "kim", "W1");
    const QList<TMsgPacket> b = framesOf(QByteArray(5000, 'b'), "lee", "W1");
    const QList<TMsgPacket> c = framesOf(QByteArray(5000, 'c'), "kim", "W1", "other");
    EXPECT_EQ(info.AddPacket(a[0]), nullptr);
    EXPECT_EQ(info.AddPacket(b[1]), nullptr);
    EXPECT_EQ(info.AddPacket(c[0]), nullptr);
    EXPECT_EQ(info.Count(), 3);
    EXPECT_EQ(combined(info.AddPacket(a[1])), QByteArray(5000, 'a'));
    EXPECT_EQ(combined(info.AddPacket(b[0])), QByteArray(5000, 'b'));
    // A repeat of a frame already held changes nothing.
    EXPECT_EQ(info.AddPacket(c[0]), nullptr);
    EXPECT_EQ(info.Count(), 1);
    EXPECT_EQ(combined(info.AddPacket(c[1])), QByteArray(5000, 'c'));
}

TEST(MsgReassembly, SingleFrameIsCompleteAtOnceAndATextWithoutBlankLineIsNotCombined)
{
    TMsgPacketInfo info;
    EXPECT_EQ(combined(info.AddPacket(framesOf("short", "kim", "W1")[0])), "short");

    TMsgPacket bare;
    bare.Text = "no blank line here";
    std::unique_ptr<TMsgPacketData> done = info.AddPacket(bare);
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->Combine(true, true));
    EXPECT_TRUE(done->Packet.isEmpty());
    EXPECT_EQ(info.Count(), 0);
}

struct BoundedStore : ::testing::Test
{
    qint64 now = 0;
    ReassemblyLimits limits{.MaxAgeMs = 1000, .MaxPerSender = 3, .MaxMessages = 5, .MaxHeldBytes = 1 << 20};
    TMsgPacketInfo info{[this] { return now; }, limits};

    // The first frame of a message of three frames.
    static TMsgPacket firstOf(const QByteArray &sender, int n)
    {
        return framesOf(QByteArray(9000, 'x'), sender, "W" + QByteArray::number(n))[0];
    }
};

TEST_F(BoundedStore, IncompleteMessagesExpire)
{
    const QList<TMsgPacket> note = framesOf(QByteArray(9000, 'x'), "kim", "W1");
    info.AddPacket(note[0]);
    now += 900;
    info.AddPacket(note[1]); // a late frame keeps its message alive
    now += 900;
    EXPECT_EQ(combined(info.AddPacket(note[2])), QByteArray(9000, 'x'));

    info.AddPacket(note[0]);
    now += 1001;
    info.AddPacket(firstOf("lee", 1));
    EXPECT_EQ(info.Count(), 1); // kim's note is gone
    EXPECT_EQ(info.AddPacket(note[1]), nullptr);
}

TEST_F(BoundedStore, CountsPerSenderAndInAllAreBounded)
{
    for (int n = 0; n < 10; ++n)
        info.AddPacket(firstOf("kim", n));
    EXPECT_EQ(info.Count(), 3);
    for (int n = 0; n < 3; ++n)
        info.AddPacket(firstOf("lee" + QByteArray::number(n), n));
    EXPECT_EQ(info.Count(), 5);
    // The newest of kim's notes is still listed and completes.
    const QList<TMsgPacket> last = framesOf(QByteArray(9000, 'x'), "kim", "W9");
    info.AddPacket(last[1]);
    EXPECT_NE(info.AddPacket(last[2]), nullptr);
}

TEST_F(BoundedStore, HeldBytesAreBounded)
{
    // Each first frame holds 4096 bytes of text and 5464 of body: four fit, the oldest goes.
    limits.MaxHeldBytes = 40000;
    TMsgPacketInfo small{[this] { return now; }, limits};
    for (int n = 0; n < 5; ++n)
        small.AddPacket(firstOf("u" + QByteArray::number(n), n));
    EXPECT_EQ(small.Count(), 4);
}

TEST(MsgReassembly, ThreeThreadsFeedingAtOnce)
{
    constexpr int notesPerThread = 40;
    TMsgPacketInfo info;
    std::atomic<int> completed{0};
    std::atomic<int> wrong{0};
    auto feed = [&](int thread) {
        const QByteArray sender = "user" + QByteArray::number(thread);
        QList<QList<TMsgPacket>> notes;
        for (int n = 0; n < notesPerThread; ++n)
            notes.append(framesOf(QByteArray(9000, char('a' + n % 26)), sender, "W" + QByteArray::number(n)));
        // Two notes at a time, their frames interleaved and the last frame first.
        for (int n = 0; n < notesPerThread; n += 2) {
            for (const int i : {2, 0, 1}) {
                for (const int k : {n, n + 1}) {
                    if (auto done = info.AddPacket(notes[k][i])) {
                        ++completed;
                        if (combined(std::move(done)) != QByteArray(9000, char('a' + k % 26)))
                            ++wrong;
                    }
                }
            }
        }
    };
    std::thread t1(feed, 1), t2(feed, 2), t3(feed, 3);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(completed, 3 * notesPerThread);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(info.Count(), 0);
}

} // namespace
