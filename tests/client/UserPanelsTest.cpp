// The person panels and their pictures against the test web server on 127.1.38.1, the quick
// menu with recording openers.

#include "client/UserPanels.h"
#include "core/AccountHosts.h"
#include "MainWindowFixture.h"
#include "client/QuickMenu.h"
#include "client/SchoolGroupPanel.h"
#include "core/SiteSettings.h"
#include "testserver/WebServer.h"
#include "fakes/LoopbackAddress.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Runs the person panels, my own picture, the school panel and the quick menu inside a signed-in
// main window. Selecting a person only notes the id and starts a timer; its handler asks the query
// page, whose answer names an id and a file, and that file is read from the cache folder or
// downloaded before the view shows it. Answers arrive through the event loop, so the tests spin
// until an effect is seen and then count the server's requests to tell a cache hit from a
// download. The quick menu test needs no server and checks the window's recorded calls and its own
// hooks.
const QString Address = orlin::test::Loopback(1);

// The picture is encoded in memory so that the test server can hand out bytes that really decode.
// The buffer writes straight into the byte array, which therefore has to be declared before it and
// outlive it.
QByteArray Png(const QColor &colour)
{
    QImage image(20, 24, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Names and departments go in as Cp949, the encoding the record keeps, although the source text is
// UTF-8. Status and relation state stay unset, so an opener records such a person with an empty
// status and state 0. An empty department or inner number is allowed and leaves out its bracketed
// text in the panel.
TBuddyInfo Person(const char *uid, const char *name, const char *dept, const char *inner)
{
    TBuddyInfo buddy;
    buddy.SetUID(uid);
    buddy.SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
    buddy.SetDeptName(Cp949::fromUnicode(QString::fromUtf8(dept)));
    buddy.SetPhone("02-123-4567");
    buddy.SetPhoneInner(inner);
    buddy.SetMobile("010-1111-2222");
    buddy.SetEmail("kim@orlin.test");
    return buddy;
}

// A reachable person with nothing but an id and a name.
TBuddyInfo Plain(const char *uid, const char *name)
{
    TBuddyInfo buddy;
    buddy.SetUID(uid);
    buddy.SetName(name);
    buddy.SetStatusCode("ONL");
    buddy.SetRelationState(3);
    return buddy;
}

class UserPanelsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        web = std::make_unique<testserver::WebServer>(testserver::WebServer::Options{Address});
        // A failed assertion here ends the set-up and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(web->Listen()) << web->Error().toStdString();
        const SiteAccount account = SiteSettings::process().webServerAccount();
        web->SetAccount(account.User, account.Password);
        recordServices = true;
        Create();
        LogIn();
        UserInfo->OrgCode = QStringLiteral("org");
        // Both folders lie under this base, so the request log shows the query page and the
        // pictures as paths starting with /orlin/.
        const QString base = QStringLiteral("http://%1:6935/orlin/").arg(Address);
        UserInfo->FilePathInfo.Dynamic = base + QStringLiteral("dynamic/");
        UserInfo->FilePathInfo.Picture = base + QStringLiteral("picture/");
        AccountHosts::SetServiceHosts({base}); // as the service INI naming these paths would
        // The panels and their pictures are reached through plain pointers into the window, so
        // they exist only after Create() and must not be used once the fixture has been torn down.
        panels = window->UserPanels();
        ASSERT_NE(panels, nullptr);
        pictures = panels->Pictures();
        window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::UserTab));
    }
    void TearDown() override
    {
        // The base tear-down runs while the server still listens; the server goes last.
        MainWindowFixture::TearDown();
        web.reset();
    }

    // Counts entries that equal the whole path, not those that merely begin with it. The query
    // page is logged without the id, so its count covers every person asked for.
    int Count(const QString &path) const { return int(web->Requests().count(path)); }
    static QString Query() { return QStringLiteral("/orlin/dynamic/getuserpicture.jsp"); }
    TPictureView &You() { return panels->Pnl_UInfo()->PictureView(); }
    // Runs the selection's pending request now, as the 500 ms tick would.
    void Tick()
    {
        // The timer must already be running, which proves that a selection really asked for a
        // picture. A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(pictures->Tm_GetPicture_You()->isActive());
        pictures->Tm_GetPicture_YouTimer();
    }
    // The count is the total since the server started, not the number of new requests, so a test
    // that loops has to raise it each round. It serves the cases where no picture will appear and
    // there is nothing else to wait for.
    void WaitForRequests(int count)
    {
        ASSERT_TRUE(spinUntil([&] { return web->Requests().size() >= count; }, 10000));
        // The answer's own handling.
        QTest::qWait(50);
    }

    std::unique_ptr<testserver::WebServer> web;
    TUserPanels *panels = nullptr;
    TUserPictures *pictures = nullptr;
};

TEST_F(UserPanelsTest, QuickSelectionsSendOneRequestForTheLastAndItsPictureIsShownAndViewed)
{
    // The answer has the form id/file name. Only the last of the three people has a picture, so a
    // request for one of the others could not make the view show one.
    web->SetUserPicture(QStringLiteral("org.c"), "org.c/c.png", Png(Qt::red));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.a"));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.b"));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.c"));
    EXPECT_EQ(pictures->Tm_GetPicture_You()->interval(), 500);
    EXPECT_FALSE(You().ShowsPicture()) << "the default picture until the answer";
    // Far below the 500 ms interval, so the timer cannot fire by itself, yet long enough for a
    // request sent too early to show up.
    QTest::qWait(30);
    EXPECT_TRUE(web->Requests().isEmpty()) << "nothing before the tick";
    Tick();
    ASSERT_TRUE(spinUntil([&] { return You().ShowsPicture(); }, 10000));
    EXPECT_EQ(Count(Query()), 1);
    // The download is addressed by the id, while the file name from the answer, c.png, names the
    // copy in the cache.
    EXPECT_EQ(Count(QStringLiteral("/orlin/picture/org.c")), 1) << web->Requests().join(',').toStdString();
    const QString cached = TUserPictures::PictureFolder() + QStringLiteral("c.png");
    EXPECT_EQ(pictures->KeptLocalPath(), cached);
    EXPECT_TRUE(QFile::exists(cached));
    // A child widget counts as visible only while its window is shown, so a hidden window must not
    // fail this check.
    EXPECT_TRUE(You().Picture()->isVisible() || !window->isVisible());
    EXPECT_TRUE(You().Waiting()->isHidden());

    // A click on a loaded picture opens the viewer with the cached file; the same person again
    // reads the cache without a download.
    panels->Img_BuddyView_YouClick(panels->Pnl_UInfo());
    EXPECT_EQ(contacts.Calls.filter(QStringLiteral("ShowViewPicture")), QStringList{"ShowViewPicture " + cached});
    pictures->ShowUserPicture(QString(), QStringLiteral("org.c"));
    // Selecting again puts the default picture back at once. Without that the wait below would end
    // on the old picture and prove nothing.
    EXPECT_FALSE(You().ShowsPicture());
    Tick();
    ASSERT_TRUE(spinUntil([&] { return You().ShowsPicture(); }, 10000));
    // The query is sent a second time because only its answer tells the file name; the download
    // count stays at 1 because c.png is already in the cache.
    EXPECT_EQ(Count(Query()), 2);
    EXPECT_EQ(Count(QStringLiteral("/orlin/picture/org.c")), 1);
}

TEST_F(UserPanelsTest, AnswersForAnotherIdOrMalformedAreIgnoredAndDefaultPicturesOpenNoViewer)
{
    // The person asked for is org.a but the answer speaks of org.x, so it must be dropped although
    // its form is right.
    web->SetUserPicture(QStringLiteral("org.a"), "org.x/x.png", Png(Qt::blue));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.a"));
    Tick();
    WaitForRequests(1);
    EXPECT_TRUE(pictures->KeptLocalPath().isEmpty());
    EXPECT_FALSE(You().ShowsPicture());
    EXPECT_TRUE(You().Waiting()->isHidden()) << "no download started";
    // Comparing the whole list shows that the query was the only request, with no download under
    // either id.
    EXPECT_EQ(web->Requests(), QStringList{Query()});
    panels->Img_BuddyView_YouClick(panels->Pnl_UInfo());
    EXPECT_TRUE(contacts.Calls.filter(QStringLiteral("ShowViewPicture")).isEmpty());
}

TEST_F(UserPanelsTest, ABrokenCachedPictureIsDeletedLoggedWithoutTheAccountAndDownloadedNextTime)
{
    QDir().mkpath(TUserPictures::PictureFolder());
    const QString cached = TUserPictures::PictureFolder() + QStringLiteral("b.png");
    {
        // The inner block closes the file before the client looks at it, so the bytes are on disk
        // by then.
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }
    // The answer names the same b.png that was just planted, so the client takes the cached file
    // first and never reaches the good picture on the server.
    web->SetUserPicture(QStringLiteral("org.b"), "org.b/b.png", Png(Qt::green));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.b"));
    Tick();
    // Nothing is shown in this round, so the vanished file is the sign that the answer has been
    // handled.
    ASSERT_TRUE(spinUntil([&] { return !QFile::exists(cached); }, 10000));
    EXPECT_FALSE(You().ShowsPicture());
    EXPECT_EQ(Count(QStringLiteral("/orlin/picture/org.b")), 0);
    const QString log = ReadLog(QStringLiteral("ERROR"));
    EXPECT_TRUE(log.contains(QStringLiteral("TFrm_Main_Orlin.HTTPGet_UserPicture_YouDoneString > User id : kim")));
    EXPECT_TRUE(log.contains(QStringLiteral("TFrm_Main_Orlin.HTTPGet_UserPicture_YouDoneString > SS ip : ")));
    const SiteAccount account = SiteSettings::process().webServerAccount();
    // Every string contains the empty string, so with no password set the check would fail for no
    // reason.
    if (!account.Password.isEmpty())
        EXPECT_FALSE(log.contains(account.Password));

    pictures->ShowUserPicture(QString(), QStringLiteral("org.b"));
    Tick();
    ASSERT_TRUE(spinUntil([&] { return You().ShowsPicture(); }, 10000));
    // The broken copy is gone, so this round has to download: the count goes from 0 to 1 and a
    // good b.png takes its place.
    EXPECT_EQ(Count(QStringLiteral("/orlin/picture/org.b")), 1);
    EXPECT_TRUE(QFile::exists(cached));
}

TEST_F(UserPanelsTest, PictureNamesLeadingOutOfTheCacheTouchNothing)
{
    // A file beside the cache that a careless delete of "../victim.png" would reach.
    const QString victim = DataRoot(AppInfo) + QStringLiteral("temp/victim.png");
    QDir().mkpath(QFileInfo(victim).path());
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("broken");
    }
    // The first five answers split into an id and one name that is not plain: dots alone, leading
    // dots, backslashes, percent-encoded dots and a leading space. The sixth has three parts and
    // is already refused for its form.
    const char *answers[] = {"org.v/..",     "org.v/..victim.png", "org.v/a\\..\\victim.png",
                             "org.v/%2e%2e", "org.v/ victim.png",  "org.v/../victim.png"};
    int requests = 0;
    for (const char *answer : answers) {
        SCOPED_TRACE(answer);
        // The served bytes are no picture either, so if such a name were accepted, the loaded file
        // would fail to decode and take the path that deletes broken files.
        web->SetUserPicture(QStringLiteral("org.v"), answer, "broken");
        pictures->ShowUserPicture(QString(), QStringLiteral("org.v"));
        Tick();
        // Each round may add exactly one request, the query, so the expected total rises by one.
        WaitForRequests(++requests);
        EXPECT_TRUE(pictures->KeptLocalPath().isEmpty());
        EXPECT_FALSE(You().ShowsPicture());
        EXPECT_TRUE(QFile::exists(victim));
    }
    EXPECT_EQ(Count(QStringLiteral("/orlin/picture/org.v")), 0);
    // Two parts with a name that is not plain: the default picture and a log line each.
    EXPECT_EQ(ReadLog(QStringLiteral("ERROR")).count(QStringLiteral("not a plain file name")), 5);
}

TEST_F(UserPanelsTest, ALateDownloadOfAnEarlierSelectionChangesNothing)
{
    web->SetUserPicture(QStringLiteral("org.a"), "org.a/a.png", Png(Qt::red));
    pictures->ShowUserPicture(QString(), QStringLiteral("org.a"));
    Tick();
    ASSERT_TRUE(spinUntil([&] { return You().ShowsPicture(); }, 10000));
    // Path and address are copied now, because the handler is called below with the values of this
    // first download after the selection has moved on.
    const QString pathA = pictures->KeptLocalPath();
    const QString urlA = pictures->KeptRemoteUrl();
    // The tag T sends this selection to the organisation panel, while an empty tag means the buddy
    // panel.
    pictures->ShowUserPicture(QStringLiteral("T"), QStringLiteral("org.b"));
    TPictureView &team = panels->Pnl_UInfo_Team()->PictureView();
    // The handler is called directly, as a finished download would do it. It reports success and
    // the file exists, so only the outdated id and tag can make it answer false.
    EXPECT_FALSE(pictures->OnProcAfterHiddenDownload_You(true, pathA, QStringLiteral("org.a"), QString(), urlA));
    EXPECT_FALSE(team.ShowsPicture());
    // Here the id matches the current selection, but the tag is still the empty one of the buddy
    // panel, so a matching id alone is not enough.
    EXPECT_FALSE(pictures->OnProcAfterHiddenDownload_You(true, pathA, QStringLiteral("org.b"), QString(), urlA))
        << "the tag is the organisation panel's now";
}

TEST_F(UserPanelsTest, MyPictureComesAfterLogonThroughTheCache)
{
    web->SetUserPicture(QStringLiteral("org.kim"), "org.kim/me.png", Png(Qt::yellow));
    // My own picture does not go through the selection's timer, so no Tick() is needed.
    window->RequestMyPicture();
    ASSERT_TRUE(spinUntil([&] { return panels->MyPicture().ShowsPicture(); }, 10000));
    EXPECT_EQ(pictures->MyLocalPath(), TUserPictures::PictureFolder() + QStringLiteral("me.png"));
    EXPECT_EQ(panels->MyPicture().Picture()->objectName(), QStringLiteral("Img_BuddyView_Me"));
    // Not an answer for me: nothing changes.
    pictures->HTTPGet_UserPicture_MeDoneString("org.other/x.png");
    EXPECT_TRUE(panels->MyPicture().ShowsPicture());
    EXPECT_FALSE(pictures->OnProcAfterHiddenDownload_Me(false, QString(), QStringLiteral("org.other")));
}

TEST_F(UserPanelsTest, MyPictureChangeShowsTheNewPictureOrTheNoPictureImage)
{
    TPictureView &me = panels->MyPicture();
    web->SetUserPicture(QStringLiteral("org.kim"), "org.kim/new.png", Png(Qt::red));
    // The fourth value is the new file name; an empty one means that the picture was removed.
    window->ReceivePIC("W", "org.kim", "1", "new.png", "10");
    ASSERT_TRUE(spinUntil([&] { return me.ShowsPicture(); }, 10000));
    EXPECT_EQ(pictures->MyLocalPath(), TUserPictures::PictureFolder() + QStringLiteral("new.png"));

    window->ReceivePIC("W", "org.kim", "1", "", "10");
    // Removal needs no request, so the result is checked at once without spinning the event loop.
    EXPECT_FALSE(me.ShowsPicture());
    // The widget itself stays in place and shows the no-picture image. Asking for isHidden() works
    // even when the window is not on screen.
    EXPECT_FALSE(me.Picture()->isHidden());
    EXPECT_TRUE(me.Waiting()->isHidden());
    EXPECT_EQ(UserInfo->Picture, QString());

    // Removed while a fetch for the earlier name still runs: the late answer shows nothing.
    web->SetUserPicture(QStringLiteral("org.kim"), "org.kim/other.png", Png(Qt::blue));
    // The server does have other.png, so the late answer could show a picture if the removal did
    // not make it void.
    window->ReceivePIC("W", "org.kim", "1", "other.png", "10");
    window->ReceivePIC("W", "org.kim", "1", "", "10");
    // There is no event to wait for when nothing should happen, so a fixed time lets the late
    // answer come in.
    QTest::qWait(500);
    EXPECT_FALSE(me.ShowsPicture());
}

TEST_F(UserPanelsTest, TheSelectedPersonFillsThePanelOnceAndNameClicksOpenAComposer)
{
    const TBuddyInfo kim = Person("org.kim2", "Kim", "개발팀", "4567");
    // The number is the kind of selection: 2 is a person, 9 an organisation member shown in this
    // panel and 1 a group node.
    panels->ShowSelectedUserInfo(2, &kim);
    TUserInfoPanel *panel = panels->Pnl_UInfo();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->NameLabel()->text(), QStringLiteral("Kim(개발팀)"));
    EXPECT_EQ(panel->PhoneInnerLabel()->text(), QStringLiteral("(4567)"));
    EXPECT_EQ(panel->EmailLabel()->text(), QStringLiteral("kim@orlin.test"));
    // Filling the panel also selects the person's picture, so the picture side has to hold the
    // same id and have its timer running.
    EXPECT_EQ(pictures->KeptUserId(), QStringLiteral("org.kim2"));
    EXPECT_TRUE(pictures->Tm_GetPicture_You()->isActive());

    window->Calls.clear();
    panels->Lbl_Info_NameClick();
    // Between the name and the contact data stand an empty status and state 0, since Person() sets
    // neither.
    EXPECT_EQ(window->Calls, QStringList{"OpenSendMsgWindow org.kim2/Kim//0/m:010-1111-2222/e:kim@orlin.test false"});

    // The same person again asks for nothing; after the close button it fills the panel again.
    pictures->Tm_GetPicture_You()->stop();
    panels->ShowSelectedUserInfo(2, &kim);
    EXPECT_FALSE(pictures->Tm_GetPicture_You()->isActive());
    // Closing forgets the kept person as well as hiding the panel. If the record stayed, the next
    // selection of the same person would be taken as a repeat and the panel would remain empty.
    panels->MImg_UserInfo_CloseClick();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(panel->NameLabel()->text().isEmpty());
    EXPECT_TRUE(panels->FInfoBuddy().empty());
    panels->ShowSelectedUserInfo(2, &kim);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(pictures->Tm_GetPicture_You()->isActive());

    // An organisation member shown in the buddy panel (state 9): its name click does nothing.
    const TBuddyInfo lee = Person("org.lee", "이바다", "", "");
    panels->ShowSelectedUserInfo(9, &lee);
    // With no department there are no brackets, unlike Kim(개발팀) above.
    EXPECT_EQ(panel->NameLabel()->text(), QStringLiteral("이바다"));
    EXPECT_TRUE(panel->PhoneInnerLabel()->text().isEmpty());
    window->Calls.clear();
    panels->Lbl_Info_NameClick();
    EXPECT_TRUE(window->Calls.isEmpty());

    // A group node, or the panel switched off, hides it and forgets the person.
    panels->ShowSelectedUserInfo(1, nullptr);
    EXPECT_TRUE(panel->isHidden());
    UserInfo->UserInfoShow = false;
    panels->ShowSelectedUserInfo(2, &kim);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(panels->FInfoBuddy().empty());
}

TEST_F(UserPanelsTest, TheLabelsLightUpUnderTheMouse)
{
    QLabel *phone = panels->Pnl_UInfo()->PhoneLabel();
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the colour can be checked on the next line without a real
    // mouse or a wait.
    QCoreApplication::sendEvent(phone, &enter);
    EXPECT_EQ(phone->palette().color(QPalette::WindowText), QColor(0x8B, 0xAF, 0xEB));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(phone, &leave);
    EXPECT_EQ(phone->palette().color(QPalette::WindowText), QColor(0x36, 0x4F, 0x77));
}

// The quick menu's table with recording openers and hooks.
TEST_F(UserPanelsTest, TheQuickMenuRunsItsTableAndClearsTheMarksAfterTheOpeners)
{
    // The hooks hold page and hooks by reference, so each case can change the page while the same
    // menu object stays in use.
    int page = 0;
    QStringList hooks;
    TQuickMenu::THooks h;
    h.CenterPageIndex = [&] {
        return page;
    };
    h.MarkedPeople = [&](int p) {
        // Every page but 0 yields the person T. Page 2 does so too, and since its case expects an
        // empty composer, the menu must not take marked people there.
        return p == 0 ? TArrBuddyInfo{Plain("org.a", "A")} : TArrBuddyInfo{Plain("org.t", "T")};
    };
    h.ClearMarks = [&](int p) {
        hooks << QStringLiteral("ClearMarks %1").arg(p);
    };
    h.ShowHistory = [&] {
        hooks << QStringLiteral("ShowHistory");
    };
    h.OpenFileFolder = [&] {
        hooks << QStringLiteral("OpenFileFolder");
    };
    h.StartMemo = [&](int command) {
        hooks << QStringLiteral("StartMemo %1").arg(command);
    };
    TQuickMenu menu(*window, h);

    struct Case
    {
        int page, index;
        QStringList calls, hooks;
    };
    // Each row gives page, menu index, expected window calls and expected hooks. For page 1, index
    // 6, the marked person is org.t, so remote control opens for org.t and the marks of page 1 are
    // cleared. History and the file folder work on no people and leave the marks alone; 7 and -1
    // run nothing.
    const Case cases[] = {
        {0, 0, {"OpenSendMsgWindow org.a/A/ONL/3 true"}, {"ClearMarks 0"}},
        {1, 0, {"OpenSendMsgWindow org.t/T/ONL/3 true"}, {"ClearMarks 1"}},
        {2, 0, {"OpenSendMsgWindow  true"}, {}}, // the message page: an empty composer
        {0, 2, {"OpenDialogWindow org.a/A/ONL/3"}, {"ClearMarks 0"}},
        {0, 3, {}, {"ShowHistory"}},
        {1, 4, {}, {"OpenFileFolder"}},
        {1, 6, {"OpenRemoteControl org.t/T/ONL/3"}, {"ClearMarks 1"}},
        {0, 7, {}, {}},
        {0, -1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " index " << c.index);
        window->Calls.clear();
        hooks.clear();
        page = c.page;
        menu.RunQuickMenu(c.index);
        EXPECT_EQ(window->Calls, c.calls);
        EXPECT_EQ(hooks, c.hooks);
    }

    // The file action on a tree opens the one-to-many file window for the marked people.
    UserInfo->StatusCode = "ONL";
    page = 0;
    menu.RunQuickMenu(1);
    // This action is recorded by the transfer service, not in the window's Calls, and other calls
    // may stand beside it, so only the name is looked for.
    EXPECT_TRUE(transfer.Calls.join(',').contains(QStringLiteral("CreateSendFile1N")))
        << transfer.Calls.join(',').toStdString();

    // The memo menu's items start the sticky-note plug-in with commands 1 and 2.
    hooks.clear();
    // The call has to return while the menu is still open, because its items are triggered from
    // here; the menu is closed by hand afterwards.
    menu.RunQuickMenu(5);
    ASSERT_EQ(menu.Pmu_Memo()->actions().size(), 2);
    EXPECT_EQ(menu.Pmu_Memo()->actions()[0]->text(), QStringLiteral("새 메모"));
    menu.Pmu_Memo()->actions()[0]->trigger();
    menu.Pmu_Memo()->actions()[1]->trigger();
    menu.Pmu_Memo()->close();
    EXPECT_EQ(hooks, (QStringList{"StartMemo 1", "StartMemo 2"}));
}

} // namespace

namespace {

TEST_F(UserPanelsTest, TheSchoolPanelOpensNoViewerForTheDefaultPictureAndFillsAgainAfterClose)
{
    TSchoolGroupMemberViewForMain *view = panels->FSchoolGroupMemberView();
    ASSERT_NE(view, nullptr);
    // The calls go through the base type, as the same methods are tried at the end on a plain base
    // object that answers nothing.
    TSchoolGroupMemberView &base = *view;
    EXPECT_FALSE(base.IsPanelVisible());
    EXPECT_EQ(base.GetPictureImage()->objectName(), QStringLiteral("Img_BuddyView_You_SchoolGroup"));
    base.SetNameText(QStringLiteral("박산"));
    base.SetPhoneText(QStringLiteral("02-1"));
    base.SetPhoneInnerText(QStringLiteral("(12)"));
    base.SetMobileText(QStringLiteral("010-2"));
    base.SetEmailText(QStringLiteral("p@s"));
    base.ShowPanel();
    EXPECT_TRUE(base.IsPanelVisible());
    // Joining the five values checks them all at once, including that none landed in another's
    // field.
    EXPECT_EQ(base.GetNameText() + base.GetPhoneText() + base.GetPhoneInnerText() + base.GetMobileText() +
                  base.GetEmailText(),
              QStringLiteral("박산02-1(12)010-2p@s"));

    // A cached file of the selection exists, but the picture shows the default (arrow cursor).
    web->SetUserPicture(QStringLiteral("org.p"), "org.p/p.png", Png(Qt::red));
    // This loads the picture into the buddy panel. The school panel has a picture view of its own,
    // which still shows the default.
    pictures->ShowUserPicture(QString(), QStringLiteral("org.p"));
    Tick();
    ASSERT_TRUE(spinUntil([&] { return You().ShowsPicture(); }, 10000));
    view->Img_BuddyView_You_SchoolGroupClick();
    EXPECT_TRUE(contacts.Calls.filter(QStringLiteral("ShowViewPicture")).isEmpty());
    // Placing a picture directly is enough to make the click open the viewer, so what the view
    // shows decides, not only the kept file.
    view->Panel()->PictureView().ShowPicture(QPixmap(10, 10));
    view->Img_BuddyView_You_SchoolGroupClick();
    EXPECT_EQ(contacts.Calls.filter(QStringLiteral("ShowViewPicture")).size(), 1);

    // The close button empties the name, so the directory fills the same person again.
    view->MImg_UserInfo_Close_SchoolGroupClick();
    EXPECT_FALSE(base.IsPanelVisible());
    EXPECT_TRUE(base.GetNameText().isEmpty());
    EXPECT_NE(base.GetNameText(), QStringLiteral("박산"));

    // The abstract view does nothing and answers nothing.
    TSchoolGroupMemberView none;
    none.SetNameText(QStringLiteral("x"));
    EXPECT_TRUE(none.GetNameText().isEmpty());
    EXPECT_FALSE(none.IsPanelVisible());
    EXPECT_EQ(none.GetPictureImage(), nullptr);
}

} // namespace
