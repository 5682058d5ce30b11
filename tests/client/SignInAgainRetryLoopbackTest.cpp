// kim's messenger signed in against the test service, which stops (web, dispatch and session
// servers, as a restart does) for longer than the 30 s countdown of the sign-in again: the
// messenger keeps trying at growing intervals without a box and without forgetting the password,
// says on the login form and in the tray when it tries next, and signs in with the presence kim
// had once the service is back. The service's own refusal ends the tries with its box, as does
// the person's cancel. The test is the clock.
#include "LoginRoadFixture.h"
#include "WindowWatcher.h"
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
    // The waiting line as drawn: inside the waiting panel (and so the form), its text within its
    // own box, clear of the waiting picture above it and of the cancel button below.
    void ExpectTheLineReadWhole()
    {
        QWidget *form = window->LoginForm();
        auto *line = form->findChild<QLabel *>(QStringLiteral("Lbl_Loging"));
        ASSERT_NE(line, nullptr);
        QWidget *panel = line->parentWidget();
        const std::string said = line->text().toStdString();
        EXPECT_TRUE(panel->rect().contains(line->geometry())) << said;
        EXPECT_TRUE(form->rect().contains(QRect(panel->mapTo(form, QPoint()), panel->size())));
        const int flags = int(line->alignment()) | (line->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect text = QFontMetrics(line->font()).boundingRect(line->contentsRect(), flags, line->text());
        EXPECT_TRUE(line->contentsRect().contains(text)) << said;
        const QRect drawn(line->mapTo(panel, text.topLeft()), text.size());
        for (const char *neighbour : {"Image4", "BImg_LogingCancel"}) {
            auto *w = panel->findChild<QWidget *>(QLatin1String(neighbour));
            ASSERT_NE(w, nullptr) << neighbour;
            EXPECT_FALSE(drawn.intersects(w->geometry())) << said << " over " << neighbour;
        }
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

// The line on the waiting panel is read whole, the longest one too: the wait of five minutes after
// the third failed try. The control: the countdown's own line, before any try.
class WaitingLine : public SignInAgainRetries, public ::testing::WithParamInterface<int>
{};

TEST_P(WaitingLine, IsReadWholeWithinTheForm)
{
    const int failedTries = GetParam();
    ASSERT_NO_FATAL_FAILURE(StopTheService());
    for (int tries = 1; tries <= failedTries; ++tries) {
        ASSERT_TRUE(CountDownAndTry()) << tries;
        ASSERT_EQ(UserInfo->LoginState, 1) << notices.join('|').toStdString();
    }
    const int left = failedTries ? TReLoginCountdown::WaitAfter(failedTries) : TReLoginCountdown::Seconds - 1;
    if (!failedTries)
        window->ReLogin()->Tm_ReLoginTimer();
    const QString line = QString::fromUtf8("%1 초 후 다시 로그인합니다.").arg(left);
    ASSERT_EQ(StatusLine(), failedTries ? QString::fromUtf8("연결이 끊어졌습니다. ") + line : line);
    ExpectTheLineReadWhole();
}

INSTANTIATE_TEST_SUITE_P(Tries, WaitingLine, ::testing::Values(0, 3), [](const auto &info) {
    return info.param ? std::string("AfterThreeFailedTries") : std::string("TheCountdown");
});

// A form already on screen stays as it is through the failed tries: not mapped again, and not
// taking the focus from what the person does meanwhile. The control: the person opening the
// messenger from the tray brings the form to the front.
TEST_F(SignInAgainRetries, FailedTriesLeaveTheShownFormWhereItIs)
{
    // The next start, as every day: the messenger remembers kim's id and makes its form with it.
    Create();
    ASSERT_EQ(UserInfo->LoginID, QStringLiteral("kim"));
    TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
    ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
    window->ReLogin()->Tm_ReLogin()->setInterval(3600000);
    ASSERT_NO_FATAL_FAILURE(StopTheService());
    ASSERT_TRUE(window->LoginForm()->isVisible());
    QWidget work;
    work.setObjectName(QStringLiteral("Work"));
    work.show();
    window->Mui_OpenClick(nullptr);
    EXPECT_TRUE(spinUntil([&] { return QApplication::activeWindow() == window->LoginForm(); }, 5000));
    // Back to work.
    work.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &work; }, 5000));

    WindowWatcher watcher;
    for (int tries = 1; tries <= 2; ++tries) {
        ASSERT_TRUE(CountDownAndTry()) << tries;
        ASSERT_EQ(UserInfo->LoginState, 1) << notices.join('|').toStdString();
        ASSERT_EQ(window->ReLogin()->FailedTries(), tries);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_TRUE(watcher.Shown.isEmpty()) << watcher.Shown.join('|').toStdString();
    EXPECT_EQ(QApplication::activeWindow(), &work);
}
