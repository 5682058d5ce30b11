// The options window of a signed-in messenger against the test service: the lines the session
// server receives for the note header and footer, the users who hold the user as a buddy, and
// block changes.
#include "client/LoginRoadFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/options/OptionBuddyPage.h"
#include "contacts/options/OptionPrivacyPage.h"
#include "contacts/uOption.h"
#include "fakes/LoopbackAddress.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

// Runs the options window inside a whole signed-in client. The service's signal copies what the
// session server receives into lines, and ContactsWindows puts its message boxes into boxes
// instead of on screen. Tests press the window's controls and then look at those two lists.
class OptionLoopback : public LoginRoadFixture
{
protected:
    OptionLoopback()
        : LoginRoadFixture(orlin::test::Loopback(155))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        contacts = std::make_unique<ContactsWindows>(
            TContactsContext{nullptr, nullptr, [this](QWidget *, const QString &text) { boxes << text; }});
        auto road = adjustEnvironment;
        // The earlier hook is copied into road and run first, so what the base fixture sets stays
        // in place and only Contacts is added. Calling adjustEnvironment from inside the new
        // lambda would call itself without end.
        adjustEnvironment = [this, road](TMainWindowEnvironment &env) {
            road(env);
            env.Contacts = contacts.get();
        };
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             // The service reports the lines of several servers through one
                             // signal; only those of 'S' are kept.
                             if (server == 'S')
                                 lines << line;
                         });
        // The environment hook and the line recorder both have to be in place by now, since the
        // window is created and signed in from here on.
        Create();
        contacts->SetMainWindow(window.get());
        TypeLogin(QStringLiteral("lee"), QStringLiteral("orlin1234"));
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs,
        // with options still null.
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
        HideProgram();
        // Opened as the tray menu, the tool menu and the chrome's button open it.
        window->ShowOptionForm(window.get());
        options = TFrm_Option::FindOpen();
        ASSERT_NE(options, nullptr);
    }
    void TearDown() override
    {
        // The options window goes before the client it belongs to, and contacts goes last because
        // the main window's environment holds a plain pointer to it. Deleting through an empty
        // QPointer does nothing.
        delete options.data();
        LoginRoadFixture::TearDown();
        contacts.reset();
    }
    // Spins the event loop for up to five seconds, because the line crosses a socket first. The
    // list is not emptied between checks, so a line that came earlier counts too.
    bool Received(const QByteArray &line)
    {
        return spinUntil([&] { return lines.contains(line); }, 5000);
    }
    // Looks only at what has arrived so far and does not wait, so the tests call it after
    // something they did wait for.
    int Count(const QByteArray &line) const { return int(lines.count(line)); }

    std::unique_ptr<ContactsWindows> contacts;
    QPointer<TFrm_Option> options;
    QStringList boxes;
    QByteArrayList lines;
};

TEST_F(OptionLoopback, HeaderAndFooterTravelEscapedTwice)
{
    // One window at a time: a second opening shows the same one.
    window->ShowOptionForm(window.get());
    EXPECT_EQ(TFrm_Option::FindOpen(), options.data());
    options->findChild<QPlainTextEdit *>(QStringLiteral("Mm_MsgHead"))->setPlainText(QStringLiteral("안녕 하세요"));
    options->findChild<QPlainTextEdit *>(QStringLiteral("Mm_MsgTail"))->setPlainText(QStringLiteral("50% 할인"));
    options->Btn_ApplyClick();
    // The space in the header first becomes %20, and escaping the whole argument turns that into
    // %2520. The percent sign of the footer goes from % to %25 to %2525. The = after each name and
    // the space between the two pairs are escaped once, as %61 and %20.
    EXPECT_TRUE(Received(QByteArrayLiteral("UCR MESSAGE_HEAD%61안녕%2520하세요%20MESSAGE_TAIL%6150%2525%2520할인")));
}

TEST_F(OptionLoopback, ReferenceListFillsFromTheServerAtMostOnceInFiveSeconds)
{
    options->SelectPage(TFrm_Option::pgBuddy);
    TOptionBuddyPage *page = options->BuddyPage;
    page->MImg_RefBuddyView->click();
    EXPECT_TRUE(page->Pnl_RefBuddyWait->isVisibleTo(options));
    ASSERT_TRUE(spinUntil([&] { return page->Lv_RefBuddy->count() == 2; }, 5000));
    EXPECT_EQ(page->Lbl_RefBuddyCount->text(), QStringLiteral("( 2 명 )"));
    EXPECT_FALSE(page->Pnl_RefBuddyWait->isVisibleTo(options));
    // Within five seconds: the box, and no second request.
    page->MImg_RefBuddyView->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("새로고침을 할 수 있는 간격은 5초입니다.")});
    EXPECT_EQ(Count("RBD 100"), 1);
    EXPECT_EQ(page->Lv_RefBuddy->count(), 2);
    // The guard's time is up: the next press asks again.
    page->Tm_Refresh_RefBuddy->stop();
    page->MImg_RefBuddyView->click();
    // The list already holds two rows from the first answer, so the second request in the count is
    // what shows that the press got through.
    ASSERT_TRUE(spinUntil([&] { return Count("RBD 100") == 2 && page->Lv_RefBuddy->count() == 2; }, 5000));
}

TEST_F(OptionLoopback, MovingEntriesBetweenThePrivacyListsSendsOnlyRealChanges)
{
    TOptionPrivacyPage *page = options->PrivacyPage;
    auto entry = [](const QByteArray &id, const QByteArray &flag) {
        TBuddyInfo buddy;
        buddy.SetUID(id);
        buddy.SetBlockFlag(flag);
        return buddy;
    };
    // The third argument's flag is what the server already knows: kim is blocked, park and boss
    // are not. All three start in the block list whatever their flag says, so list and flag
    // disagree for park and boss.
    page->AddEntry(true, QStringLiteral("김"), entry("kim", "Y"));
    page->AddEntry(true, QStringLiteral("박"), entry("park", "N"));
    page->AddEntry(true, QStringLiteral("보스"), entry("boss", "N"));
    page->Lv_BlockBuddy->item(0)->setSelected(true);
    page->Lv_BlockBuddy->item(1)->setSelected(true);
    page->MImg_BlockA->click();
    ASSERT_EQ(page->Lv_AllowBuddy->count(), 2);
    options->Btn_ApplyClick();
    // Apply compares each entry's list with its flag. boss stayed in the block list with N, so a 1
    // goes out; kim moved out with Y, so an empty value goes out. park moved out with N, which is
    // no change.
    EXPECT_TRUE(Received("BBL boss 1"));
    EXPECT_TRUE(Received("BBL kim "));
    EXPECT_EQ(Count("BBL park "), 0);
    EXPECT_EQ(Count("BBL park 1"), 0);
}
