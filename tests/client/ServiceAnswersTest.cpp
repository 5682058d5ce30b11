// The main window's handling of service-packet answers and small session notices: link changes
// on the store and the links tab with the refresh rule, groupware alerts stored while locked or
// dropped when switched off, message settings, picture changes and server notices.
#include "MainWindowFixture.h"
#include "Screenshot.h"
#include "client/LinksTab.h"
#include "core/BuddyInfoList.h"
#include "core/RegInfo.h"
#include "fakes/RecordingHistory.h"
#include "protocol/LinkInfo.h"

#include <QStandardItemModel>

namespace {

// Drives the main window's Receive methods directly, as if the server had answered, and checks
// what reaches the user's store, the links tab, the history and the popups. SetUp prepares the
// environment, creates the window and logs in, and only then fetches the link store and the tab,
// which the tests share through raw pointers. Effects are read from the store itself or from the
// call lists of the recording fakes. Those lists grow through a whole test, so later counts
// include the earlier calls.
class ServiceAnswers : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        recordServices = true;
        // Must be in place before Create(), which builds the window from this environment.
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.NetworkAvailable = [] {
                return false;
            };
            env.MakeHistory = [this] {
                // The caller of MakeHistory owns the fake; history only observes it, so it is
                // valid no longer than that owner keeps the object.
                auto fake = std::make_unique<RecordingHistory>();
                history = fake.get();
                return fake;
            };
        };
        Create();
        LogIn();
        links = UserInfo->Store<TLinkInfo>();
        ASSERT_NE(links, nullptr);
        tab = window->LinksTab();
        ASSERT_NE(tab, nullptr);
        // Link changes refresh the tab only while its page is in front, so the tests start with
        // that page active.
        window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Link);
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int row = 0; row < tab->Model()->rowCount(); ++row)
            rows << tab->Model()->item(row)->text();
        return rows;
    }
    // Finds the position of a notification source by its key, for use as an index into NotifyView.
    // The key has to be one of NotifySources; -1 means it was not found and is no valid index.
    static int Setting(const char *key)
    {
        for (int i = 0; i < TUserInfo::NotifySourceCount; ++i)
            if (TRegInfo::NotifySources[i] == QLatin1String(key))
                return i;
        return -1;
    }

    RecordingHistory *history = nullptr;
    TLinkInfo *links = nullptr;
    TLinksTab *tab = nullptr;
};

TEST_F(ServiceAnswers, LinkAnswersChangeTheStoreAndRefreshTheShownTab)
{
    // The folder id "U" holds the web sites that the tab lists first. The second call reuses the
    // id with another name, and the first name has to survive.
    window->ReceiveLGA(2, "U", QByteArray("웹"), "U");
    window->ReceiveLGA(2, "U", "again", "U");
    ASSERT_NE(links->GetLinkGroup("U", 2), nullptr);
    EXPECT_EQ(links->GetLinkGroup("U", 2)->GroupName, QByteArray("웹")) << "a second folder of that id is refused";
    EXPECT_EQ(tab->RefreshCount(), 0) << "a new folder does not refresh";

    window->ReceiveLUA(2, "M1", QByteArray("메일"), "https://m.test/", "U", "U");
    EXPECT_EQ(Rows(), QStringList{"메일"});
    EXPECT_EQ(tab->RefreshCount(), 1);
    // Changed in place within its folder.
    window->ReceiveLUR(2, "M1", QByteArray("메일함"), "https://m2.test/", "U", "U", "");
    EXPECT_EQ(links->GetLinkUrl("M1", "U", 2)->Path, "https://m2.test/");
    EXPECT_EQ(Rows(), QStringList{"메일함"});
    EXPECT_EQ(tab->RefreshCount(), 2);
    // Moved to another folder: its item leaves the web-site list.
    window->ReceiveLGA(2, "F", QByteArray("프로그램"), "F");
    // The fifth argument is the folder the link is in and the sixth the one it goes to. With U and
    // F the entry is found under F afterwards and no longer under U, so the web-site list becomes
    // empty.
    window->ReceiveLUR(2, "M1", QByteArray("메일함"), "https://m2.test/", "U", "F", "");
    EXPECT_EQ(links->GetLinkUrl("M1", "U", 2), nullptr);
    ASSERT_NE(links->GetLinkUrl("M1", "F", 2), nullptr);
    EXPECT_EQ(links->GetLinkUrl("M1", "F", 2)->Name, QByteArray("메일함"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(tab->RefreshCount(), 3);
    // Unknown entries and folders change nothing.
    window->ReceiveLUR(2, "X", "x", "y", "U", "U", "");
    window->ReceiveLUD(2, "X", "U", "");
    window->ReceiveLGD(2, "Z", "");
    EXPECT_EQ(tab->RefreshCount(), 3);
    window->ReceiveLUD(2, "M1", "F", "");
    EXPECT_EQ(links->GetLinkUrl("M1", "F", 2), nullptr);
    EXPECT_EQ(tab->RefreshCount(), 4);
    // Unlike adding a folder, renaming one does refresh the shown tab, which takes the count from
    // 4 to 5.
    window->ReceiveLGR(2, "U", QByteArray("즐겨찾는 곳"), "U");
    EXPECT_EQ(links->GetLinkGroup("U", 2)->GroupName, QByteArray("즐겨찾는 곳"));
    EXPECT_EQ(tab->RefreshCount(), 5);

    // Another page in front: the store changes, the tab is not refreshed.
    window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Buddy);
    window->ReceiveLUA(2, "M2", "b", "https://b.test/", "U", "U");
    // M2 is never deleted by itself; removing folder U has to take it along.
    window->ReceiveLGD(2, "U", "");
    EXPECT_EQ(links->GetLinkGroup("U", 2), nullptr);
    EXPECT_EQ(links->GetLinkUrl("M2", "U", 2), nullptr) << "a folder goes with its links";
    EXPECT_EQ(tab->RefreshCount(), 5);
}

TEST_F(ServiceAnswers, GroupwareAlertsAreStoredWhileLockedAndDroppedWhenSwitchedOff)
{
    // The lock does not hold the alert back: it is still written to the history, and the popup is
    // requested but kept hidden.
    UserInfo->Locked = true;
    window->ReceiveLAM("1005", "K1", "", QByteArray("분류"), QByteArray("제목"), "org.hong", QByteArray("홍길동"),
                       "20260331102030", "http://gw.test/1");
    const QStringList popups = conversations.Calls.filter(QStringLiteral("ShowNotifyPopupGroupware"));
    ASSERT_EQ(popups.size(), 1);
    EXPECT_TRUE(popups.first().endsWith(QStringLiteral(" true false"))) << "auto-close, kept hidden while locked";
    const QStringList stored = history->Calls.filter(QStringLiteral("SaveInNotify"));
    ASSERT_EQ(stored.size(), 1);
    // The stored text carries the time in readable form: 20260331102030 becomes 2026-03-31
    // 10:20:30.
    EXPECT_TRUE(stored.first().contains(QString::fromUtf8(" 1005 발 송: 홍길동\r\n날 짜: 2026-03-31 10:20:30")));

    // This one switch silences both alerts below, WCT and ENF alike. The totals of 1 are still
    // those of the alert received while locked.
    UserInfo->NotifyView[size_t(Setting("Onnara_WCT_ALL"))] = false;
    window->ReceiveLON("K2", "WCT", "팀", "제목", "20260331090000", "");
    window->ReceiveLON("K3", "ENF", "팀", "제목", "20260331090000", "");
    EXPECT_EQ(conversations.Calls.filter(QStringLiteral("ShowNotifyPopupGroupware")).size(), 1);
    EXPECT_EQ(history->Calls.filter(QStringLiteral("SaveInNotify")).size(), 1) << "no trace";
}

TEST_F(ServiceAnswers, ReceiptsAreStoredOnlyFromAReaderOrAList)
{
    // Set before the first receipt because the checks below look for popups in window->Calls.
    window->recordNotifyPopups = true;
    // A first argument of "1" or "X" makes the receipt count for nothing: it is neither stored nor
    // shown. The same kind of receipt with an empty first argument, further down, is both.
    window->ReceiveMCF("1", "org.lee", "org.kim", "S-1", "2026-03-31 09:00:00", "2026-03-31 10:00:00", "1");
    window->ReceiveMCF("X", "org.lee", "org.kim", "S-1", "2026-03-31 09:00:00", "2026-03-31 10:00:00", "1");
    EXPECT_TRUE(history->Calls.filter(QStringLiteral("SaveInSendMSGConfirm")).isEmpty());
    EXPECT_TRUE(window->Calls.filter(QStringLiteral("ShowNotifyPopup")).isEmpty());

    window->ReceiveMCL(0, 1, "org.lee", "org.kim", "S-2", "2026-03-31 09:00:00", "2026-03-31 11:00:00", "", 100);
    // The record names the note's sender, the note id, the reader and the time of reading, which
    // is the later of the two times passed in.
    EXPECT_EQ(history->Calls.filter(QStringLiteral("SaveInSendMSGConfirm")),
              QStringList{"SaveInSendMSGConfirm org.kim S-2 org.lee 2026-03-31 11:00:00"});
    EXPECT_TRUE(window->Calls.filter(QStringLiteral("ShowNotifyPopup")).isEmpty()) << "a listed receipt shows nothing";

    window->ReceiveMCF("", "org.lee", "org.kim", "S-3", "2026-03-31 09:00:00", "2026-03-31 12:00:00", "1");
    EXPECT_EQ(history->Calls.filter(QStringLiteral("SaveInSendMSGConfirm")).size(), 2);
    EXPECT_EQ(window->Calls.filter(QStringLiteral("ShowNotifyPopup")),
              QStringList{"ShowNotifyPopup true true 11 [쪽지 수신 확인]\r\norg.lee\r\n2026-03-31 12:00:00 false"});
}

TEST_F(ServiceAnswers, SettingsPicturesAndNotices)
{
    // In this text %61 stands between a name and its value, and %20 between two pairs. The answer
    // therefore carries the flag N and the tail "bye".
    window->ReceiveUCR("10", "PRIVATE_INFO_OPEN_YN%61N%20MESSAGE_TAIL%61bye");
    EXPECT_FALSE(UserInfo->ProfilePublic);
    EXPECT_EQ(UserInfo->NoteTail, QStringLiteral("bye"));
    EXPECT_EQ(contacts.Calls.filter(QStringLiteral("UpdatePublicCheck")).size(), 1);
    window->ReceiveUCR("20", "PRIVATE_INFO_OPEN_YN%61Y");
    EXPECT_FALSE(UserInfo->ProfilePublic) << "only code 10 changes anything";
    // An answer with code 10 replaces the settings as a whole. The flag missing here falls back to
    // public, and the missing tail clears the "bye" set before.
    window->ReceiveUCR("10", "MESSAGE_HEAD%61hi");
    EXPECT_TRUE(UserInfo->ProfilePublic) << "a missing flag means public";
    EXPECT_EQ(UserInfo->NoteHead, QStringLiteral("hi"));
    EXPECT_EQ(UserInfo->NoteTail, QString());

    auto lee = std::make_unique<TBuddyInfo>();
    lee->SetKind(1);
    lee->SetUID("org.lee");
    lee->SetGroupID("G1");
    ASSERT_GE(UserInfo->BuddyList().AddBuddy(lee, false), 0);
    // Looks the buddy up anew for each check, so it reads what the list holds at that moment. The
    // entry is filed under G1 and is still found with "-1" as the group.
    auto picture = [] {
        return UserInfo->BuddyList().FindBuddy("org.lee", "-1", KindSet({1}))->Picture();
    };
    UserInfo->Picture = QStringLiteral("old.jpg");
    // Kind 1 concerns the user's own picture and takes effect only with the user's own id,
    // org.kim. Kinds 2 and 8 set the picture of the buddy named, while 5 and an empty kind are
    // ignored.
    window->ReceivePIC("W", "org.lee", "1", "p.jpg", "10");
    EXPECT_EQ(UserInfo->Picture, QStringLiteral("old.jpg")) << "kind 1 of another id changes nothing";
    EXPECT_EQ(picture(), QByteArray());
    window->ReceivePIC("W", "org.kim", "1", "me.jpg", "10");
    EXPECT_EQ(UserInfo->Picture, QStringLiteral("me.jpg"));
    window->ReceivePIC("W", "org.lee", "2", "lee.jpg", "10");
    EXPECT_EQ(picture(), QByteArray("lee.jpg"));
    window->ReceivePIC("W", "org.lee", "8", "lee8.jpg", "10");
    EXPECT_EQ(picture(), QByteArray("lee8.jpg"));
    window->ReceivePIC("W", "org.lee", "5", "x.jpg", "10");
    window->ReceivePIC("W", "org.lee", "", "x.jpg", "10");
    EXPECT_EQ(picture(), QByteArray("lee8.jpg"));

    window->ReceiveNTF("1", QByteArray("서버 점검 안내"));
    // The notice does not appear within the call itself, so events have to run until it has been
    // recorded.
    ASSERT_TRUE(spinUntil([&] { return !notices.isEmpty(); }, 2000));
    EXPECT_EQ(captions, QStringList{"Tavin군 메신저에서 알려드립니다."});
    EXPECT_EQ(notices, QStringList{"서버 점검 안내"});
}

TEST_F(ServiceAnswers, TheLinksTabShowsWebSitesAndPrograms)
{
    // Opening the tab asks the server again; the answers below fill it.
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::LinkTab));
    EXPECT_TRUE(tab->RefreshRunning());
    // Creates four folders, U for web sites and F for programs, once under type 1 and once under
    // type 2. The entries below refer to them by type and folder id.
    for (const auto &[type, kind, name] : {std::tuple{1, "U", "기관 링크"}, std::tuple{2, "U", "내 링크"},
                                           std::tuple{1, "F", "기관 프로그램"}, std::tuple{2, "F", "내 프로그램"}})
        window->ReceiveLGA(quint8(type), kind, QByteArray(name), kind);
    const struct
    {
        quint8 type;
        const char *id, *name, *path, *group;
    } entries[] = {
        {1, "O1", "기관 홈페이지", "http://www.org.test/", "U"},
        {1, "O2", "전자결재 시스템", "http://approval.org.test/", "U"},
        {2, "M1", "내 메일", "https://mail.test/", "U"},
        {2, "M2", "국어사전", "http://dict.test/", "U"},
        {2, "M3", "날씨 - 아주 긴 이름의 웹사이트 주소가 잘려서 보이는지 확인", "http://weather.test/", "U"},
        {1, "P1", "업무 관리 도구", "/opt/org/tool.sh", "F"},
        {2, "P2", "계산기", "/usr/bin/calc", "F"},
        {2, "P3", "보고서.txt", "/home/kim/보고서.txt", "F"},
    };
    for (const auto &e : entries)
        window->ReceiveLUA(e.type, e.id, QByteArray(e.name), e.path, e.group, e.group);
    // The narrow window is for the picture: the long name of M3 should show there as cut off.
    window->resize(300, 560);
    window->show();
    tab->ShowLinkList();
    // Five of the eight entries lie in a U folder, two of type 1 and three of type 2. The tab
    // shows both types in one list.
    EXPECT_EQ(Rows().size(), 5);
    SaveScreenshot(*window, QStringLiteral("links-web-sites.png"));
    tab->Btn_ProgramLinkClick();
    // The remaining three come from the F folders, with the type 1 entry ahead of the two of type
    // 2.
    EXPECT_EQ(Rows(), (QStringList{"업무 관리 도구", "계산기", "보고서.txt"}));
    SaveScreenshot(*window, QStringLiteral("links-programs.png"));
}

} // namespace
