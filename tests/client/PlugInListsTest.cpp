// The game and add-on lists: tree order, starting an entry, the game menus and their refusals,
// the refresh guards and failed downloads; and, with the test service on a loopback address of
// its own, both trees filled after a login from a catalogue, the demo's catalogue offering no
// entry without a package, and a game whose package is missing failing with no window left.
#include "client/PlugInLists.h"
#include "LoginRoadFixture.h"
#include "client/ServiceIniDownload.h"
#include "conversations/uFileDownloadFrm.h"
#include "core/Cp949.h"
#include "core/uConfirmFrm.h"
#include "fakes/LoopbackAddress.h"
#include "fakes/RecordingPlugInHost.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <array>

namespace {

// Reads the first column of the top-level rows from top to bottom, so a comparison checks the
// sorting as well as the entries.
QStringList Texts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// Adds " (off)" to a disabled item, so that one comparison covers both the text and whether the
// item can be chosen.
QStringList MenuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *item : menu.actions())
        texts << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return texts;
}

// Describes one catalogue entry: type 1 is a game and type 0 an add-on. The order is a text and
// may be empty or no number at all, which the sorting has to cope with.
TPlugInWebInfo Entry(int number, quint8 type, const char *order, const char *name, bool oneToOne = false)
{
    TPlugInWebInfo info;
    info.ServiceNo = number;
    info.Type = type;
    info.Order = QString::fromUtf8(order);
    info.Name = QString::fromUtf8(name);
    info.ManToMan = oneToOne;
    return info;
}

// A download that answers when the test says so.
class ScriptedDownloader : public IniDownloader
{
public:
    // Notes the request as address and port and does nothing more. No answer ever comes from here;
    // a test plays the answer by calling the lists' done or error handler itself.
    void Get(const QString &url, int port) override { requests << QStringLiteral("%1:%2").arg(url).arg(port); }
    void Abort() override {}
    // Shared by all instances, because the lists make their downloaders through a hook and the
    // test never holds one. It outlives a test for the same reason and has to be cleared.
    inline static QStringList requests;
};

// Runs the lists without a main window or a service. What they would ask of the program goes
// through hooks that either return a member a test can set, such as page and selected, or write to
// one it can check, such as posted, shown and refreshes.
class PlugInLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        user = std::make_unique<TUserInfo>(QFont(), QString());
        // The program's global pointer borrows the fixture's user, who must live until TearDown
        // has cleared it.
        UserInfo = user.get();
        user->UserID = QStringLiteral("org.kim");
        user->StatusCode = "ONL";
        ScriptedDownloader::requests.clear();
        TPlugInLists::Hooks hooks;
        hooks.Host = [this] {
            return &host;
        };
        hooks.MakeDownloader = [] {
            return std::make_unique<ScriptedDownloader>();
        };
        hooks.BaseUrl = [] {
            return QStringLiteral("http://web/orlin/plugin/");
        };
        // Texts to the person leave by two ways that are recorded apart: failed downloads are
        // posted, while refusals of a click are shown.
        hooks.PostMessage = [this](const QString &text) {
            posted << text;
        };
        hooks.ShowMessage = [this](const QString &text) {
            shown << text;
        };
        // Reads the member at the time of the call, so a test can change tabs between two steps
        // simply by setting page.
        hooks.CenterPageIndex = [this] {
            return page;
        };
        hooks.RequestTreeRefresh = [this] {
            ++refreshes;
        };
        // Points into the optional itself, so the pointer holds until a test assigns another
        // selection. Null means that no buddy is selected.
        hooks.SelectedBuddy = [this]() -> const TBuddyInfo * {
            return selected ? &*selected : nullptr;
        };
        hooks.MainForm = &mainForm;
        // The hooks are moved in, but their closures still refer to this fixture, so the lists
        // must not outlive it.
        lists = std::make_unique<TPlugInLists>(&gamePage, &addOnPage, std::move(hooks));
        // The entries are deliberately out of order, with two games of equal order, one game
        // without an order and one add-on whose order is "x". Sorted trees and unsorted menus thus
        // give different results.
        host.WebInfos = {Entry(201, 1, "2", "오목", true), Entry(202, 1, "1", "바둑", true),
                         Entry(203, 1, "", "퀴즈"),        Entry(204, 1, "1", "가위바위보"),
                         Entry(301, 0, "0", "메모장"),     Entry(302, 0, "x", "사전")};
    }
    void TearDown() override
    {
        // The lists go first, while their pages, the host and the user still exist. The global
        // pointer is cleared next because the user is freed with the fixture.
        lists.reset();
        UserInfo = nullptr;
    }
    static TBuddyInfo Buddy(const QByteArray &id, const QByteArray &status)
    {
        TBuddyInfo b;
        b.SetKind(1);
        b.SetUID(id);
        b.SetStatusCode(status);
        return b;
    }

    std::unique_ptr<TUserInfo> user;
    QTemporaryDir temp;
    QWidget gamePage, addOnPage;
    QObject mainForm;
    RecordingPlugInHost host;
    std::unique_ptr<TPlugInLists> lists;
    QStringList posted, shown;
    // The tab in front: 0 is the buddy tab, 4 the games and 5 the add-ons.
    int page = 0;
    int refreshes = 0;
    std::optional<TBuddyInfo> selected;
};

// Game 203 has no order and comes first. 204 and 202 share order "1" and are settled by name, and
// 201 with "2" is last. Among the add-ons "x" counts as no order, so 302 stands before 301, whose
// "0" is a real one.
TEST_F(PlugInLists, TreesPutEntriesWithoutOrderFirstThenByOrderThenByName)
{
    lists->FillPlugInTree(lists->TV_Game(), 1);
    lists->FillPlugInTree(lists->TV_Plus(), 0);
    EXPECT_EQ(Texts(lists->TV_Game()), QString::fromUtf8("퀴즈 가위바위보 바둑 오목").split(QLatin1Char(' ')));
    EXPECT_EQ(Texts(lists->TV_Plus()), QString::fromUtf8("사전 메모장").split(QLatin1Char(' ')));
    EXPECT_EQ(refreshes, 0); // the buddy tab is shown
    // With the game tab in front, filling the tree also asks for one redraw; the two fills before
    // it, behind the buddy tab, asked for none.
    page = 4;
    lists->FillPlugInTree(lists->TV_Game(), 1);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(PlugInLists, ADoubleClickOrTheRunItemStartsTheEntryAsTheUsersOwn)
{
    lists->FillPlugInTree(lists->TV_Game(), 1);
    QTreeWidget *tree = lists->TV_Game();
    // Row 2 of the sorted tree is game 202, though it is the second entry in the host's list. The
    // signal is emitted directly, so no window has to be shown.
    emit tree->itemDoubleClicked(tree->topLevelItem(2), 0);
    EXPECT_EQ(host.Calls.filter(QStringLiteral("RunPlugIn")),
              QStringList{QString::fromUtf8("RunPlugIn <> 202 <> <> 바둑 0")});
    // Started from the list, a game has no partner, whoever may be selected among the buddies.
    EXPECT_TRUE(host.LastBuddies.empty());
    tree->setCurrentItem(tree->topLevelItem(0));
    // The menu item acts on the current row, which is why row 0, game 203, is made current first.
    gamePage.findChild<QMenu *>(QStringLiteral("Pmu_Game"))->actions().value(0)->trigger();
    // The host's calls were not cleared in between, so this start is the second one recorded.
    EXPECT_EQ(host.Calls.filter(QStringLiteral("RunPlugIn")).value(1),
              QString::fromUtf8("RunPlugIn <> 203 <> <> 퀴즈 0"));
}

TEST_F(PlugInLists, GameMenusListTheGamesAndGroupsLeaveOutOneToOneGames)
{
    QMenu menu;
    // An item from an earlier filling. It must be gone afterwards, since the menu is rebuilt and
    // not added to.
    menu.addAction(QStringLiteral("old"));
    lists->BuildRunGameMenu(&menu, 1, false);
    // The menu keeps the order of the host's list, 201, 202, 203, 204, and does not sort as the
    // tree does.
    EXPECT_EQ(MenuTexts(menu), QString::fromUtf8("오목 바둑 퀴즈 가위바위보").split(QLatin1Char(' ')));
    lists->BuildRunGameMenu(&menu, 1, true);
    EXPECT_EQ(MenuTexts(menu), QString::fromUtf8("퀴즈 가위바위보").split(QLatin1Char(' ')));

    // One game for two and one add-on: for a group nothing is left, the first for being
    // one-to-one, the second for its type.
    host.WebInfos = {Entry(201, 1, "2", "오목", true), Entry(301, 0, "0", "메모장")};
    lists->BuildRunGameMenu(&menu, 1, true);
    EXPECT_EQ(MenuTexts(menu), QStringList{QString::fromUtf8("없음 (off)")});
    // The disabled placeholder carries -1, so it cannot be taken for the number of an entry.
    EXPECT_EQ(menu.actions().value(0)->data().toInt(), -1);
}

// Three refusals and three starts. The user's own status, the user's own id and the buddy's status
// can each refuse a game. A selected buddy becomes the partner when the buddy tab is in front; on
// another tab the game starts without one.
TEST_F(PlugInLists, AGameStartsOnlyWhereBothSidesCanPlay)
{
    const struct
    {
        const char *Case;
        QByteArray OwnStatus;
        int Page;
        std::optional<TBuddyInfo> Selected;
        const char *Refusal; // null: started
        const char *Partner;
    } cases[] = {
        {"offline user", "OFF", 0, Buddy("org.lee", "ONL"), "오프라인 상태에서는 바둑(을)를 할 수 없습니다.", nullptr},
        {"oneself", "ONL", 0, Buddy("org.kim", "ONL"), "자기 자신에게는 바둑(을)를 할 수 없습니다.", nullptr},
        {"offline buddy", "ONL", 0, Buddy("org.lee", "OFF"), "오프라인 상태의 멤버와는 바둑(을)를 할 수 없습니다.",
         nullptr},
        {"with a buddy", "ONL", 0, Buddy("org.lee", "ONL"), nullptr, "org.lee"},
        {"no buddy selected", "ONL", 0, std::nullopt, nullptr, ""},
        {"another tab", "ONL", 1, Buddy("org.lee", "ONL"), nullptr, ""},
    };
    for (const auto &c : cases) {
        // The host and the lists are shared by all cases, so the records of the last one must go
        // before the next click.
        host.Calls.clear();
        host.LastBuddies.clear();
        shown.clear();
        user->StatusCode = c.OwnStatus;
        page = c.Page;
        selected = c.Selected;
        lists->RunGameClick(202);
        if (c.Refusal) {
            EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.Refusal)}) << c.Case;
            EXPECT_TRUE(host.Calls.filter(QStringLiteral("RunPlugIn")).isEmpty()) << c.Case;
            // A refused start has no partner to compare, and its Partner field is null.
            continue;
        }
        EXPECT_TRUE(shown.isEmpty()) << c.Case;
        EXPECT_EQ(host.Calls.filter(QStringLiteral("RunPlugIn")).size(), 1) << c.Case;
        // No recorded buddy is read as an empty id, which equals the "" in the table; a null and
        // an empty QByteArray compare as equal.
        EXPECT_EQ(host.LastBuddies.empty() ? QByteArray() : host.LastBuddies[0].UID(), QByteArray(c.Partner)) << c.Case;
    }
}

TEST_F(PlugInLists, EachRefreshButtonHasItsOwnFiveSecondGuard)
{
    // Goes through the same steps for the game list and then for the add-on list, each with its
    // own button, guard timer, waiting panel and tab tag.
    for (const bool game : {true, false}) {
        shown.clear();
        ScriptedDownloader::requests.clear();
        const auto press = [&] {
            game ? lists->MImg_Refresh_GameClick() : lists->MImg_Refresh_PlusClick();
        };
        press();
        QTimer *guard = game ? lists->Tm_Refresh_GameList() : lists->Tm_Refresh_Plus();
        EXPECT_TRUE(guard->isActive());
        EXPECT_EQ(guard->interval(), 5000);
        EXPECT_EQ(lists->TabTag(game ? 1 : 0), 1);
        // The pages are never shown here, so isVisible would be false in any case. isHidden tells
        // whether the panel itself was hidden.
        EXPECT_FALSE((game ? lists->Pnl_Waiting_Game() : lists->Pnl_Waiting_Plus())->isHidden());
        // The press does not send the request itself; a timer's handler does. Calling the handler
        // directly spares the wait.
        game ? lists->Tm_GetGameIniTimer() : lists->Tm_GetPlusIniTimer();
        EXPECT_EQ(ScriptedDownloader::requests, QStringList{QStringLiteral("http://web/orlin/plugin/plugin.ini:6935")});
        // The guard is still running, so this press must bring the notice about the five seconds.
        press();
        EXPECT_EQ(shown, QStringList{QString::fromUtf8("새로고침을 할 수 있는 간격은 5초입니다.")});
        // Stops this guard before the next round so that it does not fire later in the test.
        guard->stop();
    }
}

// Both trees are filled first; an empty tree afterwards is then the work of the failure and not of
// the start.
TEST_F(PlugInLists, AFailedDownloadLeavesNoEntryToStart)
{
    lists->FillPlugInTree(lists->TV_Game(), 1);
    lists->FillPlugInTree(lists->TV_Plus(), 0);
    lists->HTTPGet_PluginGameIniError();
    lists->HTTPGet_PluginPlusIniError();
    EXPECT_EQ(lists->TV_Game()->topLevelItemCount(), 0);
    EXPECT_EQ(lists->TV_Plus()->topLevelItemCount(), 0);
    // The host must forget its entries too, type by type. Otherwise the menus, which are built
    // from the host's list, would still offer what the trees no longer show.
    EXPECT_EQ(host.Calls.filter(QStringLiteral("ClearWebInfo")),
              (QStringList{QStringLiteral("ClearWebInfo 1"), QStringLiteral("ClearWebInfo 0")}));
    // Only the add-on list tells the person.
    const QString notice =
        QString::fromUtf8("부가기능 정보를 제대로 받아오지 못했습니다. 상황이 지속되면 관리자에게 연락바랍니다.");
    EXPECT_EQ(posted, QStringList{notice});
    // An empty answer is a failed load.
    posted.clear();
    // The empty answer is still handed to the host as a load for type 0, as the last check shows,
    // and ends in the same notice as a failed download.
    lists->HTTPGet_PluginPlusIniDone(QByteArray());
    EXPECT_EQ(posted, QStringList{notice});
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("LoadWebInfo 0 ")));
}

// A catalogue of the web server's form (Korean code page) with entries of number, type,
// one-to-one, order and name.
QByteArray Catalogue(std::initializer_list<std::array<const char *, 5>> entries)
{
    // Each entry becomes one section, and its number also forms the file names: "201" gives
    // plugin201.zip and plugin201.so, unpacked to the folder 201.
    QByteArray ini;
    for (const auto &[number, type, oneToOne, order, name] : entries)
        ini += "[" + QByteArray(number) + "]\r\nUse=1\r\nLevel=0\r\nType=" + type + "\r\nManToMan=" + oneToOne +
               "\r\nOrder=" + order + "\r\nName=" + name +
               "\r\nVersion=1.0.0.1\r\nMinVersion=1.0.0.1\r\nZipName=plugin" + number + ".zip\r\nUnzipPath=" + number +
               "\r\nUnzipName=plugin" + number + ".so\r\n";
    // The text is put together in UTF-8, as the names stand in the source, and converted once at
    // the end.
    return Cp949::fromUnicode(QString::fromUtf8(ini));
}

// Works with the whole main window, a real login and the test web server. A catalogue must be set
// before SignIn, because the login starts the loading of both lists.
class PlugInListsOnLoopback : public LoginRoadFixture
{
protected:
    PlugInListsOnLoopback()
        : LoginRoadFixture(orlin::test::Loopback(159))
    {}
    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        // A copy of the fixture's own adjustment, taken before it is replaced. The new function
        // calls it first, so the fixture's settings stay in force and just the plug-in host is
        // changed.
        const auto base = adjustEnvironment;
        adjustEnvironment = [base](TMainWindowEnvironment &env) {
            base(env);
            env.MakePlugInHost = nullptr; // the program's own host
        };
    }
    // Kim signs in and both lists load the catalogue the web server serves.
    void SignIn()
    {
        Create();
        TypeLogin(QStringLiteral("kim"), QStringLiteral("orlin1234"));
        ASSERT_TRUE(spinUntil([&] { return UserInfo->LoginState == 2; })) << ReadLog("ERROR").toStdString();
        lists = window->PlugInLists();
        ASSERT_NE(lists, nullptr);
    }
    // Tells a catalogue that loaded empty from one not loaded yet, which the trees alone cannot
    // show. Each list makes its own request, so two must have been seen; both waiting panels must
    // be hidden again and no plugin_ file may remain in the temp folder.
    bool CatalogueLoaded()
    {
        const auto asked = web->Requests().count(testserver::WebServer::PlugInCataloguePath);
        return asked >= 2 && lists->Pnl_Waiting_Game()->isHidden() && lists->Pnl_Waiting_Plus()->isHidden() &&
               QDir(AppInfo.DataDir + QStringLiteral("temp")).entryList({QStringLiteral("plugin_*")}).isEmpty();
    }
    TPlugInLists *lists = nullptr;
};

TEST_F(PlugInListsOnLoopback, BothTreesFillFromTheCatalogueAfterALogin)
{
    // Four games and three add-ons are in use. Among the add-ons 304 has the order "x" and so
    // comes first; 301 and 302 share "1" and are settled by name, which puts 302 ahead.
    web->SetFile(testserver::WebServer::PlugInCataloguePath, Catalogue({{{"201", "1", "1", "2", "오목"}},
                                                                        {{"202", "1", "1", "1", "바둑"}},
                                                                        {{"203", "1", "0", "", "퀴즈"}},
                                                                        {{"204", "1", "0", "1", "가위바위보"}},
                                                                        {{"301", "0", "0", "1", "메모장"}},
                                                                        {{"302", "0", "0", "1", "계산기"}},
                                                                        {{"304", "0", "0", "x", "사전"}}}) +
                                                                 // Not in use: listed nowhere.
                                                                 "[303]\r\nUse=0\r\nType=0\r\nName=x\r\n");
    SignIn();
    ASSERT_TRUE(spinUntil([&] {
        return lists->TV_Game()->topLevelItemCount() == 4 && lists->TV_Plus()->topLevelItemCount() == 3;
    })) << ReadLog("ERROR").toStdString();
    EXPECT_EQ(Texts(lists->TV_Game()), QString::fromUtf8("퀴즈 가위바위보 바둑 오목").split(QLatin1Char(' ')));
    EXPECT_EQ(Texts(lists->TV_Plus()), QString::fromUtf8("사전 계산기 메모장").split(QLatin1Char(' ')));
    // The catalogue is read from what was received: nothing is left in the data folder.
    EXPECT_TRUE(QDir(AppInfo.DataDir + QStringLiteral("temp")).entryList({QStringLiteral("plugin_*")}).isEmpty());

    // The service menu offers the games; the lists' pages are reached from the same menu.
    auto *games = window->findChild<QMenu *>(QStringLiteral("MI_Service_RunGame"));
    ASSERT_NE(games, nullptr);
    // The menu is filled when it is about to open, so the signal is sent by hand instead of
    // popping the menu up.
    emit games->aboutToShow();
    EXPECT_EQ(MenuTexts(*games), QString::fromUtf8("오목 바둑 퀴즈 가위바위보").split(QLatin1Char(' ')));
    window->findChild<QAction *>(QStringLiteral("MI_Service_AddOnList"))->trigger();
    EXPECT_EQ(window->CenterPageIndex(), 5);

    // The buddy-state timer does not hold the game refresh back.
    window->Tm_Refresh_Game()->start(60000);
    notices.clear();
    lists->MImg_Refresh_GameClick();
    EXPECT_FALSE(lists->Pnl_Waiting_Game()->isHidden());
    // Gives a notice that might be posted with delay the time to arrive; checking at once could
    // miss it.
    QTest::qWait(20);
    EXPECT_TRUE(notices.isEmpty());
    window->Tm_Refresh_Game()->stop();
    // The refresh must be over before the pictures are taken, or the waiting panel would still be
    // up in the game tab.
    ASSERT_TRUE(spinUntil([&] { return lists->Pnl_Waiting_Game()->isHidden(); }));

    window->show();
    window->ShowPlugInPage(4);
    lists->TV_Game()->setCurrentItem(lists->TV_Game()->topLevelItem(1));
    lists->TV_Game()->setFocus();
    SaveScreenshot(*window, QStringLiteral("game-tab.png"));
    window->ShowPlugInPage(5);
    lists->TV_Plus()->setCurrentItem(lists->TV_Plus()->topLevelItem(0));
    SaveScreenshot(*window, QStringLiteral("addon-tab.png"));
}

// No catalogue is set here, so the web server gives its own. With no game to offer, the menu shows
// the same disabled placeholder as for a group without games.
TEST_F(PlugInListsOnLoopback, TheDemoCatalogueOffersNoGameOrAddOnWithoutItsPackage)
{
    // The service's own catalogue, as the demo serves it.
    SignIn();
    ASSERT_TRUE(spinUntil([&] { return CatalogueLoaded(); })) << ReadLog("ERROR").toStdString();
    // Loaded entries would be in the trees by now; a while later still none.
    QTest::qWait(300);
    EXPECT_EQ(lists->TV_Game()->topLevelItemCount(), 0);
    EXPECT_EQ(lists->TV_Plus()->topLevelItemCount(), 0);
    auto *games = window->findChild<QMenu *>(QStringLiteral("MI_Service_RunGame"));
    ASSERT_NE(games, nullptr);
    emit games->aboutToShow();
    EXPECT_EQ(MenuTexts(*games), QStringList{QString::fromUtf8("없음 (off)")});
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
}

// A game whose package the service does not serve: the download window says so under its box,
// where the person sees it, and is gone once the box is answered; the install fails with its
// notice. The control: a package that arrives closes the window by itself (its signature, made by
// no key of this deployment, then fails the install all the same).
TEST_F(PlugInListsOnLoopback, AGameWhosePackageIsMissingFailsAndLeavesNoWindow)
{
    web->SetFile(testserver::WebServer::PlugInCataloguePath, Catalogue({{{"201", "1", "1", "2", "오목"}}}));
    SignIn();
    ASSERT_TRUE(spinUntil([&] { return lists->TV_Game()->topLevelItemCount() == 1; }))
        << ReadLog("ERROR").toStdString();

    // Searches the top-level widgets anew on each call, since a download window comes and goes
    // while the test runs and a kept pointer could outlast it.
    const auto downloadWindows = [] {
        QList<TFrm_FileDownload *> found;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *download = qobject_cast<TFrm_FileDownload *>(top))
                found << download;
        return found;
    };
    // The person answers the install question with OK and each box with OK, and sees where the
    // download window stands meanwhile.
    QStringList boxes, seen;
    // RunGameClick opens boxes that wait for an answer, so the test cannot click by itself
    // meanwhile. The timer goes on firing in the boxes' event loop and plays the person there.
    QTimer person;
    person.setInterval(20);
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto *confirm = qobject_cast<TFrm_Confirm *>(top)) {
                confirm->MImg_OKClick();
                // One answer for each tick: closing a window can change the list being walked, so
                // the next tick starts from a new one.
                return;
            }
            if (auto *box = qobject_cast<QMessageBox *>(top)) {
                boxes << box->text();
                const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
                // Noted before the box is accepted, since the download window goes once it is
                // answered. The caption is recorded only if the whole frame lies on the screen;
                // otherwise the entry says what was wrong.
                for (TFrm_FileDownload *download : downloadWindows())
                    seen << (!download->isVisible()                       ? QStringLiteral("hidden")
                             : screen.contains(download->frameGeometry()) ? download->Lbl_Caption->text()
                                                                          : QStringLiteral("off-screen"));
                box->accept();
                return;
            }
        }
    });
    person.start();

    const QString failed = QString::fromUtf8("오목 설치가 실패했습니다. 오목을(를) 실행할 수 없습니다.");
    // A missing package gives one box and one look at the failed caption. A package that arrives
    // gives neither, as its window closes without asking.
    const struct
    {
        bool served;
        QStringList boxes, seen;
    } cases[] = {
        {false, {TFrm_FileDownload::NoFilesText}, {QString::fromUtf8("다운로드가 실패했습니다.")}},
        {true, {}, {}},
    };
    // The missing package has to come first: files set for the second case stay on the server.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.served ? "served" : "missing");
        if (c.served) {
            // An archive with no files in it, just the closing record of a zip: 4 bytes of mark
            // and 18 zero bytes, 22 in all. That is enough for the download to succeed.
            web->SetFile(QStringLiteral("/orlin/plugin/plugin201.zip"),
                         QByteArray("PK\x05\x06", 4) + QByteArray(18, 0));
            web->SetFile(QStringLiteral("/orlin/plugin/plugin201.zip.sig"), QByteArray(128, '0'));
        }
        boxes.clear();
        seen.clear();
        notices.clear();
        lists->RunGameClick(201);
        // The boxes have been answered by the time RunGameClick returns, so they are compared at
        // once. The notice of the failed install and the end of the download window may come later
        // and are waited for.
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(seen, c.seen);
        EXPECT_TRUE(spinUntil([&] { return notices.contains(failed); }))
            << notices.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(spinUntil([&] { return downloadWindows().isEmpty(); }));
    }
}

} // namespace
