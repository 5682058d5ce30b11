// The user's own presence in the main window: the four status menus, the name line and the tray
// tip; the status-menu click; the lock with its pop-up and unlock window; unread notes with
// their pop-up; auto-away from the idle time; opening the window; the server clock; the search
// box; the steps after the login that need no server.
#include "MainWindowFixture.h"
#include "core/uNotifyPopup.h"
#include "fakes/RecordingHistory.h"

#include <QAction>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// The tests compare tray tips whole: a tip is this text followed by the state, such as the status
// in brackets or the lock text.
const QString Prefix = QStringLiteral("Tavin군 메신저 - ");
// Object names, looked up with findChild, so they must match the names the window gives its menus.
// The tests expect a status to have the same position in all four.
const char *const StatusMenus[] = {"MI_File_MyStatus", "Mui_MyStatus", "Pmu_MyStatus", "Mui_DefaultMenu_MyStatus"};

// The base class only prepares the temporary folders, so this one also builds the window.
// recordServices and adjustEnvironment are read inside Create and must be set before it; set later
// they would change nothing for this window.
class PresenceWindow : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.MakeHistory = [this] {
                auto fake = std::make_unique<RecordingHistory>();
                // The fake is handed over to the window, and this pointer only lets a test set the
                // unread count and sender. It must not be used once the window is gone.
                history = fake.get();
                return fake;
            };
        };
        Create();
    }

    // Logged in as 홍길동 after a password login, online, with the window's CSN recorded.
    void SignIn()
    {
        // No server takes part: the signed-in state is written straight into UserInfo, which
        // exists only after Create.
        LogIn();
        UserInfo->UserName = QStringLiteral("홍길동");
        UserInfo->Password = QStringLiteral("orlin1234");
        // The hash is kept as 64 hexadecimal digits. The lock depends on this form, so it has to
        // be in place before the menus are updated below, or the lock item would stay disabled.
        UserInfo->EncPassword =
            QString::fromLatin1(QCryptographicHash::hash("orlin1234", QCryptographicHash::Sha256).toHex());
        window->recordSendCSN = true;
        window->UpdateMenusForLoginState();
        window->SetMyStatus("ONL", QString());
        // Drops whatever the set-up itself recorded, so that a test sees only the calls it causes.
        window->Calls.clear();
    }

    // Gives null when no child has both this name and this type. LabelText uses the result
    // unchecked, so it is only for labels known to exist.
    template<class T> T *Find(const char *name) const { return window->findChild<T *>(QLatin1String(name)); }
    QString LabelText(const char *name) const { return Find<QLabel>(name)->text(); }

    RecordingHistory *history = nullptr;
};

TEST_F(PresenceWindow, TheStatusReachesTheFourMenusTheNameLineAndTheTrayTip)
{
    SignIn();
    window->resize(326, 660);
    window->show();
    // Lets the show and layout events run, since the position checks further down need the final
    // geometry.
    QTest::qWait(50);
    struct Case
    {
        const char *code;
        int position;
        // The code is matched without regard to case: "aaw" marks position 1, the place that also
        // sends AWY when clicked. An unknown code such as "XYZ" falls back to position 0, online.
        QString text;
    } cases[] = {{"BSY", 3, "다른 용무 중"}, {"aaw", 1, "잠시 자리비움"}, {"PHO", 4, "통화 중"}, {"XYZ", 0, "온라인"}};
    for (const Case &c : cases) {
        window->SetMyStatus(c.code, QStringLiteral("   "));
        for (const char *menu : StatusMenus) {
            ASSERT_NE(Find<QMenu>(menu), nullptr) << menu;
            EXPECT_TRUE(Find<QMenu>(menu)->actions().at(c.position)->isChecked()) << menu << " " << c.code;
            // Marked where the picture takes the check mark's place, and only there.
            const QList<QAction *> items = Find<QMenu>(menu)->actions();
            for (int i = 0; i < items.size(); ++i)
                EXPECT_EQ(items[i]->font().bold(), i == c.position) << menu << " " << c.code << " " << i;
        }
        EXPECT_EQ(LabelText("Lbl_MyName"), QStringLiteral("홍길동"));
        EXPECT_EQ(LabelText("Lbl_MyStatus"), "(" + c.text + ")");
        EXPECT_EQ(LabelText("Lbl_MyStatus_Sub"), "(" + c.text + ")");
        EXPECT_EQ(LabelText("Lbl_MyCustomStatus"), QStringLiteral("내 대화명 설정하기")) << "blanks are no message";
        EXPECT_EQ(tray->tipText, Prefix + "로그인되어 있음 (" + c.text + ")");
    }
    auto *name = Find<QLabel>("Lbl_MyName");
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get past the name
    // and 2 more for the gap. A name at x 10 and 40 wide has right() 49, which puts the status at
    // 52.
    EXPECT_EQ(Find<QLabel>("Lbl_MyStatus")->x(), name->geometry().right() + 1 + 2);
    EXPECT_EQ(Find<QLabel>("Lbl_MyName_Sub")->pos(), name->pos() + QPoint(1, 1));
    EXPECT_EQ(Find<QLabel>("Lbl_MyCustomStatus")->palette().color(QPalette::WindowText), QColor(0x70, 0x70, 0x70));

    // A long message is cut with "..." to the room left of the logo, the whole text in the hint.
    const QString message = QString(80, QChar(0xD55C));
    window->SetMyStatus("ONL", message);
    auto *custom = Find<QLabel>("Lbl_MyCustomStatus");
    EXPECT_TRUE(custom->text().endsWith(QLatin1String("...")));
    EXPECT_LE(custom->fontMetrics().horizontalAdvance(custom->text()), custom->width());
    // The first pixel after the label must lie at least 10 pixels before the logo; the 1 again
    // makes up for right() being inclusive.
    EXPECT_LE(custom->geometry().right() + 1, Find<QLabel>("Img_Logo")->x() - 10);
    EXPECT_EQ(custom->toolTip(), message);
}

// The actions are triggered directly, so no menu has to open. The recorded call begins with true,
// where auto-away sends false, and ends in a blank because the message after the code is empty.
TEST_F(PresenceWindow, AStatusMenuClickSendsTheItemsCodeAndChecksTheSamePlaceInTheOtherMenus)
{
    SignIn();
    struct Case
    {
        const char *menu;
        int position;
        const char *code;
    } cases[] = {{"MI_File_MyStatus", 4, "PHO"},         {"Mui_MyStatus", 1, "AWY"}, {"Pmu_MyStatus", 5, "EAT"},
                 {"Mui_DefaultMenu_MyStatus", 3, "BSY"}, {"Mui_MyStatus", 2, "MOM"}, {"Pmu_MyStatus", 6, "MET"},
                 {"MI_File_MyStatus", 0, "ONL"}};
    for (const Case &c : cases) {
        window->Calls.clear();
        Find<QMenu>(c.menu)->actions().at(c.position)->trigger();
        EXPECT_EQ(window->Calls, QStringList{QStringLiteral("SendCSN true %1 ").arg(QLatin1String(c.code))}) << c.menu;
        EXPECT_TRUE(Find<QMenu>("Mui_MyStatus")->actions().at(c.position)->isChecked()) << c.menu;
        EXPECT_TRUE(Find<QMenu>("Pmu_MyStatus")->actions().at(c.position)->isChecked()) << c.menu;
    }
    // The offline and mood items stay hidden in every menu.
    for (const char *menu : StatusMenus) {
        const QList<QAction *> items = Find<QMenu>(menu)->actions();
        ASSERT_EQ(items.size(), 14) << menu;
        // Positions 0 to 6 are the seven statuses clicked above; 7 to 13 are the hidden rest of
        // the 14 items.
        for (int i = 7; i < 14; ++i)
            EXPECT_FALSE(items[i]->isVisible()) << menu << " " << i;
    }
}

TEST_F(PresenceWindow, LockedTheTrayAlwaysSaysLockedAndOnlyTheRightPasswordOpens)
{
    SignIn();
    window->show();
    ASSERT_TRUE(Find<QAction>("MI_Tool_Lock")->isEnabled());
    window->MI_Tool_LockClick();
    ASSERT_TRUE(UserInfo->Locked);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Find<QAction>("MI_Tool_Lock")->text(), QStringLiteral("메신저 잠금 해제"));
    EXPECT_EQ(Find<QAction>("Mui_Lock")->text(), QStringLiteral("메신저 잠금 해제"));
    EXPECT_TRUE(window->Tm_Lock()->isActive());

    // Whatever arrives, the tray stays locked.
    window->SetMyStatus("AWY", QString());
    EXPECT_EQ(tray->tipText, Prefix + "잠금 상태");
    window->SetTrayIcon(1, 0, QStringLiteral("로그인되어 있음 (온라인)"));
    EXPECT_EQ(tray->tipText, Prefix + "잠금 상태");
    // Unlocked, three unread notes would bring up the pop-up of kind 8 and a tip with their
    // number. Here the check and the blink tick must both leave the locked tip alone.
    history->UnreadCount = 3;
    window->CheckNewMsg(true);
    window->TrayState()->Tm_NewMsgTimer();
    EXPECT_EQ(tray->tipText, Prefix + "잠금 상태");
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(8), nullptr) << "no unread pop-up while locked";

    // The lock pop-up shows even while locked, once.
    window->Tm_LockTimer();
    window->Tm_LockTimer();
    ASSERT_EQ(TFrm_NotifyPopup::CountByKind(10), 1);
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(10)->Message(),
              QStringLiteral("메신저 잠금 상태입니다.\r\n해제하시려면 클릭하세요."));
    EXPECT_TRUE(TFrm_NotifyPopup::FindByKind(10)->isVisible());

    // Opening the window offers the unlock window instead.
    window->Mui_OpenClick(nullptr);
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowLockPrompt")});
    // The fake contacts keep the function that the unlock window would call with the typed
    // password; it returns whether the lock opened.
    ASSERT_TRUE(contacts.LockPromptUnlock);
    // Refused are an empty entry, the password with a different capital, and the stored hash
    // itself: the hash of what is typed has to match, so knowing the hash is not enough.
    for (const QString &wrong : {QString(), QStringLiteral("Orlin1234"), UserInfo->EncPassword})
        EXPECT_FALSE(contacts.LockPromptUnlock(wrong)) << wrong.toStdString();
    EXPECT_TRUE(UserInfo->Locked);
    // Cleared before the unlock, because the last check expects the plain status tip and not one
    // about unread notes.
    history->UnreadCount = 0;
    EXPECT_TRUE(contacts.LockPromptUnlock(QStringLiteral("orlin1234")));
    EXPECT_FALSE(UserInfo->Locked);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(10), nullptr);
    EXPECT_EQ(Find<QAction>("MI_Tool_Lock")->text(), QStringLiteral("메신저 잠금"));
    EXPECT_EQ(UserInfo->Password, QStringLiteral("orlin1234"));
    // The AWY set while locked was kept although the tray did not show it, so the tip now says
    // away and not the online of SignIn.
    EXPECT_EQ(tray->tipText, Prefix + "로그인되어 있음 (잠시 자리비움)");
}

TEST_F(PresenceWindow, WithoutAPasswordHashTheLockIsNotOffered)
{
    SignIn();
    // None of these has the form of the hash SignIn stores: nothing at all, the plain password,
    // and another kind of text.
    for (const QString &form : {QString(), QStringLiteral("orlin1234"), QStringLiteral("CERT-KIM-0001")}) {
        UserInfo->EncPassword = form;
        window->UpdateMenusForLoginState();
        EXPECT_FALSE(Find<QAction>("MI_Tool_Lock")->isEnabled()) << form.toStdString();
        EXPECT_FALSE(Find<QAction>("Mui_Lock")->isEnabled());
        // Calling the handler passes by the disabled menu item, so the handler has to refuse the
        // lock on its own account.
        window->MI_Tool_LockClick();
        EXPECT_FALSE(UserInfo->Locked) << form.toStdString();
    }
}

TEST_F(PresenceWindow, UnreadNotesBlinkWithTheirPopupUntilTheLastIsRead)
{
    SignIn();
    history->UnreadCount = 1;
    // The sender is named only while there is a single unread note; with two, the pop-up gives
    // just the number.
    history->TopUnreadSender = QStringLiteral("김철수");
    window->CheckNewMsg(true);
    ASSERT_NE(TFrm_NotifyPopup::FindByKind(8), nullptr);
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(8)->Message(), QStringLiteral("김철수님이 보낸 쪽지가 있습니다."));
    EXPECT_EQ(UserInfo->UnreadCount, 1);
    EXPECT_TRUE(window->TrayState()->Tm_NewMsg()->isActive());
    window->TrayState()->Tm_NewMsgTimer();
    EXPECT_EQ(tray->tipText, Prefix + "새 쪽지 1개");

    history->UnreadCount = 2;
    window->CheckNewMsg(true);
    EXPECT_EQ(TFrm_NotifyPopup::CountByKind(8), 1) << "the open pop-up takes the new text";
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(8)->Message(), QStringLiteral("읽지 않은 쪽지가 2개 있습니다."));

    // With nothing left unread one check stops the blinking, closes the pop-up and puts the status
    // tip back.
    history->UnreadCount = 0;
    window->CheckNewMsg(false);
    EXPECT_FALSE(window->TrayState()->Tm_NewMsg()->isActive());
    EXPECT_EQ(TFrm_NotifyPopup::FindByKind(8), nullptr);
    EXPECT_EQ(tray->tipText, Prefix + "로그인되어 있음 (온라인)");
}

TEST_F(PresenceWindow, IdleTimeTurnsOnlineAwayAndInputBringsItBack)
{
    SignIn();
    UserInfo->AutoAway = true;
    UserInfo->AutoAwayTime = 10;
    // The options are read here, so they are set first; this call is what starts the auto-away
    // timer.
    window->ApplyOptions(true);
    ASSERT_NE(window->AutoAway(), nullptr);
    EXPECT_TRUE(window->AutoAway()->Timer()->isActive());
    struct Step
    {
        const char *status;
        qint64 idleSeconds;
        // The limit of 10 is in minutes: 599 seconds send nothing, 600 send AAW. Coming back needs
        // an idle time of 0, as 3 seconds are not enough. BSY, chosen by the user, is left alone
        // even after 90000 seconds.
        const char *sent;
    } steps[] = {{"ONL", 599, nullptr}, {"ONL", 600, "AAW"},     {"AAW", 3, nullptr},
                 {"AAW", 0, "ONL"},     {"BSY", 90000, nullptr}, {"BSY", 0, nullptr}};
    for (const Step &s : steps) {
        // SendCSN is only recorded, so no answer ever changes the status; each step therefore sets
        // its own starting status and then clears the calls.
        window->SetMyStatus(s.status, QString());
        window->Calls.clear();
        idle->idleMs = s.idleSeconds * 1000;
        window->AutoAway()->Tm_AutoAwayTimer();
        const QStringList expected =
            s.sent ? QStringList{QStringLiteral("SendCSN false %1 ").arg(QLatin1String(s.sent))} : QStringList();
        EXPECT_EQ(window->Calls, expected) << s.status << " " << s.idleSeconds;
    }

    // With auto-lock the away state also locks.
    UserInfo->AutoLock = true;
    window->SetMyStatus("ONL", QString());
    // The idle time is counted in whole seconds, so the extra 400 ms do not show: 600400 ms give
    // 600, which is just enough for the away state.
    idle->idleMs = 600400;
    EXPECT_EQ(window->IdleSeconds(), 600);
    window->AutoAway()->Tm_AutoAwayTimer();
    EXPECT_TRUE(UserInfo->Locked);

    window->Logout(true);
    EXPECT_FALSE(window->AutoAway()->Timer()->isActive());
    EXPECT_FALSE(UserInfo->Locked) << "a logout unlocks";
}

TEST_F(PresenceWindow, OpeningTheWindowShowsTheLoginFormTheUnlockWindowOrTheWindowWithUnreadNotes)
{
    // Everything is hidden first, so that what is visible afterwards can only come from the click.
    HideProgram();
    window->Mui_OpenClick(nullptr);
    EXPECT_TRUE(window->LoginForm()->isVisible());
    EXPECT_FALSE(window->isVisible());

    SignIn();
    HideProgram();
    window->Mui_OpenClick(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->LoginForm()->isVisible()) << "the login form is not one of the user's windows";
    // The list is compared whole, which also shows that the click before the sign-in opened no
    // notes.
    EXPECT_EQ(conversations.Calls, QStringList{QStringLiteral("OpenUnreadMsgForms 0 5")});

    window->MI_Tool_LockClick();
    window->Mui_OpenClick(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowLockPrompt")});
}

TEST_F(PresenceWindow, TheServerClockRunsOnAcrossAWrapOfTheTickCount)
{
    EXPECT_FALSE(window->GetServerTime().isValid()) << "no time before the server's greeting";
    quint32 ticks = 0xFFFFFF00u;
    window->SetTickSource([&ticks] { return ticks; });
    const QDateTime hello(QDate(2026, 3, 31), QTime(9, 0, 0));
    // The tick source is replaced before this call, because the server time is tied to the tick
    // count read at that moment.
    window->SetServerTime(hello);
    EXPECT_EQ(window->GetServerTime(), hello);
    // The difference is taken in unsigned 32 bits: 0x100 minus 0xFFFFFF00 wraps to 0x200, that is
    // 512 ms. A wider or signed difference would move the clock back by weeks.
    ticks = 0x100; // 0x200 ms later, past the wrap
    EXPECT_EQ(window->GetServerTime(), hello.addMSecs(0x200));
}

TEST_F(PresenceWindow, TheSearchBoxOpensTheUserSearchAndSwallowsEnter)
{
    SignIn();
    window->show();
    auto *edit = Find<QLineEdit>("Edt_SearchKeyword");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("이름 입력"));
    edit->insert(QStringLiteral("김하"));
    // Enter searches and reaches nobody else.
    int keysBeyond = 0;
    class Counter : public QObject
    {
    public:
        explicit Counter(int &count)
            : count(count)
        {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++count;
            // Returning false lets the event go on, so the counter watches without changing what
            // the window does.
            return false;
        }
        int &count;
    } counter(keysBeyond);
    window->installEventFilter(&counter);
    // Qt passes a key that a widget does not accept on to its parent. Watching both the parent and
    // the window catches an Enter that gets out of the box.
    edit->parentWidget()->installEventFilter(&counter);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(keysBeyond, 0);
    window->MImg_SearchClick();
    // Two equal entries, one from Enter and one from the search button.
    EXPECT_EQ(contacts.Calls,
              QStringList({QStringLiteral("OpenUserSearch 김하"), QStringLiteral("OpenUserSearch 김하")}));

    window->Logout(false);
    EXPECT_TRUE(edit->text().isEmpty()) << "the hint shows again after a logout";
    EXPECT_TRUE(LabelText("Lbl_MyName").isEmpty());
}

TEST_F(PresenceWindow, TheSecondTickAfterTheLoginTurnsOnAutoAwayAndAsksForANewInitialPassword)
{
    SignIn();
    UserInfo->Password = QStringLiteral("k70948");
    // Stopped so that only the two calls made by hand count as ticks.
    window->Tm_LogonAfter()->stop();
    window->Tm_LogonAfterTimer();
    EXPECT_FALSE(window->AutoAway()->Timer()->isActive());
    EXPECT_TRUE(contacts.Calls.isEmpty());
    // The same handler does different work by the number of its calls: the first leaves auto-away
    // off and opens nothing, the second does both.
    window->Tm_LogonAfterTimer();
    EXPECT_TRUE(window->AutoAway()->Timer()->isActive());
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowChangePassword")});
}

} // namespace
