// The main window's handling of the session server's answers and pushes: what they do to the
// user's lists, the buddy tree, the open windows, the plug-ins and the login pop-ups.
#include "MainWindowFixture.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/RequestBSN.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "core/NotifyPopupFixture.h"
#include "fakes/RecordingPlugInHost.h"
#include "protocol/BuddyAnswerRecord.h"

#include <QTimer>

namespace {

// The plug-ins see each status record: its id, code and message.
class StatusHost : public RecordingPlugInHost
{
public:
    // Writes each record as one line in Calls, its parts joined by spaces. An empty message leaves
    // a trailing space, as in "Status org.park BSY ", which the expected strings must keep.
    void SendBuddyStatusToAll(const TBuddyStatus &status) override
    {
        Record("Status", status.Id(), status.StatusCode(), status.Message());
    }
};

// Builds an offline, unblocked buddy of kind 1. The name is turned from UTF-8 into CP949, the
// encoding the tests expect in the lists, so expected names have to be converted the same way.
TBuddyInfo Person(const QByteArray &uid, const QByteArray &group, const QByteArray &name)
{
    TBuddyInfo buddy;
    buddy.SetKind(1);
    buddy.SetUID(uid);
    buddy.SetGroupID(group);
    buddy.SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
    buddy.SetOrgCode("org");
    buddy.SetRelationState(3);
    buddy.SetBlockFlag("N");
    buddy.SetBlockedFlag("N");
    buddy.SetStatusCode("OFF");
    return buddy;
}

class SessionAnswers : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        adjustEnvironment = [](TMainWindowEnvironment &env) {
            env.NetworkAvailable = [] {
                return false;
            };
        };
        Create();
        window->recordNotifyPopups = true;
        LogIn();
        UserInfo->OrgCode = QStringLiteral("org");
        auto statusHost = std::make_unique<StatusHost>();
        // The raw pointer has to be taken before the move, which leaves statusHost empty.
        host = statusHost.get();
        UserInfo->InstallStore(std::move(statusHost));
        AddGroup("G1", "동료");
        AddGroup("G2", "친구");
        Add(Person("org.lee", "G1", "이바다"));
        Add(Person("org.lee", "G2", "이바다"));
        Add(Person("org.park", "G2", "박하늘"));
        // A completed login builds the buddy tab; the tests tick the post-login timer themselves.
        window->StartLogin();
        // Sets the state from which the login-success step is run by hand; that step has to leave
        // LoginState at 2, which is asserted below.
        UserInfo->LoginState = 1;
        window->Tm_LoginSuccessTimer();
        // With the timer stopped, the post-login phase stays where it is until a test calls
        // EndPostLoginPhase().
        window->Tm_LogonAfter()->stop();
        ShowBuddyTab(*window);
        ASSERT_EQ(UserInfo->LoginState, 2);
        ASSERT_NE(model(), nullptr);
        // Drops what the login itself recorded, so that the tests compare only their own calls.
        window->Calls.clear();
    }

    static void AddGroup(const QByteArray &id, const char *name)
    {
        auto group = std::make_unique<TGroupInfo>();
        group->SetKind(1);
        group->SetGroupID(id);
        group->SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
        group->SetExpanded(1);
        ASSERT_GE(UserInfo->GroupList().AddGroup(group, true), 0);
    }
    static void Add(const TBuddyInfo &buddy)
    {
        auto copy = std::make_unique<TBuddyInfo>(buddy);
        ASSERT_GE(UserInfo->BuddyList().AddBuddy(copy, true), 0);
    }
    // The group "-1" stands for any group, so without a second argument the result is one of the
    // person's records, not a particular one. The pointer leads to the list's own record, and the
    // tests look it up anew after each answer, because a delete or move may have removed it.
    static TBuddyInfo *Find(const QByteArray &uid, const QByteArray &group = "-1")
    {
        return UserInfo->BuddyList().FindBuddy(uid, group, KindSet({1}));
    }
    TBuddyTreeModel *model() const { return window->BuddyModel(); }

    // Where the person's nodes stand (group id, ONLINE or OFFLINE) and their presence icons.
    QStringList Places(const QByteArray &uid) const
    {
        QStringList places;
        for (const QModelIndex &index : model()->IndexesOfPerson(uid)) {
            const QModelIndex parent = index.parent();
            const int state = model()->StateAt(parent);
            const QString where = state == TBuddyTreeModel::NodeOffline ? QStringLiteral("OFFLINE")
                                  : state == TBuddyTreeModel::NodeOnline
                                      ? QStringLiteral("ONLINE")
                                      : QString::fromUtf8(model()->GroupAt(parent)->GroupID());
            // An entry such as "G1:7" is the place and the icon number; in the presence test
            // below, 6 goes with OFF, 7 with ONL, 9 with BSY and 11 with AWY.
            places << where + QLatin1Char(':') + QString::number(index.data(TBuddyTreeModel::ImageIndexRole).toInt());
        }
        // Sorted, so the expected lists do not depend on the order in which the model returns the
        // nodes.
        places.sort();
        return places;
    }

    // The buddies of the tab are arranged with offline people apart.
    void ShowOfflineApart()
    {
        UserInfo->BuddyView = 1;
        model()->RebuildBuddyTree(false);
    }

    void Presence(const QByteArray &ids, const QByteArray &codes, bool requestAnswer = false)
    {
        // The ids are parted by 0x14, so n is the number of separators plus one:
        // "org.lee\x14org.park" has one and gives 2. The blank messages and zero numbers are then
        // joined to two entries each, because ReceiveBSN ignores lists of unequal length. The
        // caller has to give as many codes as ids.
        const int n = int(ids.count('\x14')) + 1;
        QByteArrayList blanks, zeros;
        for (int i = 0; i < n; ++i) {
            blanks << QByteArray();
            zeros << "0";
        }
        window->ReceiveBSN(ids, true, codes, blanks.join('\x14'), zeros.join('\x14'), true, requestAnswer);
    }

    void EndPostLoginPhase()
    {
        while (window->LogonAfterTag() < 10)
            window->Tm_LogonAfterTimer();
    }

    StatusHost *host = nullptr;
};

TEST_F(SessionAnswers, BuddyPresenceIsAppliedInOrderAndBroadcastPerPerson)
{
    // Lists of unequal length would pair the wrong people: nothing happens.
    window->ReceiveBSN("org.lee\x14org.park", true, "ONL", "\x14",
                       "0\x14"
                       "0",
                       true, false);
    EXPECT_EQ(Find("org.lee")->StatusCode(), "OFF");
    EXPECT_TRUE(host->Calls.isEmpty());

    // The literals are broken after "\x14" because a following "B", "A" or "0" is a hex digit and
    // would be read as part of the escape.
    window->ReceiveBSN("org.lee\x14org.park\x14other.x", true,
                       "ONL\x14"
                       "BSY\x14"
                       "AWY",
                       "hi%20there\x14\x14"
                       "x",
                       "0\x14"
                       "2\x14"
                       "0",
                       true, false);
    // other.x is in no list and is still passed on, while org.lee has two records but is passed on
    // once. "hi%20there" arrives unescaped.
    EXPECT_EQ(host->Calls,
              (QStringList{"Status org.lee ONL hi there", "Status org.park BSY ", "Status other.x AWY x"}));
    EXPECT_EQ(Find("org.lee", "G2")->StatusCode(), "ONL") << "every record of the person";
    EXPECT_EQ(Find("org.lee", "G2")->StatusMessage(), "hi there");
    EXPECT_EQ(Find("org.park")->StatusNumber(), 2);
    EXPECT_EQ(Places("org.lee"), (QStringList{"G1:7", "G2:7"})) << "by groups nothing moves; icons change";

    // A message server's copy of a notice changes no list, but windows hear the list's values.
    host->Calls.clear();
    // The second argument, false, marks such a copy. The plug-ins get the received code AWY but
    // the list's message "hi there", not the empty one received.
    window->ReceiveBSN("org.lee", false, "AWY", "", "", false, false);
    EXPECT_EQ(Find("org.lee")->StatusCode(), "ONL");
    EXPECT_EQ(host->Calls, QStringList{"Status org.lee AWY hi there"});

    // Nothing at all while logged out.
    host->Calls.clear();
    UserInfo->LoginState = 0;
    Presence("org.park", "ONL");
    EXPECT_TRUE(host->Calls.isEmpty());
}

// Coming online takes away org.lee's single OFFLINE node and puts a node into each of the person's
// groups; going offline joins them into one again.
TEST_F(SessionAnswers, PresenceMovesNodesAndRefreshesTheTabOnlyForItsPeople)
{
    ShowOfflineApart();
    EXPECT_EQ(Places("org.lee"), QStringList{"OFFLINE:6"});
    const struct
    {
        QByteArray code;
        QStringList places;
    } steps[] = {
        {"ONL", {"G1:7", "G2:7"}},
        {"BSY", {"G1:9", "G2:9"}},
        {"AWY", {"G1:11", "G2:11"}},
        {"OFF", {"OFFLINE:6"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.code.constData());
        Presence("org.lee", step.code);
        EXPECT_EQ(Places("org.lee"), step.places);
    }
    // With this alignment an online person stands under an ONLINE node and no longer under the
    // group.
    UserInfo->BuddyAlign = 1;
    model()->RebuildBuddyTree(false);
    Presence("org.park", "ONL");
    EXPECT_EQ(Places("org.park"), QStringList{"ONLINE:7"});

    // Stopped first, so that isActive() shows whether the next presence started it.
    QTimer *refresh = window->TreeRefresh()->Timer();
    refresh->stop();
    Presence("other.x", "ONL");
    EXPECT_FALSE(refresh->isActive()) << "nobody of that organisation is a buddy";
    Presence("org.park", "OFF");
    EXPECT_TRUE(refresh->isActive());
}

// The pop-up follows a change from OFF to ONL, so org.lee is put back to OFF before each further
// ONL; otherwise there would be no new login to report and the checks for silence would prove
// nothing.
TEST_F(SessionAnswers, ALoginPopUpOnlyAfterThePostLoginPhaseAndNeverASixth)
{
    const QString leeLoggedIn = QStringLiteral("ShowNotifyPopup true true 1 이바다\r\n님이 로그인했습니다. false");
    Presence("org.lee", "ONL");
    EXPECT_TRUE(window->Calls.isEmpty()) << "the post-login phase is not over";
    Presence("org.lee", "OFF");

    EndPostLoginPhase();
    Presence("org.lee", "ONL");
    EXPECT_EQ(window->Calls, QStringList{leeLoggedIn});
    window->Calls.clear();
    Presence("org.lee", "BSY");
    Presence("org.park", "ONL", true);
    EXPECT_TRUE(window->Calls.isEmpty()) << "no new login, and an answer to the user's own request";

    // A person without a name is named by the id.
    Add(Person("org.han", "G1", ""));
    Presence("org.han", "ONL");
    EXPECT_EQ(window->Calls,
              QStringList{QStringLiteral("ShowNotifyPopup true true 1 org.han\r\n님이 로그인했습니다. false")});
    window->Calls.clear();

    // Declared before the pop-ups that use it; they are closed and deleted at the end of the test
    // while it still exists.
    RecordingPopupServices services;
    std::vector<QPointer<TFrm_NotifyPopup>> open;
    for (int i = 0; i < 5; ++i)
        open.emplace_back(new TFrm_NotifyPopup(nullptr, services, false, false, 1, QStringLiteral("x"), {}));
    Presence("org.lee", "OFF");
    Presence("org.lee", "ONL");
    EXPECT_TRUE(window->Calls.isEmpty()) << "five login pop-ups are open";
    open.back()->close();
    // Closing leaves the deletion to a posted event. Delivering it here makes sure the pop-up is
    // gone before the next login is reported.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Presence("org.lee", "OFF");
    Presence("org.lee", "ONL");
    EXPECT_EQ(window->Calls, QStringList{leeLoggedIn});
    for (const QPointer<TFrm_NotifyPopup> &popup : open)
        if (popup)
            popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The steps build on one another and cannot be reordered freely: after the deletions org.lee is
// left in G2 alone and org.park in no group, and the requests and blocks that follow rely on that.
TEST_F(SessionAnswers, AddDeleteRequestBlockAndNicknameAnswersKeepListsAndTreeInStep)
{
    // A new person enters the group and is asked for presence; the editor gets its copy.
    TBuddyInfo choi = Person("org.choi", "G1", "최");
    choi.SetInGroup(1);
    window->ReceiveBAD("10", choi);
    ASSERT_NE(Find("org.choi", "G1"), nullptr);
    EXPECT_EQ(Places("org.choi"), QStringList{"G1:6"});
    EXPECT_EQ(window->Calls, QStringList{"SendBSN org.choi 1 "});
    EXPECT_EQ(contacts.Calls, QStringList{"EditMyListAddBuddy <>"});

    // A known person in a further group takes the presence of the records there are.
    AddGroup("G3", "셋");
    // Makes org.park's existing record BSY, while the record about to be added says OFF. If the
    // new one reads BSY afterwards, the value was taken from the list, and no SendBSN was needed.
    Presence("org.park", "BSY");
    window->Calls.clear();
    window->ReceiveBAD("10", Person("org.park", "G3", "박하늘"));
    EXPECT_EQ(Find("org.park", "G3")->StatusCode(), "BSY");
    EXPECT_TRUE(window->Calls.isEmpty());
    // "Already there" adds nothing.
    window->ReceiveBAD("20", Person("org.park", "G3", "박하늘"));
    QByteArray lastId;
    EXPECT_EQ(UserInfo->BuddyList().CountGroupBuddies(1, "G3", false, false, false, lastId), 1);

    contacts.Calls.clear();
    window->ReceiveBDE("org.lee", "G1", "");
    EXPECT_EQ(Find("org.lee", "G1"), nullptr);
    EXPECT_NE(Find("org.lee", "G2"), nullptr);
    EXPECT_EQ(Places("org.lee"), QStringList{"G2:6"});
    // The group "-1" removes the person from all groups at once, here G2 and G3.
    window->ReceiveBDE("org.park", "-1", "1");
    EXPECT_EQ(Find("org.park"), nullptr);
    EXPECT_TRUE(Places("org.park").isEmpty());
    EXPECT_EQ(contacts.Calls, (QStringList{"EditMyListDeleteBuddy org.lee G1", "EditMyListDeleteBuddy org.park -1"}));

    // Add requests: asked (dialog only), refused, accepted.
    contacts.Calls.clear();
    window->Calls.clear();
    Find("org.lee")->SetRelationState(1);
    // org.yun is no buddy, so this touches no record; the dialog gets the id and name ahead of the
    // two other values.
    window->ReceiveBSM("1", "v3", "org.yun", QByteArray("윤"), "v6");
    EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowRequestBuddyState org.yun 윤 v3 v6")});
    // Codes "2" and "3" become the relation state of the same number; the two answers together ask
    // for presence once.
    window->ReceiveBSM("2", "", "org.lee", "", "");
    EXPECT_EQ(Find("org.lee")->RelationState(), 2);
    window->ReceiveBSM("3", "", "org.lee", "", "");
    EXPECT_EQ(Find("org.lee")->RelationState(), 3);
    EXPECT_EQ(window->Calls, QStringList{"SendBSN org.lee 1 "});

    // Blocks: the user's own, and somebody else's.
    window->Calls.clear();
    Presence("org.lee", "ONL");
    // The user's own block hides the presence: the icon goes from 7 to 6 and returns to 7 when the
    // block is lifted, with no new presence notice in between.
    window->ReceiveBBL("10", "org.lee", "1");
    EXPECT_EQ(Find("org.lee")->BlockFlag(), "Y");
    EXPECT_EQ(Places("org.lee"), QStringList{"G2:6"});
    window->ReceiveBBL("10", "org.lee", "");
    EXPECT_EQ(Find("org.lee")->BlockFlag(), "N");
    EXPECT_EQ(Places("org.lee"), QStringList{"G2:7"});
    host->Calls.clear();
    window->ReceiveBBL("30", "org.lee", "1");
    EXPECT_EQ(Find("org.lee")->BlockedFlag(), "Y");
    EXPECT_EQ(Find("org.lee")->StatusCode(), "OFF");
    EXPECT_EQ(host->Calls, QStringList{"Status org.lee OFF "});
    window->ReceiveBBL("30", "org.lee", "");
    EXPECT_EQ(Find("org.lee")->BlockedFlag(), "N");
    // Calls was cleared before both kinds of block, so the four answers together ask for presence
    // just once.
    EXPECT_EQ(window->Calls, QStringList{"SendBSN org.lee 1 "});

    window->ReceiveBNK("org.lee", QByteArray("바다"));
    EXPECT_EQ(Find("org.lee")->NickName(), Cp949::fromUnicode(QStringLiteral("바다")));
}

TEST_F(SessionAnswers, MoveAndCopyKeepTheUsersOwnBlockOfThePerson)
{
    AddGroup("G3", "셋");
    // Somebody who blocked the user is not blocked by the user for having moved.
    Find("org.park")->SetBlockedFlag("Y");
    window->ReceiveBMV("org.park", "G2", "G3", "3");
    EXPECT_EQ(Find("org.park", "G2"), nullptr);
    ASSERT_NE(Find("org.park", "G3"), nullptr);
    EXPECT_EQ(Find("org.park", "G3")->BlockFlag(), "N");
    EXPECT_EQ(Places("org.park"), QStringList{"G3:6"});
    // Somebody the user blocked stays blocked.
    Find("org.lee", "G2")->SetBlockFlag("Y");
    // The flag was set on the G2 record alone. After the move the G1 record has it too, so the
    // block holds for the person and not for a single record.
    window->ReceiveBMV("org.lee", "G2", "G3", "3");
    EXPECT_EQ(Find("org.lee", "G3")->BlockFlag(), "Y");
    EXPECT_EQ(Find("org.lee", "G1")->BlockFlag(), "Y");

    window->ReceiveBCP("org.park", "G3", "G1", "3");
    EXPECT_NE(Find("org.park", "G3"), nullptr);
    EXPECT_NE(Find("org.park", "G1"), nullptr);
    EXPECT_EQ(Places("org.park"), (QStringList{"G1:6", "G3:6"}));
    // Unknown people and groups change nothing.
    window->ReceiveBMV("org.nobody", "G1", "G3", "3");
    // org.park does have records, but none in G9, so there is nothing to copy from.
    window->ReceiveBCP("org.park", "G9", "G2", "3");
    EXPECT_EQ(Find("org.park", "G2"), nullptr);
}

TEST_F(SessionAnswers, GroupAnswersAddRenameAndDeleteWithTheirNodes)
{
    window->ReceiveGAD("1", "G9", QByteArray("새 그룹"), "", "G1", "3", "1", "1", "G1", "0");
    const TGroupInfo *added = UserInfo->GroupList().FindGroup("G9", 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name(), Cp949::fromUnicode(QStringLiteral("새 그룹")));
    // The group keeps a handle, not an index. The index is looked up from it whenever needed, as
    // again after the rename.
    const QModelIndex node = model()->IndexOfHandle(added->TreeItem());
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(model()->GroupAt(node.parent())->GroupID(), "G1");
    auto *view = window->findChild<QTreeView *>(QStringLiteral("TV_Buddy"));
    ASSERT_NE(view, nullptr);
    // The new group becomes the current node and its parent is opened, so it is visible at once.
    EXPECT_EQ(view->currentIndex(), node);
    EXPECT_TRUE(view->isExpanded(node.parent()));
    EXPECT_EQ(contacts.Calls, QStringList{"EditMyListAddGroup <>"});

    window->ReceiveGRN("1", "G9", QByteArray("이름 바꿈"));
    EXPECT_EQ(model()->IndexOfHandle(added->TreeItem()).data().toString(), QStringLiteral("이름 바꿈"));
    window->ReceiveGRN("1", "G404", "x");

    contacts.Calls.clear();
    // Only the records inside G2 go: org.park had no other, while org.lee keeps the one in G1.
    window->ReceiveGDE("1", "G2");
    EXPECT_EQ(UserInfo->GroupList().FindGroup("G2", 1), nullptr);
    EXPECT_EQ(Find("org.park"), nullptr) << "its members go with it";
    EXPECT_TRUE(Places("org.park").isEmpty());
    EXPECT_EQ(Places("org.lee"), QStringList{"G1:6"});
    EXPECT_EQ(contacts.Calls, QStringList{"EditMyListDeleteGroup G2 1"});
    window->ReceiveGDE("1", "G404");
    EXPECT_EQ(contacts.Calls.size(), 1);
}

TEST_F(SessionAnswers, AnOrganisationLinkDownMakesItsPeopleUnreachable)
{
    ShowOfflineApart();
    Presence("org.lee\x14org.park", "ONL\x14"
                                    "BSY");
    host->Calls.clear();
    window->ReceiveSSS("10", "org", "");
    EXPECT_TRUE(host->Calls.isEmpty());
    window->ReceiveSSS("20", "org", "");
    EXPECT_EQ(Find("org.lee")->StatusCode(), "NCN");
    EXPECT_EQ(Find("org.park")->StatusCode(), "NCN");
    EXPECT_EQ(Places("org.lee"), QStringList{"OFFLINE:6"});
    // One call for each record, so org.lee in two groups is reported twice, unlike in a presence
    // notice.
    EXPECT_EQ(host->Calls, (QStringList{"Status org.lee NCN ", "Status org.lee NCN ", "Status org.park NCN "}));
}

TEST_F(SessionAnswers, UserSearchResultsGoToTheAddBuddyWindowMemberSearchesToTheLogAndCardsOnlyWithoutEcho)
{
    TSearchBuddyInfo found;
    found.Buddy = Person("org.choi", "", "최");
    // Of these five answers only the one with the empty echo, KEY2, reaches the add-buddy window;
    // "SB", "MSB", "XX" and lower-case "sb" do not.
    window->ReceiveSBY(0, 1, 100, "10", "SB", "KEY", found);
    window->ReceiveSBY(0, 1, 100, "10", "", "KEY2", found);
    window->ReceiveSBN(0, 0, TSearchBuddyInfo(), "KEY3", "MSB", "20", 0);
    window->ReceiveSBY(0, 1, 100, "10", "XX", "KEY4", found);
    window->ReceiveSBN(0, 1, found, "KEY5", "sb", "10", 100);
    EXPECT_EQ(contacts.Calls, (QStringList{"ReceiveSearchResult  0 1 <> KEY2 10 100"}));
    const QString events = ReadLog("EVENT");
    EXPECT_TRUE(events.contains("Member search answer SB (item 0, count 1, code 10) not shown"))
        << events.toStdString();
    EXPECT_TRUE(events.contains("Member search answer MSB (item 0, count 0, code 20) not shown"))
        << events.toStdString();

    contacts.Calls.clear();
    TViewBuddyInfo card;
    card.Buddy = Person("org.lee", "", "이바다");
    card.Buddy.SetEmail("lee@orlin.test");
    window->ReceiveBIF("x", "", card);
    window->ReceiveBIN("", "y", card);
    EXPECT_TRUE(contacts.Calls.isEmpty()) << "an answer with an echo belongs to a window that asked";
    EXPECT_TRUE(Find("org.lee")->Email().isEmpty());
    // Without an echo the card is shown, and its e-mail address is copied into both records of the
    // person, G1 and G2.
    window->ReceiveBIN("", "", card);
    EXPECT_EQ(contacts.Calls, QStringList{"ShowViewBuddyInfo <>"});
    EXPECT_EQ(Find("org.lee", "G1")->Email(), "lee@orlin.test");
    EXPECT_EQ(Find("org.lee", "G2")->Email(), "lee@orlin.test");

    contacts.Calls.clear();
    window->ReceiveRBD(0, 1, 100, "10", found.Buddy);
    window->ReceiveRBB(0, 0, 0, "20", TBuddyInfo());
    EXPECT_EQ(contacts.Calls, (QStringList{"ReceiveRBD 0 1 100 10 <>", "ReceiveRBB 0 0 0 20 <>"}));
}

TEST_F(SessionAnswers, ThePeriodicBuddyStateRefreshRunsWhileSignedInOnlyWhenTheServiceAsksForIt)
{
    EXPECT_FALSE(window->Tm_Refresh_Game()->isActive()) << "the service INI did not ask for it";
    window->SetBuddyStateRefresh(1, 20000);
    // The first login, in SetUp, ran without this setting, so the login steps are repeated with it
    // in place.
    window->StartLogin();
    UserInfo->LoginState = 1;
    window->Tm_LoginSuccessTimer();
    window->Tm_LogonAfter()->stop();
    EXPECT_TRUE(window->Tm_Refresh_Game()->isActive());
    EXPECT_EQ(window->Tm_Refresh_Game()->interval(), 20000);
    // A skinned login opens on the organisation tab, where a tick asks nothing; on the buddy tab
    // the next tick asks for the shown people.
    ShowBuddyTab(*window);
    // On a running QTimer setInterval restarts the countdown, so the tick comes after 10 ms
    // instead of 20 seconds.
    window->Tm_Refresh_Game()->setInterval(10);
    EXPECT_TRUE(spinUntil([&] { return window->RequestBSN()->Count() > 0; }, 2000)) << "a tick refreshes";
    // Logging out has to stop the timer and also empty the queue, or requests of this login would
    // be left waiting.
    window->Logout(true);
    EXPECT_FALSE(window->Tm_Refresh_Game()->isActive());
    EXPECT_EQ(window->RequestBSN()->Count(), 0);
}

} // namespace
