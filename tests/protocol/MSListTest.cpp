// The message-server pool without a network: sharing, use counts, idle minutes on an injected
// minute tick, removal, sending only on logged-in connections, and the trusted-server rule.
#include "protocol/MSList.h"
#include "ConnectionTestSupport.h"
#include "core/UserInfo.h"
#include "fakes/RecordingMainWindow.h"
#include "platform/Messages.h"
#include "protocol/CSocket_CT_MS.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

// Records the socket commands posted to the main window.
class CommandRecorder : public QObject
{
public:
    QList<QPair<TCSocket *, QString>> Commands;

    bool event(QEvent *e) override
    {
        // Other events keep their normal QObject handling. Window messages are consumed here even
        // when they are not socket commands.
        if (e->type() != platform::WindowMessageEvent::type())
            return QObject::event(e);
        auto *m = static_cast<platform::WindowMessageEvent *>(e);
        if (m->Msg == WM_SOCKET_COMMAND) {
            const auto command = m->Payload.value<TSocketCommand>();
            // The command is noted but not carried out, so a FREE leaves the connection object
            // alive for later checks.
            Commands.append({command.Connection.data(), command.Command});
        }
        return true;
    }
    // Returns the whole history, not just the new words, so a test that wants the latest ones
    // remembers the size first and cuts there.
    QStringList Words()
    {
        // Commands are posted, not sent, so the queue must be delivered before the list is read.
        // Reading Commands directly is right only after such a call.
        QCoreApplication::sendPostedEvents(this);
        QStringList words;
        for (const auto &[conn, word] : std::as_const(Commands))
            words << word;
        return words;
    }
};

class MSListTest : public ::testing::Test
{
protected:
    MSListTest()
        : user(QFont(), QString())
    {
        pool.SetLog(log.Fn());
        pool.TrustServer(QStringLiteral("10.0.0.5"), 6932);
        pool.TrustServer(QStringLiteral("10.0.0.6"), 6932);
    }
    // The destructor body runs before the members are destroyed, so the connections go while the
    // recorder, user, window and pool they were given still exist. This list also covers
    // connections that have left the pool.
    ~MSListTest() override { qDeleteAll(made); }

    TCSocket_CT_MS *Acquire(const QString &address, const QByteArray &line = "RDR key\r\n")
    {
        // The pool calls this factory when it needs a new connection, so the size of made tells
        // sharing from creating.
        return pool.Acquire(address, 6932, line, [this] {
            made << new TCSocket_CT_MS(&recorder, user, main, pool);
            return made.last();
        });
    }
    // Calls the timer handler directly: each call stands for one idle minute and no real time
    // passes.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            pool.Tm_DeleteTimer();
    }

    RecordingLog log;
    TUserInfo user;
    RecordingMainWindow main;
    CommandRecorder recorder;
    TMSList pool;
    QList<TCSocket_CT_MS *> made;
};

TEST_F(MSListTest, TwoUsersOfOneServerShareOneConnection)
{
    TCSocket_CT_MS *first = Acquire(QStringLiteral("10.0.0.5"));
    TCSocket_CT_MS *second = Acquire(QStringLiteral("10.0.0.5"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(first->UseCount, 2);
    EXPECT_EQ(pool.Count(), 1);
    // Only ever asked to connect to that server; both first lines wait for the login.
    EXPECT_EQ(recorder.Words().filter(QStringLiteral("10.0.0.5")).size(), recorder.Words().size());
    EXPECT_EQ(first->PendingCount(), 2);
    EXPECT_NE(Acquire(QStringLiteral("10.0.0.6")), first);

    // The first release takes the use count from 2 to 1. A connection still in use does not start
    // to count idle minutes.
    pool.DeleteMS(first);
    EXPECT_EQ(first->UseCount, 1);
    EXPECT_EQ(first->IdleCount, 0);
    pool.DeleteMSByAddress(QStringLiteral("10.0.0.5"), 6932);
    EXPECT_EQ(first->UseCount, 0);
    EXPECT_EQ(first->IdleCount, 1);
    EXPECT_TRUE(pool.DeleteTimerActive());
    // One release too many stays at 0 and restarts the idle count.
    Ticks(3);
    // The three ticks had raised the idle count from 1 to 4; this extra release puts it back to 1.
    pool.DeleteMS(first);
    EXPECT_EQ(first->UseCount, 0);
    EXPECT_EQ(first->IdleCount, 1);
    EXPECT_EQ(log.Count(QStringLiteral("TMSList DeleteMS - 10.0.0.5 - 0")), 2);
}

TEST_F(MSListTest, IdleConnectionIsReusedWithinTenMinutesAndLeavesThePoolAtTen)
{
    TCSocket_CT_MS *conn = Acquire(QStringLiteral("10.0.0.5"));
    pool.DeleteMS(conn);
    Ticks(5);
    // The count starts at 1 on release, not 0, so five ticks give 6.
    EXPECT_EQ(conn->IdleCount, 6);
    EXPECT_EQ(Acquire(QStringLiteral("10.0.0.5")), conn);
    EXPECT_EQ(conn->UseCount, 1);
    EXPECT_EQ(conn->IdleCount, 0);

    pool.DeleteMS(conn);
    // 1 + 8 = 9, the last value at which the connection is still pooled; the single tick further
    // down reaches 10 and removes it.
    Ticks(8);
    EXPECT_EQ(conn->IdleCount, 9);
    EXPECT_EQ(pool.Count(), 1);
    const qsizetype before = recorder.Words().size();
    EXPECT_FALSE(recorder.Words().contains(QStringLiteral("DISCONNECT")));
    Ticks(1);
    // Disconnected, then freed: out of the pool at once.
    EXPECT_EQ(recorder.Words().mid(before), (QStringList{QStringLiteral("DISCONNECT"), QStringLiteral("FREE")}));
    // Reads the recorder's list directly, which works because Words() has just delivered the
    // posted events.
    EXPECT_EQ(recorder.Commands.last().first, conn);
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_EQ(log.Count(QStringLiteral("TCSocket_CT_MS Tm_DeleteTimer - 10.0.0.5")), 1);
    // Once out of the pool the connection gets no more ticks, so the commands are not posted a
    // second time.
    Ticks(3);
    EXPECT_EQ(recorder.Words().size(), before + 2);

    TCSocket_CT_MS *fresh = Acquire(QStringLiteral("10.0.0.5"));
    // The old object is still alive in made, so a different pointer proves that a new connection
    // was created and not that memory was reused.
    EXPECT_NE(fresh, conn);
    EXPECT_EQ(fresh->UseCount, 1);
    EXPECT_EQ(recorder.Words().last(), QStringLiteral("10.0.0.5"));
}

TEST_F(MSListTest, FindersSkipNothingButIdleTenAndFreeingRemoves)
{
    TCSocket_CT_MS *a = Acquire(QStringLiteral("10.0.0.5"));
    TCSocket_CT_MS *b = Acquire(QStringLiteral("10.0.0.6"));
    pool.DeleteMS(a);
    EXPECT_EQ(pool.FindMSByAddress(QStringLiteral("10.0.0.5"), 6932), a);
    EXPECT_EQ(a->IdleCount, 1); // looking by address does not take it back
    // Unlike the lookup by address, finding by pointer takes the connection back into use and
    // clears its idle count.
    EXPECT_EQ(pool.FindMS(a), a);
    EXPECT_EQ(a->IdleCount, 0);
    EXPECT_EQ(pool.FindMSByAddress(QStringLiteral("10.0.0.5"), 6933), nullptr);
    EXPECT_EQ(pool.GetOneMS(), a);

    EXPECT_EQ(pool.FreeMS(a), 0);
    EXPECT_EQ(pool.FreeMS(a), -1);
    EXPECT_EQ(pool.Count(), 1);
    pool.DeleteMS(b);
    pool.FreeAllMS();
    EXPECT_FALSE(pool.DeleteTimerActive());
    EXPECT_EQ(pool.Count(), 0);
    // One FREE each for a and b; the second FreeMS(a) returned -1 and posted nothing.
    EXPECT_EQ(recorder.Words().filter(QStringLiteral("FREE")).size(), 2);
}

TEST_F(MSListTest, UntrustedServerIsRefusedAndSendingNeedsALogin)
{
    EXPECT_EQ(Acquire(QStringLiteral("10.0.0.99")), nullptr);
    // The refusal comes before the factory runs, so no connection object exists and no command was
    // posted.
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(recorder.Words().isEmpty());
    EXPECT_EQ(log.Count(QStringLiteral("refused")), 1);
    // Blanks around the address are ignored, so both calls must give the same connection.
    EXPECT_EQ(Acquire(QStringLiteral(" 10.0.0.5 ")), Acquire(QStringLiteral("10.0.0.5")));
    // With the pool emptied first, the next Acquire would have to create a connection, which it
    // may not do once the server is forgotten.
    pool.FreeAllMS();
    pool.ForgetServers();
    EXPECT_EQ(Acquire(QStringLiteral("10.0.0.5")), nullptr);

    // Not logged in: nothing goes out, to one server or to all.
    pool.TrustServer(QStringLiteral("10.0.0.5"), 6932);
    Acquire(QStringLiteral("10.0.0.5"));
    EXPECT_EQ(pool.SendTextByBas(QStringLiteral("-1"), 0, "TYP a b\r\n"), 0);
    EXPECT_EQ(pool.SendText(QStringLiteral("10.0.0.5"), 6932, "x"), 0);
}

TEST_F(MSListTest, PendingLinesComeOutInQueueOrder)
{
    TCSocket_CT_MS conn(&recorder, user, main, pool);
    // An empty line is not queued, which is why the first pop below reports 2 and not 3.
    conn.SendTextOrQueue(QByteArray());
    conn.SendTextOrQueue("ERS a\r\n");
    conn.SendTextOrQueue("SFS a\r\n");
    QByteArray line;
    // The result is the number of lines waiting before the pop, so 0 means that there was nothing
    // to take.
    EXPECT_EQ(conn.PopPendingText(line), 2);
    EXPECT_EQ(line, "ERS a\r\n");
    EXPECT_EQ(conn.PopPendingText(line), 1);
    EXPECT_EQ(line, "SFS a\r\n");
    EXPECT_EQ(conn.PopPendingText(line), 0);
}

} // namespace
