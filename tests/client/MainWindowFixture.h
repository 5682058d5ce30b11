#pragma once
// A main window built in a temporary world: registry, data folder and program folder of its own,
// a fake tray and idle source, message boxes that answer from a script, and the service windows
// recorded instead of opened.

#include "client/LocalListeners.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/ProgramEntry.h"
#include "contacts/PlugInHostServices.h"
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/UserInfo.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/RecordingCalls.h"
#include "fakes/RecordingContacts.h"
#include "fakes/RecordingConversations.h"
#include "fakes/RecordingHistory.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingTransfer.h"
#include "platform/Messages.h"
#include "platform/Programs.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

// A skinned login opens on the organisation tab; tests of the buddy tab click its tab first.
inline void ShowBuddyTab(TFrm_Main_Orlin &window)
{
    window.OnMsgBox_TabMenuClick(window.CenterPages()->TabButtonByTag(TMainCenterPages::UserTab));
}

class FakeTray final : public TrayIcon
{
public:
    void Show(const QIcon &, const QString &tip) override
    {
        shown = true;
        tipText = tip;
    }
    void Remove() override
    {
        shown = false;
        ++removals;
    }
    bool IsShown() const override { return shown; }
    QString Tip() const override { return tipText; }
    void SetMenu(QMenu *) override {}
    void ShowBalloon(const QString &title, const QString &text, int iconKind, int timeoutMs) override
    {
        balloons << QStringLiteral("%1|%2|%3|%4").arg(title, text).arg(iconKind).arg(timeoutMs);
    }

    bool shown = false;
    QString tipText;
    int removals = 0;
    // "title|text|icon kind|time-out" of every balloon.
    QStringList balloons;
};

class FakeIdle final : public IdleSource
{
public:
    explicit FakeIdle(bool works)
        : works(works)
    {}
    bool Install() override { return installed = works; }
    void Remove() override { installed = false; }
    bool Installed() const override { return installed; }
    qint64 IdleMs() const override { return idleMs; }

    bool works;
    bool installed = false;
    qint64 idleMs = 0;
};

// The window with its service windows recorded.
class RecordingOrlin : public TFrm_Main_Orlin, public RecordingCalls
{
public:
    using TFrm_Main_Orlin::TFrm_Main_Orlin;

    // What the openers answer: a window, or null (refused).
    QWidget *openerAnswer = this;
    // The people handed to the last opener.
    TArrBuddyInfo lastBuddies;
    // Off: the window's own openers run (with the recording services of the fixture).
    bool recordOpeners = true;

    TDialogOpened OpenDialogWindow(const TArrBuddyInfo &buddies) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenDialogWindow(buddies);
        Record("OpenDialogWindow", People(buddies));
        return {openerAnswer, false};
    }
    QWidget *OpenSendMsgWindow(const TArrBuddyInfo &buddies, bool newWindow) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenSendMsgWindow(buddies, newWindow);
        Record("OpenSendMsgWindow", People(buddies), newWindow);
        return openerAnswer;
    }
    QWidget *OpenSendFileWindow(const TArrBuddyInfo &buddies) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenSendFileWindow(buddies);
        Record("OpenSendFileWindow", People(buddies));
        return openerAnswer;
    }
    QWidget *OpenSendSMSWindow(const TArrBuddyInfo &buddies) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenSendSMSWindow(buddies);
        Record("OpenSendSMSWindow", People(buddies));
        return openerAnswer;
    }
    QWidget *OpenWriteEmail(const TArrBuddyInfo &buddies) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenWriteEmail(buddies);
        Record("OpenWriteEmail", People(buddies));
        return openerAnswer;
    }
    QWidget *OpenRemoteControl(const TArrBuddyInfo &buddies) override
    {
        if (!recordOpeners)
            return TFrm_Main_Orlin::OpenRemoteControl(buddies);
        Record("OpenRemoteControl", People(buddies));
        return openerAnswer;
    }
    QWidget *OpenSendMsgTo(const TArrBuddyInfo &buddies, int offlineChoice, bool confirmRequest,
                           const QStringList &files, const QString &text) override
    {
        Record("OpenSendMsgTo", People(buddies), offlineChoice, confirmRequest, files.join(QLatin1Char('|')), text);
        return openerAnswer;
    }
    // Buddy requests (move, copy, add, delete, block, information) are recorded instead of sent
    // when a test asks for it.
    bool recordBuddyRequests = false;
    int SendBAD(const QByteArray &id, const QByteArray &group, const QByteArray &third, int flag) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBAD(id, group, third, flag);
        Record("SendBAD", id, group, third);
        return 1;
    }
    void SendLUA(quint8 linkType, const QByteArray &name, const QByteArray &path, const QByteArray &groupId,
                 const QByteArray &kind) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendLUA(linkType, name, path, groupId, kind);
        Record("SendLUA", int(linkType), name, path, groupId, kind);
    }
    void SendBMV(const QByteArray &id, const QByteArray &from, const QByteArray &to, const QByteArray &fourth) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBMV(id, from, to, fourth);
        Record("SendBMV", id, from, to, fourth);
    }
    void SendBCP(const QByteArray &id, const QByteArray &from, const QByteArray &to, const QByteArray &fourth) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBCP(id, from, to, fourth);
        Record("SendBCP", id, from, to, fourth);
    }
    void SendBDE(const QByteArray &id, const QByteArray &group, const QByteArray &flag, bool confirm) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBDE(id, group, flag, confirm);
        Record("SendBDE", id, group, flag, confirm);
    }
    void SendGDE(const QByteArray &kind, const QByteArray &groupId) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendGDE(kind, groupId);
        Record("SendGDE", kind, groupId);
    }
    void SendBBL(const QByteArray &id, const QByteArray &flag) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBBL(id, flag);
        Record("SendBBL", id, flag);
    }
    void SendBIN(quint8 kind, const QByteArray &key, const QByteArray &id, const QByteArray &origin) override
    {
        if (!recordBuddyRequests)
            return TFrm_Main_Orlin::SendBIN(kind, key, id, origin);
        Record("SendBIN", kind, key, id, origin);
    }
    // Buddy-status requests are recorded instead of sent unless a test asks for the real ones.
    bool recordSendBSN = true;
    void SendBSN(const QByteArray &ids, const QByteArray &kind, const QByteArray &flag) override
    {
        if (!recordSendBSN)
            return TFrm_Main_Orlin::SendBSN(ids, kind, flag);
        Record("SendBSN", ids, kind, flag);
    }
    // Notification pop-ups are recorded instead of shown when a test asks for it.
    bool recordNotifyPopups = false;
    void ShowNotifyPopup(bool autoClose, bool playSound, int kind, const QString &message, std::shared_ptr<void> data,
                         bool force) override
    {
        if (!recordNotifyPopups)
            return TFrm_Main_Orlin::ShowNotifyPopup(autoClose, playSound, kind, message, std::move(data), force);
        Record("ShowNotifyPopup", autoClose, playSound, kind, message, force);
    }
    void GetTopClassName(const QByteArray &orgCode, QByteArray &name) override
    {
        name = orgCode == "org" ? QByteArray("Org Name") : QByteArray();
    }
    void GetTopClassOrder(const QByteArray &orgCode, QByteArray &order) override
    {
        order = orgCode == "org" ? QByteArray("7") : QByteArray();
    }
    // Off: the window's own SendCSN runs.
    bool recordSendCSN = false;
    void SendCSN(bool confirm, const QByteArray &status, const QByteArray &message) override
    {
        if (recordSendCSN)
            Record("SendCSN", confirm, status, message);
        else
            TFrm_Main_Orlin::SendCSN(confirm, status, message);
    }

    // Each person as id/name/status/relation[/mobile][/email].
    QString People(const TArrBuddyInfo &buddies)
    {
        lastBuddies = buddies;
        QStringList people;
        for (const TBuddyInfo &b : buddies) {
            QString person = QString::fromUtf8(b.UID() + '/' + b.Name() + '/' + b.StatusCode() + '/' +
                                               QByteArray::number(b.RelationState()));
            if (!b.Mobile().isEmpty())
                person += QStringLiteral("/m:") + QString::fromUtf8(b.Mobile());
            if (!b.Email().isEmpty())
                person += QStringLiteral("/e:") + QString::fromUtf8(b.Email());
            people << person;
        }
        return people.join(QLatin1Char(','));
    }
};

template<typename Done> bool spinUntil(Done done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class MainWindowFixture : public ::testing::Test
{
protected:
    // The last byte of the loopback address the window's peer servers listen on.
    static constexpr int PeerServersHost = 253;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousRegistry = platform::registryFolder();
        platform::setRegistryFolder(dir.filePath(QStringLiteral("registry")));
        // Where a program started with XDG_RUNTIME_DIR set to the temporary folder looks too.
        ipcFolder = dir.filePath(QStringLiteral("orlin"));
        ASSERT_TRUE(QDir().mkpath(ipcFolder));
        QFile::setPermissions(ipcFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        platform::setProgramsFolder(ipcFolder);
        // Start-with-the-session entries of the options go to the temporary folder.
        previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    void TearDown() override
    {
        window.reset();
        program.reset();
        TLogThread::Flush();
        ClearAppInfo();
        platform::setProgramsFolder(QString());
        platform::setRegistryFolder(previousRegistry);
        if (previousConfigHome.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    QString DataDir() const { return dir.filePath(QStringLiteral("data")) + QLatin1Char('/'); }
    QString LogDir() const { return DataDir() + QStringLiteral("LOG/CT/"); }

    // Builds the window as the program would with this command line (after the program path).
    void Create(const QStringList &arguments = {}, bool idleWorks = true)
    {
        TMainWindowEnvironment env;
        env.CommandLine = QStringList{programPath} + arguments;
        env.MakeAppInfo = [this] {
            TAppInfo info;
            info.LogSubDir = QStringLiteral("LOG/CT");
            info.AppDir = dir.filePath(QStringLiteral("app")) + QLatin1Char('/');
            info.AppVersion = QStringLiteral("8.0.0");
            info.DataDir = DataDir();
            return info;
        };
        env.WebServer = QStringLiteral("127.0.0.1");
        env.Today = [this] {
            return today;
        };
        auto trayFake = std::make_unique<FakeTray>();
        tray = trayFake.get();
        env.Tray = std::move(trayFake);
        auto idleFake = std::make_unique<FakeIdle>(idleWorks);
        idle = idleFake.get();
        env.Idle = std::move(idleFake);
        env.Secrets = &secrets;
        // Free ports the system picks: another messenger on this machine may hold 6990/6991.
        env.PeerServerPorts = {0, 0};
        // Tests of the window install recording plug-in hosts of their own; tests of the real
        // host ask for it in adjustEnvironment.
        env.MakePlugInHost = [](TFrm_Main_Orlin &) { return std::unique_ptr<PlugInHostServices>(); };
        env.AskYesNo = [this](const QString &text) {
            questions << text;
            const bool yes = answers.empty() ? true : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return yes;
        };
        env.ShowInfo = [this](const QString &caption, const QString &text) {
            captions << caption;
            notices << text;
        };
        if (recordServices) {
            env.Conversations = &conversations;
            env.Contacts = &contacts;
            env.Transfer = &transfer;
        }
        if (adjustEnvironment)
            adjustEnvironment(env);
        // Made as the program makes it; what the test gave above stays.
        window.reset();
        program = std::make_unique<ProgramEntry::Program>();
        if (soundPlayer)
            program->SetAudio(nullptr, soundPlayer, QString());
        window = ProgramEntry::MakeMainWindow<RecordingOrlin>(*program, std::move(env));
        // The peer servers listen on an address of this test process only.
        window->LocalListeners()->SetBindAddress(QHostAddress(orlin::test::Loopback(PeerServersHost)));
        // The panels the program builds once the login form is on screen, built now.
        if (completeStart)
            window->CompleteStart();
    }

    // The window made next keeps its history in a recording fake (recordedHistory).
    void RecordHistory()
    {
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.MakeHistory = [this] {
                auto fake = std::make_unique<RecordingHistory>();
                recordedHistory = fake.get();
                return fake;
            };
        };
    }

    // Hides what the program shows: the main window and, before a login, the login form.
    void HideProgram()
    {
        window->hide();
        if (window->LoginForm())
            window->LoginForm()->hide();
    }
    // Whether the program shows itself: the main window, or the login form until a login.
    bool ProgramShown() const
    {
        return window->isVisible() || (window->LoginForm() && window->LoginForm()->isVisible());
    }

    // The state of a logged-in user "org.kim" (login id "kim").
    void LogIn()
    {
        UserInfo->LoginState = 2;
        UserInfo->LoginID = QStringLiteral("kim");
        UserInfo->UserID = QStringLiteral("org.kim");
    }

    QString ReadLog(const QString &kind) const
    {
        // The start banner is written by the window's system-information worker.
        if (window)
            window->SystemInfoText();
        TLogThread::Flush();
        QString text;
        const QDir folder(LogDir());
        for (const QString &name : folder.entryList({kind + QStringLiteral("*.log")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    QTemporaryDir dir;
    QString previousRegistry;
    QByteArray previousConfigHome;
    QString ipcFolder;
    QString programPath = QStringLiteral("/opt/orlin/Orlin");
    QDate today = QDate(2026, 3, 31);
    FakeSecretStore secrets;
    FakeTray *tray = nullptr;
    FakeIdle *idle = nullptr;
    std::deque<bool> answers;
    QStringList questions;
    QStringList notices;
    QStringList captions;
    // With recordServices the window's chat, contacts and transfer windows are these recording
    // fakes (the recording contacts offer an unlock window); otherwise the program's own.
    bool recordServices = false;
    RecordingConversations conversations;
    RecordingContacts contacts;
    RecordingTransfer transfer;
    // Off: the window is left as its construction leaves it, before the login form was painted.
    bool completeStart = true;
    // The clip player the program's event sounds and options play on (null: none).
    platform::SoundPlayer *soundPlayer = nullptr;
    // Changes a test makes to the environment before the window is built.
    std::function<void(TMainWindowEnvironment &)> adjustEnvironment;
    RecordingHistory *recordedHistory = nullptr;
    // The program's other windows; they outlive the main window.
    std::unique_ptr<ProgramEntry::Program> program;
    std::unique_ptr<RecordingOrlin> window;
};
