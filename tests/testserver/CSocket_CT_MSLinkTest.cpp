// One message-server link against the scripted server, which answers only what a test sends:
// lines held until the login answer, the stored-note fetch loop on the wire, a server that
// drops the link, and a refused verification.
#include "MessageServerHarness.h"
#include "testserver/ScriptedServer.h"
#include "fakes/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

class MSLinkTest : public ::testing::Test
{
protected:
    void Start(const QString &address)
    {
        TCSocket::InitPrebuiltFrames("Orlin test identification text 34c");
        ASSERT_TRUE(server.Listen(address, TCSocket_CT_MS::DefaultPort)) << server.Error().toStdString();
        this->address = address;
        client.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
    }
    QByteArrayList LinesStarting(const QByteArray &word) const
    {
        QByteArrayList found;
        for (const QByteArray &line : server.ReceivedLines())
            if (line.startsWith(word))
                found << line;
        return found;
    }

    testserver::ScriptedServer server;
    MSClient client{QStringLiteral("kim")};
    QString address;
};

TEST_F(MSLinkTest, FirstLinesWaitForTheLoginAndTheStoredNoteLoopFollowsThePages)
{
    Start(orlin::test::Loopback(96));
    client.Pool.SendTextByBas(address, 6932, "TYP x y\r\n"); // nothing listed yet: dropped
    TCSocket_CT_MS *conn = client.Acquire(address, TCSocket_CT_MS::SMLLine("1", 100));
    ASSERT_NE(conn, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !LinesStarting("CON ").isEmpty(); }));
    Serve(50);
    EXPECT_TRUE(LinesStarting("SML").isEmpty());
    EXPECT_EQ(conn->PendingCount(), 1);

    server.SendLines("CON 10 kim u\r\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesStarting("SML").size() == 1; }));
    EXPECT_EQ(LinesStarting("SML").first(), "SML 1 100");
    EXPECT_EQ(conn->PendingCount(), 0);

    // A full page asks for the next; the last page starts viewing the oldest note.
    server.SendLines("SML 10 1 99 100 100 k1 s%20one\r\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesStarting("SML").size() == 2; }));
    EXPECT_EQ(LinesStarting("SML").last(), "SML 1 200");
    server.SendLines("SML 10 1 1 2 200 k2 s2\r\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesStarting("SMV").size() == 1; }));
    EXPECT_EQ(LinesStarting("SMV").first(), "SMV 1 k1 s%20one");
    server.SendLines("SMV 10 1 k1 s%20one\r\n");
    ASSERT_TRUE(WaitUntil([&] { return LinesStarting("SMV").size() == 2; }));
    EXPECT_EQ(LinesStarting("SMV").last(), "SMV 1 k2 s2");
    server.SendLines("SMV 10 1 k2 s2\r\n");
    ASSERT_TRUE(WaitUntil([&] { return conn->UseCount == 0; }));
    EXPECT_EQ(LinesStarting("SMV").size(), 2);

    // Sent to every logged-in server, idle ones too.
    EXPECT_EQ(client.Pool.SendTextByBas(QStringLiteral("-1"), 0, TCSocket_CT_MS::TYPLine("kim", "CS9")), 1);
    ASSERT_TRUE(WaitUntil([&] { return !LinesStarting("TYP").isEmpty(); }));
    EXPECT_EQ(LinesStarting("TYP"), QByteArrayList{"TYP kim CS9"});

    // A reserved-note cancellation goes to the main window, not to the command table.
    server.SendLines("RMC x y 1 S1 C1\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !client.CallsOf(QStringLiteral("ReceiveCancelMsg")).isEmpty(); }));
    EXPECT_EQ(client.Log.Count(QStringLiteral("TCSocket_CT_MS NewCancelMsg")), 1);
}

TEST_F(MSLinkTest, DropAfterLoginClosesItsWindowsAndFreesTheConnection)
{
    Start(orlin::test::Loopback(97));
    server.SetScript({.AfterVerify = {"CON 10 kim u"}});
    QPointer<TCSocket_CT_MS> conn = client.Acquire(address, TCSocket_CT_MS::MKSLine("W", "t"));
    ASSERT_TRUE(WaitUntil([&] { return !LinesStarting("MKS").isEmpty(); }));
    EXPECT_EQ(LinesStarting("MKS").first(), "MKS W t");

    server.CloseConnections();
    ASSERT_TRUE(WaitUntil([&] { return client.Pool.Count() == 0; }));
    EXPECT_EQ(client.Main.Calls.filter(QStringLiteral("HandleMSDisconnect")).size(), 1);
    // Freed by its own timer, outside the socket event.
    ASSERT_TRUE(WaitUntil([&] { return conn.isNull(); }, 3000));
    EXPECT_EQ(client.Host.Commands.last(), QStringLiteral("FREE"));
}

TEST_F(MSLinkTest, RefusedVerificationEndsTheSessionWithItsCode)
{
    Start(orlin::test::Loopback(98));
    server.SetScript({.AnswerVerify = false});
    TCSocket_CT_MS *conn = client.Acquire(address, "RDR k\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !LinesStarting("VRF").isEmpty(); }));
    server.SendLines("VRF 31\r\n");
    ASSERT_TRUE(WaitUntil([&] { return client.Log.Count(QStringLiteral("TCSocket_CT_MS Verify NO - 31")) == 1; }));
    Serve(50);
    EXPECT_TRUE(LinesStarting("CON").isEmpty());
    EXPECT_FALSE(conn->LoginSuccess());
    ASSERT_TRUE(WaitUntil([&] { return client.Host.Results.size() == 1; }));
    EXPECT_EQ(client.Host.Results.first(),
              QStringLiteral("회사 코드가 일치하지 않습니다. 관리자에게 문의하시길 바랍니다. (31)"));
}

} // namespace
