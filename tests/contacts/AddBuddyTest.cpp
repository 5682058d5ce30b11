// The user search: batches of 100 against the test service, routing by key, cancelling, the
// word rule, closed profiles and the delayed presence requests.
#include "PickerFixture.h"
#include "client/LoginRoadFixture.h"
#include "contacts/ContactsWindows.h"
#include "contacts/uAddBuddy.h"
#include "core/NodeDragObject.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/MenuItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>

using AddBuddyTest = PickerFixture;

namespace {

// Builds an online person as a search answer would carry it. The uid doubles as the name, so tests
// can find a row by its text. Phone "02-1" and extension "123" together show as "02-1 (123)" in an
// open profile; details not set here show as empty text.
TBuddyInfo Found(const QByteArray &uid, bool open)
{
    TBuddyInfo b = *MakeBuddy(uid, 1, {}, uid, "ONL");
    b.SetInfoOpen(open ? 1 : 0);
    b.SetDeptFullName(Ko("개발팀"));
    b.SetPhone("02-1");
    b.SetPhoneInner("123");
    return b;
}

} // namespace

// Plays the server by hand: the recording main window only notes the requests, and each answer
// line is passed to ReceiveSearchResult with the key of the search it belongs to.
TEST_F(AddBuddyTest, WordRuleClosedProfilesCancelAndDelayedPresence)
{
    auto *search = new TFrm_AddBuddy(nullptr, context, false);
    // A blank, one Latin letter and one Hangul syllable are each refused with a message. The
    // syllable takes three bytes in UTF-8, so the limit of two counts characters, not those bytes.
    for (const QString &word : {QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("한")}) {
        search->Edt_SearchWord->setText(word);
        search->MImg_SearchClick();
    }
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.value(0), QStringLiteral("두 글자 이상을 입력해주세요."));
    EXPECT_TRUE(main.Calls.filter(QStringLiteral("SendSBN")).isEmpty());
    search->Edt_SearchWord->setText(QStringLiteral("한글"));
    search->MImg_SearchClick();
    // The key links answers to the window that asked. ReceiveSearchResult is static and finds the
    // window through it, so a wrong key would leave the lines without a receiver.
    const QByteArray key = search->RequestKey();
    ASSERT_EQ(key.size(), 20);
    // 100 is the end of the first batch; a search that goes on asks for 200 next, with the same
    // key.
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendSBN")),
              QStringList{QStringLiteral("SendSBN 100  %1 0 한글 ").arg(QString::fromUtf8(key))});
    EXPECT_TRUE(search->Searching());

    // A closed profile hides its six details; an open one shows phone and extension.
    EXPECT_TRUE(TFrm_AddBuddy::ReceiveSearchResult(0, 100, Found("closed", false), key, "10", 100));
    EXPECT_TRUE(TFrm_AddBuddy::ReceiveSearchResult(1, 100, Found("open", true), key, "10", 100));
    QStringList closed, open;
    // Columns 3 to 8 hold the six details. The row is looked up by its text in column 1 because
    // sorting may place it elsewhere than its order of arrival.
    for (int c = 3; c <= 8; ++c) {
        closed << search->LV_List->findItems(QStringLiteral("closed"), Qt::MatchExactly, 1).value(0)->text(c);
        open << search->LV_List->findItems(QStringLiteral("open"), Qt::MatchExactly, 1).value(0)->text(c);
    }
    EXPECT_EQ(closed, QStringList(6, QStringLiteral("*****")));
    EXPECT_EQ(open.mid(0, 3), (QStringList{QStringLiteral("개발팀"), QString(), QStringLiteral("02-1 (123)")}));
    EXPECT_EQ(search->Lbl_Count->text(), QStringLiteral("총 2명이 검색되었습니다."));

    // Presence is asked once per row, 100 ms after the last line, not per line.
    EXPECT_TRUE(search->Tm_Status->isActive());
    // No event loop runs between the answers and these checks, so the timer cannot fire early and
    // the list of SendBSN calls is still empty.
    EXPECT_EQ(search->Tm_Status->interval(), 100);
    EXPECT_TRUE(main.Calls.filter(QStringLiteral("SendBSN")).isEmpty());

    // Cancelling keeps the rows and asks for nothing more; later lines find no window.
    search->CancelSearch();
    EXPECT_FALSE(search->Searching());
    // Lines count from 0, so 99 is the one that completes a batch of 100. Even that line must
    // neither add a row nor cause a second SendSBN.
    EXPECT_FALSE(TFrm_AddBuddy::ReceiveSearchResult(99, 100, Found("late", true), key, "10", 100));
    EXPECT_EQ(search->Rows().size(), 2u);
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendSBN")).size(), 1);
    // The timer's slot is called directly instead of waiting 100 ms. It sends one SendBSN for each
    // of the two rows kept after the cancel, and SetSearch comes after them.
    search->Tm_StatusTimer();
    EXPECT_EQ(main.Calls.filter(QStringLiteral("SendBSN")),
              (QStringList{QStringLiteral("SendBSN closed  "), QStringLiteral("SendBSN open  ")}));
    EXPECT_EQ(main.Calls.last(), QStringLiteral("SetSearch"));

    // An answer code other than 10 returns the window to idle.
    search->MImg_SearchClick();
    // The key is read again after the new click, so the answer reaches this search even if each
    // search draws its own key.
    TFrm_AddBuddy::ReceiveSearchResult(0, 0, TBuddyInfo(), search->RequestKey(), "30", 0);
    EXPECT_FALSE(search->Searching());
    delete search;
}

// Checks how the presence of the selected row shapes the menu, and that the default service falls
// back when that person cannot chat.
TEST_F(AddBuddyTest, MenuFollowsPresenceAndDoubleClickRunsTheChosenService)
{
    auto *search = new TFrm_AddBuddy(nullptr, context, false);
    search->Edt_SearchWord->setText(QStringLiteral("사용"));
    search->MImg_SearchClick();
    TBuddyInfo offline = Found("off", true);
    offline.SetStatusCode("OFF");
    TFrm_AddBuddy::ReceiveSearchResult(0, 1, offline, search->RequestKey(), "10", 100);
    // The menu and the default service act on the current row, so one has to be chosen before
    // PrepareMenu is called.
    search->LV_List->setCurrentItem(search->LV_List->topLevelItem(0));
    search->PrepareMenu();
    // For an offline person chat is greyed out but stays in sight, the SMS entry is hidden, and a
    // note can still be sent.
    EXPECT_FALSE(search->Pum_User->findChild<QAction *>(QStringLiteral("MI_Dialog"))->isEnabled());
    EXPECT_FALSE(search->Pum_User->findChild<QAction *>(QStringLiteral("MI_SendSMS"))->isVisible());
    EXPECT_TRUE(MenuItems::NoneDead(*search->Pum_User, {"MI_SendSMS", "MI_SendEmail"}));
    EXPECT_TRUE(search->Pum_User->findChild<QAction *>(QStringLiteral("MI_SendMsg"))->isEnabled());
    user->DefaultService5 = 2; // chat, but the user is offline: a note
    search->RunDefaultService();
    search->AddToGroup("G1");
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("OpenSendMsgWindow <> false")));
    EXPECT_TRUE(main.Calls.contains(QStringLiteral("SendBAD off G1 1 0")));
    delete search;
}

// A found user is dragged as the trees' drag object: a person with the row's name, over a copy of
// the record that outlives a re-sort of the rows.
TEST_F(AddBuddyTest, AFoundUserIsDraggedAsAPersonOfTheTrees)
{
    auto *search = new TFrm_AddBuddy(nullptr, context, false);
    search->Edt_SearchWord->setText(QStringLiteral("사용"));
    search->MImg_SearchClick();
    EXPECT_EQ(search->DragData(), nullptr) << "no row selected";
    TFrm_AddBuddy::ReceiveSearchResult(0, 2, Found("lee", true), search->RequestKey(), "10", 100);
    search->LV_List->setCurrentItem(search->LV_List->topLevelItem(0));
    // The caller owns the returned data. In a real drag QDrag would take it over; here the
    // unique_ptr frees it.
    std::unique_ptr<QMimeData> data(search->DragData());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(TNodeDragMimeData::MimeType));
    // The chain is read out of the mime data, so the pointer is good only while that data lives.
    const TNodeDragObject *dragged = TNodeDragMimeData::Chain(data.get());
    ASSERT_NE(dragged, nullptr);
    // 2 is the state of a person node; a group node is built with 1.
    EXPECT_EQ(dragged->StateIndex, 2);
    EXPECT_EQ(dragged->Caption, QStringLiteral("lee"));
    EXPECT_EQ(dragged->Next(), nullptr);
    ASSERT_NE(dragged->Buddy(), nullptr);
    // A row that sorts in before it moves the rows; the dragged record stays the same.
    TFrm_AddBuddy::ReceiveSearchResult(1, 2, Found("aaa", true), search->RequestKey(), "10", 100);
    // "aaa" sorts ahead of "lee", so a pointer into the window's rows could now show the wrong
    // person or point at moved storage.
    EXPECT_EQ(dragged->Buddy()->UID(), QByteArray("lee"));
    EXPECT_TRUE(dragged->HasDragImage());
    delete search;
}

// Runs the search against the test service with a signed-in user, so batches, keys and answers
// travel the real road. The searches list records the SBN lines as the service received them.
class AddBuddyLoopback : public LoginRoadFixture
{
protected:
    AddBuddyLoopback()
        : LoginRoadFixture(orlin::test::Loopback(131))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // 199 is one short of two full batches: the first request brings 100 people, the second
        // 99, and the search has to stop there.
        directory.GenerateOrganisation(199);
        QObject::connect(service.get(), &testserver::LoginService::lineReceived,
                         [this](char server, const QByteArray &line) {
                             if (server == 'S' && line.startsWith("SBN "))
                                 searches << line;
                         });
        // Keeps the base fixture's hook and runs it before adding the contacts windows.
        auto road = adjustEnvironment;
        adjustEnvironment = [this, road](TMainWindowEnvironment &env) {
            road(env);
            env.Contacts = &contacts;
        };
        Create();
        contacts.SetMainWindow(window.get());
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; }));
        HideProgram();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own deletes, so a search window may still be
        // open. It has to go before the base fixture takes down the main window it was given;
        // deleting null does nothing.
        delete TFrm_AddBuddy::FindOpen();
        LoginRoadFixture::TearDown();
    }
    // Returns with the request already sent and the answers still to come. The caller waits for
    // them and deletes the window.
    TFrm_AddBuddy *Search(const QString &word)
    {
        auto *search = new TFrm_AddBuddy(window.get(), contacts.Context(), false);
        search->Edt_SearchWord->setText(word);
        search->MImg_SearchClick();
        return search;
    }

    ContactsWindows contacts;
    QByteArrayList searches;
};

TEST_F(AddBuddyLoopback, FullBatchesAskForTheNextAndEachWindowGetsItsOwnLines)
{
    TFrm_AddBuddy *members = Search(QStringLiteral("구성원"));
    TFrm_AddBuddy *lee = Search(QStringLiteral("lee"));
    // Search() has already sent a request with the default condition. Choosing condition 1 and
    // clicking again starts over while that one may still be under way, and the list must end with
    // the single person, not with the rows of both.
    lee->Cb_SearchCondition->setCurrentIndex(1);
    lee->MImg_SearchClick();
    // The lines of a batch arrive one by one after the search already went idle.
    ASSERT_TRUE(spinUntil([&] { return members->Rows().size() == 199u && lee->Rows().size() == 1u; }, 10000));
    EXPECT_FALSE(members->Searching());
    EXPECT_EQ(members->Lbl_Count->text(), QStringLiteral("총 199명이 검색되었습니다."));
    const QByteArray key = members->RequestKey();
    // The full first batch leads to the request for 200 under the same key. The second brings 99
    // lines, fewer than a batch, so 300 is never asked.
    EXPECT_TRUE(searches.contains("SBN 100  " + key + " 0 구성원 "));
    EXPECT_TRUE(searches.contains("SBN 200  " + key + " 0 구성원 "));
    EXPECT_FALSE(searches.contains("SBN 300  " + key + " 0 구성원 "));
    ASSERT_EQ(lee->Rows().size(), 1u);
    EXPECT_EQ(lee->Rows().front().UID(), DemoId("lee").toUtf8());

    // Nobody found: the search ends quietly with an empty list.
    TFrm_AddBuddy *none = Search(QStringLiteral("없는사람"));
    // No row will ever arrive, so the wait is for the end of the search and not for a row count.
    ASSERT_TRUE(spinUntil([&] { return !none->Searching(); }, 5000));
    EXPECT_TRUE(none->Rows().empty());
    delete members;
    delete lee;
    delete none;
}
