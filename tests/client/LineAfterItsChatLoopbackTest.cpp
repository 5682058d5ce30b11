// lee's messenger against the test service on a loopback address of its own; kim and park each
// with a bare session link and message-server link. A chat line that reaches lee's messenger
// after its chat window has closed (the desktop's log-out ended the program, or lee closed a group
// chat a moment before) is stored in lee's history all the same, also while chats are not saved,
// and the message box lists that chat with its sender at the next sign-in. Lines still unread in
// lee's connection when he signs out (the tray menu, a /logout) are read and stored first.
#include "BareChatMember.h"
#include "ChatLoopbackFixture.h"
#include "HeldHandOver.h"
#include "client/MessageServerFlush.h"
#include "client/ProgramEntry.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "history/HistoryRecords.h"
#include "platform/Messages.h"
#include "platform/TerminateSignals.h"
#include "protocol/CSocket.h"
#include "protocol/uMsgPacket.h"
#include "protocol/uMsgPacketInfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

class LineAfterItsChat : public ChatLoopbackFixture
{
protected:
    LineAfterItsChat()
        : ChatLoopbackFixture(orlin::test::Loopback(131))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // The history follows the person's chat-saving setting, as the program wires it.
        adjustEnvironment = [base = adjustEnvironment](TMainWindowEnvironment &env) {
            base(env);
            env.MakeHistory = [make = env.MakeHistory] {
                std::unique_ptr<HistoryServices> history = make();
                if (auto *store = dynamic_cast<TDmHistory *>(history.get()))
                    store->SetDialogAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryDialog3) : 1; });
                return history;
            };
        };
        StartAndSignIn(QStringLiteral("lee"));
        if (HasFatalFailure())
            return;
        for (BareChatMember *m : {&kim, &park}) {
            ASSERT_TRUE(m->link.Login(address));
            m->ms.Pool.TrustServer(address, TCSocket_CT_MS::DefaultPort);
        }
    }
    void TearDown() override
    {
        CloseChats();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyInfo Buddy(const char *login) const
    {
        const TBuddyInfo *b = UserInfo->BuddyList().FindBuddy(DemoId(login).toUtf8(), "-1", KindSet({1}));
        return b ? *b : TBuddyInfo();
    }
    // lee's chat with kim, and park in it too when asked.
    TFrm_Dialog *Chat(bool withPark)
    {
        if (!spinUntil([&] { return IsOnlineStatus(Buddy("kim").StatusCode()); }, 5000) ||
            !spinUntil([&] { return IsOnlineStatus(Buddy("park").StatusCode()); }, 5000))
            return nullptr;
        QPointer<TFrm_Dialog> chat = qobject_cast<TFrm_Dialog *>(window->OpenDialogWindow({Buddy("kim")}).Window);
        if (!spinUntil([&] { return chat && !chat->SessionCode.isEmpty(); }, 5000))
            return nullptr;
        kim.ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", chat->SessionCode));
        if (!spinUntil([&] { return chat && chat->SessionMembers.size() == 1; }, 5000))
            return nullptr;
        if (withPark) {
            // park comes in as well: the chat is a group chat from then on.
            park.ms.Acquire(address, TCSocket_CT_MS::SessionLine("ERS", chat->SessionCode));
            if (!spinUntil([&] { return chat && chat->SessionMembers.size() == 2; }, 5000))
                return nullptr;
        }
        return chat;
    }
    static bool Shows(TFrm_Dialog *chat, const QString &text)
    {
        return spinUntil([&] { return chat->MRedt_View->document()->toPlainText().contains(text); }, 5000);
    }
    // The bodies of the session's stored lines with their senders, in stored order, page by page.
    std::string Stored(const QByteArray &session)
    {
        QStringList lines;
        int skip = 0;
        for (;;) {
            QStringList senders;
            QList<THistoryPacketData> rows;
            if (window->DmHistory()->ViewInDialog(QString::fromUtf8(session), skip, senders, rows) <= 0)
                break;
            for (const THistoryPacketData &row : rows)
                lines << QString::fromUtf8(row.SenderID) + QStringLiteral(": ") +
                             Rtf::PlainText(TMsgPacketRecv(row.Packet, true).BodyText).trimmed();
        }
        return lines.join(QStringLiteral(" | ")).toStdString();
    }
    // The members the message box lists the session with; empty when it is not listed.
    QByteArray ListedMembers(const QByteArray &session)
    {
        TNoteFilter all;
        all.StartDate = QStringLiteral("2000-01-01 00:00:00");
        all.EndDate = QStringLiteral("2999-12-31 23:59:59");
        QList<TDialogHistory> sessions;
        EXPECT_TRUE(window->DmHistory()->ListInDialog(all, false, sessions));
        for (const TDialogHistory &listed : sessions)
            if (listed.SessionCode == session)
                return listed.SenderID;
        return {};
    }
    // The desktop's log-out: TERM and HUP together, the program's entry wired as the program wires
    // it; the chats leave their sessions and close.
    void LogOutEnds(QPointer<TFrm_Dialog> &chat)
    {
        platform::installTerminateSignals();
        platform::setTerminateAction([target = QPointer<TFrm_Main_Orlin>(window.get())] {
            if (target)
                target->TerminateApplication();
        });
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGHUP);
        const bool closed = spinUntil([&] { return window->ApplicationEnding() && chat.isNull(); }, 10000);
        platform::setTerminateAction({});
        ASSERT_TRUE(closed);
    }
    // The desktop's log-out, TERM and HUP, while the program's main thread is held; then the
    // program's own event loop runs until the end leaves it, as the program's entry runs it.
    void LogOutEndsTheHeldProgram()
    {
        platform::installTerminateSignals();
        platform::setTerminateAction([target = QPointer<TFrm_Main_Orlin>(window.get())] {
            if (target)
                target->TerminateApplication();
        });
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGHUP);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        const int result = loop.exec();
        platform::setTerminateAction({});
        ASSERT_EQ(result, 0) << "the end never left the event loop";
        ASSERT_TRUE(window->ApplicationEnding());
    }
    // The program is gone; lee starts it again and signs in.
    void NextSignIn()
    {
        window.reset();
        CloseChats();
        CreateProgram();
        SignIn(QStringLiteral("lee"));
    }

    BareChatMember kim{QStringLiteral("kim")};
    BareChatMember park{QStringLiteral("park")};
};

struct EndCase
{
    const char *name;
    bool held; // the line's hand-over waits until the end has closed the chat
    // The hand-over is still queued when the event loop has ended: the program goes on to destroy
    // its window without coming back to the loop.
    bool leftInTheQueue;
};

class LineAtTheEnd : public LineAfterItsChat, public ::testing::WithParamInterface<EndCase>
{};

} // namespace

TEST_P(LineAtTheEnd, ALineOnItsWayWhenTheLogOutEndsTheMessengerIsInTheHistoryAtTheNextSignIn)
{
    QPointer<TFrm_Dialog> chat = Chat(false);
    ASSERT_FALSE(chat.isNull());
    const QByteArray session = chat->SessionCode;
    kim.Say(address, session, QStringLiteral("먼저 한 말"));
    ASSERT_TRUE(Shows(chat, QStringLiteral("먼저 한 말")));

    const QString last = QStringLiteral("퇴근 전에 마지막 말");
    std::unique_ptr<HeldHandOver> hold;
    if (GetParam().held)
        hold = std::make_unique<HeldHandOver>(window.get(), last);
    kim.Say(address, session, last);
    if (hold)
        ASSERT_TRUE(spinUntil([&] { return hold->Holds(); }, 5000));
    else
        ASSERT_TRUE(Shows(chat, last));
    LogOutEnds(chat);
    ASSERT_FALSE(HasFatalFailure());
    if (hold) {
        hold->Release();
        if (!GetParam().leftInTheQueue)
            ASSERT_TRUE(spinUntil([&] { return hold->HandedOver(); }, 5000));
    }

    NextSignIn();
    ASSERT_FALSE(HasFatalFailure());
    if (hold)
        EXPECT_TRUE(hold->HandedOver());
    const QString kimId = DemoId(QStringLiteral("kim"));
    EXPECT_EQ(Stored(session),
              (kimId + QStringLiteral(": 먼저 한 말 | ") + kimId + QStringLiteral(": ") + last).toStdString())
        << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(ListedMembers(session).contains(kimId.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineAtTheEnd,
                         ::testing::Values(EndCase{"HandedOverAfterTheChatClosed", true, false},
                                           EndCase{"HandedOverAfterTheEventLoopEnded", true, true},
                                           EndCase{"ShownBeforeTheEnd", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct UnreadCase
{
    const char *name;
    // lee's messenger reads kim's later lines before the end comes; otherwise they still wait in
    // its connection, unread, when the end begins.
    bool readBeforeTheEnd;
};

class LinesUnreadAtTheEnd : public LineAfterItsChat, public ::testing::WithParamInterface<UnreadCase>
{};

} // namespace

TEST_P(LinesUnreadAtTheEnd, LinesKimWroteWhileLeesMessengerWasHeldJustBeforeTheEndAreInTheHistoryAtTheNextSignIn)
{
    QPointer<TFrm_Dialog> chat = Chat(false);
    ASSERT_FALSE(chat.isNull());
    const QByteArray session = chat->SessionCode;
    kim.Say(address, session, QStringLiteral("첫 줄"));
    ASSERT_TRUE(Shows(chat, QStringLiteral("첫 줄")));

    // kim goes on writing while lee's messenger is held: the server hands his lines to lee's
    // connection, and nothing on lee's side reads them meanwhile. Enough of them that reading and
    // handing them over takes longer than writing the end's own lines, few enough that a loaded
    // machine stores them all within the end's bound.
    QStringList later;
    for (int n = 2; n <= 16; ++n)
        later << QStringLiteral("%1번째 줄").arg(n);
    for (const QString &text : later)
        messageServer->Relay(DemoId(QStringLiteral("lee")), kim.ChatFrames(session, text));
    QThread::msleep(100); // the loopback delivers them meanwhile
    if (GetParam().readBeforeTheEnd)
        ASSERT_TRUE(Shows(chat, later.last()));
    LogOutEndsTheHeldProgram();
    ASSERT_FALSE(HasFatalFailure());

    NextSignIn();
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = DemoId(QStringLiteral("kim"));
    QStringList expected{kimId + QStringLiteral(": 첫 줄")};
    for (const QString &text : later)
        expected << kimId + QStringLiteral(": ") + text;
    EXPECT_EQ(Stored(session), expected.join(QStringLiteral(" | ")).toStdString()) << ReadLog("ERROR").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, LinesUnreadAtTheEnd,
                         ::testing::Values(UnreadCase{"ReadBeforeTheEnd", true},
                                           UnreadCase{"StillInTheConnectionWhenTheEndCame", false}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct SlowCase
{
    const char *name;
    int syncMs; // what each sync of lee's history takes more
};

// The end on a history disk slow to sync: kim's burst arrives as the end comes.
class LinesAtASlowEnd : public LineAfterItsChat
{
protected:
    void TearDown() override
    {
        qunsetenv("ORLIN_SLOW_SYNC");
        qunsetenv("ORLIN_SLOW_SYNC_MS");
        LineAfterItsChat::TearDown();
    }
};

class SlowHistoryDisk : public LinesAtASlowEnd, public ::testing::WithParamInterface<SlowCase>
{};

} // namespace

TEST_P(SlowHistoryDisk, EveryLineOfABurstAtTheEndIsStoredOrKeptAndTheEndKeepsToItsBound)
{
    QPointer<TFrm_Dialog> chat = Chat(false);
    ASSERT_FALSE(chat.isNull());
    const QByteArray session = chat->SessionCode;
    const QString history = QFileInfo(DataDir() + QStringLiteral("history")).canonicalFilePath();
    ASSERT_FALSE(history.isEmpty());
    qputenv("ORLIN_SLOW_SYNC", history.toUtf8());
    qputenv("ORLIN_SLOW_SYNC_MS", QByteArray::number(GetParam().syncMs));

    // Eight of kim's twenty lines are shown and stored one by one; the other twelve arrive as the
    // desktop ends lee's messenger.
    QStringList lines;
    for (int n = 1; n <= 20; ++n)
        lines << QStringLiteral("%1번째 줄").arg(n);
    for (int n = 0; n < 8; ++n)
        kim.Say(address, session, lines[n]);
    ASSERT_TRUE(spinUntil([&] { return chat->MRedt_View->document()->toPlainText().contains(lines[7]); }, 10000));
    for (int n = 8; n < 20; ++n)
        messageServer->Relay(DemoId(QStringLiteral("lee")), kim.ChatFrames(session, lines[n]));
    QThread::msleep(100); // the loopback delivers them meanwhile
    QElapsedTimer end;
    end.start();
    LogOutEndsTheHeldProgram();
    ASSERT_FALSE(HasFatalFailure());
    window.reset();
    const qint64 took = end.elapsed();
    qunsetenv("ORLIN_SLOW_SYNC");

    // The end's bound, and what keeping the rest for the next start may take beside it (a few
    // syncs of the kept file) on a loaded machine.
    EXPECT_LT(took, msflush::LimitMs + 1500);
    NextSignIn();
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = DemoId(QStringLiteral("kim"));
    QStringList expected;
    for (const QString &text : lines)
        expected << kimId + QStringLiteral(": ") + text;
    EXPECT_EQ(Stored(session), expected.join(QStringLiteral(" | ")).toStdString()) << ReadLog("ERROR").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, SlowHistoryDisk,
                         ::testing::Values(SlowCase{"EachSyncQuarterOfASecond", 250}, SlowCase{"NoDelay", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// How lee signs out while lines wait unread in his connection.
enum class SignOut { TrayMenu, CommandLine };

struct SignOutCase
{
    const char *name;
    SignOut road;
    bool readBeforeTheSignOut;
};

class LinesUnreadAtASignOut : public LineAfterItsChat, public ::testing::WithParamInterface<SignOutCase>
{};

} // namespace

TEST_P(LinesUnreadAtASignOut, LinesKimWroteWhileLeesMessengerWasHeldAreInTheHistoryAfterHisSignOut)
{
    QPointer<TFrm_Dialog> chat = Chat(false);
    ASSERT_FALSE(chat.isNull());
    const QByteArray session = chat->SessionCode;
    kim.Say(address, session, QStringLiteral("첫 줄"));
    ASSERT_TRUE(Shows(chat, QStringLiteral("첫 줄")));

    // kim writes on while lee's main thread is held (nothing reads his connection), and lee's
    // sign-out is the first thing the program does when it goes on.
    QStringList later;
    for (int n = 2; n <= 6; ++n)
        later << QStringLiteral("%1번째 줄").arg(n);
    for (const QString &text : later)
        messageServer->Relay(DemoId(QStringLiteral("lee")), kim.ChatFrames(session, text));
    QThread::msleep(100); // the loopback delivers them meanwhile
    if (GetParam().readBeforeTheSignOut)
        ASSERT_TRUE(Shows(chat, later.last()));
    if (GetParam().road == SignOut::TrayMenu)
        window->MI_File_LogoutClick();
    else
        window->CopyDataReceived(TFrm_Main_Orlin::CopyDataCommand,
                                 ProgramEntry::CommandText({programPath, QStringLiteral("/logout"),
                                                            DemoId(QStringLiteral("lee")), QStringLiteral("1")}));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0 && chat.isNull(); }, 10000));
    EXPECT_FALSE(ReadLog("ERROR").contains(QStringLiteral("neither shown nor stored")))
        << ReadLog("ERROR").toStdString();

    NextSignIn();
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = DemoId(QStringLiteral("kim"));
    QStringList expected{kimId + QStringLiteral(": 첫 줄")};
    for (const QString &text : later)
        expected << kimId + QStringLiteral(": ") + text;
    EXPECT_EQ(Stored(session), expected.join(QStringLiteral(" | ")).toStdString()) << ReadLog("ERROR").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, LinesUnreadAtASignOut,
                         ::testing::Values(SignOutCase{"TrayMenu", SignOut::TrayMenu, false},
                                           SignOutCase{"CommandLine", SignOut::CommandLine, false},
                                           SignOutCase{"ReadBeforeTheTrayMenu", SignOut::TrayMenu, true}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct CloseCase
{
    const char *name;
    // The line's hand-over was already queued when lee closed the chat: it comes while the
    // window, closed, still waits to be destroyed. Otherwise it comes once the window is gone.
    bool queuedBeforeTheClose;
};

class LineAfterTheClose : public LineAfterItsChat, public ::testing::WithParamInterface<CloseCase>
{};

} // namespace

TEST_P(LineAfterTheClose, ALineThatArrivesAsLeeClosesAGroupChatIsStoredThoughHeSavesNoChats)
{
    QPointer<TFrm_Dialog> chat = Chat(true);
    ASSERT_FALSE(chat.isNull());
    ASSERT_TRUE(chat->PartnerId.isEmpty());
    const QByteArray session = chat->SessionCode;
    // 자동 저장하지 않기: what lee saw is not stored.
    UserInfo->AutoSaveHistoryDialog3 = 2;
    kim.Say(address, session, QStringLiteral("본 말"));
    ASSERT_TRUE(Shows(chat, QStringLiteral("본 말")));

    // kim writes as lee closes the chat; the window has left the session when the line comes.
    const QString late = QStringLiteral("닫을 때 온 말");
    HeldHandOver hold(window.get(), late);
    kim.Say(address, session, late);
    ASSERT_TRUE(spinUntil([&] { return hold.Holds(); }, 5000));
    if (GetParam().queuedBeforeTheClose)
        hold.Release();
    chat->close();
    ASSERT_TRUE(spinUntil([&] { return chat.isNull(); }, 5000));
    ASSERT_TRUE(spinUntil([&] { return messageServer->ReceivedLines().contains("EXS " + EncodeDOP(session)); }, 5000));
    if (!GetParam().queuedBeforeTheClose)
        hold.Release();
    ASSERT_TRUE(spinUntil([&] { return hold.HandedOver(); }, 5000));
    // No window came back for it.
    EXPECT_EQ(TFrm_Dialog::DialogCount(), 0);

    NextSignIn();
    ASSERT_FALSE(HasFatalFailure());
    const QString kimId = DemoId(QStringLiteral("kim"));
    EXPECT_EQ(Stored(session), (kimId + QStringLiteral(": ") + late).toStdString()) << ReadLog("ERROR").toStdString();
    EXPECT_TRUE(ListedMembers(session).contains(kimId.toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Lines, LineAfterTheClose,
                         ::testing::Values(CloseCase{"OnceTheWindowIsGone", false},
                                           CloseCase{"WhileTheClosedWindowAwaitsItsEnd", true}),
                         [](const auto &info) { return std::string(info.param.name); });
