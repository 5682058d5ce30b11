// The buddy tab's menus on a signed-in window: group management, the view settings and their
// popups, the background, member lists, floating labels, the message box and the help items.
#include "client/BuddyMenus.h"
#include "BuddyTabFixture.h"
#include "Screenshot.h"
#include "client/BuddyPopups.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeDrag.h"
#include "client/MainCenterPages.h"
#include "client/MainWindowChrome.h"
#include "client/TeamChart.h"
#include "core/MButtonImage.h"
#include "fakes/RecordingHistory.h"
#include "transfer/TeamChartLoader.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using M = TBuddyTreeModel;

// Drives the menus, buttons and drags of a window whose sign-in is played by hand, and checks them
// through what the recording fakes noted and what changed in UserInfo. Dialogs land in
// contacts.Calls, requests to the server in window->Calls and message windows in
// conversations.Calls, as texts that are mostly compared whole, so the call logs have to be empty
// before the step under test. The derived fixture further down adds an organisation chart with two
// members, so that drags between the two trees can be played. Menu handlers refresh their items on
// aboutToShow, which the helpers emit themselves, since hardly any menu is really opened.
class BuddyMenusTest : public BuddyTabFixture
{
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp, because right after it the window is already in use and
        // it is too late to swap parts of its environment.
        adjustEnvironment = [this](TMainWindowEnvironment &env) {
            env.NetworkAvailable = [] {
                return false;
            };
            // Ownership goes to the caller with the returned pointer; the fixture keeps a plain
            // pointer to read the recorded calls, good for as long as the receiver keeps the
            // object. A second call would make it point to the newer one.
            env.MakeHistory = [this] {
                auto fake = std::make_unique<RecordingHistory>();
                history = fake.get();
                return fake;
            };
        };
        BuddyTabFixture::SetUp();
        // A completed login builds the window's own buddy tab.
        window->StartLogin();
        // The state is set by hand and the timer's handler called directly, so that the sign-in
        // completes without a server and without waiting.
        UserInfo->LoginState = 1;
        window->Tm_LoginSuccessTimer();
        // Stopped so that it cannot fire later, when a test runs the event loop with qWait or
        // processEvents and compares recorded calls.
        window->Tm_LogonAfter()->stop();
        ASSERT_NE(window->BuddyModel(), nullptr);
        ShowBuddyTab(*window);
        menus = window->BuddyMenus();
        ASSERT_NE(menus, nullptr);
        // The sign-in may leave calls of its own; without clearing them the tests' comparisons of
        // whole lists would include them.
        contacts.Calls.clear();
        window->Calls.clear();
    }
    QMenu *Menu(const char *name) { return window->findChild<QMenu *>(QLatin1String(name)); }
    // Opens a menu (as it is about to show) and triggers its item of that text.
    void Choose(QMenu *menu, const QString &text)
    {
        // ASSERT and FAIL leave just this helper. The failure is recorded, but the calling test
        // goes on with its next line.
        ASSERT_NE(menu, nullptr);
        // Nothing pops the menu up here, so the signal is sent by hand; its handlers bring items
        // and check marks up to date before the search.
        emit menu->aboutToShow();
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                // The first item with exactly this text wins, "&" and dots included. The loop ends
                // at once, so the actions are not read again after a handler that may have changed
                // them.
                a->trigger();
                return;
            }
        FAIL() << "no item " << text.toStdString();
    }
    // Returns the check marks in menu order, leaving out separators and submenus, so positions
    // here are not those of actions(). Pmu_MyListViewOption yields nine flags, yet has an action
    // at index 10. The menu must not be null.
    QList<bool> Checks(QMenu *menu)
    {
        emit menu->aboutToShow();
        QList<bool> checks;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && !a->menu())
                checks << a->isChecked();
        return checks;
    }
    // A person can have a node in more than one group, so the id alone is not enough: the node
    // whose record carries the wanted group is taken. Without a match the index is invalid.
    QModelIndex WindowNode(const QByteArray &id, const QByteArray &group)
    {
        for (const QModelIndex &i : window->BuddyModel()->IndexesOfPerson(id))
            if (window->BuddyModel()->BuddyAt(i)->GroupID() == group)
                return i;
        return {};
    }
    void SelectInWindow(const QModelIndex &node)
    {
        auto *tree = window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
        // ClearAndSelect makes the node both current and the sole selection, so handlers see the
        // same node whichever of the two they ask for.
        tree->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    }

    // Null until MakeHistory has been called; not owned here.
    RecordingHistory *history = nullptr;
    TBuddyMenus *menus = nullptr;
};

TEST_F(BuddyMenusTest, GroupManagementOpensTheDialogsAndSendsTheRequests)
{
    Choose(Menu("MI_Buddy_ManageGroup"), QString::fromUtf8("새 그룹 만들기(&N)..."));
    Choose(Menu("MI_Buddy_ManageGroup_New_Sub"), QStringLiteral("NG1"));
    Choose(Menu("MI_Buddy_ManageGroup_Replace"), QStringLiteral("NG1 > NSub"));
    // The last argument is the parent group: empty after the blank in the first entry, G1 in the
    // second, where the item captioned NG1 was chosen. Captions pick the item, ids go into the
    // call.
    EXPECT_EQ(contacts.Calls,
              (QStringList{"ShowAddGroupForm 1 0 ", "ShowAddGroupForm 1 0 G1", "ShowReplaceGroup G1 Sub NSub"}));
    Choose(Menu("MI_Buddy_ManageGroup_Delete"), QStringLiteral("NG2"));
    // Deleting goes straight out as a request, with the id G2 behind the caption NG2.
    EXPECT_EQ(window->Calls, QStringList{"SendGDE 1 G2"});

    // The group popup acts on the selected group.
    contacts.Calls.clear();
    // From the group id to the tree takes three steps: the group record, the tree handle it
    // stores, and the model index for that handle. The group must exist, as the record is used
    // unchecked.
    const QModelIndex g2 = window->BuddyModel()->IndexOfHandle(UserInfo->GroupList().FindGroup("G2", 1)->TreeItem());
    SelectInWindow(g2);
    QMenu *popup = window->BuddyPopups()->Pmu_Buddy_PopGroup();
    Choose(popup, QString::fromUtf8("이름변경"));
    Choose(popup, QString::fromUtf8("그룹추가"));
    // The two blanks after ShowReplaceGroup enclose an empty parent, since G2 is a top-level
    // group; for the subgroup above, G1 stood there.
    EXPECT_EQ(contacts.Calls, (QStringList{"ShowReplaceGroup  G2 NG2", "ShowAddGroupForm 1 0 "}));

    // A group note with offline buddies shown apart goes to the members online only.
    window->recordOpeners = false;
    // Changed in the settings alone, with no rebuild here, so the note item has to read the view
    // when it is chosen.
    UserInfo->BuddyView = 1;
    SelectInWindow(window->BuddyModel()->IndexOfHandle(UserInfo->GroupList().FindGroup("G1", 1)->TreeItem()));
    Choose(popup, QString::fromUtf8("그룹 쪽지전송"));
    const QStringList added = conversations.Calls.filter("AddRecvBuddy");
    // Has to stop the test on a wrong count, because both entries are indexed next.
    ASSERT_EQ(added.size(), 2) << added.join('|').toStdString();
    // The blanks around the ids keep a longer word that merely contains one from matching; the
    // order of the two receivers is checked as well.
    EXPECT_TRUE(added[0].contains(" lee ") && added[1].contains(" choi ")) << added.join('|').toStdString();
}

TEST_F(BuddyMenusTest, ViewMenusShowTheSettingsAndChangeThem)
{
    // BuddyAlign starts at 0, the first item; choosing the second stores 1.
    EXPECT_EQ(Checks(Menu("MI_Buddy_Align")), (QList<bool>{true, false}));
    Choose(Menu("MI_Buddy_Align"), QString::fromUtf8("온라인/오프라인(&O)"));
    EXPECT_EQ(UserInfo->BuddyAlign, 1);
    // The node for online people is there once the tree is arranged by presence, which shows that
    // the choice rebuilt the tree and did not just store a number.
    EXPECT_TRUE(window->BuddyModel()->OnlineIndex().isValid());
    // The same setting through the tree's own popup.
    EXPECT_EQ(Checks(Menu("Mui_BuddyView_Align")), (QList<bool>{false, true}));

    Choose(Menu("MI_Buddy_Style"), QString::fromUtf8("이름만 표기"));
    EXPECT_EQ(UserInfo->BuddyStyle, 1);
    // With BuddyStyle 1 the second of six flags is set, counting from 0; the other popup reads the
    // same stored value.
    EXPECT_EQ(Checks(Menu("Pmu_ViewUser")), (QList<bool>{false, true, false, false, false, false}));

    // A stored name option above 2 is taken back to 2 when its popup opens.
    UserInfo->BuddyViewOption3 = 5;
    UserInfo->BuddyViewOption4 = 1;
    // The third flag belongs to value 2, so the popup already shows the corrected option and not
    // the stored 5.
    EXPECT_EQ(Checks(Menu("Pmu_BuddyViewOption")),
              (QList<bool>{false, false, true, false, false, false, false, false, false, true}));
    // The correction is written back to the settings, not merely shown.
    EXPECT_EQ(UserInfo->BuddyViewOption3, 2);

    // Arranged by presence the list's view items are off; the layout follows BuddyDisplay.
    QMenu *myList = Menu("Pmu_MyListViewOption");
    UserInfo->BuddyDisplay = 3;
    // Checks also emits aboutToShow, which sets the enabled state read below; the order of these
    // lines matters. BuddyAlign is still 1 from the choice made above.
    const QList<bool> checks = Checks(myList);
    EXPECT_EQ(checks, (QList<bool>{false, true, true, false, false, false, false, true, false}));
    EXPECT_FALSE(myList->actions().at(3)->isEnabled());
    // Positions in actions() count separators too: this item is index 10 here but the last of the
    // nine flags above.
    myList->actions().at(10)->trigger(); // "소속 직위 이름"
    EXPECT_EQ(UserInfo->BuddyDisplay, 4);
    myList->actions().at(6)->trigger(); // "이름"
    EXPECT_EQ(UserInfo->BuddyDisplay, 0);
}

TEST_F(BuddyMenusTest, TheBackgroundIsThePictureChosenUntilTheDefaultComesBack)
{
    const QString picture = dir.filePath(QStringLiteral("back.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // It has to be a real image file, since the tree's brush is expected to carry a texture loaded
    // from it.
    ASSERT_TRUE(image.save(picture));
    // Stands in for the file dialog, which would otherwise block the test waiting for a person. It
    // captures the test's locals by reference and so may be called just while the test runs.
    menus->ChooseFile = [&](QWidget *, const QString &filter) {
        EXPECT_TRUE(filter.startsWith(QStringLiteral("All (*.bmp *.gif")));
        return picture;
    };
    auto *tree = window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
    QMenu *background = Menu("MI_Buddy_Background");
    emit background->aboutToShow();
    EXPECT_TRUE(background->actions().at(0)->isChecked());
    // While the default is in use its item is checked and disabled, as choosing it would change
    // nothing.
    EXPECT_FALSE(background->actions().at(0)->isEnabled());

    Choose(background, QString::fromUtf8("다른 그림으로 바꾸기(&C)..."));
    EXPECT_FALSE(UserInfo->UseDefaultBackground);
    EXPECT_EQ(UserInfo->Background, picture);
    // The picture is drawn through the texture of the palette's base brush; a null texture, as
    // after the next choice, means no picture is set there.
    EXPECT_FALSE(tree->palette().base().texture().isNull());
    // Choose emits aboutToShow first, so the item found disabled above gets its new state before
    // it is triggered.
    Choose(background, QString::fromUtf8("기본 그림으로 표시(&V)"));
    EXPECT_TRUE(UserInfo->UseDefaultBackground);
    EXPECT_TRUE(tree->palette().base().texture().isNull());
}

TEST_F(BuddyMenusTest, MemberListsFloatingLabelsMessageBoxAndAbout)
{
    // Without a selected buddy the member list asks for up to fifty people.
    Choose(Menu("MI_Buddy_SendBuddy"), QString::fromUtf8("그룹 목록 보내기(&G)..."));
    // The trailing 50 is the limit handed to the picker.
    EXPECT_EQ(contacts.Calls, QStringList{QString::fromUtf8("ShowSelectBuddy 멤버에게 목록 보내기 50")});

    // The floating item says whether the buddy floats, and hands the buddy over.
    contacts.Calls.clear();
    SelectInWindow(WindowNode("lee", "G1"));
    QMenu *popup = window->BuddyPopups()->Pmu_Buddy_PopBuddy();
    Choose(popup, QString::fromUtf8("플로팅 하기(&F)"));
    ASSERT_EQ(contacts.Calls.size(), 1);
    // Just the start and the final flag are pinned; the text for the buddy between them is left
    // open.
    EXPECT_TRUE(contacts.Calls.first().startsWith("OpenFloating ")) << contacts.Calls.first().toStdString();
    EXPECT_TRUE(contacts.Calls.first().endsWith(" false"));
    // The flag is set on the record directly, so the item's text changes no sooner than the next
    // aboutToShow.
    window->BuddyModel()->BuddyAt(WindowNode("lee", "G1"))->SetFloating(1);
    emit popup->aboutToShow();
    // Looked up by object name, because the text is the very thing that changes.
    EXPECT_EQ(popup->findChild<QAction *>(QStringLiteral("Mui_BuddyFloating"))->text(),
              QString::fromUtf8("플로팅 닫기(&F)"));

    // The message box of the default menu and of the service menu.
    Choose(Menu("Pmu_DefaultMenu"), QString::fromUtf8("통합 메시지함"));
    // Filtered, so that other calls to the history do not matter; exactly one form must have been
    // opened.
    EXPECT_EQ(history->Calls.filter("ShowHistoryForm").size(), 1);

    // The about box belongs to the main window once logged in, before that to the login window.
    contacts.Calls.clear();
    Choose(Menu("MI_Help"), QString::fromUtf8("Tavin군 메신저 정보"));
    // This value alone decides the owner of the about box here: the same item is chosen before and
    // after, and the window stays the same.
    UserInfo->LoginState = 0;
    // Checked first because the login form's name is read for the comparison below.
    ASSERT_NE(window->LoginForm(), nullptr);
    Choose(Menu("MI_Help"), QString::fromUtf8("Tavin군 메신저 정보"));
    EXPECT_EQ(contacts.Calls, (QStringList{"ShowAboutForm " + window->objectName(),
                                           "ShowAboutForm " + window->LoginForm()->objectName()}));
}

TEST_F(BuddyMenusTest, PictureOfTheBuddyPopupWithItsGroupSubMenu)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "pictures only with ORLIN_SCREENSHOT_DIR";
    SelectInWindow(WindowNode("park", "G1"));
    QMenu *popup = window->BuddyPopups()->Pmu_Buddy_PopBuddy();
    // popup() returns at once, unlike exec(), so the submenu can be opened beside it from the same
    // code.
    popup->popup(QPoint(20, 20));
    QMenu *move = popup->findChild<QMenu *>(QStringLiteral("Mui_BuddyMove"));
    ASSERT_NE(move, nullptr);
    const QRect item = popup->actionGeometry(move->menuAction());
    // The submenu is placed level with its item and overlaps the popup's right edge by 4 pixels;
    // the picture below repeats the same offsets.
    move->popup(popup->mapToGlobal(QPoint(popup->width() - 4, item.top())));
    // Runs the event loop so that both menus are laid out and painted before they are grabbed.
    QTest::qWait(300);
    // Both menus on one picture, the submenu beside its item.
    const QPixmap left = popup->grab(), right = move->grab();
    // The width loses the 4 pixels of overlap and the height must hold a submenu that hangs below
    // the popup. With a 200x300 popup, a 150x100 submenu and the item at 250, the picture is
    // 346x350.
    QPixmap picture(left.width() + right.width() - 4, qMax(left.height(), item.top() + right.height()));
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, left);
    painter.drawPixmap(left.width() - 4, item.top(), right);
    // Painting has to be finished before the pixmap is saved.
    painter.end();
    EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("buddy-popup.png"))));
    move->close();
    popup->close();
}

// The buddy tab's buttons and the user-list items of its view popup.
TEST_F(BuddyMenusTest, TheTabsButtonsOpenTheirDialogsAndPopups)
{
    // A missing button ends just this lambda, with its name in the message; the test then goes on.
    const auto click = [this](const char *name) {
        auto *button = window->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    };
    click("MImg_AddUser");
    Menu("Pmu_BuddyView")->findChild<QAction *>(QStringLiteral("Mui_AddUser"))->trigger();
    click("MImg_AddGrp");
    // The first two entries are equal because the button and the menu item open the same dialog
    // with the same owner.
    EXPECT_EQ(contacts.Calls, (QStringList{"ShowAddBuddyForm " + window->objectName(),
                                           "ShowAddBuddyForm " + window->objectName(), "ShowAddGroupForm 1 0 "}));
    // "사용자 보기" sits in the organisation search row and opens the name-layout popup.
    auto *userView = window->TeamChart()->findChild<QToolButton *>(QStringLiteral("MImg_UserView"));
    ASSERT_NE(userView, nullptr);
    userView->click();
    EXPECT_TRUE(Menu("Pmu_BuddyViewOption")->isVisible());
    // Closed again so that it does not stay open while the next button is clicked.
    Menu("Pmu_BuddyViewOption")->close();
    click("MImg_MyListView");
    EXPECT_TRUE(Menu("Pmu_MyListViewOption")->isVisible());
    Menu("Pmu_MyListViewOption")->close();
}

TEST_F(BuddyMenusTest, TheUserListItemsArrangeTheTreeAndNeverEmptyIt)
{
    QMenu *list = Menu("Mui_BuddyViewAlign");
    ASSERT_NE(list, nullptr);
    const auto item = [list](const char *name) {
        return list->findChild<QAction *>(QLatin1String(name));
    };
    struct Case
    {
        // Two of the cases store the same BuddyAlign 1 and differ in their check marks alone, so
        // both are compared.
        const char *Item;
        int Align;
        QList<bool> Checks;
    };
    // The cases run on one window, each starting from the state the previous one left, so the
    // marks must also be cleared when the choice moves on.
    for (const Case &c :
         {Case{"Mui_View_Online", 1, {false, true, false}}, Case{"Mui_View_All", 0, {true, false, false}},
          Case{"Mui_View_OnOff", 1, {false, false, true}}}) {
        SCOPED_TRACE(c.Item);
        item(c.Item)->trigger();
        EXPECT_EQ(UserInfo->BuddyAlign, c.Align);
        QList<bool> checks;
        // Read without aboutToShow, unlike in Checks: the marks have to be right as soon as the
        // item was triggered.
        for (QAction *a : list->actions())
            checks << a->isChecked();
        EXPECT_EQ(checks, c.Checks);
        EXPECT_GT(window->BuddyModel()->rowCount(), 0) << "the tree shows its people";
    }
    // The last case leaves BuddyAlign at 1, so the online node must exist.
    EXPECT_TRUE(window->BuddyModel()->OnlineIndex().isValid());
}

TEST_F(BuddyMenusTest, TheUserMenuButtonsAreBuiltAgainFromTheStoredList)
{
    if (!window->Chrome())
        GTEST_SKIP() << "no skinned chrome";
    // The setting is a comma-separated list of button numbers, and UserMenuButton looks a button
    // up by that number, not by its place in the row.
    UserInfo->UserMenuSettingValue = QStringLiteral("2,0");
    window->ApplyViewOptions();
    EXPECT_NE(window->Chrome()->UserMenuButton(2), nullptr);
    UserInfo->UserMenuSettingValue = QStringLiteral("1");
    window->ApplyViewOptions();
    // Going from "2,0" to "1" must remove buttons 2 and 0 as well as add 1; a rebuild that merely
    // added would fail here.
    EXPECT_EQ(window->Chrome()->UserMenuButton(2), nullptr);
    EXPECT_EQ(window->Chrome()->UserMenuButton(0), nullptr);
    EXPECT_NE(window->Chrome()->UserMenuButton(1), nullptr);
}

// No call can be placed from this messenger: the voice chat item of the service menu, chosen on
// the organisation chart's page, neither asks for a person nor opens a text chat in its stead.
TEST_F(BuddyMenusTest, TheVoiceChatItemOpensNoChatFromTheChartPage)
{
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::TeamTab));
    ASSERT_EQ(window->CenterPageIndex(), TMainCenterPages::TS_Team);
    auto *voice = window->findChild<QAction *>(QStringLiteral("MI_Service_Dialog_AudioChat"));
    ASSERT_NE(voice, nullptr);
    voice->trigger();
    // If a picker was opened after all, its callback is run with lee, as if a person had picked
    // him, so that a chat opened by that road would show up below.
    if (contacts.PickerSelect)
        contacts.PickerSelect({*UserInfo->BuddyList().FindBuddy("lee", "G1", KindSet({1}))});
    EXPECT_TRUE(contacts.Calls.isEmpty()) << contacts.Calls.join(u'|').toStdString();
    EXPECT_FALSE(conversations.Calls.join(u'|').contains(QStringLiteral("CreateDialog")))
        << conversations.Calls.join(u'|').toStdString();
}

// The organisation chart of the signed-in window: unit A with lee (also a buddy) and kang.
class BuddyTabWithChartTest : public BuddyMenusTest
{
protected:
    // Builds the chart from XML through the loader's own parser: units are applied before the
    // members that name them by CLASS_CODE, then the tree is built from the filled lists.
    void SetUp() override
    {
        BuddyMenusTest::SetUp();
        UserInfo->OrgCode = QStringLiteral("ORG1");
        UserInfo->TeamLoadMode = 15;
        chart = window->TeamChart();
        ASSERT_NE(chart, nullptr);
        chart->ReceiveTXI(false, "ORG1", "오린", "1", "k");
        // The code doubles as the name. ORG1 has an empty parent and is the root; A names ORG1 as
        // its parent.
        const auto unit = [](const QByteArray &code, const QByteArray &parent) {
            return "<Group CODE=\"" + code + "\" NAME=\"" + code + "\" PCODE=\"" + parent +
                   "\" ORDER=\"1\" TOP_CODE=\"ORG1\"/>";
        };
        // The class code is fixed, so lee and kang both land in unit A.
        const auto member = [](const QByteArray &uid) {
            return "<Member UID=\"" + uid + "\" CLASS_CODE=\"A\" NAME=\"" + uid +
                   "\" ORDER=\"1\" TOP_CLASS_CODE=\"ORG1\"/>";
        };
        const TeamChartFiles::TScopeUser scope = TTeamChartLoader::ScopeUser();
        auto units = TeamChartFiles::ParseUnits("<L>" + unit("ORG1", "") + unit("A", "ORG1") + "</L>", scope);
        auto members = TeamChartFiles::ParseMembers("<L>" + member("lee") + member("kang") + "</L>", scope);
        // A parse error must stop the set-up here, before half-read lists are applied.
        ASSERT_TRUE(units.Error.isEmpty() && members.Error.isEmpty());
        TTeamChartLoader::ApplyUnits(units, "ORG1", UserInfo->GroupList(), true);
        TTeamChartLoader::ApplyMembers(members, "ORG1", UserInfo->BuddyList());
        chart->BuildTeamTree(false);
        chart->show();
        // A node under a collapsed unit has no rectangle, and the tests aim the mouse at the
        // centre of the members' rectangles.
        chart->TV_Team()->expandAll();
        // Both trees are laid out as a person sees them.
        window->resize(360, 720);
        window->show();
        QApplication::processEvents();
        // Cleared once more, as building and showing the chart comes after the clearing in the
        // base SetUp.
        window->Calls.clear();
        contacts.Calls.clear();
    }
    QModelIndex Member(const QByteArray &uid)
    {
        // Takes just a node whose state is a team member, whatever other nodes the model lists for
        // the person; the index is invalid if there is none.
        for (const QModelIndex &i : chart->TeamModel()->IndexesOfPerson(uid))
            if (chart->TeamModel()->StateAt(i) == M::NodeTeamMember)
                return i;
        return {};
    }
    TBuddyTreeDrag *TeamDrag()
    {
        // The drag helper has no object name, so it is found by type among the tree's direct
        // children; null if there is none.
        return chart->TV_Team()->findChild<TBuddyTreeDrag *>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The point is in viewport coordinates and makes sense just for a node that is expanded into
    // view.
    static QPoint At(QAbstractItemView *tree, const QModelIndex &node) { return tree->visualRect(node).center(); }
    // Whether the tree draws anything in the drop-target orange.
    static bool ShowsOrange(QAbstractItemView *tree)
    {
        // grab() paints the viewport afresh, so a change of the lit target shows without waiting
        // for a paint event. The colour must match exactly; blended edge pixels do not count.
        const QImage picture = tree->viewport()->grab().toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == QColor(255, 128, 0))
                    return true;
        return false;
    }
    void ShowTeamPage() { window->CenterPages()->SetActivePageIndex(TMainCenterPages::TS_Team); }

    // Belongs to the window; set in SetUp after the sign-in.
    TTeamChart *chart = nullptr;
};

TEST_F(BuddyTabWithChartTest, TheBuddysDepartmentItemShowsItInTheChart)
{
    ShowBuddyTab(*window);
    SaveScreenshot(*window, QStringLiteral("buddy-tab-buttons.png"));
    SelectInWindow(WindowNode("lee", "G1"));
    QMenu *popup = window->BuddyPopups()->Pmu_Buddy_PopBuddy();
    emit popup->aboutToShow();
    popup->findChild<QAction *>(QStringLiteral("mui_MoveGroup"))->trigger();
    EXPECT_EQ(window->CenterPageIndex(), TMainCenterPages::TS_Team);
    // An index also carries its model, so this compares with lee's node in the chart and not with
    // his node in the buddy tree.
    EXPECT_EQ(chart->TV_Team()->currentIndex(), Member("lee"));
    SaveScreenshot(*window, QStringLiteral("team-tab-user-view.png"));
}

TEST_F(BuddyTabWithChartTest, MembersDraggedFromTheChartAreAddedToABuddyGroup)
{
    ShowTeamPage();
    TBuddyTreeDrag *teamDrag = TeamDrag();
    ASSERT_NE(teamDrag, nullptr);
    // DragData hands over a bare pointer, which is owned here from now on. The call also starts
    // the drag on the chart's side, as Dragging() shows.
    std::unique_ptr<QMimeData> data(chart->TV_Team()->DragData({Member("kang")}, QPoint(4, 4)));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(teamDrag->Dragging());
    // Over the buddy tree the drag of the other tree lights the whole target group.
    ShowBuddyTab(*window);
    auto *buddies = window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
    const QModelIndex g2 = window->BuddyModel()->IndexOfHandle(UserInfo->GroupList().FindGroup("G2", 1)->TreeItem());
    TBuddyTreeDrag *buddyDrag = window->BuddyDrag();
    EXPECT_TRUE(buddyDrag->TV_BuddyDragOver(data.get(), At(buddies, g2)));
    EXPECT_EQ(UserInfo->GroupList().FindGroup("G2", 1)->TreeFlag(), 1);
    EXPECT_TRUE(ShowsOrange(buddies));
    // Arranged by presence meanwhile: the lit target is not drawn in its colour.
    UserInfo->BuddyAlign = 1;
    // The setting is flipped without a rebuild, so g2 stays valid and just the painting differs;
    // it is set back before the drop.
    EXPECT_FALSE(ShowsOrange(buddies));
    UserInfo->BuddyAlign = 0;
    EXPECT_TRUE(buddyDrag->TV_BuddyDragDrop(data.get(), At(buddies, g2), false));
    // The whole list is compared: one request, with the member, the target group and the relation,
    // and nothing else sent.
    EXPECT_EQ(window->Calls, QStringList{"SendBAD kang G2 1"});
    EXPECT_FALSE(ShowsOrange(buddies));
    // Ends the drag on the side where it began; the source tree is a different one from the tree
    // that took the drop.
    chart->TV_Team()->DragEnded();
    EXPECT_FALSE(teamDrag->Dragging());
    // Nothing is dropped onto the chart.
    EXPECT_FALSE(chart->TV_Team()->DropAt(data.get(), At(chart->TV_Team(), Member("lee")), true, false));
}

// The drag as Qt hands it to the widgets under the mouse: a hover on the buddy tab's button
// switches to its page after half a second, and the drop on a group adds the member there.
TEST_F(BuddyTabWithChartTest, AMemberDraggedOverTheBuddyTabSwitchesToItAndDropsOnAGroup)
{
    // On the chart by its own tab, as a person gets there.
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::TeamTab));
    ASSERT_EQ(window->CenterPageIndex(), TMainCenterPages::TS_Team);
    std::unique_ptr<QMimeData> data(chart->TV_Team()->DragData({Member("kang")}, QPoint(4, 4)));
    ASSERT_NE(data, nullptr);
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    TMButtonImage *userTab = window->CenterPages()->TabButtonByTag(TMainCenterPages::UserTab);
    const QPoint onTab = userTab->rect().center();
    // Sends enter and then move, the order in which Qt delivers them, and returns whether the move
    // was accepted. sendEvent works synchronously, and the events just refer to the data, which
    // must outlive them.
    const auto hoverTab = [&] {
        QDragEnterEvent enter(onTab, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(userTab, &enter);
        QDragMoveEvent move(onTab, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(userTab, &move);
        return move.isAccepted();
    };
    const auto leaveTab = [&] {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(userTab, &leave);
    };

    // Passing over the button does not switch, and the button takes no drop.
    EXPECT_FALSE(hoverTab());
    leaveTab();
    // Longer than the half second of hovering, so a switch not called off by the leave event would
    // show here.
    QTest::qWait(700);
    EXPECT_EQ(window->CenterPageIndex(), TMainCenterPages::TS_Team);

    EXPECT_FALSE(hoverTab());
    // Well below the half second: the page must not have changed yet. The wait after it allows up
    // to 2000 ms.
    QTest::qWait(200);
    EXPECT_EQ(window->CenterPageIndex(), TMainCenterPages::TS_Team);
    EXPECT_TRUE(spinUntil([&] { return window->CenterPageIndex() == TMainCenterPages::TS_Buddy; }, 2000));
    leaveTab();

    auto *buddies = window->findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
    // The buddy page has just come up; its tree needs its layout before a node's rectangle can be
    // asked for.
    QApplication::processEvents();
    const QModelIndex g2 = window->BuddyModel()->IndexOfHandle(UserInfo->GroupList().FindGroup("G2", 1)->TreeItem());
    const QPoint onGroup = At(buddies, g2);
    QDragEnterEvent enter(onGroup, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Drag events of a scroll area arrive at its viewport, and the point was computed in the
    // viewport's coordinates.
    QCoreApplication::sendEvent(buddies->viewport(), &enter);
    QDragMoveEvent move(onGroup, actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(buddies->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(onGroup), actions, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(buddies->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Filtered, because getting here went through page switches that may have recorded other
    // calls.
    EXPECT_EQ(window->Calls.filter(QStringLiteral("SendBAD")), QStringList{"SendBAD kang G2 1"});
    chart->TV_Team()->DragEnded();
}

TEST_F(BuddyTabWithChartTest, FilesDroppedOnTheChartGoToTheMemberOnlyWhileItShows)
{
    TBuddyTreeDrag *teamDrag = TeamDrag();
    ASSERT_NE(teamDrag, nullptr);
    const QStringList files{QStringLiteral("/tmp/a.txt")};
    // The chart's record of kang is stored under unit A with kind 3, while buddies are looked up
    // by their group with kind 1. He is put online before the files come.
    UserInfo->BuddyList().FindBuddy("kang", "A", KindSet({3}))->SetStatusCode("ONL");
    // The buddy page shows: the chart takes no files.
    teamDrag->DragEnterFile();
    teamDrag->DragDropFile(files, At(chart->TV_Team(), Member("kang")));
    EXPECT_TRUE(window->Calls.isEmpty());
    EXPECT_TRUE(contacts.Calls.isEmpty());

    ShowTeamPage();
    teamDrag->DragEnterFile();
    teamDrag->DragOverFile(At(chart->TV_Team(), Member("kang")));
    // Hovering lights the person, which is checked both in the drag helper's state and in the
    // painted picture.
    EXPECT_TRUE(teamDrag->IsLitPerson(*chart->TeamModel()->BuddyAt(Member("kang"))));
    EXPECT_TRUE(ShowsOrange(chart->TV_Team()));
    teamDrag->DragDropFile(files, At(chart->TV_Team(), Member("kang")));
    ASSERT_EQ(window->Calls.size(), 1);
    // The rest of the text after the id is left open.
    EXPECT_TRUE(window->Calls.first().startsWith("OpenSendFileWindow kang/"));
    EXPECT_FALSE(ShowsOrange(chart->TV_Team()));
    // On a unit the picker asks.
    teamDrag->DragEnterFile();
    // The first top row of the chart is a unit and names no single receiver.
    teamDrag->DragDropFile(files, At(chart->TV_Team(), chart->TeamModel()->index(0, 0)));
    EXPECT_EQ(contacts.Calls, QStringList{QString::fromUtf8("ShowSelectBuddy 파일 보내기 10")});
}

} // namespace
