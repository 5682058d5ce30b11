// Two messengers against the test service on a loopback address of their own: lee in this test's
// window, kim in a program of his own (this test binary run as kim's messenger, ChatPeer.h), ended
// as the desktop ends a program, by a terminate signal. kim's end leaves the chat; lee's window shows
// it, tells lee while kim is gone instead of showing lines nobody gets, and reaches kim again
// once he has signed in anew.
#include "ChatPeer.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MTransparentRichEdit.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "platform/TerminateSignals.h"
#include "testserver/MessageServer.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One line on standard output, at once: the test that started this program reads it.
void Tell(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ChatWithAnEndedMessenger : public TwoMessengers
{
protected:
    ChatWithAnEndedMessenger()
        : TwoMessengers(orlin::test::Loopback(117))
    {}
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
    Windows().Context().Inform = [](QWidget *, const QString &text) {
        Tell(QStringLiteral("BOX ") + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
    };
    Tell(QStringLiteral("READY"));
    QSet<QString> told;
    QString state;
    qsizetype toldNotices = 0;
    QByteArray typed;
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString now = QStringLiteral("CHATS ") + QString::number(TFrm_Dialog::Dialogs().size());
        for (TFrm_Dialog *chat : TFrm_Dialog::Dialogs()) {
            for (const QString &line : chat->MRedt_View->document()->toPlainText().split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty() && !told.contains(line)) {
                    told.insert(line);
                    Tell(QStringLiteral("SHOWS ") + line);
                }
            now += QStringLiteral(" [input=%1 members=%2 info=%3]")
                       .arg(int(chat->Pnl_ContentsSend->isEnabled()))
                       .arg(TBuddyInfoList::CountArrBuddyInfo(chat->SessionMembers))
                       .arg(chat->Lbl_Info->text());
        }
        if (now != state)
            Tell(state = now);
        for (; toldNotices < notices.size(); ++toldNotices)
            Tell(QStringLiteral("NOTICE ") + notices[toldNotices]);
        // A person's commands, a line each.
        char buffer[512];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            typed.append(buffer, n);
        for (qsizetype end; (end = typed.indexOf('\n')) >= 0;) {
            const QString command = QString::fromUtf8(typed.left(end));
            if (command.startsWith(QStringLiteral("CHAT "))) {
                // As a person does: once the buddy shows online.
                const QByteArray id = DemoId(command.mid(5)).toUtf8();
                const TBuddyInfo *buddy = UserInfo->BuddyList().FindBuddy(id, "-1", KindSet({1}));
                if (!buddy || !IsOnlineStatus(buddy->StatusCode()))
                    break;
                window->OpenDialogWindow({*buddy});
            } else if (command.startsWith(QStringLiteral("SAY ")) && !TFrm_Dialog::Dialogs().empty()) {
                WriteAndSend(TFrm_Dialog::Dialogs().back(), command.mid(4));
            } else if (command.startsWith(QStringLiteral("TYPE ")) && !TFrm_Dialog::Dialogs().empty()) {
                // Typed a syllable at a time and not sent: the partner is told he is typing.
                for (const QChar c : command.mid(5))
                    QTest::sendKeyEvent(QTest::Click, TFrm_Dialog::Dialogs().back()->MREdt_Contents, Qt::Key_unknown,
                                        QString(c), Qt::NoModifier);
            }
            typed.remove(0, end + 1);
            Tell(QStringLiteral("DONE ") + command);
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
