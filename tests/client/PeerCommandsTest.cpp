// A peer's plug-in requests (LAU with a service number) and their answers, which travel to the
// peer in an envelope through a session server on loopback: who a request is for, the host's
// confirmation mode, the answer codes and the address block, and the refusal of remote support.
#include "MainWindowFixture.h"
#include "client/RemoteControlPrograms.h"
#include "fakes/RecordingPlugInHost.h"
#include "protocol/CSocket.h"
#include "testserver/ScriptedServer.h"
#include "fakes/LoopbackAddress.h"

#include <QTest>

namespace {

const QByteArray Identification = "vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5";
// "org.kim" and "org.lee" as envelope tokens: Base64, then escaped.
const QByteArray KimToken = "b3JnLmtpbQ%61%61";
const QByteArray LeeToken = "b3JnLmxlZQ%61%61";
const QByteArray PeerAddresses = "10.0.0.2\r\n198.51.100.7";

class PeerCommands : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        ASSERT_TRUE(server.Listen(address, 6931)) << server.Error().toStdString();
        Create();
        LogIn();
        UserInfo->UserName = QStringLiteral("Kim Minsu");
        UserInfo->StatusCode = "ONL";
        UserInfo->StatusMessage = QStringLiteral("at lunch");
        UserInfo->PublicIP = QStringLiteral("203.0.113.9");
        auto host = std::make_unique<RecordingPlugInHost>();
        plugIns = host.get();
        UserInfo->InstallStore(std::move(host));
        window->Socket_SS()->ConnectByAddress(address, 6931);
        // The session link is up once it asks for the login.
        ASSERT_TRUE(spinUntil([&] {
            const QByteArrayList lines = server.ReceivedLines();
            return std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("LGN "); });
        }));
    }

    // A request of org.lee's for the user's plug-in 107.
    void Request(const QByteArray &code, const QByteArray &service = "107", const QByteArray &to = "org.kim")
    {
        window->ReceiveLAU(code, "org.lee", "Lee", "AWY", "busy now", to, "0", service, "S-1", "Remote control",
                           PeerAddresses);
    }

    QByteArrayList Envelopes() const
    {
        QByteArrayList found;
        for (const QByteArray &frame : server.ReceivedFrames())
            if (frame.startsWith("ICP "))
                found << frame;
        return found;
    }
    // Waits for the count'th envelope and answers it.
    QByteArray Envelope(int count)
    {
        if (!spinUntil([&] { return Envelopes().size() >= count; }, 5000))
            return {};
        return Envelopes().at(count - 1);
    }

    // The user's answer line as it must reach org.lee: a BAS frame without cipher inside an
    // envelope from org.kim to org.lee, each body Base64 of what it carries.
    static void ExpectAnswer(const QByteArray &envelope, const QByteArray &line)
    {
        const QByteArrayList header = envelope.left(envelope.indexOf("\r\n")).split(' ');
        ASSERT_EQ(header.size(), 6) << envelope.toStdString();
        const QByteArray inner = QByteArray::fromBase64(envelope.mid(envelope.indexOf("\r\n\r\n") + 4));
        const QByteArray lineBody = line.toBase64();
        const QByteArray expectedInner = "BAS " + inner.split(' ').value(1) + " 0 " +
                                         QByteArray::number(lineBody.size() + 2) + "\r\n\r\n" + lineBody;
        const QByteArray body = expectedInner.toBase64();
        EXPECT_EQ(envelope, "ICP " + KimToken + ' ' + LeeToken + ' ' + header[3] + " 0 " +
                                QByteArray::number(body.size() + 2) + "\r\n\r\n" + body)
            << "inner: " << inner.toStdString();
    }

    // The address block as a line carries it: the machine's addresses, then the one the
    // session server saw, joined by escaped line ends.
    QByteArray EscapedAddressBlock() const
    {
        return window->LocalIPText().toUtf8().replace("\r\n", "%21") + "%21203.0.113.9";
    }
    QByteArray Answer(const char *code) const
    {
        return "LAU " + QByteArray(code) + " org.kim Kim%20Minsu ONL at%20lunch org.lee 0 107 S-1 Remote%20control " +
               EscapedAddressBlock() + "\r\n";
    }

    QString address = orlin::test::Loopback(191);
    testserver::ScriptedServer server;
    RecordingPlugInHost *plugIns = nullptr;
};

TEST_F(PeerCommands, ARequestIsTakenOnlyWhenItNamesTheUserAsAWholeEntry)
{
    UserInfo->UserID = QStringLiteral("b");
    Request("0", "107", "ab");
    Request("0", "107", "a,bb");
    EXPECT_TRUE(plugIns->Calls.isEmpty());
    Request("0", "107", "a,b");
    EXPECT_EQ(plugIns->Calls.filter(QStringLiteral("RunPlugIn")).size(), 1);
}

TEST_F(PeerCommands, InvitationsReachTheHostAsPeerRequestsAndAreAnsweredByItsResult)
{
    struct Case
    {
        const char *code;
        int started;
        const char *answer;
    } cases[] = {{"0", 1, "10"}, {"0", 0, "11"}, {"2", 1, "12"}, {"2", 0, "13"}};
    int sent = 0;
    for (const Case &c : cases) {
        plugIns->Calls.clear();
        plugIns->Results = {c.started};
        Request(c.code);
        // Mode 2: the host asks the person before anything starts.
        EXPECT_EQ(plugIns->Calls, QStringList{QStringLiteral("RunPlugIn <> 107 <> <> Remote control 2")});
        EXPECT_EQ(plugIns->LastPeerTexts, (QByteArrayList{PeerAddresses, "busy now", "AWY", "Lee", "org.lee", "S-1"}));
        ExpectAnswer(Envelope(++sent), Answer(c.answer));
    }
}

TEST_F(PeerCommands, AnswersForAPlugInGoToItOrAreAnsweredNotLoaded)
{
    plugIns->Results = {0};
    Request("5"); // not loaded: "16" with the address block
    ExpectAnswer(Envelope(1), Answer("16"));

    plugIns->Results = {0};
    Request("16"); // not loaded either way: answering would echo for ever
    plugIns->Results = {1, 1};
    Request("11"); // loaded: the answer goes to the plug-in with the peer's record
    ASSERT_EQ(plugIns->Messages.size(), 1);
    const TPlugInMessage &message = plugIns->Messages.first();
    EXPECT_EQ(message.MsgType, 5);
    EXPECT_EQ(message.Text, "S-1");
    EXPECT_EQ(message.Number, 11);
    ASSERT_TRUE(message.Peer.has_value());
    EXPECT_EQ(message.Peer->UID(), "org.lee");
    EXPECT_EQ(message.Peer->Name(), "Lee");
    EXPECT_EQ(message.Peer->StatusCode(), "AWY");
    EXPECT_EQ(message.Peer->StatusMessage(), "busy now");
    EXPECT_EQ(message.Peer->RelationState(), 3);
    EXPECT_EQ(message.Peer->PeerText(), PeerAddresses);

    // Nothing was sent for the last two: the next answer is the second envelope.
    plugIns->Results = {0};
    Request("7");
    ExpectAnswer(Envelope(2), Answer("16"));
    QTest::qWait(20);
    EXPECT_EQ(Envelopes().size(), 2);
}

TEST_F(PeerCommands, RemoteSupportRefusalIsShownAndOtherAnswersOfItAreLeft)
{
    auto ended = std::make_shared<QStringList>();
    window->RemoteControl().Env().TerminateProgram = [ended](const QString &path, int) {
        *ended << path;
    };
    Request("21", "112");
    Request("5", "111");
    Request("21", "107"); // for a plug-in it is an answer like any other
    ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{QString::fromUtf8("상대방이 원격 요청을 거절하셨습니다.")});
    EXPECT_EQ(plugIns->Calls,
              (QStringList{QStringLiteral("IsPlugInLoaded 107"), QStringLiteral("SendToPlugInMessage 107 5 S-1 21 ")}));
    // Only the viewer started for the refused request is ended (RemoteControlOnLoopback); no other
    // program is ended by its path.
    EXPECT_TRUE(ended->isEmpty()) << ended->join(QLatin1Char(' ')).toStdString();
}

TEST_F(PeerCommands, TheMessengersOwnInvitationsAreNotTakenAsPlugInRequests)
{
    Request("2", "");
    Request("0", "");
    EXPECT_TRUE(plugIns->Calls.isEmpty());
    QTest::qWait(20);
    EXPECT_TRUE(Envelopes().isEmpty());
}

} // namespace
