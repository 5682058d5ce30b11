// Two messengers against the test service on a loopback address of their own: lee in this test's
// window, kim in a program of his own (this test binary run as kim's messenger), ended as the
// desktop ends a program, by a terminate signal. kim's end leaves the chat; lee's window shows
// it, tells lee while kim is gone instead of showing lines nobody gets, and reaches kim again
// once he has signed in anew.
#include "ChatLoopbackFixture.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "platform/TerminateSignals.h"
#include "testserver/MessageServer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <initializer_list>

namespace {

const char *PeerAddressVariable = "ORLIN_CHAT_PEER_ADDRESS";
const char *PeerLoginVariable = "ORLIN_CHAT_PEER_LOGIN";

// One line on standard output, at once: the test that started this program reads it.
void Tell(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A messenger of its own run by the test below: it signs in at the address the test names, tells
// what its chat windows show, and ends as the program does on a terminate signal: the signal's
// action, then the event loop's end, then the window's shutdown.
class ChatPeerProgram : public ChatLoopbackFixture
{
protected:
    ChatPeerProgram()
        : ChatLoopbackFixture(qEnvironmentVariable(PeerAddressVariable))
    {}
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TCSocket::InitPrebuiltFrames(Identification);
        UseServiceAtAddress();
        CreateProgram();
    }
};

// kim's messenger, as its own process.
class PeerProgram
{
public:
    PeerProgram(const QString &address, const QString &login)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(PeerAddressVariable), address);
        env.insert(QString::fromLatin1(PeerLoginVariable), login);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ChatPeerProgram.*"),
                                                                QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~PeerProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Whether a line it told starts with word and holds text, within ms (the test's window is
    // served meanwhile).
    bool Told(const QString &word, const QString &text, int ms)
    {
        return spinUntil(
            [&] {
                output += process.readAll();
                for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n')))
                    if (line.startsWith(word) && line.contains(text))
                        return true;
                return false;
            },
            ms);
    }
    // Sends the signals at once and waits until the program ended on its own with exit code 0.
    bool EndsOn(std::initializer_list<int> requests, int ms)
    {
        for (const int signal : requests)
            ::kill(pid_t(process.processId()), signal);
        const bool ended = spinUntil([&] { return process.state() == QProcess::NotRunning; }, ms);
        output += process.readAll();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    std::string Output() const { return output.toStdString(); }

    QProcess process;
    QByteArray output;
};

class ChatWithAnEndedMessenger : public ChatLoopbackFixture
{
protected:
    ChatWithAnEndedMessenger()
        : ChatLoopbackFixture(orlin::test::Loopback(117))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        StartAndSignIn(QStringLiteral("lee"));
    }
    void TearDown() override
    {
        kim.reset();
        CloseChats();
        ChatLoopbackFixture::TearDown();
    }

    TBuddyInfo Kim() const
    {
        const TBuddyInfo *kim = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return kim ? *kim : TBuddyInfo();
    }
    // kim's messenger started and signed in, and lee's list showing him online.
    void StartKim()
    {
        kim = std::make_unique<PeerProgram>(address, QStringLiteral("kim"));
        // Seconds on an idle machine: the program starts and signs in; the limit leaves room.
        ASSERT_TRUE(kim->Told(QStringLiteral("READY"), QString(), 120000)) << kim->Output();
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 20000));
    }
    // lee types text into the chat's input and presses Enter, as a person does.
    static void Write(TFrm_Dialog *chat, const QString &text)
    {
        if (chat->MREdt_Contents->PlainText() != text) {
            chat->MREdt_Contents->clear();
            // Korean comes composed: one key event carries the text the input method made.
            QTest::sendKeyEvent(QTest::Click, chat->MREdt_Contents, Qt::Key_unknown, text, Qt::NoModifier);
        }
        QTest::keyClick(chat->MREdt_Contents, Qt::Key_Return);
    }
    static QString View(TFrm_Dialog *chat) { return chat->MRedt_View->document()->toPlainText(); }

    std::unique_ptr<PeerProgram> kim;
};

} // namespace

// Only run by the test below, as kim's messenger.
TEST_F(ChatPeerProgram, DISABLED_SignsInTellsWhatItsChatsShowAndEndsOnASignal)
{
    SignIn(qEnvironmentVariable(PeerLoginVariable));
    if (HasFatalFailure())
        return;
    // As the program's entry does.
    platform::installTerminateSignals();
    platform::setTerminateAction([target = QPointer<TFrm_Main_Orlin>(window.get())] {
        if (target)
            target->TerminateApplication();
    });
    Tell(QStringLiteral("READY"));
    QSet<QString> told;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&told] {
        for (TFrm_Dialog *chat : TFrm_Dialog::Dialogs())
            for (const QString &line : chat->MRedt_View->document()->toPlainText().split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !told.contains(line)) {
                    told.insert(line);
                    Tell(QStringLiteral("SHOWS ") + line);
                }
    });
    watch.start(20);
    if (!platform::terminateRequested())
        QCoreApplication::exec();
    watch.stop();
    platform::setTerminateAction({});
    window.reset();
    Tell(QStringLiteral("ENDED"));
}

TEST_F(ChatWithAnEndedMessenger, ItsPartnerSeesItLeaveIsToldWhileItIsGoneAndReachesItWhenItIsBack)
{
    StartKim();
    if (HasFatalFailure())
        return;
    QPointer<QWidget> opened = window->OpenDialogWindow({Kim()}).Window;
    auto *chat = qobject_cast<TFrm_Dialog *>(opened.data());
    ASSERT_NE(chat, nullptr);
    // kim's messenger takes the invitation and enters the session on its own.
    ASSERT_TRUE(spinUntil([&] { return TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers) == 1; }, 20000))
        << kim->Output();
    const QByteArray session = chat->SessionCode;
    Write(chat, QStringLiteral("처음 인사"));
    ASSERT_TRUE(kim->Told(QStringLiteral("SHOWS "), QStringLiteral("처음 인사"), 20000)) << kim->Output();

    // kim's program ends as the desktop's log-out ends it (TERM and HUP together); it left the
    // session itself before it went.
    ASSERT_TRUE(kim->EndsOn({SIGTERM, SIGHUP}, 30000)) << kim->Output();
    EXPECT_TRUE(kim->Told(QStringLiteral("ENDED"), QString(), 0));
    EXPECT_TRUE(messageServer->ReceivedLines().contains("EXS " + EncodeDOP(session)))
        << messageServer->ReceivedLines().join('|').constData();

    // lee's window shows that kim left and went offline; a line written now is not shown as sent:
    // lee is told, and the line stays in the input.
    ASSERT_FALSE(opened.isNull());
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(QStringLiteral(" 님이 대화방을 나갔습니다.")); }, 10000))
        << View(chat).toStdString();
    ASSERT_TRUE(spinUntil([&] { return !IsOnlineStatus(Kim().StatusCode()); }, 10000));
    const QString line = QStringLiteral("아직 거기 있어요?");
    Write(chat, line);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), QStringLiteral("상대방이 오프라인 상태입니다. 더 이상 대화를 진행할 수 없습니다."));
    EXPECT_EQ(chat->MREdt_Contents->PlainText(), line);
    QTest::qWait(200);
    EXPECT_FALSE(View(chat).contains(line));

    // kim signs in anew: lee's window brings him back, and the line lee sends again reaches him
    // once, and then shows in lee's view once.
    StartKim();
    if (HasFatalFailure())
        return;
    Write(chat, line);
    EXPECT_TRUE(kim->Told(QStringLiteral("SHOWS "), line, 30000)) << kim->Output();
    ASSERT_TRUE(spinUntil([&] { return View(chat).contains(line); }, 10000)) << View(chat).toStdString();
    QTest::qWait(200);
    EXPECT_EQ(View(chat).count(line), 1);
    EXPECT_TRUE(chat->MREdt_Contents->isEnabled());
}
