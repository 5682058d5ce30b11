// The service packets and the small session requests as the session server receives them,
// compared with frames and lines written out by hand: BOT frames of the link and groupware
// services (user id empty for the organisation's link changes), the receipt, reserved-note,
// settings and password lines, and PIC on the session and every message-server connection.
#include "LoginRoadFixture.h"
#include "core/uType.h"
#include "testserver/MessageServer.h"
#include "testserver/ScriptedServer.h"
#include "fakes/LoopbackAddress.h"

namespace {

// A BOT frame taken apart: its header tokens and its body.
struct BotFrame
{
    QByteArrayList tokens;
    QByteArray body;
};

// Cuts the frame at its first CR LF, which has to be there: without one indexOf gives -1 and the
// body would begin at byte 3. split keeps empty tokens, so an empty plug-in or user field still
// holds its place and the token positions stay fixed.
BotFrame Split(const QByteArray &frame)
{
    const qsizetype end = frame.indexOf("\r\n");
    return {frame.left(end).split(' '), frame.mid(end + 4)};
}

// Runs a logged-in main window against a scripted session server on a loopback address. A test
// hands a sending call to Frames() or Body(), which look at what the server received since that
// call began. The server's lists keep growing through a test, so results are taken from a
// remembered count onward.
class ServicePacketLines : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        ASSERT_TRUE(server.Listen(address, 6931)) << server.Error().toStdString();
        recordServices = true;
        adjustEnvironment = [](TMainWindowEnvironment &env) {
            env.NetworkAvailable = [] {
                return false;
            };
        };
        Create();
        LogIn();
        window->Socket_SS()->ConnectByAddress(address, 6931);
        // Waits for the login line, so that no test sends before the connection has begun its
        // session.
        ASSERT_TRUE(spinUntil([&] { return server.ReceivedLines().join('\n').contains("LGN"); }, 5000));
    }

    // The frames the window sends while run() runs.
    QByteArrayList Frames(const std::function<void()> &run)
    {
        const qsizetype before = server.ReceivedFrames().size();
        const qsizetype bodiesBefore = server.ReceivedBodies().size();
        run();
        // The marker goes out last on the same connection, and TCP keeps the order, so once its
        // body has arrived everything run() sent there has arrived too. A call that sends nothing
        // gives an empty list without waiting out a timeout.
        window->SendRBB(999);
        // Searches from bodiesBefore on, or the marker of an earlier call would end the wait at
        // once.
        if (!spinUntil([&] { return server.ReceivedBodies().mid(bodiesBefore).contains("RBB 999\r\n"); }, 5000))
            return {"(marker not received)"};
        QByteArrayList frames = server.ReceivedFrames().mid(before);
        frames.removeLast();
        return frames;
    }
    // Frames() does the waiting and its result is dropped, because the bodies are compared here.
    // Joining with "|" makes a second body show up as a difference from the one expected line.
    QByteArray Body(const std::function<void()> &run)
    {
        const qsizetype before = server.ReceivedBodies().size();
        Frames(run);
        QByteArrayList bodies = server.ReceivedBodies().mid(before);
        bodies.removeAll("RBB 999\r\n");
        return bodies.join("|");
    }

    using ScriptedServer = testserver::ScriptedServer;
    QString address = orlin::test::Loopback(1);
    ScriptedServer server;
};

TEST_F(ServicePacketLines, LinkAndGroupwareRequestsAreBotFramesOfTheirService)
{
    RecordingOrlin &w = *window;
    // Service "1" is "MQ==" and "6" is "Ng==" in Base64, "org.kim" is "b3JnLmtpbQ=="; "=" travels
    // as "%61". The bodies are the Base64 of the lines.
    const struct
    {
        const char *what;
        std::function<void()> send;
        // service and user are written as the header carries them, with "=" escaped; the body is
        // compared raw and keeps its "=" padding.
        QByteArray service, user, body;
    } cases[] = {
        {"new folder of the organisation: no user id", [&] { w.SendLGA(1, QByteArray("공지 사이트"), "U"); },
         "MQ%61%61", "", "TEdBIDEg6rO17KeAJTIw7IKs7J207Yq4IFUNCg=="},
        {"own new link: the user's id", [&] { w.SendLUA(2, "Docs", "http://intra.test/a b", "U", "U"); }, "MQ%61%61",
         "b3JnLmtpbQ%61%61", "TFVBIDIgRG9jcyBodHRwOi8vaW50cmEudGVzdC9hJTIwYiBVIFUNCg=="},
        {"own changed link", [&] { w.SendLUR(2, "L3", "New", "http://n.test", "U", "U", "U"); }, "MQ%61%61",
         "b3JnLmtpbQ%61%61", "TFVSIDIgTDMgTmV3IGh0dHA6Ly9uLnRlc3QgVSBVIFUNCg=="},
        {"deleted link of the organisation: no user id", [&] { w.SendLUD(1, "L7", "U", "U"); }, "MQ%61%61", "",
         "TFVEIDEgTDcgVSBVDQo="},
        {"folder list: always the user's id", [&] { w.SendLGL(100, 2); }, "MQ%61%61", "b3JnLmtpbQ%61%61",
         "TEdMIDEwMCAyDQo="},
        {"link list of the organisation: still the user's id", [&] { w.SendLUL(100, "", 1); }, "MQ%61%61",
         "b3JnLmtpbQ%61%61", "TFVMIDEwMCAgMQ0K"},
        {"groupware list", [&] { w.SendLBM(); }, "Ng%61%61", "b3JnLmtpbQ%61%61", "TEJNDQo="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArrayList frames = Frames(c.send);
        ASSERT_EQ(frames.size(), 1);
        const BotFrame frame = Split(frames.first());
        // If the marker does not arrive, Frames() returns one line of text that passes the count
        // above; it fails here and is printed.
        ASSERT_EQ(frame.tokens.size(), 8) << frames.first().constData();
        EXPECT_EQ(frame.tokens[0], "BOT");
        EXPECT_EQ(frame.tokens[1], c.service);
        EXPECT_EQ(frame.tokens[2], "") << "no plug-in";
        // A fresh unique code: 17 digits of local time and three characters.
        EXPECT_EQ(QByteArray::fromBase64(DecodeDOP(frame.tokens[3])).size(), 20);
        EXPECT_EQ(frame.tokens[4], c.user);
        EXPECT_EQ(frame.tokens[6], "0") << "cipher type";
        // The declared length is two more than the body Split() returns: the eight characters of
        // the LBM body give "10".
        EXPECT_EQ(frame.tokens[7], QByteArray::number(c.body.size() + 2));
        EXPECT_EQ(frame.body, c.body);
    }
    // The same request twice: a code derived from the contents alone would come out equal.
    const QByteArrayList two = Frames([&] {
        w.SendLBM();
        w.SendLBM();
    });
    ASSERT_EQ(two.size(), 2);
    EXPECT_NE(Split(two[0]).tokens[3], Split(two[1]).tokens[3]) << "each request its own code";
}

TEST_F(ServicePacketLines, ReceiptReservedNoteSettingsAndPasswordLines)
{
    RecordingOrlin &w = *window;
    const QByteArray hash = "5994471abb01112afcc18159f6cc74b4f511b99806da59b3caf5a9c173cacfc5";
    // Fields are parted by spaces, so a space inside one becomes "%20", and an empty one leaves
    // two spaces in a row, as after MCF. In the head-and-tail row the caller's "%20" is escaped
    // again: its "%" becomes "%25", giving "%2520".
    const struct
    {
        const char *what;
        std::function<void()> send;
        QByteArray body;
    } cases[] = {
        {"read receipt as the received-note window sends it",
         [&] { w.SendMCF("", "org.kim", "org.lee", "S-1", "2026-03-31 10:00:00", "Y"); },
         "MCF  org.kim org.lee S-1 2026-03-31%2010:00:00 Y\r\n"},
        {"reserved note", [&] { w.SendNRM("K 1"); }, "NRM K%201\r\n"},
        {"public profile: no CR LF", [&] { w.SendUCR("PRIVATE_INFO_OPEN_YN=N"); }, "UCR PRIVATE_INFO_OPEN_YN%61N"},
        {"head and tail, escaped by the caller and once more as a field",
         [&] { w.SendUCR("MESSAGE_HEAD=" + EncodeDOP(QByteArray("안녕 하세요")) + " MESSAGE_TAIL=끝"); },
         "UCR MESSAGE_HEAD%61안녕%2520하세요%20MESSAGE_TAIL%61끝"},
        {"password", [&] { w.SendCPW("org.kim", hash); }, "CPW org.kim " + hash + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Body(c.send), c.body);
    }
    // Read after the loop, when CPW has already been sent.
    EXPECT_FALSE(ReadLog(QString()).contains(QString::fromLatin1(hash))) << "the hash is in no log";
}

// PIC goes to the session server and to every message server the user is logged in to.
class PictureLines : public LoginRoadFixture
{
protected:
    PictureLines()
        : LoginRoadFixture(orlin::test::Loopback(2))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        recordServices = true;
        Create();
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    }
    // The base teardown runs while the message server still exists; the server is destroyed only
    // afterwards.
    void TearDown() override
    {
        LoginRoadFixture::TearDown();
        messageServer.reset();
    }
    std::unique_ptr<testserver::MessageServer> messageServer;
};

TEST_F(PictureLines, APictureChangeGoesToTheSessionAndEveryMessageServer)
{
    TCSocket *ms = window->GetMSConnection(address, QByteArray());
    ASSERT_NE(ms, nullptr);
    // PIC is meant for connections with a completed login, so the test waits for that before
    // sending.
    ASSERT_TRUE(spinUntil([&] { return ms->LoginSuccess(); }, 5000));
    window->SendPIC("W1", "lee", "1", "20260331.jpg");
    // The session server's bodies keep their CR LF; the message server's lines below come without
    // it.
    EXPECT_TRUE(spinUntil([&] { return service->SsBodies().contains("PIC W1 lee 1 20260331.jpg\r\n"); }, 5000));
    EXPECT_TRUE(spinUntil([&] { return messageServer->ReceivedLines().contains("PIC W1 lee 1 20260331.jpg"); }, 5000));
    // QPointer turns null when the socket is destroyed, which the raw pointer ms could not show.
    QPointer<TCSocket> gone = ms;
    window->Logout(false);
    EXPECT_TRUE(spinUntil([&] { return gone.isNull(); }, 5000));
}

} // namespace
