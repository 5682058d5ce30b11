// kim's messenger signed in against the test service, which stops (web, dispatch and session
// servers, as a restart does) for longer than the 30 s countdown of the sign-in again: the
// messenger keeps trying at growing intervals without a box and without forgetting the password,
// says on the login form and in the tray when it tries next, and signs in with the presence kim
// had once the service is back. The service's own refusal ends the tries with its box, as does
// the person's cancel. The test is the clock.
#include "LoginRoadFixture.h"
#include "fakes/LoopbackAddress.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

namespace {

class SignInAgainRetries : public LoginRoadFixture
{
protected:
    SignInAgainRetries()
        : LoginRoadFixture(orlin::test::Loopback(43))
    {}

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        window->SendCSN(true, "BSY", QByteArray());
        ASSERT_TRUE(spinUntil([&] { return UserInfo->StatusCode == "BSY"; }, 5000));
        window->ReLogin()->Tm_ReLogin()->setInterval(3600000); // the test is the clock
    }

    // The whole service goes, as a stopped test service: its web server too.
    void StopTheService()
    {
        service.reset();
        web.reset();
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 1; }));
    }
    // Back at the same address, with these users.
    void StartTheService(testserver::UserDirectory &users)
    {
        web = std::make_unique<testserver::WebServer>(testserver::WebServer::Options{address});
        ASSERT_TRUE(web->Listen()) << web->Error().toStdString();
        testserver::OrganisationFiles::Publish(*web, users);
        testserver::LoginService::Options options;
        options.Address = address;
        options.IdentificationText = Identification;
        service = std::make_unique<testserver::LoginService>(users, options);
        ASSERT_TRUE(service->Listen()) << service->Error().toStdString();
    }
    // The countdown runs out and the try starts; true once it is over (signed in, or waiting
    // again, or signed out).
    bool CountDownAndTry()
    {
        const int left = window->ReLogin()->SecondsLeft();
        for (int tick = 0; tick <= left; ++tick)
            window->ReLogin()->Tm_ReLoginTimer();
        return spinUntil([&] { return window->ReLogin()->Tm_ReLogin()->isActive() || UserInfo->LoginState != 1; });
    }
    QString StatusLine()
    {
        auto *status = window->LoginForm()->findChild<QLabel *>(QStringLiteral("Lbl_Loging"));
        return status ? status->text() : QString();
    }
    static bool AMessageBoxIsShown()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(top) && top->isVisible())
                return true;
        return false;
    }

    // kim's password no longer what his messenger keeps.
    testserver::UserDirectory ChangedPasswords()
    {
        QFile file(qEnvironmentVariable("ORLIN_SOURCE_DIR") + QStringLiteral("/testserver/data/demo-users.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray json = file.readAll();
        const QByteArray kept = directory.FindById(QStringLiteral("kim"))->PasswordSha256;
        json.replace(kept, QByteArray(kept.size(), '0'));
        testserver::UserDirectory users;
        QString error;
        EXPECT_TRUE(users.LoadJson(json, &error)) << error.toStdString();
        EXPECT_NE(users.FindById(QStringLiteral("kim"))->PasswordSha256, kept);
        return users;
    }

    // The service stays away for that many tries, then comes back: the sign-in again gets
    // through with kim's presence, having said nothing but the line and the tray.
    void ServiceAwayForTries(int failedTries)
    {
        ASSERT_NO_FATAL_FAILURE(StopTheService());
        EXPECT_TRUE(window->LoginForm()->isVisible());
        for (int tries = 1; tries <= failedTries; ++tries) {
            ASSERT_TRUE(CountDownAndTry()) << tries;
            ASSERT_EQ(UserInfo->LoginState, 1) << "try " << tries << " gave up: " << notices.join('|').toStdString();
            EXPECT_EQ(window->ReLogin()->FailedTries(), tries);
            EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
            EXPECT_FALSE(AMessageBoxIsShown());
            EXPECT_EQ(UserInfo->Password, QStringLiteral("orlin1234")) << "the next try needs it";
            EXPECT_EQ(UserInfo->StatusCode, "BSY");
            // The wait grows to five minutes and stays there; the form and the tray say so.
            const int wait = TReLoginCountdown::WaitAfter(tries);
            EXPECT_EQ(window->ReLogin()->SecondsLeft(), wait) << tries;
            window->ReLogin()->Tm_ReLoginTimer();
            const QString line = QString::fromUtf8("연결이 끊어졌습니다. %1 초 후 다시 로그인합니다.").arg(wait - 1);
            EXPECT_EQ(StatusLine(), line);
            EXPECT_TRUE(window->LoginForm()->isVisible());
            EXPECT_TRUE(tray->tipText.endsWith(line)) << tray->tipText.toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(StartTheService(directory));
        ASSERT_TRUE(CountDownAndTry());
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << notices.join('|').toStdString();
        EXPECT_TRUE(service->LoggedIn().contains(QStringLiteral("kim")));
        EXPECT_EQ(AnnouncedPresences(), QByteArrayList{"BSY"});
        EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
        EXPECT_FALSE(window->ReLogin()->Active());
        EXPECT_FALSE(window->ReLogin()->Tm_ReLogin()->isActive());
    }
};

} // namespace

TEST_F(SignInAgainRetries, AServiceAwayLongerThanTheCountdownIsTriedAgainUntilItIsBack)
{
    ServiceAwayForTries(4);
}

// The control: back within the countdown, the first try gets through.
TEST_F(SignInAgainRetries, AServiceBackWithinTheCountdownIsSignedInAtTheFirstTry)
{
    ServiceAwayForTries(0);
}

TEST_F(SignInAgainRetries, TheServicesRefusalEndsTheTriesWithItsBox)
{
    ASSERT_NO_FATAL_FAILURE(StopTheService());
    ASSERT_TRUE(CountDownAndTry());
    ASSERT_EQ(UserInfo->LoginState, 1) << notices.join('|').toStdString();
    testserver::UserDirectory changed = ChangedPasswords();
    ASSERT_NO_FATAL_FAILURE(StartTheService(changed));
    ASSERT_TRUE(CountDownAndTry());
    EXPECT_TRUE(spinUntil([&] { return !notices.isEmpty(); }, 5000));
    EXPECT_EQ(UserInfo->LoginState, 0);
    EXPECT_FALSE(window->ReLogin()->Active());
    EXPECT_FALSE(window->ReLogin()->Tm_ReLogin()->isActive());
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_TRUE(Edit("Edt_PW")->isVisible()) << "the form takes the password again";
}

// The waiting panel's cancel is the person's sign-out: no try follows.
TEST_F(SignInAgainRetries, TheCancelOnTheWaitingPanelEndsTheTries)
{
    ASSERT_NO_FATAL_FAILURE(StopTheService());
    ASSERT_TRUE(CountDownAndTry());
    ASSERT_EQ(UserInfo->LoginState, 1) << notices.join('|').toStdString();
    ASSERT_TRUE(window->ReLogin()->Active());
    window->LoginForm()->BImg_LogingCancelClick();
    EXPECT_EQ(UserInfo->LoginState, 0);
    EXPECT_FALSE(window->ReLogin()->Active());
    EXPECT_FALSE(window->ReLogin()->Tm_ReLogin()->isActive());
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
}
