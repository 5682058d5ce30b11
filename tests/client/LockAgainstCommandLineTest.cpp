// kim's messenger against the test service, driven by later starts of the real program as another
// program of the session (or a person at a shell) would: while it is locked no command line signs
// in, signs out into a sign-in, opens one of its windows or unlocks it, and a web login of the id
// alone never sends a password kept from earlier in the run. A login with the password still works.
#include "LaterStart.h"
#include "LoginRoadFixture.h"
#include "fakes/LoopbackAddress.h"
#include "platform/Programs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// The SHA-256 hex of kim's password, as the login carries it.
const QByteArray PasswordForm = "b713a7509c987e40700e17270c6f973ac564712fa530a1f37aa943f00185b32a";

class LockAgainstCommandLine : public LoginRoadFixture
{
protected:
    LockAgainstCommandLine()
        : LoginRoadFixture(orlin::test::Loopback(227))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // Held as the running program holds it, in the test's folder: a later start hands over.
        firstStart = std::make_unique<platform::NamedMutex>(QString::fromLatin1(ProgramEntry::MutexName));
        ASSERT_TRUE(firstStart->isHeld());
        programPath = BuiltOrlin();
        ASSERT_FALSE(programPath.isEmpty()) << "the program is built beside the tests";
        Create();
        // Without 비밀번호 저장 (as on a desktop without a password store) the lock leaves the
        // password in memory, where only the person's unlock may find it.
        if (window->LoginForm()->SavePasswordChecked())
            window->LoginForm()->Img_SavePWClick();
        ASSERT_FALSE(window->LoginForm()->SavePasswordChecked());
        SignInWithThePassword();
    }

    void SignInWithThePassword()
    {
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << notices.join('\n').toStdString();
    }

    // A later start with these arguments; it has handed its command line over when it ends.
    void Run(const QStringList &arguments)
    {
        QByteArray output;
        EXPECT_EQ(RunLaterStart(dir, arguments, output), 0) << output.constData();
        // A login it started has its answer.
        EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState != 1; }));
    }

    // How many logins carried kim's password.
    qsizetype LoginsWithThePassword() const
    {
        const QByteArrayList sent = service->DsBodies() + service->SsBodies();
        return std::count_if(sent.begin(), sent.end(),
                             [](const QByteArray &body) { return body.startsWith("LGN kim " + PasswordForm + ' '); });
    }

    // Signed out, the login form on screen, the main window hidden.
    void ExpectSignedOut()
    {
        EXPECT_EQ(UserInfo->LoginState, 0);
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(window->LoginForm()->isVisible());
        EXPECT_FALSE(service->LoggedIn().contains(QStringLiteral("kim")));
    }

    std::unique_ptr<platform::NamedMutex> firstStart;
};

TEST_F(LockAgainstCommandLine, ALockedMessengerSignedOutIsNotSignedInAgainWithoutThePassword)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);

    Run({QStringLiteral("/logout"), QStringLiteral("kim"), QStringLiteral("1")});
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }));
    Run({QStringLiteral("/login"), QStringLiteral("kim"), QString(), QStringLiteral("W")});
    Run({});
    ExpectSignedOut();
    // Nor does the direct login of the tray's menu find a password kept from the locked session.
    window->MI_File_DirectLoginClick();
    EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState != 1; }));
    ExpectSignedOut();
    EXPECT_EQ(LoginsWithThePassword(), 1);

    SignInWithThePassword();
    EXPECT_EQ(LoginsWithThePassword(), 2);
}

TEST_F(LockAgainstCommandLine, ALockedMessengerTakesNoLoginFromTheCommandLine)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    for (const char *id : {"kim", "lee"}) {
        Run({QStringLiteral("/login"), QString::fromLatin1(id), QString(), QStringLiteral("W")});
        EXPECT_EQ(UserInfo->LoginState, 2) << id;
        EXPECT_TRUE(UserInfo->Locked) << id;
        EXPECT_EQ(UserInfo->LoginID, QStringLiteral("kim")) << id;
        EXPECT_FALSE(window->isVisible()) << id;
    }
    EXPECT_EQ(LoginsWithThePassword(), 1);
    // Nor does it open a composer or a chat for another program.
    Run({QStringLiteral("/sendmsg"), QStringLiteral("kim"), QStringLiteral("ORG1.lee"), QStringLiteral("lee"),
         QStringLiteral("hello"), QString(), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1")});
    Run({QStringLiteral("/senddialog"), QStringLiteral("kim"), QStringLiteral("ORG1.lee"), QStringLiteral("lee")});
    QCoreApplication::processEvents(); // the posted commands
    EXPECT_TRUE(window->Calls.filter(QStringLiteral("Open")).isEmpty()) << window->Calls.join('\n').toStdString();

    // A start without arguments brings the unlock prompt, where the password opens the lock.
    Run({});
    QWidget *prompt = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("Frm_LockPrompt") && top->isVisible())
                prompt = top;
        return prompt != nullptr;
    }));
    EXPECT_FALSE(window->isVisible());
    auto *password = prompt->findChild<QLineEdit *>(QStringLiteral("Edt_Password"));
    ASSERT_NE(password, nullptr);
    QTest::keyClicks(password, QStringLiteral("orlin1234"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return !UserInfo->Locked && window->isVisible(); }));
    // Unlocked, the same command opens the chat.
    Run({QStringLiteral("/senddialog"), QStringLiteral("kim"), QStringLiteral("ORG1.lee"), QStringLiteral("lee")});
    EXPECT_TRUE(spinUntil([&] { return !window->Calls.filter(QStringLiteral("OpenDialogWindow")).isEmpty(); }));
}

// A lost connection is no unlock: the sign-in again comes back under the same lock, with the
// password kept in memory and nowhere else; the command line still opens nothing of it.
TEST_F(LockAgainstCommandLine, ALockedMessengerThatLostItsConnectionComesBackLocked)
{
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    ServiceDropsAndComesBack();
    ASSERT_FALSE(HasFatalFailure());
    CountDownToTheSignInAgain();
    EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState != 1; }));
    EXPECT_EQ(UserInfo->LoginState, 2);
    EXPECT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->LoginForm()->isVisible());
    EXPECT_EQ(LoginsWithThePassword(), 1) << "the sign-in again, with the password it had";

    Run({QStringLiteral("/senddialog"), QStringLiteral("kim"), QStringLiteral("ORG1.lee"), QStringLiteral("lee")});
    QCoreApplication::processEvents(); // the posted command
    EXPECT_TRUE(window->Calls.filter(QStringLiteral("Open")).isEmpty()) << window->Calls.join('\n').toStdString();
    EXPECT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(LockAgainstCommandLine, AWebLoginOfTheIdAloneAfterASignOutSendsNoKeptPassword)
{
    window->MI_File_LogoutClick();
    ASSERT_EQ(UserInfo->LoginState, 0);
    Run({QStringLiteral("/login"), QStringLiteral("kim"), QString(), QStringLiteral("W")});
    ExpectSignedOut();
    EXPECT_EQ(LoginsWithThePassword(), 1);

    SignInWithThePassword();
    EXPECT_EQ(LoginsWithThePassword(), 2);
}

} // namespace
