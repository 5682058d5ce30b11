// lee's messenger locked with a chat to kim open and a note from kim nobody has read, when the
// test service goes away under it: an event watcher on the application sees no window the lock
// hides come up (only the login form and the lock's own windows), no plug-in is told of an
// unlock, and the sign-in again comes back under the same lock, which the password opens.
#include "BareClient.h"
#include "ChatLoopbackFixture.h"
#include "WindowWatcher.h"
#include "conversations/uRecvMsgFrm.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingPlugInHost.h"
#include "protocol/uMsgPacketInfo.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace {

class LockThroughADrop : public ChatLoopbackFixture
{
protected:
    LockThroughADrop()
        : ChatLoopbackFixture(orlin::test::Loopback(44))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        const auto base = adjustEnvironment;
        adjustEnvironment = [this, base](TMainWindowEnvironment &env) {
            base(env);
            env.MakePlugInHost = [this](TFrm_Main_Orlin &) {
                auto host = std::make_unique<RecordingPlugInHost>();
                plugIns = host.get();
                return std::unique_ptr<PlugInHostServices>(std::move(host));
            };
        };
        StartAndSignIn(QStringLiteral("lee"));
        if (HasFatalFailure())
            return;
        kim = std::make_unique<BareClient>(QStringLiteral("CERT-KIM-0001"));
        ASSERT_TRUE(kim->Login(address));
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock

        // A chat with kim on screen, and kim's note, shown and not read.
        ASSERT_TRUE(spinUntil([&] { return IsOnlineStatus(Kim().StatusCode()); }, 5000));
        chat = window->OpenDialogWindow({Kim()}).Window;
        ASSERT_FALSE(chat.isNull());
        chat->show();
        TMsgPacketSend send("1", QByteArray(), "U1", "N-7", "kim", Cp949::fromUnicode(QStringLiteral("김하늘")),
                            "{\\rtf1 hi\\par}", QStringLiteral("hi"), QDateTime(), 0);
        send.AddRecv(QStringLiteral("lee"), QStringLiteral("이바다"));
        send.MakePacket();
        TMsgPacketData packet;
        TMsgPacket chunk = TMsgPacketRecv(send.Frame, true).Packet;
        packet.AddPacket(chunk);
        ASSERT_TRUE(packet.Combine(true, false));
        ASSERT_TRUE(Windows().ViewRecvMsg(packet, false, true));
        ASSERT_FALSE(TFrm_RecvMsg::Forms().empty());
        note = TFrm_RecvMsg::Forms().back();
        ASSERT_TRUE(note->isVisible());
        ASSERT_TRUE(window->isVisible());
    }
    void TearDown() override
    {
        CloseChats();
        kim.reset();
        ChatLoopbackFixture::TearDown();
    }
    TBuddyInfo Kim() const
    {
        const TBuddyInfo *kim = UserInfo->BuddyList().FindBuddy(DemoId("kim").toUtf8(), "-1", KindSet({1}));
        return kim ? *kim : TBuddyInfo();
    }
    // The session's connection is cut: the service goes; the login form says it waits.
    void TheServiceGoes()
    {
        service.reset();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }));
        QTest::qWait(100); // what a drop shows comes at once
    }
    // The person at the unlock prompt the tray's double click brings.
    void TypeIntoTheUnlockPrompt(const QString &password)
    {
        window->Mui_OpenClick(nullptr);
        QWidget *prompt = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("Frm_LockPrompt") && top->isVisible())
                    prompt = top;
            return prompt != nullptr;
        }));
        auto *edit = prompt->findChild<QLineEdit *>(QStringLiteral("Edt_Password"));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, password);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QStringList UnlocksTold() const { return plugIns->Calls.filter(QStringLiteral("SendLockStateToAll false")); }

    std::unique_ptr<BareClient> kim;
    RecordingPlugInHost *plugIns = nullptr;
    QPointer<QWidget> chat;
    QPointer<QWidget> note;
};

} // namespace

TEST_F(LockThroughADrop, ADropWhileLockedShowsNothingTheLockHidesAndTheSignInAgainStaysLocked)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    ASSERT_FALSE(window->isVisible());
    ASSERT_FALSE(chat->isVisible());
    ASSERT_FALSE(note->isVisible());
    ASSERT_EQ(plugIns->Calls.filter(QStringLiteral("SendLockStateToAll true")).size(), 1);

    WindowWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(TheServiceGoes());
    const QStringList lockOwn{QStringLiteral("Frm_Login"), QStringLiteral("Frm_NotifyPopup"),
                              QStringLiteral("Frm_LockPrompt")};
    for (const QString &shown : watcher.Shown)
        EXPECT_TRUE(lockOwn.contains(shown)) << "shown on the locked screen: " << shown.toStdString();
    EXPECT_TRUE(UnlocksTold().isEmpty()) << plugIns->Calls.join('|').toStdString();

    // Back under the same lock, signed in by itself with the password it kept.
    testserver::LoginService::Options options;
    options.Address = address;
    options.IdentificationText = Identification;
    service = std::make_unique<testserver::LoginService>(directory, options);
    ASSERT_TRUE(service->Listen()) << service->Error().toStdString();
    CountDownToTheSignInAgain();
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << notices.join('|').toStdString();
    QTest::qWait(100);
    EXPECT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(window->isVisible());
    for (const QString &shown : watcher.Shown)
        EXPECT_TRUE(lockOwn.contains(shown)) << "shown on the locked screen: " << shown.toStdString();
    EXPECT_TRUE(UnlocksTold().isEmpty()) << plugIns->Calls.join('|').toStdString();
    EXPECT_TRUE(tray->tipText.endsWith(QString::fromUtf8("잠금 상태"))) << tray->tipText.toStdString();

    // Only the password opens it.
    TypeIntoTheUnlockPrompt(QStringLiteral("wrong"));
    EXPECT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(window->isVisible());
    TypeIntoTheUnlockPrompt(QStringLiteral("orlin1234"));
    EXPECT_TRUE(spinUntil([&] { return !UserInfo->Locked && window->isVisible(); }, 5000));
    EXPECT_EQ(UnlocksTold().size(), 1);
}

// A sign-out while locked (another program's "/logout") ends the lock with the session, showing
// nothing it hid; the password goes with it.
TEST_F(LockThroughADrop, ASignOutWhileLockedShowsTheLoginFormAlone)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    WindowWatcher watcher;
    const QStringList command{programPath, QStringLiteral("/logout"), QStringLiteral("lee"), QStringLiteral("1")};
    QString id, password, kind;
    window->ParseCommandLine(&command, id, password, kind);
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }));
    QTest::qWait(100);
    const QStringList lockOwn{QStringLiteral("Frm_Login"), QStringLiteral("Frm_NotifyPopup"),
                              QStringLiteral("Frm_LockPrompt")};
    EXPECT_FALSE(UserInfo->Locked);
    EXPECT_TRUE(UserInfo->Password.isEmpty());
    for (const QString &shown : watcher.Shown)
        EXPECT_TRUE(lockOwn.contains(shown)) << "shown at the locked sign-out: " << shown.toStdString();
    EXPECT_TRUE(UnlocksTold().isEmpty()) << plugIns->Calls.join('|').toStdString();
}

// The control: the same drop unlocked brings up the login form alone.
TEST_F(LockThroughADrop, ADropWhileUnlockedShowsTheLoginFormAlone)
{
    WindowWatcher watcher;
    ASSERT_NO_FATAL_FAILURE(TheServiceGoes());
    for (const QString &shown : watcher.Shown)
        EXPECT_EQ(shown, QStringLiteral("Frm_Login")) << watcher.Shown.join('|').toStdString();
    EXPECT_TRUE(watcher.Shown.contains(QStringLiteral("Frm_Login")));
    EXPECT_TRUE(UnlocksTold().isEmpty());
}

// A sign-out while locked ends the lock with the session and closes the session's windows without
// a question: nothing the lock hid comes up, and no plug-in hears of an unlock. Between the tries of
// a locked sign-in again (the waiting panel's cancel) as while signed in (another program's
// "/logout", the control).
class SignOutWhileLocked : public LockThroughADrop, public ::testing::WithParamInterface<bool>
{};

TEST_P(SignOutWhileLocked, AsksNothingAndShowsNothingTheLockHid)
{
    const bool betweenTheTries = GetParam();
    QStringList asked;
    Windows().Context().Ask = [&](QWidget *, const QString &text, QMessageBox::StandardButtons) {
        asked << text;
        return QMessageBox::Yes;
    };
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    if (betweenTheTries) {
        ASSERT_NO_FATAL_FAILURE(TheServiceGoes());
        ASSERT_TRUE(UserInfo->Locked);
        ASSERT_FALSE(chat.isNull()) << "kept through the drop";
    }

    WindowWatcher watcher;
    if (betweenTheTries) {
        window->LoginForm()->BImg_LogingCancelClick();
    } else {
        const QStringList command{programPath, QStringLiteral("/logout"), QStringLiteral("lee"), QStringLiteral("1")};
        QString id, password, kind;
        window->ParseCommandLine(&command, id, password, kind);
    }
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }));
    QTest::qWait(100);
    EXPECT_FALSE(UserInfo->Locked);
    EXPECT_TRUE(chat.isNull());
    EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
    const QStringList lockOwn{QStringLiteral("Frm_Login"), QStringLiteral("Frm_NotifyPopup"),
                              QStringLiteral("Frm_LockPrompt")};
    for (const QString &shown : watcher.Shown)
        EXPECT_TRUE(lockOwn.contains(shown)) << "shown at the locked sign-out: " << shown.toStdString();
    EXPECT_TRUE(UnlocksTold().isEmpty()) << plugIns->Calls.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(When, SignOutWhileLocked, ::testing::Bool(), [](const auto &info) {
    return std::string(info.param ? "BetweenTheTriesOfASignInAgain" : "SignedIn");
});
