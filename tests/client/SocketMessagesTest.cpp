// What the main window does with what its connections hand it: notes from a message server on
// loopback (shown, stored, acknowledged or dropped by the rules), chat lines, data and service
// packets for plug-ins and member lists, the e-mail and approval notices with their history
// rows, and the windows closed when a message server drops.
#include "MainWindowFixture.h"
#include "conversations/uNotifyPopupMail.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingPlugInHost.h"
#include "history/DmHistory.h"
#include "platform/Shell.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/MSList.h"
#include "protocol/uMsgPacket.h"
#include "protocol/uMsgPacketInfo.h"
#include "testserver/ScriptedServer.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// Opaque to these tests: it is handed to the socket class during set-up and no expectation here
// compares against it.
const QByteArray Identification = "vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5";

// Lifts GetTable into public view so that the tests can run their own SELECTs on the stored rows
// instead of relying on what the window reports.
class ReadableHistory : public TDmHistory
{
public:
    using TDmHistory::GetTable;
    using TDmHistory::TDmHistory;
};

// Base for the tests below. A test posts a window message with the payload a connection would
// attach, lets the event loop handle it, then reads what the recording conversations, plug-in
// host, contacts and notices were asked to do, and what reached the history.
class SocketMessages : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        // Read from builtConversations here, so a derived fixture that wants the real pop-ups has
        // to set that flag before it calls this SetUp.
        recordServices = !builtConversations;
        // Installed before Create(), so that the window is built with a ReadableHistory. History()
        // depends on that type.
        adjustEnvironment = [](TMainWindowEnvironment &env) {
            env.MakeHistory = [] {
                // The user ID is looked up on each call rather than captured, as the user object
                // may not exist yet or may change; without one the answer is an empty string.
                return std::make_unique<ReadableHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                                         TDmHistory::Folders{DataRoot(AppInfo), AppInfo.AppDir});
            };
        };
        Create();
        LogIn();
        History()->Logon();
        auto host = std::make_unique<RecordingPlugInHost>();
        // Taken before the move: the store owns the host from the next line on, and this pointer
        // just looks into it.
        plugIns = host.get();
        UserInfo->InstallStore(std::move(host));
    }

    // The unchecked cast holds because the factory set in SetUp makes no other type of history.
    ReadableHistory *History() { return static_cast<ReadableHistory *>(window->DmHistory()); }

    // The flag goes in as given. The tests rely on "y" and "Y" both blocking, and on "N" and an
    // empty flag letting the sender through.
    void AddBuddy(const QByteArray &id, const QByteArray &blockFlag)
    {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetUID(id);
        buddy->SetKind(1);
        buddy->SetGroupID("g");
        buddy->SetBlockFlag(blockFlag);
        UserInfo->BuddyList().AddBuddy(buddy, true);
    }

    // A non-empty s2 is the second token, which keeps a note out of the received-note window even
    // when its kind is "1".
    static std::shared_ptr<TMsgPacketData> Message(const QByteArray &kind, const QByteArray &sender,
                                                   const QByteArray &session, const QByteArray &s2 = {})
    {
        auto message = std::make_shared<TMsgPacketData>();
        message->MessageKind = kind;
        message->S2 = s2;
        message->SenderID = sender;
        message->SessionCode = session;
        return message;
    }

    // Posted as a message-server connection posts it, and handled.
    void Post(quint32 msg, const QVariant &payload, qintptr wParam = 1)
    {
        // This merely queues the message. The processEvents() call after it runs the handler, so a
        // test can check direct effects on its next line; work that the handler delays still needs
        // a wait.
        platform::PostMessage(window.get(), msg, wParam, 1, payload);
        QCoreApplication::processEvents();
    }
    // Without a server the packet carries an invalid QVariant, so it names no connection to
    // acknowledge on. With one, the port is 6932, the same as the scripted server's, so address
    // and port together match the pooled connection.
    void PostMessagePacket(std::shared_ptr<TMsgPacketData> message, const QString &server = QString())
    {
        Post(WM_RECV_MSG_PACKET,
             QVariant::fromValue(TRecvMsgPacket{
                 message, server.isEmpty() ? QVariant() : QVariant::fromValue(TCSocket_CT_MS_Data{server, 6932})}));
    }
    void PostBot(const QByteArray &service, const QByteArray &plugInId, const QByteArray &text)
    {
        // The frame is built by the sending class and parsed by the receiving one, so field order
        // and encoding go through both. REQ-1 turns up again as the session in the plug-in call.
        const QByteArray frame = TBotPacketSend(service, plugInId, "REQ-1", "org.sys", text, 0).Frame;
        Post(WM_RECV_BOT_PACKET, QVariant::fromValue(std::make_shared<TBotPacketRecv>(frame, true)));
    }

    // The stored notices, one "column=value" list per row.
    QStringList NoticeRows()
    {
        QStringList rows;
        // A notice table that can't be opened or created gives the same empty list as a table
        // without rows.
        if (!History()->CreateDBandTableInNotify())
            return rows;
        // FCode settles the order of notices received at the same moment. NoticeCode() sorts the
        // same way, so a row number means the same notice in both.
        auto table = History()->GetTable("select * from NOTIFY7 order by FRecvDate, FCode");
        for (; !table.Eof(); table.Next()) {
            QStringList row;
            // The stored bytes are CP949 and are turned into Unicode here, so expectations can be
            // written as ordinary Korean text. FLinkURL stays last: one test matches an empty link
            // at the end of the row.
            for (const char *column : {"FNotifyType", "FNotifyName", "FSenderID", "FSenderName", "FTitle", "FContents",
                                       "FSendDate", "FUnRead", "FProtect", "FLinkURL"})
                row << QLatin1String(column) + QLatin1Char('=') + Cp949::toUnicode(table.FieldAsString(column));
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    }
    QString NoticeCode(int row)
    {
        // Unlike NoticeRows() this doesn't create the table, so call it once a notice has been
        // stored.
        auto table = History()->GetTable("select FCode from NOTIFY7 order by FRecvDate, FCode");
        return Cp949::toUnicode(table.Value(row, "FCode"));
    }

    // Not owned: the user's store holds the host, and the pointer is good for as long as that
    // store keeps it.
    RecordingPlugInHost *plugIns = nullptr;
    // The build's own notice pop-ups in place of the recording conversations.
    bool builtConversations = false;
};

// --- Notes ---

class NotesFromAServer : public SocketMessages
{
protected:
    void SetUp() override
    {
        SocketMessages::SetUp();
        // The script and the listening socket have to be ready before the window connects, since
        // the connection signs in to this server at once.
        server.SetScript({true, true, {"CON 10 kim u"}});
        ASSERT_TRUE(server.Listen(address, 6932)) << server.Error().toStdString();
        // Comes before the connection is asked for, so that the address is already on the trusted
        // list when the pool looks at it.
        window->MSList()->TrustServer(address, 6932);
        conn = window->GetMSConnection(address, QByteArray());
        ASSERT_NE(conn, nullptr);
        // Notes are sent over this connection, so no test body starts until its sign-in has gone
        // through.
        ASSERT_TRUE(spinUntil([&] { return conn->LoginSuccess(); }));
    }
    void TearDown() override
    {
        // The logout frees the pooled connection while the window can still take its command.
        window->Logout(true);
        // Gives events queued by the logout a chance to run while the window still exists.
        QTest::qWait(10);
        SocketMessages::TearDown();
    }

    // A note of sender's that the server delivers on the pooled connection.
    void Deliver(const QByteArray &sender, const QByteArray &session)
    {
        // The sender stands in for both the ID and the name, which lets a test tell the notes
        // apart by sender and session alone.
        TMsgPacketSend note("1", QByteArray(), "WKEY", session, sender, sender, "body", QStringLiteral("body"),
                            QDateTime(), 0);
        note.AddRecv(QStringLiteral("org.kim"), QStringLiteral("kim"));
        note.SetContentType(QStringLiteral("text/plain; charset=UTF-8"));
        // Builds Frames from the recipient and content type set above, so it has to follow them. A
        // note may take several frames, and they go out in order.
        note.MakePacket();
        for (const QByteArray &frame : std::as_const(note.Frames))
            server.SendRaw(frame);
    }

    // The acknowledgement frames the server got, as sent.
    QByteArrayList Acknowledgements() const
    {
        // Each frame has to be parsed to see its command, because the text travels encoded. The
        // raw frame is what gets collected, so that a test can also compare the exact bytes.
        QByteArrayList found;
        for (const QByteArray &frame : server.ReceivedFrames())
            if (TBasPacketRecv(frame, true).Text.startsWith("MSA "))
                found << frame;
        return found;
    }
    QStringList AcknowledgedSessions() const
    {
        QStringList sessions;
        // Split at spaces, "MSA 1 org.lee 20260401-0001" has the session at index 3; trimming
        // takes off the CR LF that ends the line.
        for (const QByteArray &frame : Acknowledgements())
            sessions << QString::fromUtf8(TBasPacketRecv(frame, true).Text.split(' ').value(3).trimmed());
        return sessions;
    }

    QString address = orlin::test::Loopback(190);
    testserver::ScriptedServer server;
    TCSocket *conn = nullptr;
};

// Each case travels over the real socket. A note is acknowledged when the window reports it stored
// (1) or when its sender is blocked; a note that wasn't stored gets no acknowledgement, so the
// server isn't told that it arrived.
TEST_F(NotesFromAServer, ShownStoredAndAcknowledgedByTheRules)
{
    AddBuddy("org.open", "N");
    AddBuddy("org.blank", "");
    AddBuddy("org.block", "y");
    // The two flags that end the expected call follow from the columns here. The first is true
    // above ten unread notes: 11 gives true, 10 gives false. The second is false while the client
    // is locked.
    struct Case
    {
        const char *sender, *session;
        bool locked;
        int unread;
        int stored;       // what the received-note window answers
        const char *view; // the window's call, or null when none is made
        bool acknowledged;
    } cases[] = {
        {"org.open", "S-open", false, 0, 1, "ViewRecvMsg 1 org.open S-open false true", true},
        {"org.blank", "S-blank", false, 0, 1, "ViewRecvMsg 1 org.blank S-blank false true", true},
        {"org.block", "S-block", false, 0, 1, nullptr, true}, // taken off the server unseen
        {"org.open", "S-locked", true, 0, 1, "ViewRecvMsg 1 org.open S-locked false false", true},
        {"org.open", "S-many", false, 11, 1, "ViewRecvMsg 1 org.open S-many true true", true},
        {"org.open", "S-ten", false, 10, 1, "ViewRecvMsg 1 org.open S-ten false true", true},
        {"org.open", "S-unstored", false, 0, 0, "ViewRecvMsg 1 org.open S-unstored false true", false},
    };
    QStringList expectedAcks;
    for (const Case &c : cases) {
        UserInfo->Locked = c.locked;
        UserInfo->UnreadCount = c.unread;
        // One answer per case. A blocked note makes no window call and leaves its answer unused,
        // so the list is replaced each time rather than appended to.
        conversations.Results = {c.stored};
        conversations.Calls.clear();
        Deliver(c.sender, c.session);
        // A shown note is awaited through its window call. A blocked one makes no such call, so
        // its acknowledgement is the sign that it has been handled.
        if (c.view) {
            ASSERT_TRUE(spinUntil([&] { return !conversations.Calls.isEmpty(); })) << c.session;
            EXPECT_EQ(conversations.Calls, QStringList{QLatin1String(c.view)});
        } else {
            ASSERT_TRUE(spinUntil([&] { return AcknowledgedSessions().contains(QLatin1String(c.session)); }));
            EXPECT_TRUE(conversations.Calls.isEmpty()) << c.session;
        }
        if (c.acknowledged)
            expectedAcks << QLatin1String(c.session);
    }
    // A last note: once its acknowledgement is there, none of the others can still be on the way.
    UserInfo->Locked = false;
    // The case with 11 unread notes and the locked one must not colour the closing note, so both
    // settings go back to normal.
    UserInfo->UnreadCount = 0;
    conversations.Results = {1};
    Deliver("org.lee", "20260401-0001");
    expectedAcks << QStringLiteral("20260401-0001");
    ASSERT_TRUE(spinUntil([&] { return AcknowledgedSessions().contains(QStringLiteral("20260401-0001")); }));
    // Comparing the whole list proves three things at once: S-unstored is absent, nothing was
    // acknowledged twice, and the order is that of delivery.
    EXPECT_EQ(AcknowledgedSessions(), expectedAcks);

    // "MSA 1 org.lee 20260401-0001" CR LF in a BAS frame without cipher.
    const QByteArray frame = Acknowledgements().last();
    // The key is copied from the frame itself because the test can't know it beforehand; the rest
    // of the frame is compared literally.
    const QByteArray key = frame.split(' ').value(1);
    EXPECT_EQ(frame, "BAS " + key + " 0 42\r\n\r\nTVNBIDEgb3JnLmxlZSAyMDI2MDQwMS0wMDAxDQo=");
}

// The acknowledgement goes out on the pooled connection that matches the note's server. With no
// match the note is still shown and stored, and the missing connection is no error for the person.
TEST_F(NotesFromAServer, ANoteFromAServerNoLongerPooledIsShownAndStoredButNotAcknowledged)
{
    conversations.Results = {1, 1};
    // Nothing listens at address 199 and no connection to it was made; the fixture's server is at
    // 190.
    PostMessagePacket(Message("1", "org.open", "S-gone"), orlin::test::Loopback(199));
    // The same note from the pooled server is acknowledged there.
    PostMessagePacket(Message("4", "org.open", "S-here"), address);
    EXPECT_EQ(conversations.Calls, (QStringList{QStringLiteral("ViewRecvMsg 1 org.open S-gone false true"),
                                                QStringLiteral("ViewRecvMsg 4 org.open S-here false true")}));
    // S-gone was handled first, so had it been acknowledged here by mistake, it would stand before
    // S-here in the list.
    ASSERT_TRUE(spinUntil([&] { return !Acknowledgements().isEmpty(); }));
    EXPECT_EQ(AcknowledgedSessions(), QStringList{QStringLiteral("S-here")});
}

TEST_F(NotesFromAServer, ANewConnectRequestTriesTheServerAfreshAfterEarlierFailedRounds)
{
    conn->Disconnect();
    conn->TryCount = 2; // both tries of an earlier round used up
    // The command names the existing connection object, so the pool's entry is signed in again
    // rather than replaced, and conn stays valid for the wait below.
    Post(WM_SOCKET_COMMAND, QVariant::fromValue(TSocketCommand{conn, address}));
    ASSERT_TRUE(spinUntil([&] { return conn->LoginSuccess(); }));
    // One connection from SetUp and one from this request. The used-up count neither blocked the
    // try nor brought up a failure notice.
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
}

TEST_F(SocketMessages, AFatalServerTextLogsOutToTheLoginFormWhateverStartedTheLogin)
{
    UserInfo->LoginKind = QStringLiteral("W"); // a login from the command line, without the form
    const QString text = QString::fromUtf8("다른 위치에서 로그인하여 이 컴퓨터에서 로그아웃되었습니다.");
    // The 0 replaces Post's usual wParam of 1 and marks the text as a fatal result. The handler is
    // expected to clear the login state and kind, bring up the login form and show the text once.
    Post(WM_SOCKET_RESULT, text, 0);
    EXPECT_EQ(UserInfo->LoginState, 0);
    EXPECT_TRUE(UserInfo->LoginKind.isEmpty());
    ASSERT_NE(window->LoginForm(), nullptr);
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_EQ(notices, QStringList{text});
}

TEST_F(SocketMessages, AMessageAskedForFromAnyThreadKeepsItsCaption)
{
    const QString caption = QString::fromUtf8("사용자 추가");
    window->PostShowMessage(caption, QStringLiteral("text"));
    // The box is shown from a posted message, so nothing has appeared yet when PostShowMessage
    // returns.
    ASSERT_TRUE(spinUntil([this] { return !notices.isEmpty(); }, 2000));
    EXPECT_EQ(captions, QStringList{caption});
    EXPECT_EQ(notices, QStringList{QStringLiteral("text")});
}

// --- Chat lines and other kinds ---

TEST_F(SocketMessages, ChatLinesGoToTheirWindowAndOtherKindsAreDropped)
{
    AddBuddy("org.block", "Y");
    // Three answers for the three lines that should reach the window; the 0 goes to S-closed.
    conversations.Results = {1, 0, 1};
    PostMessagePacket(Message("2", "org.lee", "S-chat"));
    PostMessagePacket(Message("5", "org.lee", "S-closed")); // neither shown nor stored: logged
    PostMessagePacket(Message("8", "org.lee", "S-chat"));
    PostMessagePacket(Message("2", "org.block", "S-chat")); // blocked
    PostMessagePacket(Message("1", "org.lee", "S-x", "R")); // a second token: not for this window
    PostMessagePacket(Message("3", "org.lee", "S-chat"));
    PostMessagePacket(Message("x", "org.lee", "S-chat"));
    // Of seven packets, kinds 2, 5 and 8 get through. The blocked sender, the note with a second
    // token, kind 3 and the unknown kind x leave no call at all, not even to the received-note
    // window.
    EXPECT_EQ(conversations.Calls, (QStringList{QStringLiteral("SaveInDialog 2 org.lee S-chat"),
                                                QStringLiteral("SaveInDialog 5 org.lee S-closed"),
                                                QStringLiteral("SaveInDialog 8 org.lee S-chat")}));
}

// --- Data and service packets ---

TEST_F(SocketMessages, DataPacketsGoToTheirPlugInOrTheMemberListWindow)
{
    AddBuddy("org.block", "Y");
    // The sender defaults to somebody who isn't blocked, so the cases that name org.block stand
    // out.
    auto data = [](const QByteArray &type, const QByteArray &plugIn, const QByteArray &sender = "org.lee") {
        auto d = std::make_shared<TDatPacketData>();
        d->Header.TypeCode = type;
        d->Header.PlugInID = plugIn;
        d->Header.SessionText = "S3";
        d->Header.SenderID = sender;
        d->Text = "list text";
        return d;
    };
    // A blocked sender reaches neither a plug-in nor a window.
    for (const auto &d : {data("", "107"), data("", "107", "org.block"), data("100", "x"), data("100", ""),
                          data("100", "", "org.block"), data("101", ""), data("102", "")})
        Post(WM_RECV_DAT_PACKET, QVariant::fromValue(d));
    // A plug-in ID decides before the type does: type 100 with the ID "x" goes to the plug-in
    // host, where an ID that is no number becomes -1. With an empty ID, types 100 and 101 open the
    // member list window and 102 is dropped.
    EXPECT_EQ(plugIns->Calls, (QStringList{QStringLiteral("SendToPlugInMessage 107 1 S3 0 list text"),
                                           QStringLiteral("SendToPlugInMessage -1 1 S3 0 list text")}));
    ASSERT_EQ(plugIns->Messages.size(), 2);
    // Checked before the reads below, since the packet's header is attached as an optional.
    ASSERT_TRUE(plugIns->Messages[0].Dat.has_value());
    EXPECT_EQ(plugIns->Messages[0].Dat->PlugInID, "107");
    EXPECT_EQ(contacts.Calls, (QStringList{QStringLiteral("ShowRecvBuddy 100 org.lee list text"),
                                           QStringLiteral("ShowRecvBuddy 101 org.lee list text")}));
}

TEST_F(SocketMessages, AServicePacketForAPlugInReachesItAsType11)
{
    // Any service name is passed on as it stands once a plug-in ID is present. Data packets arrive
    // at the host as type 1, service packets as type 11.
    PostBot("ANY", "108", "plug-in body");
    EXPECT_EQ(plugIns->Calls, QStringList{QStringLiteral("SendToPlugInMessage 108 11 REQ-1 0 plug-in body")});
    // value(0) gives an empty message if nothing arrived, so the test fails here instead of
    // indexing past the end.
    ASSERT_TRUE(plugIns->Messages.value(0).Bot.has_value());
    EXPECT_EQ(plugIns->Messages[0].Bot->Service, "ANY");
    EXPECT_TRUE(conversations.Calls.isEmpty());
}

// --- E-mail and approval notices ---

QByteArray Fields(const QByteArrayList &fields)
{
    // Mail notices carry five fields: sender ID, sender name, document number, title and date.
    // Approval notices carry two: title and link.
    return fields.join('\x0F');
}

TEST_F(SocketMessages, AnEmailNoticePopsUpAfterItsWaitAndIsStoredAsShown)
{
    // Long enough that the checks below run, and a second notice is handled, before the mail
    // pop-up appears.
    window->MailPopupWaitMs = 200;
    UserInfo->NotifyAutoCloseTime[0] = 7;
    UserInfo->NotifyAutoClose[0] = false;
    // Sender name "김 부장" and title "회의 안내" travel as Base64 of UTF-8.
    PostBot("MAIL", "",
            Fields({"org.lee", "6rmAIOu2gOyepQ==", "https://mail.example/m?id=1",
                    "7ZqM7J2YIOyViOuCtA==", "20260401093000"}));
    // Stored at once; the pop-up waits, and other messages are handled meanwhile.
    EXPECT_TRUE(conversations.Calls.isEmpty());
    // One row while no pop-up call has been made yet: storing doesn't wait for the pop-up.
    ASSERT_EQ(NoticeRows().size(), 1);
    // The date 20260401093000 is stored as 2026-04-01 09:30:00, the Base64 fields are stored
    // decoded, and an empty FUnRead marks a notice nobody has opened yet.
    EXPECT_EQ(NoticeRows().first(), QString::fromUtf8("FNotifyType=1001|FNotifyName=전자우편|FSenderID=org.lee|"
                                                      "FSenderName=김 부장|FTitle=회의 안내|FContents=|FSendDate=2026-"
                                                      "04-01 09:30:00|FUnRead=|FProtect=|FLinkURL=https://"
                                                      "mail.example/m?id=1"));
    // Sent during the mail's wait, so its pop-up overtakes: it is Calls[0] and the earlier mail is
    // Calls[1].
    PostBot("OrlinWebNotice", "", Fields({"approval", "https://gw.example/a"}));
    ASSERT_TRUE(spinUntil([&] { return conversations.MailPopups.size() == 1; }));
    ASSERT_EQ(conversations.Calls.size(), 2);
    EXPECT_TRUE(conversations.Calls[0].startsWith(QLatin1String("ShowNotifyPopupGroupware")));

    const TNotifyPopupMailData &mail = conversations.MailPopups.first();
    EXPECT_EQ(conversations.Calls[1],
              QStringLiteral("ShowNotifyPopupMail ") + mail.Code + QStringLiteral(" true false true"));
    EXPECT_EQ(mail.SenderID, QStringLiteral("org.lee"));
    EXPECT_EQ(mail.SenderName, QString::fromUtf8("김 부장"));
    EXPECT_EQ(mail.DocNo, QStringLiteral("https://mail.example/m?id=1"));
    EXPECT_EQ(mail.Title, QString::fromUtf8("회의 안내"));
    EXPECT_EQ(mail.Date, QStringLiteral("2026-04-01 09:30:00"));
    // The close time set above was 7, yet a mail pop-up is expected to carry 10; the approval
    // pop-up in the next test carries its set time unchanged.
    EXPECT_EQ(mail.DisplaySeconds, 10);
    EXPECT_EQ(mail.NotifyType, QStringLiteral("1001"));
    EXPECT_EQ(mail.Code.size(), 20);
    // Pop-up and row share one code, which ties the window to its stored notice. The mail was
    // received first, so it is row 0.
    EXPECT_EQ(NoticeCode(0), mail.Code);
}

TEST_F(SocketMessages, AnApprovalNoticePopsUpAtOnceAndIsStoredAsShown)
{
    UserInfo->NotifyAutoCloseTime[8] = 9;
    UserInfo->NotifyAutoClose[18] = false;
    // The title is plain UTF-8 here, not Base64 as in a mail notice.
    PostBot("OrlinWebNotice", "", Fields({QString::fromUtf8("결재 요청").toUtf8(), "http://gw.example/doc?no=7"}));
    // No wait is needed: approval pop-ups are made while the packet is being handled.
    ASSERT_EQ(conversations.GroupwarePopups.size(), 1);
    const TNotifyPopupGroupwareData &popup = conversations.GroupwarePopups.first();
    EXPECT_EQ(conversations.Calls, QStringList{QStringLiteral("ShowNotifyPopupGroupware ") + popup.UniqueCode +
                                               QStringLiteral(" true false true")});
    EXPECT_EQ(popup.TypeCode, QStringLiteral("1012"));
    EXPECT_EQ(popup.SystemName, QString::fromUtf8("전자결재"));
    EXPECT_EQ(popup.Text, QString::fromUtf8("결재 요청"));
    EXPECT_EQ(popup.LinkURL, QStringLiteral("http://gw.example/doc?no=7"));
    EXPECT_EQ(popup.DisplaySeconds, 9);
    EXPECT_EQ(popup.NotifyType, QStringLiteral("1012"));
    EXPECT_TRUE(popup.ExtraText.isEmpty());
    // This notice brings no sender and no date, so those columns stay empty.
    EXPECT_EQ(NoticeRows(), QStringList{QString::fromUtf8(
                                "FNotifyType=1012|FNotifyName=전자결재|FSenderID=|FSenderName=|FTitle=결재 요청|"
                                "FContents=|FSendDate=|FUnRead=|FProtect=|FLinkURL=http://gw.example/doc?no=7")});
    EXPECT_EQ(NoticeCode(0), popup.UniqueCode);
}

TEST_F(SocketMessages, ShortOrSwitchedOffNoticesShowAndStoreNothing)
{
    window->MailPopupWaitMs = 0;
    // The short packets come first, while both kinds are still switched on, so it is their missing
    // field that stops them and not the setting.
    PostBot("MAIL", "", Fields({"org.lee", "", "https://m/", ""})); // four fields
    PostBot("OrlinWebNotice", "", "only a title");
    // Index 0 switches mail notices and index 8 approval notices. Switching a kind off also keeps
    // it out of the history, not just off the screen.
    UserInfo->NotifyView[0] = false;
    PostBot("MAIL", "", Fields({"org.lee", "", "https://m/", "", "20260401093000"}));
    UserInfo->NotifyView[8] = false;
    PostBot("OrlinWebNotice", "", Fields({"t", "https://gw/"}));
    PostBot("SOMETHING", "", Fields({"t", "https://gw/"}));
    // With a wait of 0 a mail pop-up would come from the event loop, so it gets time to appear
    // before its absence is checked.
    QTest::qWait(20);
    EXPECT_TRUE(conversations.Calls.isEmpty());
    EXPECT_TRUE(NoticeRows().isEmpty());
}

TEST_F(SocketMessages, WhileLockedNoticesAreStoredButTheirPopUpsStayHidden)
{
    window->MailPopupWaitMs = 0;
    UserInfo->Locked = true;
    PostBot("MAIL", "", Fields({"org.lee", "", "https://m/", "", "20260401093000"}));
    PostBot("OrlinWebNotice", "", Fields({"t", "https://gw/"}));
    ASSERT_TRUE(spinUntil([&] { return conversations.Calls.size() == 2; }));
    // The last flag of both calls is the one that turns false while locked. The pop-ups are still
    // created, just not shown.
    for (const QString &call : conversations.Calls)
        EXPECT_TRUE(call.endsWith(QLatin1String(" false"))) << call.toStdString();
    EXPECT_EQ(NoticeRows().size(), 2);
}

TEST_F(SocketMessages, GroupwareLinksOtherThanWebAddressesAreRefusedMailDocumentNumbersKept)
{
    window->MailPopupWaitMs = 0;
    PostBot("MAIL", "", Fields({"org.lee", "", "file:///etc/passwd", "", "20260401093000"}));
    PostBot("OrlinWebNotice", "", Fields({"t", "javascript:alert(1)"}));
    // An upper-case scheme still counts as a web address, and the link is kept exactly as it was
    // written.
    PostBot("OrlinWebNotice", "", Fields({"u", "HTTPS://gw.example/ok"}));
    ASSERT_TRUE(spinUntil([&] { return conversations.MailPopups.size() == 1; }));
    // The mail's field is its document number, not an address: pop-up and store keep it as it
    // came, and the alarm page's query form-encodes it where the page is opened.
    EXPECT_EQ(conversations.MailPopups[0].DocNo, QStringLiteral("file:///etc/passwd"));
    ASSERT_EQ(conversations.GroupwarePopups.size(), 2);
    // A refused link is blanked, but its notice still pops up and is stored; the row with nothing
    // after FLinkURL= further down is this one.
    EXPECT_TRUE(conversations.GroupwarePopups[0].LinkURL.isEmpty());
    EXPECT_EQ(conversations.GroupwarePopups[1].LinkURL, QStringLiteral("HTTPS://gw.example/ok"));
    const QStringList rows = NoticeRows();
    EXPECT_EQ(rows.filter(QStringLiteral("FLinkURL=HTTPS://gw.example/ok")).size(), 1);
    EXPECT_EQ(
        rows.filter(QStringLiteral("FNotifyType=1001|")).filter(QStringLiteral("FLinkURL=file:///etc/passwd")).size(),
        1);
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("FLinkURL=$"))).size(), 1);
    const QString errors = ReadLog(QStringLiteral("ERROR"));
    // The error log names the scheme of a refused link and not the link itself. The mail's
    // document number isn't judged as a link, so it leaves no trace there.
    EXPECT_FALSE(errors.contains(QStringLiteral("refused a notice link of the scheme \"file\"")));
    EXPECT_TRUE(errors.contains(QStringLiteral("refused a notice link of the scheme \"javascript\"")));
    EXPECT_FALSE(errors.contains(QStringLiteral("passwd")));
}

// Runs the real pop-up windows rather than the recording ones, with the opening of web pages
// redirected into a list.
class NoticePopUps : public SocketMessages
{
protected:
    void SetUp() override
    {
        builtConversations = true;
        SocketMessages::SetUp();
        // Answers true, as a successful opening would. The function holds this fixture, so
        // TearDown takes it out again before the fixture goes.
        platform::setUrlOpener([this](const QUrl &url) {
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
    }
    void TearDown() override
    {
        platform::setUrlOpener({});
        // Loops over a copy because a pop-up leaves the shared list when it closes, which would
        // upset a loop over the list itself.
        for (auto *popup : std::vector<TFrm_NotifyPopupMail *>(TFrm_NotifyPopupMail::Popups()))
            delete popup;
        SocketMessages::TearDown();
    }
    QStringList opened;
};

TEST_F(NoticePopUps, AMailNoticeOpensItsPopUpWhoseYesOpensTheAlarmPageAndMarksItRead)
{
    window->MailPopupWaitMs = 0;
    UserInfo->LinkPathInfo.Bizletter = QStringLiteral("http://gw.example/");
    PostBot("MAIL", "", Fields({"org.lee", "", "DOC 7/1", "", "20260401093000"}));
    ASSERT_TRUE(spinUntil([&] { return TFrm_NotifyPopupMail::Popups().size() == 1; }));
    TFrm_NotifyPopupMail *popup = TFrm_NotifyPopupMail::Popups().front();
    EXPECT_EQ(popup->Data().DocNo, QStringLiteral("DOC 7/1"));
    ASSERT_EQ(NoticeRows().size(), 1);
    EXPECT_TRUE(NoticeRows().first().contains(QStringLiteral("|FUnRead=|")));
    popup->MImg_YESClick();
    // Form encoding turns the space of "DOC 7/1" into + and its slash into %2F. The user ID goes
    // as Base64 with its == padding escaped as %3D%3D.
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://gw.example/bizletter/common/alarm_view.jsp?docno=DOC+7%2F1"
                                                 "&userid=b3JnLmtpbQ%3D%3D")});
    EXPECT_TRUE(NoticeRows().first().contains(QStringLiteral("|FUnRead=1|")));
    // Yes also closes the pop-up, so the popup pointer must not be used from here on.
    EXPECT_TRUE(TFrm_NotifyPopupMail::Popups().empty());
}

// --- A message server drops ---

class MessageServerDrop : public SocketMessages
{
protected:
    void SetUp() override
    {
        SocketMessages::SetUp();
        // Made by hand and not pooled or connected: the handler under test needs its address and
        // port to ask which windows belong to it.
        conn = std::make_unique<TCSocket_CT_MS>(window.get(), *UserInfo, *window, *window->MSList());
        conn->SetAddress(QStringLiteral("10.1.1.1"));
        conn->SetPort(6932);
    }
    void TearDown() override
    {
        // Goes before the window, because it was built with references to the window, its server
        // list and the user.
        conn.reset();
        SocketMessages::TearDown();
    }
    // The answers, in call order: chats, composers (conversations); send, receive windows (transfer).
    void Drop(std::deque<int> conversationAnswers, std::deque<int> transferAnswers)
    {
        conversations.Results = std::move(conversationAnswers);
        transfer.Results = std::move(transferAnswers);
        // With no grace time the check runs at the next turn of the event loop, which the short
        // wait below allows for.
        window->MSDropGraceMs = 0;
        UserInfo->LoginState = 2;
        window->HandleMSDisconnect(conn.get());
        QTest::qWait(20);
        // The box comes as a posted message once the windows have closed.
        QCoreApplication::processEvents();
    }
    const QString text = QString::fromUtf8("서버(MS)와의 연결이 끊어졌습니다. 서버와 연결 중인 창이 닫힙니다.");
    std::unique_ptr<TCSocket_CT_MS> conn;
};

TEST_F(MessageServerDrop, WithoutWindowsOnAnyServerNothingHappens)
{
    // Four zero counts end the handling: no window is asked about this server, nothing is closed
    // and no text is shown.
    Drop({0, 0}, {0, 0});
    EXPECT_EQ(conversations.Calls,
              (QStringList{QStringLiteral("ConnectedDialogCount"), QStringLiteral("ConnectedFormCount")}));
    EXPECT_EQ(transfer.Calls, (QStringList{QStringLiteral("SendFileActiveSessionCount"),
                                           QStringLiteral("RecvFileActiveSessionCount")}));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(MessageServerDrop, TheWindowsOfTheServerCloseAndThePersonIsToldWhenAChatEndedWithIt)
{
    Drop({1, 1, 1, 1, 1}, {1, 0, 1, 0});
    // The first two calls are the counts already covered by the test above. After them the server
    // in use, its composers and its chats are asked about, in that order, each with address and
    // port.
    EXPECT_EQ(conversations.Calls.mid(2),
              (QStringList{QStringLiteral("IsMSInUse 10.1.1.1 6932"), QStringLiteral("FormCountOfMS 10.1.1.1 6932"),
                           QStringLiteral("DialogCountOfMS 10.1.1.1 6932")}));
    EXPECT_EQ(transfer.Calls.mid(2), (QStringList{QStringLiteral("SendFileCloseByMSConnection 10.1.1.1 6932"),
                                                  QStringLiteral("RecvFileCloseByMSConnection 10.1.1.1 6932")}));
    EXPECT_EQ(notices, QStringList{text});
}

// A service going down whole ends the session connection a moment after the message server's:
// the sign-in again keeps the windows, so nothing closes and nothing is told.
TEST_F(MessageServerDrop, WhenTheSessionEndsTooNothingClosesAndNothingIsTold)
{
    // Answers that would close windows and show the text if anything were asked, so the empty call
    // lists below mean something.
    conversations.Results = {1, 1, 1, 1, 1};
    transfer.Results = {1, 0, 1, 0};
    window->MSDropGraceMs = 50;
    UserInfo->LoginState = 2;
    window->HandleMSDisconnect(conn.get());
    // Changed inside the 50 ms grace time. The state is looked at when that time is up, before
    // even the counts are taken.
    UserInfo->LoginState = 1; // the session connection's end
    QTest::qWait(200);
    EXPECT_TRUE(conversations.Calls.isEmpty()) << conversations.Calls.join('|').toStdString();
    EXPECT_TRUE(transfer.Calls.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(MessageServerDrop, ChatsOnlyOnOtherServersCloseWhatIsBoundButTellNothing)
{
    // Two chats are open, but none on this server, so the person has lost nothing worth a message.
    Drop({2, 0, 0, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(conversations.Calls.size(), 5); // still closes what ran on the server
    EXPECT_TRUE(notices.isEmpty());

    // Without any chat, a composer's server dropping is told.
    conversations.Calls.clear();
    // No chats anywhere and one composer, which is bound to this server: the fourth answer, 1, is
    // what brings the text.
    Drop({0, 1, 0, 1, 0}, {0, 0, 0, 0});
    EXPECT_EQ(notices, QStringList{text});
}

} // namespace
