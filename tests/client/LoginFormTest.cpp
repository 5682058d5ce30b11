// The login form: input checks, the check boxes, the status line and the certificate login.

#include "client/CertificateLogin.h"
#include "client/LoginFormFont.h"
#include "client/LoginFormPictures.h"
#include "client/uLoginFrm.h"
#include "core/UserInfo.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Stands in for the program around the form and records what the form asks of it, in order. The
// opened page is kept apart from the list, so a test can expect an empty list while a browser page
// has been opened.
class RecordingLoginHost : public LoginFormHost
{
public:
    QStringList calls;
    QUrl opened;
    void StartLogin() override { calls << QStringLiteral("StartLogin"); }
    void Logout(bool showLoginForm) override { calls << QStringLiteral("Logout %1").arg(showLoginForm); }
    void ShowOptionForm(QWidget *) override { calls << QStringLiteral("Options"); }
    void StoreLoginSettings() override { calls << QStringLiteral("Store"); }
    void ShowInformation(const QString &caption, const QString &text) override
    {
        calls << caption + QLatin1Char('|') + text;
    }
    QString WebServerAddress() override { return QStringLiteral("127.0.0.1"); }
    void OpenBrowser(const QUrl &url) override { opened = url; }
    // Tests set this before Create, because the form already shows its boxes according to the
    // answer when it is made.
    bool keepsPasswords = true;
    bool CanKeepPassword() override { return keepsPasswords; }
};

class LoginFormTest : public ::testing::Test
{
protected:
    // The form works on this record itself, so tests change it after Create and read the results
    // back from it. The record and the host are declared before the form and are thus destroyed
    // after it.
    TUserInfo user{QFont(), QString()};
    RecordingLoginHost host;
    std::unique_ptr<TFrm_Login> form;

    // Not done in a SetUp, because the constructor reads the record and each test must fill that
    // in first.
    void Create() { form = std::make_unique<TFrm_Login>(user, host); }
    // Looks a widget up by its object name. An unknown name or a wrong type gives null, which the
    // tests use without a check, so renaming a widget in the form breaks them.
    template<class T> T *Find(const char *name) { return form->findChild<T *>(QString::fromLatin1(name)); }
    QLineEdit *Id() { return Find<QLineEdit>("Edt_ID"); }
    QLineEdit *Pw() { return Find<QLineEdit>("Edt_PW"); }
    void Type(const QString &id, const QString &pw)
    {
        Id()->setText(id);
        Pw()->setText(pw);
    }
};

TEST_F(LoginFormTest, TheFormOpensWithTheSavedLoginAndItsShape)
{
    user.LoginID = QStringLiteral("demo01");
    user.Password = QStringLiteral("secret");
    user.SaveIdPw3 = false;
    user.AutoLogin3 = true; // automatic login implies a saved password
    Create();
    EXPECT_EQ(form->size(), QSize(252, 383));
    EXPECT_EQ(Id()->text(), QStringLiteral("demo01"));
    EXPECT_EQ(Pw()->text(), QString()); // the password was not saved when the form was made
    // The constructor turns this on because of the automatic login, yet the password edit above
    // stayed empty: it follows the value from before that correction.
    EXPECT_TRUE(user.SaveIdPw3);
    EXPECT_TRUE(form->SavePasswordChecked());
    EXPECT_TRUE(form->AutoLoginChecked());
    EXPECT_EQ(Id()->maxLength(), 20);
    EXPECT_EQ(Pw()->echoMode(), QLineEdit::Password);
    Pw()->setText(QStringLiteral("abc"));
    EXPECT_EQ(Pw()->displayText(), QStringLiteral("***"));
    // The form is never shown in this test, so isVisible would be false for every child. isHidden
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(Find<QLabel>("Lbl_Info")->isHidden());
    EXPECT_TRUE(Find<QWidget>("Pnl_Waiting_Login")->isHidden());
    EXPECT_TRUE(Find<QWidget>("BImg_Login2")->isHidden());
    EXPECT_EQ(Find<QLabel>("Lbl_SavePW")->text(), QStringLiteral("비밀번호저장"));
    EXPECT_EQ(Find<QLabel>("Lbl_AutoLogin")->text(), QStringLiteral("자동로그인"));
    // The corners of the background are cut away.
    EXPECT_FALSE(form->mask().contains(QPoint(0, 0)));
    // About the middle of the 252 by 383 form, so a mask that is empty altogether fails here.
    EXPECT_TRUE(form->mask().contains(QPoint(126, 190)));

    form->SetWaiting(true);
    EXPECT_FALSE(Find<QWidget>("Pnl_Waiting_Login")->isHidden());
    EXPECT_TRUE(Find<QWidget>("Pnl_ID")->isHidden());
    EXPECT_FALSE(Find<QWidget>("BImg_Login2")->isEnabled());
}

TEST_F(LoginFormTest, TheLoginButtonChecksTheInputAndKeepsTheIdAsTyped)
{
    user.SaveIdPw3 = false;
    Create();
    // Blanks alone count as no input for both edits. Each refused input must leave exactly one
    // entry in the list, so neither a store nor a login start may slip in beside the message.
    const struct
    {
        const char *id, *pw, *message;
    } refused[] = {
        {"", "pw", "Tavin군 메신저|아이디를 입력하세요."},
        {"   ", "pw", "Tavin군 메신저|아이디를 입력하세요."},
        {"demo01", "  ", "Tavin군 메신저|비밀번호를 입력하세요"},
    };
    for (const auto &c : refused) {
        // The list is compared as a whole, so the message of the previous round must go first.
        host.calls.clear();
        Type(QString::fromUtf8(c.id), QString::fromUtf8(c.pw));
        form->BImg_LoginClick();
        EXPECT_EQ(host.calls, QStringList{QString::fromUtf8(c.message)}) << c.id;
    }

    host.calls.clear();
    // Values as a certificate login leaves them. The login with typed input has to replace the
    // method and clear the code.
    user.LoginMethod = QStringLiteral("C");
    user.CertCode = QStringLiteral("old");
    Type(QStringLiteral(" demo01 "), QStringLiteral("pw"));
    form->BImg_LoginClick();
    // The order counts: the settings are stored before the login starts.
    EXPECT_EQ(host.calls, (QStringList{"Store", "StartLogin"}));
    // The blanks matter only for the check on empty input; the id goes into the record with them.
    EXPECT_EQ(user.LoginID, QStringLiteral(" demo01 "));
    EXPECT_EQ(user.Password, QStringLiteral("pw"));
    EXPECT_EQ(user.StatusCode, QByteArray("ONL"));
    EXPECT_EQ(user.LoginMethod, QStringLiteral("N"));
    EXPECT_TRUE(user.CertCode.isEmpty());
    EXPECT_TRUE(Pw()->text().isEmpty()); // not saved: the edit is emptied
}

TEST_F(LoginFormTest, ACommandLineLoginIgnoresTheEditsAndIsNotStored)
{
    Create();
    // With this kind the empty edits are not checked and the id in the record stays. The login
    // uses the kind up, so the next click is an ordinary one unless it is set again.
    user.LoginKind = QStringLiteral("W");
    user.LoginID = QStringLiteral("fromcmd");
    Type(QString(), QString());
    form->BImg_LoginClick();
    EXPECT_EQ(host.calls, QStringList{"StartLogin"});
    EXPECT_EQ(user.LoginID, QStringLiteral("fromcmd"));
    EXPECT_TRUE(user.LoginKind.isEmpty());

    host.calls.clear();
    user.LoginKind = QStringLiteral("L");
    // The edit holds an id but the record does not, and the form still asks for one. For this kind
    // the check therefore looks at the record and not at what was typed.
    user.LoginID.clear();
    Type(QStringLiteral("typed"), QStringLiteral("pw"));
    form->BImg_LoginClick();
    EXPECT_EQ(host.calls, QStringList{"Tavin군 메신저|아이디를 입력하세요."});
}

TEST_F(LoginFormTest, AutomaticLoginChecksSavePasswordAndLeavesItCheckedWhenSwitchedOff)
{
    user.SaveIdPw3 = false;
    user.AutoLogin3 = false;
    Create();
    EXPECT_FALSE(form->SavePasswordChecked());
    // The dependency runs one way: switching automatic login on also switches saving on, while
    // switching it off leaves saving as it is.
    form->Img_AutoLoginClick();
    EXPECT_TRUE(form->AutoLoginChecked());
    EXPECT_TRUE(form->SavePasswordChecked());
    form->Img_AutoLoginClick();
    EXPECT_FALSE(form->AutoLoginChecked());
    EXPECT_TRUE(form->SavePasswordChecked());
    EXPECT_TRUE(user.SaveIdPw3);

    // A click on the label acts like a click on the box; it copies the edits to the user record.
    Type(QStringLiteral("id1"), QStringLiteral("pw1"));
    // The press alone triggers the toggle; no release is sent. Saving is on at this point, so one
    // press turns it off.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Find<QLabel>("Lbl_SavePW"), &press);
    EXPECT_FALSE(form->SavePasswordChecked());
    EXPECT_EQ(user.LoginID, QStringLiteral("id1"));
    EXPECT_EQ(user.Password, QStringLiteral("pw1"));
}

TEST_F(LoginFormTest, WithoutAPasswordStoreNeitherBoxClaimsToKeepItAndThePersonIsToldOnce)
{
    host.keepsPasswords = false;
    // Settings written where a store answered; here nothing could be read.
    user.LoginID = QStringLiteral("demo01");
    user.SaveIdPw3 = true;
    user.AutoLogin3 = true;
    Create();
    // The record came in with both settings on, so the boxes follow the host's answer and not the
    // record alone.
    EXPECT_FALSE(form->SavePasswordChecked());
    EXPECT_FALSE(form->AutoLoginChecked());
    EXPECT_TRUE(host.calls.isEmpty()) << "nothing is said before the person asks";

    const QString told = TFrm_Login::Caption + QLatin1Char('|') + TFrm_Login::NoPasswordStoreText;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Labels and boxes are both pressed, for both settings. The list is not cleared between the
    // presses, so its single entry afterwards shows that the first press gave the message and the
    // other three stayed silent.
    for (const char *box : {"Lbl_SavePW", "Img_SavePW", "Img_AutoLogin", "Lbl_AutoLogin"}) {
        QApplication::sendEvent(Find<QLabel>(box), &press);
        EXPECT_FALSE(form->SavePasswordChecked()) << box;
        EXPECT_FALSE(form->AutoLoginChecked()) << box;
    }
    EXPECT_EQ(host.calls, QStringList{told});

    Type(QStringLiteral("demo01"), QStringLiteral("pw1"));
    form->BImg_LoginClick();
    // The login must leave both settings off in the record too, or it would go on claiming a saved
    // password that no store holds.
    EXPECT_FALSE(user.SaveIdPw3);
    EXPECT_FALSE(user.AutoLogin3);
    EXPECT_TRUE(Pw()->text().isEmpty()) << "the form shows what a next start will show";
}

TEST_F(LoginFormTest, EnterLogsInAndEscapeOnlyHides)
{
    Create();
    // The form has to be shown first. A form that was never shown counts as hidden, and the check
    // after Escape would pass without Escape doing anything.
    form->show();
    Type(QStringLiteral("demo01"), QStringLiteral("pw"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Enter goes to the password edit, where the focus would be after typing, while Escape below
    // goes to the form itself.
    QApplication::sendEvent(Pw(), &enter);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("StartLogin")));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &escape);
    EXPECT_TRUE(form->isHidden());
    // Escape has reached the host with nothing to undo, so the logout expected as the last entry
    // comes from this cancel. The 1 in it is the request to show the login form.
    form->BImg_LogingCancelClick();
    EXPECT_EQ(host.calls.last(), QStringLiteral("Logout 1"));
}

TEST_F(LoginFormTest, TheStatusLineShowsTheCountdownInOrangeAndOtherwiseTheGreyText)
{
    Create();
    auto *label = Find<QLabel>("Lbl_Loging");
    // Without a login under way the given text is ignored and the label keeps its first text. That
    // text has a space after the second word part, which tells it from the grey text checked at
    // the end.
    user.LoginState = 0;
    form->SetLoginStatusText(QStringLiteral("ignored"), QColor(), true);
    EXPECT_EQ(label->text(), QStringLiteral("로그인 중입니다."));

    user.LoginState = 1;
    form->SetLoginStatusText(QStringLiteral("5초 후 다시 로그인합니다."), QColor(0x00, 0x80, 0xFF), true);
    EXPECT_EQ(label->text(), QStringLiteral("5초 후 다시 로그인합니다."));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("#0080ff")));
    // With the last argument false both the text and the colour passed in are ignored, and the
    // form puts its own in their place.
    form->SetLoginStatusText(QStringLiteral("unused"), QColor(Qt::black), false);
    EXPECT_EQ(label->text(), QStringLiteral("로그인중입니다."));
    EXPECT_TRUE(label->styleSheet().contains(QStringLiteral("#868686")));
}

// The browser's last step: a GET of the return address.
QByteArray BrowserReturn(const QUrl &page, const QByteArray &pathAndQuery)
{
    // The page address carries the return address as a query value. Host and port are taken from
    // there, because the form decides where it listens.
    const QUrl back(QUrlQuery(page).queryItemValue(QStringLiteral("return")));
    QTcpSocket socket;
    socket.connectToHost(back.host(), back.port());
    // An empty answer starts with no status line, so a failed connection shows up as a failed
    // check in the caller.
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + pathAndQuery + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // A running event loop, not a blocking read, lets objects on this same thread accept the
    // request and answer it. The loop ends when the other side closes, or after two seconds with
    // whatever has arrived by then.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { answer += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    return answer;
}

TEST_F(LoginFormTest, TheCertificatePageReturnsOnlyACodeThatStartsACertificateLogin)
{
    Create();
    // The record is filled so that the empty id and password at the end prove that the certificate
    // login cleared them.
    user.LoginID = QStringLiteral("someone");
    user.Password = QStringLiteral("pw");
    form->BImg_Login2Click();
    const QUrl page = host.opened;
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:6935/epki/index"));
    const QUrl back(QUrlQuery(page).queryItemValue(QStringLiteral("return")));
    EXPECT_EQ(back.host(), QStringLiteral("127.0.0.1"));
    // Belongs to this one wait. The page gets it in its address and has to hand it back with the
    // code.
    const QByteArray state = QUrlQuery(page).queryItemValue(QStringLiteral("state")).toLatin1();

    // An answer without this wait's state is refused and the wait goes on.
    EXPECT_TRUE(BrowserReturn(page, "/?cmpCode=X1&state=wrong").startsWith("HTTP/1.1 400"));
    // The refused request must not use up the wait, or the proper answer below would find nobody
    // listening.
    EXPECT_TRUE(form->CertificateLogin()->Waiting());
    EXPECT_TRUE(host.calls.isEmpty());

    // The code is percent-encoded in the address: CMP%2B42 has to arrive in the record as CMP+42.
    EXPECT_TRUE(BrowserReturn(page, "/?cmpCode=CMP%2B42&state=" + state).startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(form->CertificateLogin()->Waiting());
    // Unlike a login with typed input, this one stores no settings before it starts.
    EXPECT_EQ(host.calls, QStringList{"StartLogin"});
    EXPECT_EQ(user.LoginMethod, QStringLiteral("C"));
    EXPECT_EQ(user.CertCode, QStringLiteral("CMP+42"));
    EXPECT_TRUE(user.LoginID.isEmpty());
    EXPECT_TRUE(user.Password.isEmpty());
}

TEST_F(LoginFormTest, AnUnansweredCertificateWaitEndsWithoutALogin)
{
    Create();
    form->BImg_Login2Click();
    EXPECT_FALSE(Find<QWidget>("BImg_Login")->isEnabled());
    // The wait is cut to one millisecond and started afresh, so it runs out well within the 30
    // milliseconds the event loop is given.
    form->CertificateLogin()->WaitTimer()->setInterval(1);
    form->CertificateLogin()->WaitTimer()->start();
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(form->CertificateLogin()->Waiting());
    EXPECT_TRUE(Find<QWidget>("BImg_Login")->isEnabled());
    // The end of the wait is silent: no login, no logout and no message. The ordinary login
    // button, which was disabled during the wait, works again.
    EXPECT_TRUE(host.calls.isEmpty());
}

// The start draws the form's pictures on a worker, with that thread's fonts: the form gets the
// same pictures it would draw itself, the texts on the buttons included.
TEST(LoginFormPicturesAhead, DrawnOnTheStartsWorkerAsOnTheSpot)
{
    const QStringList names = {QStringLiteral("BMP_LOGIN_BG"), QStringLiteral("BMP_LOGIN_LOGO_ON"),
                               QStringLiteral("BMP_LOGIN_CAPTIONICON"), QStringLiteral("BMP_LOGIN_BTN_LOGIN"),
                               QStringLiteral("BMP_BTN_CHECKBOX_2")};
    // These are drawn before the early look-up exists, so they are made with the ordinary fonts.
    // Moving this below it would compare two drawings made the same way.
    QList<QImage> onTheSpot;
    for (const QString &name : names)
        onTheSpot << LoginFormPictures::Drawn(name).toImage();

    // Works by its lifetime: the early look-up applies until the end of the test, so each picture
    // in the loop is drawn under it. It needs a name, as an unnamed object would be gone at the
    // end of the line.
    const LoginFormFont::TEarlyLookUp early;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QImage ahead = LoginFormPictures::Drawn(names[i]).toImage();
        // Two null images compare equal, so without this check a picture that was drawn in neither
        // way would pass.
        EXPECT_FALSE(ahead.isNull()) << names[i].toStdString();
        EXPECT_EQ(ahead, onTheSpot[i]) << names[i].toStdString();
    }
}

} // namespace
