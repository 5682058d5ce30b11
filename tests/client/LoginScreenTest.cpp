// The first thing a person sees: the main window with the login form. With ORLIN_SCREENSHOT set
// to a file name the window is saved as a picture too (under Xvfb: QT_QPA_PLATFORM=xcb).
#include "MainWindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

using LoginScreen = MainWindowFixture;

TEST_F(LoginScreen, TheLoginFormTakesIdAndPasswordAndStartsALogin)
{
    Create();
    ASSERT_TRUE(window->isVisible());
    auto *id = window->findChild<QLineEdit *>(QStringLiteral("Edt_ID"));
    auto *password = window->findChild<QLineEdit *>(QStringLiteral("Edt_PW"));
    auto *login = window->findChild<QPushButton *>(QStringLiteral("Btn_Login"));
    ASSERT_TRUE(id && password && login);
    EXPECT_TRUE(id->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // Without an id the button does nothing.
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(UserInfo->LoginState, 0);

    QTest::keyClicks(id, QStringLiteral("kim"));
    QTest::keyClicks(password, QStringLiteral("orlin1234"));
    QString shownId, shownPassword;
    ASSERT_TRUE(window->LoginFormFields(shownId, shownPassword));
    EXPECT_EQ(shownId, "kim");

    const QString screenshot = qEnvironmentVariable("ORLIN_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        QTest::qWait(200);
        EXPECT_TRUE(window->grab().save(screenshot));
    }

    ASSERT_EQ(window->Tm_LoginLimit()->interval(), 30000);
    window->Tm_LoginLimit()->setInterval(100); // the limit, shortened for the test
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(UserInfo->LoginState, 1);
    EXPECT_EQ(UserInfo->LoginID, "kim");
    EXPECT_FALSE(login->isEnabled()) << "one login at a time";
    EXPECT_TRUE(window->Tm_LoginLimit()->isActive());

    // No answer within the login limit: back to the form, ready again.
    EXPECT_TRUE(spinUntil([&] { return UserInfo->LoginState == 0; }));
    EXPECT_TRUE(login->isEnabled());
    EXPECT_EQ(id->text(), "kim");
}

} // namespace
