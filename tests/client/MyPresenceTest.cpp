// The user's own presence: tray picture and tip, status menus, unread notes, lock, auto-away.

#include "client/MyPresence.h"
#include "client/IdleSource.h"
#include "client/TrayIcon.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QCryptographicHash>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Exercises presence, tray, lock, auto-away and web-page opening without a desktop, a server or
// real waiting. RecordingTray and ScriptedIdle stand in for the system, and the fixture's hooks
// write to or read from its fields. TMyPresence and TTrayState work on the same TUserInfo, so a
// status set through the presence can be followed into the user, the menu, the labels and the
// tray. Timer handlers are called directly, each call being one tick.
class RecordingTray final : public TrayIcon
{
public:
    // The icon is ignored, so tests check the picture through TTrayState::ImageIndex and just the
    // tip here.
    void Show(const QIcon &, const QString &text) override
    {
        shown = true;
        tip = text;
    }
    void Remove() override { shown = false; }
    bool IsShown() const override { return shown; }
    QString Tip() const override { return tip; }
    void SetMenu(QMenu *) override {}
    void ShowBalloon(const QString &, const QString &, int, int) override {}
    bool shown = false;
    QString tip;
};

// Reports itself installed and returns the milliseconds a test puts in idleMs, so hours of idling
// pass in one assignment.
class ScriptedIdle final : public IdleSource
{
public:
    bool Install() override { return true; }
    void Remove() override {}
    bool Installed() const override { return true; }
    qint64 IdleMs() const override { return idleMs; }
    qint64 idleMs = 0;
};

class PresenceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        // Counts as signed in: the tests below show that 0 forces the status to OFF and that 1
        // keeps auto-away from acting.
        user->LoginState = 2;
        user->UserName = QStringLiteral("홍길동");
        user->Password = QStringLiteral("secret");
        tray = std::make_unique<TTrayState>(*user, trayIcon);
        TMyPresence::THooks hooks;
        hooks.CheckStatusMenus = [this](int index) {
            checkedMenu = index;
        };
        hooks.ShowLabels = [this](const QString &, const QString &status, const QString &line) {
            statusLabel = status;
            customLine = line;
        };
        hooks.GetUnreadCount = [this] {
            return unread;
        };
        hooks.TopUnreadSender = [] {
            return QStringLiteral("김철수");
        };
        // The text doubles as the open flag: showing stores it, closing empties it, so an empty
        // text means no pop-up.
        hooks.UnreadPopupOpen = [this] {
            return !popup.isEmpty();
        };
        hooks.ShowUnreadPopup = [this](const QString &text) {
            popup = text;
        };
        hooks.CloseUnreadPopup = [this] {
            popup.clear();
        };
        hooks.OpenMainWindow = [this] {
            ++opened;
        };
        // Without the flag the hook stays unset, which the presence takes as having no server to
        // check a password.
        if (withServerCheck)
            hooks.AskServerToVerify = [this](const QString &typed) {
                askedServer << typed;
            };
        presence = std::make_unique<TMyPresence>(*user, *tray, hooks);
    }

    bool withServerCheck = false;
    // Declared in order of dependence. Members are destroyed in reverse, so the presence goes
    // before the tray state, and that before the icon and the user it refers to.
    std::unique_ptr<TUserInfo> user;
    RecordingTray trayIcon;
    std::unique_ptr<TTrayState> tray;
    std::unique_ptr<TMyPresence> presence;
    // checkedMenu starts at -1 because 0 is a real menu item.
    int checkedMenu = -1, unread = 0, opened = 0;
    QString statusLabel, customLine, popup;
    QStringList askedServer;
};

TEST(PresenceTable, MenuItemAndTrayPictureOfEveryCode)
{
    // Menu item and picture are separate numberings: ONL and OFF share item 0 but not the picture,
    // AWY and AAW share both, and an unknown code gets the values of OFF.
    struct Case
    {
        const char *code;
        int menu, image;
    } cases[] = {{"OFF", 0, 0}, {"ONL", 0, 1}, {"BSY", 3, 3}, {"AWY", 1, 4}, {"AAW", 1, 4},
                 {"MOM", 2, 5}, {"EAT", 5, 6}, {"MET", 6, 7}, {"PHO", 4, 8}, {"???", 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(StatusMenuIndex(c.code), c.menu) << c.code;
        EXPECT_EQ(StatusTrayImage(c.code), c.image) << c.code;
    }
    for (int i = 0; i < TTrayImages::Count; ++i)
        EXPECT_FALSE(TTrayImages::Image(i).isNull()) << i;
}

TEST_F(PresenceFixture, StatusReachesMenusLabelsAndTray)
{
    // The code is accepted in lower case and stored in upper case; a message of blanks counts as
    // none, so the label shows the prompt text.
    presence->SetMyStatus("bsy", QStringLiteral("   "));
    EXPECT_EQ(user->StatusCode, "BSY");
    EXPECT_EQ(checkedMenu, 3);
    // StatusNames has its own order: BSY is entry 2 there but menu item 3.
    EXPECT_EQ(statusLabel, "(" + StatusNames[2] + ")");
    EXPECT_TRUE(user->StatusMessage.isEmpty());
    EXPECT_EQ(customLine, QStringLiteral("내 대화명 설정하기"));
    EXPECT_EQ(trayIcon.tip, QStringLiteral("Tavin군 메신저 - 로그인되어 있음 (") + StatusNames[2] + ")");
    EXPECT_EQ(tray->ImageIndex(), 3);

    // An unknown code becomes ONL while signed in. With LoginState 0 even a valid ONL becomes OFF.
    presence->SetMyStatus("XYZ", QStringLiteral("회의 준비"));
    EXPECT_EQ(user->StatusCode, "ONL");
    EXPECT_EQ(customLine, QStringLiteral("회의 준비"));
    user->LoginState = 0;
    presence->SetMyStatus("ONL", {});
    EXPECT_EQ(user->StatusCode, "OFF");

    // A picture number out of range falls back to 0, and the 200-character tip is cut to TipMax.
    tray->SetTrayIcon(99, QString(200, QLatin1Char('x')));
    EXPECT_EQ(tray->ImageIndex(), 0);
    EXPECT_EQ(trayIcon.tip.size(), TTrayState::TipMax);
    // The login animation alternates between pictures 0 and 1, one step a tick.
    tray->Tm_LogingTimer();
    EXPECT_EQ(tray->ImageIndex(), 0);
    tray->Tm_LogingTimer();
    EXPECT_EQ(tray->ImageIndex(), 1);
    EXPECT_EQ(trayIcon.tip, QStringLiteral("Tavin군 메신저 - 로그인 하는 중"));
}

TEST_F(PresenceFixture, UnreadNotesBlinkAndShowThePopupUntilTheLastIsRead)
{
    presence->SetMyStatus("ONL", {});
    // One unread note names its sender in the pop-up; with two, the text gives the count instead.
    unread = 1;
    presence->CheckNewMsg(true);
    EXPECT_EQ(popup, QStringLiteral("김철수님이 보낸 쪽지가 있습니다."));
    EXPECT_TRUE(tray->Tm_NewMsg()->isActive());
    // The first tick shows the new-note picture and the count, the second goes back to the picture
    // of the status, 1 for ONL.
    tray->Tm_NewMsgTimer();
    EXPECT_EQ(tray->ImageIndex(), TTrayImages::NewNoteImage);
    EXPECT_EQ(trayIcon.tip, QStringLiteral("Tavin군 메신저 - 새 쪽지 1개"));
    tray->Tm_NewMsgTimer();
    EXPECT_EQ(tray->ImageIndex(), 1);

    // An open pop-up follows the count even when no pop-up was asked for.
    unread = 2;
    presence->CheckNewMsg(false);
    EXPECT_EQ(popup, QStringLiteral("읽지 않은 쪽지가 2개 있습니다."));

    // A count of zero wins over the request for a pop-up: it closes the open one, stops the
    // blinking and restores the status picture.
    unread = 0;
    presence->CheckNewMsg(true);
    EXPECT_TRUE(popup.isEmpty());
    EXPECT_FALSE(tray->Tm_NewMsg()->isActive());
    EXPECT_EQ(tray->ImageIndex(), 1);
}

TEST_F(PresenceFixture, LockShowsOnTheTrayAndOpensOnlyForTheRightPassword)
{
    // A login without a password hash and without a server check cannot be locked.
    EXPECT_FALSE(presence->CanLock());
    EXPECT_FALSE(presence->SetMessengerLock(true, false));
    EXPECT_FALSE(user->Locked);
    // Nor can one whose hash is the digest of the empty password (an id-only login, a server echo).
    presence->PasswordHash = QStringLiteral("E3B2C5CD9BE92FA1984B0B6918EE88DB17C7F0CD1CFD3D4BF3F873A0200E62BC");
    // The digest is in upper case here and in lower case in the server test, and both must be
    // recognised, so the comparison has to ignore case.
    EXPECT_FALSE(presence->CanLock());
    EXPECT_FALSE(presence->SetMessengerLock(true, false));

    presence->PasswordHash =
        QString::fromLatin1(QCryptographicHash::hash("secret", QCryptographicHash::Sha256).toHex());
    presence->SetMyStatus("ONL", {});
    ASSERT_TRUE(presence->SetMessengerLock(true, false));
    // A status set while locked is kept but not shown: tip and picture stay those of the lock, and
    // picture 3 of BSY appears after the unlock.
    presence->SetMyStatus("BSY", {});
    EXPECT_EQ(trayIcon.tip, QStringLiteral("Tavin군 메신저 - 잠금 상태"));
    EXPECT_EQ(tray->ImageIndex(), TTrayImages::LockedImage);
    // Input is compared exactly as typed, with no trimming and no change of case.
    for (const QString &wrong : {QString(), QStringLiteral("Secret"), QStringLiteral("secret ")})
        EXPECT_FALSE(presence->TryUnlock(wrong)) << wrong.toStdString();
    EXPECT_TRUE(user->Locked);
    EXPECT_TRUE(presence->TryUnlock(QStringLiteral("secret")));
    EXPECT_FALSE(user->Locked);
    // One opening in total: the right password opened the main window and the three wrong ones did
    // not.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(user->Password, QStringLiteral("secret"));
    EXPECT_EQ(tray->ImageIndex(), 3);
}

// Sets the flag before the base SetUp, because the hooks are handed over when the presence is
// constructed there.
class ServerCheckedLock : public PresenceFixture
{
protected:
    void SetUp() override
    {
        withServerCheck = true;
        PresenceFixture::SetUp();
    }
};

TEST_F(ServerCheckedLock, WithoutAHashTheServerDecidesAndAnEmptyPasswordIsNeverSent)
{
    presence->PasswordHash = QStringLiteral("e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    // The hash alone would forbid this lock; it is allowed because the server can check the
    // password.
    ASSERT_TRUE(presence->SetMessengerLock(true, false));
    EXPECT_FALSE(presence->TryUnlock(QString()));
    EXPECT_TRUE(askedServer.isEmpty());
    // False here means not yet unlocked: the typed text has gone to the server, and the lock stays
    // until ServerVerified(true) arrives.
    EXPECT_FALSE(presence->TryUnlock(QStringLiteral("typed")));
    EXPECT_EQ(askedServer, QStringList{QStringLiteral("typed")});
    EXPECT_TRUE(user->Locked);
    presence->ServerVerified(false);
    EXPECT_TRUE(user->Locked);
    presence->ServerVerified(true);
    EXPECT_FALSE(user->Locked);
}

TEST(AutoAway, OnlyOnlineTurnsAwayAndOnlyAutoAwayComesBack)
{
    TUserInfo user{QFont(), QString()};
    user.LoginState = 2;
    user.AutoAway = true;
    ScriptedIdle idle;
    QList<QByteArray> sent;
    int locks = 0;
    TAutoAway away(
        user, idle,
        [&](const QByteArray &status) {
            // Storing the code at once lets the loop below read the result of a send from
            // StatusCode.
            sent << status;
            user.StatusCode = status; // the server's CSN answer
        },
        [&] { ++locks; });
    // The last two numbers are running totals over the steps, not counts for one step. Ten minutes
    // are 600 seconds, so 599 leaves ONL alone and 600 sends AAW; the lock is added just when
    // autoLock is set and the status really turns away.
    struct Step
    {
        int minutes;
        const char *status;
        qint64 idleSeconds;
        bool autoLock;
        const char *after;
        int sends, locks;
    } steps[] = {
        {0, "ONL", 100000, false, "ONL", 0, 0}, // switched off by a time of 0
        {10, "ONL", 599, false, "ONL", 0, 0},   {10, "ONL", 600, false, "AAW", 1, 0},
        {10, "AAW", 5, false, "AAW", 1, 0}, // input only returns it at an idle time of 0
        {10, "AAW", 0, false, "ONL", 2, 0},     {10, "BSY", 5000, true, "BSY", 2, 0}, // busy never changes by itself
        {10, "BSY", 0, true, "BSY", 2, 0},      {10, "ONL", 600, true, "AAW", 3, 1},
    };
    for (const Step &s : steps) {
        // Status and settings are set afresh in each step, so what carries over is the two totals.
        user.AutoAwayTime = s.minutes;
        user.StatusCode = s.status;
        user.AutoLock = s.autoLock;
        idle.idleMs = s.idleSeconds * 1000;
        away.Tm_AutoAwayTimer();
        EXPECT_EQ(user.StatusCode, s.after) << s.status << " idle " << s.idleSeconds;
        EXPECT_EQ(sent.size(), s.sends) << s.status << " idle " << s.idleSeconds;
        EXPECT_EQ(locks, s.locks);
    }
    // AutoAwayTime is still 10 minutes and 10,000 seconds are far beyond it, so the login state
    // alone holds the status back.
    user.LoginState = 1;
    user.StatusCode = "ONL";
    idle.idleMs = 10'000'000;
    away.Tm_AutoAwayTimer();
    EXPECT_EQ(user.StatusCode, "ONL");
}

TEST(OpenWebPage, OnlyWebAddressesOpen)
{
    QStringList opened;
    // Records what would be opened, so no browser starts.
    const auto open = [&](const QString &url) {
        opened << url;
        return true;
    };
    for (const char *url : {"http://intra.example/a?b=1&c=2", "HTTPS://intra.example/"})
        EXPECT_TRUE(OpenWebPage(QString::fromLatin1(url), open)) << url;
    // An address without a scheme is refused like the foreign schemes; nothing is put in front of
    // it.
    for (const char *url : {"", "javascript:alert(1)", "file:///etc/passwd", "mailto:a@b", "intra.example"})
        EXPECT_FALSE(OpenWebPage(QString::fromLatin1(url), open)) << url;
    // Two entries for the two accepted addresses: the refused ones did not reach the opener at
    // all.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(opened.join(' ').contains(QLatin1String("pwd")));
}

} // namespace
