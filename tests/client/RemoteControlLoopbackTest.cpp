// Remote control between two users through the test service, its catalogue and a test gateway on
// a loopback address of the test's own. lee is the program's main window with its own plug-in
// host and the remote-support programs installed as ./run.sh installs them (the test host
// program under their names); kim is a session link. Asking from the buddy menu
// sends kim the request and starts the viewer, which opens the desktop that kim's side offers
// under the session's code; a request of kim's that lee accepts in the messenger's own question
// offers lee's desktop to the viewer of kim's side, and lee's messenger still takes her clicks. A
// request kim refuses ends the viewer waiting for her at once, and a request to kim signed off
// starts none; lee is told why, once.
#include "BareClient.h"
#include "LoginRoadFixture.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeModel.h"
#include "client/MainCenterPages.h"
#include "client/RemoteControlPrograms.h"
#include "contacts/PlugInHostServices.h"
#include "conversations/uDialogFrm.h"
#include "core/BuddyInfoList.h"
#include "core/MButtonImage.h"
#include "core/SiteSettings.h"
#include "core/uType.h"
#include "fakes/LoopbackAddress.h"
#include "platform/Programs.h"
#include "testserver/MessageServer.h"
#include "testserver/RemoteGateway.h"
#include "testserver/RemoteGatewayPortal.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <csignal>
#include <functional>
#include <vector>

namespace {

class RemoteControlOnLoopback : public LoginRoadFixture
{
protected:
    RemoteControlOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(173))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // This run's settings name the test gateway; the programs the messenger starts read them.
        QFile shipped(qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/site/orlin.conf"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = shipped.readAll().split('\n');
        for (QByteArray &line : lines)
            if (line.startsWith("RemoteRelayAddress="))
                line = "RemoteRelayAddress=" + address.toUtf8();
        QFile site(dir.filePath(QStringLiteral("orlin.conf")));
        ASSERT_TRUE(site.open(QIODevice::WriteOnly));
        site.write(lines.join('\n'));
        site.close();
        previousSite = qgetenv("ORLIN_SITE_SETTINGS");
        qputenv("ORLIN_SITE_SETTINGS", site.fileName().toLocal8Bit());
        // The programs started find each other's windows where this test's window is registered.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());

        testserver::RemoteGateway::Options gate;
        gate.Address = address;
        gate.Cipher = GateCipherSettings::FromSite(SiteSettings::fromFile(site.fileName()));
        gateway = std::make_unique<testserver::RemoteGateway>(gate);
        ASSERT_TRUE(gateway->Listen()) << gateway->Error().toStdString();
        portal = std::make_unique<testserver::RemoteGatewayPortal>(*gateway);
        portal->AcceptNewUsers = true;
        testserver::MessageServer::Options messages;
        messages.Address = address;
        messages.IdentificationText = Identification;
        messageServer = std::make_unique<testserver::MessageServer>(directory, messages);
        ASSERT_TRUE(messageServer->Listen()) << messageServer->Error().toStdString();
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));

        const QString roaming = dir.filePath(QStringLiteral("roaming")) + QLatin1Char('/');
        adjustEnvironment = [base = adjustEnvironment, roaming](TMainWindowEnvironment &env) {
            base(env);
            env.MakePlugInHost = nullptr; // the program's own host
            env.IdentificationText = Identification;
            env.MakeAppInfo = [make = env.MakeAppInfo, roaming] {
                TAppInfo info = make();
                info.RemoteViewerDir = roaming + QStringLiteral("runRemoteViewer/");
                info.RemoteServerDir = roaming + QStringLiteral("runRemoteServer/");
                return info;
            };
        };
        Create();
        window->recordSendBSN = false;
        window->recordOpeners = false;
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        // Installed as ./run.sh installs them: the test host program under both names.
        const QString standIn = QCoreApplication::applicationDirPath() + QStringLiteral("/orlin-testhost");
        for (const QString &program : {AppInfo.RemoteViewerDir + QStringLiteral("runRemoteViewer"),
                                       AppInfo.RemoteServerDir + QStringLiteral("runRemoteServer")}) {
            QDir().mkpath(QFileInfo(program).path());
            ASSERT_TRUE(QFile::link(standIn, program));
        }
        window->show();
    }
    void TearDown() override
    {
        EndPrograms();
        for (TFrm_Dialog *form : std::vector<TFrm_Dialog *>(TFrm_Dialog::Dialogs()))
            delete form;
        kim.reset();
        LoginRoadFixture::TearDown();
        messageServer.reset();
        portal.reset();
        gateway.reset();
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        if (previousSite.isEmpty())
            qunsetenv("ORLIN_SITE_SETTINGS");
        else
            qputenv("ORLIN_SITE_SETTINGS", previousSite);
    }
    static void EndPrograms()
    {
        for (const char *windowClass : {"TControlMainForm", "THostMainForm"})
            for (const platform::ProgramWindowRef &program : platform::FindWindows(QLatin1String(windowClass)))
                ::kill(pid_t(program.Pid), SIGKILL);
    }

    // The session code of the last remote-control request kim heard from lee (20 characters).
    QByteArray RequestKimHeard() const
    {
        static const QRegularExpression request(QStringLiteral("^ReceiveLAU 0 ORG1\\.lee .* 112 ([0-9A-Z]{20}) "));
        QByteArray code;
        for (const QString &call : kim->main.Calls)
            if (const QRegularExpressionMatch m = request.match(call); m.hasMatch())
                code = m.captured(1).toLatin1();
        return code;
    }
    // kim's node in lee's buddy tree, selected, once it shows her online (or signed off).
    QModelIndex SelectKim(bool online = true)
    {
        ShowBuddyTab(*window);
        const TBuddyTreeModel *model = window->BuddyModel();
        QModelIndex node;
        spinUntil([&] {
            for (const QModelIndex &index : model->IndexesOfPerson(DemoId(QStringLiteral("kim")).toUtf8()))
                if (IsOnlineStatus(model->BuddyAt(index)->StatusCode()) == online)
                    node = index;
            return node.isValid();
        });
        if (node.isValid())
            window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"))
                ->selectionModel()
                ->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
        return node;
    }
    // The viewer lee's messenger started, once its window is up.
    static qint64 ViewerPid()
    {
        return platform::FindWindow(QStringLiteral("TControlMainForm")).Pid;
    }
    // The process is gone (a detached child's end is seen in /proc).
    static bool Ended(qint64 pid) { return !QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(pid)); }
    // A click as the window system delivers it to the control's window: a window a modal one
    // blocks does not get it.
    static void Click(QWidget *control)
    {
        ASSERT_NE(control, nullptr);
        QWidget *top = control->window();
        ASSERT_NE(top->windowHandle(), nullptr);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, control->mapTo(top, control->rect().center()));
    }
    static void Trigger(QMenu *menu, const char *item)
    {
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        auto *action = menu->findChild<QAction *>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
    }
    // Starts an installed remote-support program as the messenger starts it.
    void StartSupportProgram(QProcess &process, const QString &program, const QByteArray &sessionCode)
    {
        process.start(program, {QStringLiteral("-Run"), QString::fromLatin1(sessionCode), QStringLiteral("4"),
                                QStringLiteral("0")});
        ASSERT_TRUE(process.waitForStarted(10000)) << program.toStdString();
    }

    QByteArray previousSite, previousRuntime;
    std::unique_ptr<testserver::RemoteGateway> gateway;
    std::unique_ptr<testserver::RemoteGatewayPortal> portal;
    std::unique_ptr<testserver::MessageServer> messageServer;
    std::unique_ptr<BareClient> kim;
};

TEST_F(RemoteControlOnLoopback, AskingFromTheBuddyMenuAsksThePeerAndTheViewerOpensItsDesktop)
{
    ASSERT_TRUE(SelectKim().isValid());
    Trigger(window->BuddyPopups()->Pmu_Buddy_PopBuddy(), "Mui_BuddyRemoteControl");
    // kim's messenger hears the request of the remote-support service.
    ASSERT_TRUE(spinUntil([&] { return !RequestKimHeard().isEmpty(); }, 10000))
        << kim->main.Calls.join(u'\n').toStdString() << "\n"
        << (notices.join(u'\n') + ReadLog("ERROR")).toStdString();
    const QByteArray sessionCode = RequestKimHeard().mid(4, 16);
    // The viewer is up and waits at the gateway for the host of that code.
    ASSERT_TRUE(spinUntil([] { return platform::FindWindow(QStringLiteral("TControlMainForm")).Pid > 0; }, 30000))
        << "the viewer did not start";
    // kim's side, having accepted, offers its desktop under the same code; the viewer opens it.
    QProcess host;
    StartSupportProgram(host, AppInfo.RemoteServerDir + QStringLiteral("runRemoteServer"), sessionCode);
    EXPECT_TRUE(spinUntil([&] { return portal->Calls().contains(QStringLiteral("Control")); }, 30000))
        << portal->Calls().join(u' ').toStdString();
    EndPrograms();
    host.waitForFinished(5000);
}

TEST_F(RemoteControlOnLoopback, ARequestLeeAcceptsOffersHerDesktopToTheViewerOfTheAskingSide)
{
    // lee answers the messenger's question as she would, with its OK button.
    QString question, caption;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("Frm_Confirm") && w->isVisible()) {
                question = w->findChild<QLabel *>(QStringLiteral("Lbl_Confirm"))->text();
                caption = w->windowTitle();
                Click(w->findChild<QWidget *>(QStringLiteral("MImg_OK")));
            }
    });
    answer.start(50);

    // kim's messenger asks as it does from its buddy menu: code 0, the remote-support service.
    const QByteArray fullCode = "REQ1ABCDEFGH12345678";
    kim->Relay(DemoIds("lee"), DemoIds("LAU 0 kim 김하늘 ONL  lee  112 " + fullCode + " 원격제어 127.0.0.1\r\n"));
    ASSERT_TRUE(spinUntil([&] { return !question.isEmpty(); }, 10000)) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(question, QStringLiteral("원격 요청을 수락하시겠습니까?"));
    EXPECT_EQ(caption, QStringLiteral("원격제어"));

    // Accepted: lee's desktop is offered at the gateway under the session's code.
    ASSERT_TRUE(spinUntil([&] { return portal->Calls().contains(QStringLiteral("Host")); }, 30000))
        << portal->Calls().join(u' ').toStdString() << ReadLog("ERROR").toStdString();
    ASSERT_TRUE(spinUntil([] { return platform::FindWindow(QStringLiteral("THostMainForm")).Pid > 0; }, 10000));
    // kim's viewer, started as her messenger starts it, finds that desktop and opens it.
    QProcess viewer;
    StartSupportProgram(viewer, AppInfo.RemoteViewerDir + QStringLiteral("runRemoteViewer"), fullCode.mid(4, 16));
    EXPECT_TRUE(spinUntil([&] { return portal->Calls().contains(QStringLiteral("Control")); }, 30000))
        << portal->Calls().join(u' ').toStdString();

    // The question is gone and lee's own messenger takes her clicks: its tabs switch.
    answer.stop();
    QStackedWidget *center = window->CenterPages()->PC_Main_Center();
    for (const int tab : {TMainCenterPages::UserTab, TMainCenterPages::TeamTab}) {
        const int before = center->currentIndex();
        Click(window->CenterPages()->TabButtonByTag(tab));
        EXPECT_TRUE(spinUntil([&] { return center->currentIndex() != before; }, 5000))
            << "tab " << tab << " did not switch";
    }
}

TEST_F(RemoteControlOnLoopback, ARefusedRequestEndsItsViewerAndIsToldOnce)
{
    ASSERT_TRUE(SelectKim().isValid());
    Trigger(window->BuddyPopups()->Pmu_Buddy_PopBuddy(), "Mui_BuddyRemoteControl");
    ASSERT_TRUE(spinUntil([&] { return !RequestKimHeard().isEmpty(); }, 10000)) << ReadLog("ERROR").toStdString();
    const QByteArray fullCode = RequestKimHeard();
    qint64 viewer = 0;
    ASSERT_TRUE(spinUntil([&] { return (viewer = ViewerPid()) > 0; }, 30000)) << "the viewer did not start";

    // kim answers the question with 취소, as her messenger answers it.
    kim->Relay(DemoIds("lee"), DemoIds("LAU 21 kim 김하늘 ONL  lee  112 " + fullCode + " 원격제어 127.0.0.1\r\n"));
    const QString refused = QStringLiteral("상대방이 원격 요청을 거절하셨습니다.");
    ASSERT_TRUE(spinUntil([&] { return notices.contains(refused); }, 10000)) << notices.join(u'\n').toStdString();
    // The viewer logs out and ends without a word of its own, long before its wait for the host
    // would end in a box.
    EXPECT_TRUE(spinUntil([&] { return Ended(viewer); }, 15000)) << "the viewer kept waiting";
    EXPECT_TRUE(platform::FindWindow(QStringLiteral("TControlMainForm")).isNull());
    EXPECT_EQ(notices, QStringList{refused});
}

TEST_F(RemoteControlOnLoopback, AColleagueSignedOffIsNotAskedAndLeeIsToldWhy)
{
    kim.reset();
    ASSERT_TRUE(SelectKim(false).isValid()) << "kim did not show signed off";
    Trigger(window->BuddyPopups()->Pmu_Buddy_PopBuddy(), "Mui_BuddyRemoteControl");
    const QString offline = QStringLiteral("선택된 사용자는 온라인 상태가 아닙니다.");
    ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }, 10000)) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(notices, QStringList{offline});
    // No viewer waits for a host that cannot come.
    EXPECT_EQ(window->RemoteControl().StartedViewers(), 0);
    spinUntil([] { return false; }, 1000);
    EXPECT_TRUE(platform::FindWindow(QStringLiteral("TControlMainForm")).isNull());
}

} // namespace
