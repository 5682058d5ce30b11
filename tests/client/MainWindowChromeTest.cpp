// The skinned frame of the main window: the hit test as a table, the grip, the user-menu buttons,
// the skin menu, stay on top across a restart, and screenshots of the window.

#include "client/MainWindowChrome.h"
#include "DemoBuddies.h"
#include "MainWindowFixture.h"
#include "Screenshot.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainTabPictures.h"
#include "client/UserPanels.h"
#include "contacts/uOption.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/SkinDllInfo.h"
#include "core/SkinInfo.h"

#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace SkinHitTest;

namespace {

// A frame of 300 x 400 with the pieces where the layout table puts them.
Areas Frame()
{
    // Pieces without a line below keep a null rectangle. It contains no point, so they can never
    // answer a hit.
    Areas a{};
    a[MainLeftTop] = QRect(0, 0, 6, 27);
    a[MainTop] = QRect(6, 0, 288, 27);
    a[MainRightTop] = QRect(294, 0, 6, 27);
    // The bar covers y 3 to 26 and the top edge y 0 to 26, so only the top three rows are left for
    // sizing: (150, 1) is the edge, (150, 10) the caption.
    a[MainCaptionBar] = QRect(6, 3, 288, 24);
    a[MainCaption] = QRect(8, 5, 120, 18);
    // The icon lies inside the title, the title inside the bar and the bar over the top edge. The
    // point (10, 10) is in all four, which makes it the test of the matching order.
    a[MainCaptionIcon] = QRect(8, 6, 16, 16);
    a[SysClose] = QRect(279, 6, 16, 17);
    a[MainLeft1] = QRect(0, 27, 3, 10);
    a[MainLeft2] = QRect(0, 37, 3, 347);
    a[MainRight1] = QRect(297, 27, 3, 11);
    a[MainRight2] = QRect(297, 38, 3, 346);
    a[MainLeftBottom] = QRect(0, 384, 6, 16);
    a[MainBottom] = QRect(6, 384, 278, 16);
    // Three rows shorter than the bottom edge: y 384 to 396 belong to the bar, and y 397 to 399
    // still size the window.
    a[MainBottomBar] = QRect(6, 384, 278, 13);
    a[MainRightBottom] = QRect(284, 384, 16, 16);
    // Lies wholly inside MainRightBottom. (286, 386) hits only the outer piece and (299, 399) hits
    // both, with the same code expected.
    a[MainRightCorner] = QRect(288, 388, 12, 12);
    a[Option] = QRect(12, 377, 16, 16);
    return a;
}

TEST(SkinHitTest, EachPieceAnswersItsCodeAndALaterMatchWins)
{
    const Areas frame = Frame();
    struct Case
    {
        QPoint point;
        int code;
    };
    const Case cases[] = {
        {{1, 1}, HTTOPLEFT},         {{150, 1}, HTTOP},
        {{298, 1}, HTTOPRIGHT},      {{1, 30}, HTLEFT},
        {{1, 200}, HTLEFT},          {{298, 30}, HTRIGHT},
        {{298, 200}, HTRIGHT},       {{2, 395}, HTBOTTOMLEFT},
        {{150, 399}, HTBOTTOM},      {{286, 386}, HTBOTTOMRIGHT},
        {{299, 399}, HTBOTTOMRIGHT}, {{150, 10}, HTCAPTION}, // the caption bar over the top edge
        {{60, 10}, HTCAPTION},                               // the caption title
        {{10, 10}, HTSYSMENU},                               // the caption icon inside the caption bar and title
        {{283, 10}, HTCLIENT},                               // a caption button
        {{150, 390}, HTCLIENT},                              // the bottom bar over the bottom edge
        {{14, 380}, HTCLIENT},                               // the options button
        {{150, 200}, HTCLIENT},                              // the content: nothing matched
    };
    // The last two arguments are the visible grip and the maximised state, here a normal window
    // that can be sized.
    for (const Case &c : cases)
        EXPECT_EQ(HitTest(c.point, frame, true, false), c.code) << c.point.x() << "," << c.point.y();
}

TEST(SkinHitTest, NoSizingCodesWhenMaximisedOrWithoutTheGrip)
{
    const Areas frame = Frame();
    // Two rounds: no grip on a normal window, then a grip on a maximised one. Each condition alone
    // must switch the sizing codes off.
    for (const bool gripVisible : {false, true}) {
        const bool maximized = gripVisible;
        EXPECT_EQ(HitTest({1, 200}, frame, gripVisible, maximized), HTCLIENT);
        EXPECT_EQ(HitTest({299, 399}, frame, gripVisible, maximized), HTCLIENT);
        // The last argument is the answer when no piece matches. (1, 1) lies only in the top left
        // corner piece, which is switched off, so the 0 passed in comes back; without the argument
        // it is HTCLIENT.
        EXPECT_EQ(HitTest({1, 1}, frame, gripVisible, maximized, 0), 0);
        EXPECT_EQ(HitTest({150, 1}, frame, gripVisible, maximized), HTCLIENT) << "the top edge outside the caption bar";
        // Only the sizing codes are switched off; the caption icon still answers.
        EXPECT_EQ(HitTest({10, 10}, frame, gripVisible, maximized), HTSYSMENU);
    }
    Areas hidden = frame;
    // With the icon's rectangle null, the title and the bar beneath it still contain (10, 10), so
    // the answer falls back to HTCAPTION.
    hidden[MainCaptionIcon] = QRect();
    EXPECT_EQ(HitTest({10, 10}, hidden, true, false), HTCAPTION) << "a piece not shown is never hit";
}

TEST(SkinHitTest, SizingCodesNameTheirEdgesCursorsAndSystemEdges)
{
    struct Case
    {
        int code;
        Qt::Edges edges;
        Qt::CursorShape cursor;
        // The numbers run in the order of the hit codes, which go from HTLEFT = 10 to
        // HTBOTTOMRIGHT = 17, so each equals its code minus 9: HTTOPLEFT is 13 and gives 4.
        int systemEdge;
    };
    const Case cases[] = {
        {HTLEFT, Qt::LeftEdge, Qt::SizeHorCursor, 1},
        {HTRIGHT, Qt::RightEdge, Qt::SizeHorCursor, 2},
        {HTTOP, Qt::TopEdge, Qt::SizeVerCursor, 3},
        {HTTOPLEFT, Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor, 4},
        {HTTOPRIGHT, Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor, 5},
        {HTBOTTOM, Qt::BottomEdge, Qt::SizeVerCursor, 6},
        {HTBOTTOMLEFT, Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor, 7},
        {HTBOTTOMRIGHT, Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor, 8},
    };
    for (const Case &c : cases) {
        // Set back to the arrow in each round. None of the cases expects an arrow, so a call that
        // returned true without writing the cursor would be noticed.
        Qt::CursorShape cursor = Qt::ArrowCursor;
        EXPECT_TRUE(BorderCursor(c.code, cursor));
        EXPECT_EQ(cursor, c.cursor) << c.code;
        EXPECT_EQ(SizingEdges(c.code), c.edges) << c.code;
        EXPECT_EQ(SystemSizeEdge(c.code), c.systemEdge);
    }
    Qt::CursorShape cursor = Qt::ArrowCursor;
    // 9 and 18 are the neighbours just outside the sizing range 10 to 17, and catch a range check
    // that is off by one.
    for (int code : {int(HTCLIENT), int(HTCAPTION), int(HTSYSMENU), 9, 18}) {
        EXPECT_FALSE(BorderCursor(code, cursor));
        EXPECT_EQ(SystemSizeEdge(code), 0);
    }
}

class MainWindowChromeTest : public MainWindowFixture
{
protected:
    // Creates the window and, if a user-menu list is given, builds its buttons. Calling it again
    // after window.reset() stands for a restart.
    void CreateSkinned(const QString &userMenu = QString())
    {
        // A hook that changes nothing, put in place before Create() builds the window.
        adjustEnvironment = [](TMainWindowEnvironment &) {
        };
        Create();
        // Null means that no list was given and the setting stays as it is; an empty but non-null
        // string would be applied as an empty list.
        if (!userMenu.isNull()) {
            UserInfo->UserMenuSettingValue = userMenu;
            Chrome()->BuildUserMenuButtons();
        }
    }
    TMainWindowChrome *Chrome() { return window->Chrome(); }
    // Finds a control by object name anywhere below the window. It gives null if the name is
    // unknown or the control is not a T, and most callers use the result unchecked, so a renamed
    // control ends in a crash rather than a failed check.
    template<class T = QWidget> T *Control(const char *name) { return window->findChild<T *>(QLatin1String(name)); }
};

TEST_F(MainWindowChromeTest, TheFrameIsLaidOutByTheTableAndTheCaptionIconAnswersTheSystemMenu)
{
    CreateSkinned();
    ASSERT_NE(Chrome(), nullptr);
    window->resize(326, 660);
    // Lets pending resize and layout events run before positions are read.
    QApplication::processEvents();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Control("MM_Main")->isHidden()) << "the skinned frame has no menu bar";
    const int w = window->width();
    // The same offset as in the table of Frame(): 300 - 21 = 279 there, 326 - 21 = 305 for a
    // window 326 wide.
    EXPECT_EQ(Control("MImg_SysClose")->x(), w - 21);
    // QRect::right() is the last column inside the rectangle, so right() + 1 is the first one
    // after it. The gap to the close button is therefore exactly 3 pixels.
    EXPECT_EQ(Control("MImg_SysMaximize")->geometry().right() + 1, Control("MImg_SysClose")->x() - 3);
    EXPECT_EQ(Control("MImg_MainStayOnTop")->geometry().right() + 1, Control("MImg_SysMinimize")->x() - 5);
    EXPECT_EQ(Control("Img_Transparent")->geometry().right() + 1, Control("MImg_DefaultMenu")->x() - 12);
    EXPECT_EQ(Control("MImg_Option")->pos(), QPoint(12, window->height() - 23));
    // bottomRight() is inclusive too, so the grip reaches the last pixel of the window, (325, 659)
    // at 326 x 660.
    EXPECT_EQ(Control("Img_MainRightCorner")->geometry().bottomRight(), QPoint(w - 1, window->height() - 1));

    const QPoint icon = Control("Img_MainCaptionIcon")->geometry().center();
    EXPECT_TRUE(Control("Img_MainCaptionBar")->geometry().contains(icon));
    EXPECT_EQ(Chrome()->WMNCHitTest(icon), HTSYSMENU);
    EXPECT_EQ(Chrome()->WMNCHitTest(QPoint(w / 2, 10)), HTCAPTION);
    EXPECT_EQ(Chrome()->WMNCHitTest(QPoint(w - 1, window->height() - 1)), HTBOTTOMRIGHT);
    // A button in the caption has to answer HTCLIENT; as HTCAPTION a press on it would drag the
    // window instead of reaching the button.
    EXPECT_EQ(Chrome()->WMNCHitTest(Control("MImg_Lock")->geometry().center()), HTCLIENT);
    // The shape: magenta outside; the composed picture has the window's size.
    EXPECT_EQ(Chrome()->FramePicture().size(), window->size());

    // Off: the system's title bar and menu bar again, and no frame codes.
    UserInfo->SkinEnabled = false;
    Chrome()->ApplySkinFrame(false);
    EXPECT_FALSE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(Control("MM_Main")->isHidden());
    // The same point answered HTSYSMENU above, so only the change of frame can explain the new
    // answer.
    EXPECT_EQ(Chrome()->WMNCHitTest(icon), HTCLIENT);
}

TEST_F(MainWindowChromeTest, TheMaximiseButtonFollowsTheStateAndTheGripHidesWhenMaximised)
{
    CreateSkinned();
    window->show();
    auto *maximize = Control<TMButtonImage>("MImg_SysMaximize");
    EXPECT_EQ(maximize->Tag(), 0);
    // One handler serves both directions. The button's tag shows the state: 0 while normal, 1
    // while maximised.
    Chrome()->MImg_SysMaximizeClick();
    QApplication::processEvents();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(maximize->Tag(), 1);
    EXPECT_TRUE(Control("Img_MainRightCorner")->isHidden());
    // x = 1 lies in the left edge strip, which is 3 pixels wide. The same point must size the
    // window again after it is restored below.
    EXPECT_NE(Chrome()->WMNCHitTest(QPoint(1, 200)), HTLEFT);
    Chrome()->MImg_SysMaximizeClick();
    QApplication::processEvents();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(maximize->Tag(), 0);
    EXPECT_FALSE(Control("Img_MainRightCorner")->isHidden());
    EXPECT_EQ(Chrome()->WMNCHitTest(QPoint(1, 200)), HTLEFT);
}

TEST_F(MainWindowChromeTest, TheGripStopsAtTheTrackEndsAndAStoredLevelComesBack)
{
    CreateSkinned();
    auto *grip = Control<TMButtonImage>("MImg_TransparentGrip");
    const int scale = Chrome()->GripScale();
    // Integer division, so the highest level a drag can reach is scale times the track width and
    // may stay below 200: a track of 60 would give a scale of 3 and a top level of 180.
    EXPECT_EQ(scale, 200 / Chrome()->TrackWidth());
    // The position given here is only a reference for the moves that follow, so 1000 need not lie
    // on the window.
    Chrome()->MImg_TransparentGripMouseDown(1000);
    Chrome()->MImg_TransparentGripMouseMove(1000 - 500);
    EXPECT_EQ(grip->Tag(), 0) << "past the left end";
    // At level 0 the middle of the grip, not its left side, stands on the start of the track.
    EXPECT_EQ(grip->x(), Control("Img_Transparent")->x() - grip->width() / 2);
    Chrome()->MImg_TransparentGripMouseMove(1000 + 500);
    EXPECT_EQ(grip->Tag(), scale * Chrome()->TrackWidth()) << "past the right end";
    Chrome()->MImg_TransparentGripMouseMove(1000 + 500 - 20);
    // Copied into an int because the grip is destroyed with the window below, while the level is
    // still needed after the restart.
    const int level = grip->Tag();
    EXPECT_LT(level, 200);
    // The opacity is (level + 55) / 255, so even level 0 leaves the window faintly visible at 55 /
    // 255, about 0.22.
    EXPECT_NEAR(window->windowOpacity(), (level + 55) / 255.0, 0.01);
    Chrome()->MImg_TransparentGripMouseUp();
    EXPECT_EQ(TRegInfo::GetFormTransparent(*window), level);

    // A restart: the stored level comes back through ApplyTransparency.
    window.reset();
    // A new window from the same fixture: nothing of the old one is left, so the level can only
    // come from the stored settings.
    CreateSkinned();
    EXPECT_EQ(Control<TMButtonImage>("MImg_TransparentGrip")->Tag(), level);
    EXPECT_NEAR(window->windowOpacity(), (level + 55) / 255.0, 0.01);
    Chrome()->ApplyTransparency(200);
    // 200 is the opaque end of the scale: (200 + 55) / 255 = 1.
    EXPECT_DOUBLE_EQ(window->windowOpacity(), 1.0);
}

TEST_F(MainWindowChromeTest, StayOnTopIsStoredAndSurvivesARestart)
{
    CreateSkinned();
    QAction *item = window->findChild<QAction *>(QStringLiteral("MI_Tool_StayOnTop"));
    ASSERT_NE(item, nullptr);
    auto *button = Control<TMButtonImage>("MImg_MainStayOnTop");
    // The tooltip names what the next click will do, not the present state: "set" while off,
    // "release" while on.
    EXPECT_EQ(button->toolTip(), QStringLiteral("항상 위 설정"));
    Chrome()->MImg_MainStayOnTopClick();
    EXPECT_EQ(button->Tag(), 1);
    EXPECT_EQ(button->toolTip(), QStringLiteral("항상 위 해제"));
    // The button and the menu item show one state. Here the button changes it and the item must
    // follow; after the restart the item changes it.
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    window.reset();
    CreateSkinned();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Control<TMButtonImage>("MImg_MainStayOnTop")->Tag(), 1);
    // Looked up again because the earlier action was a child of the window that was reset, and the
    // old pointer is dangling.
    item = window->findChild<QAction *>(QStringLiteral("MI_Tool_StayOnTop"));
    item->trigger();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Switching off must be stored as well, or the next start would bring the window up on top
    // again.
    EXPECT_FALSE(TRegInfo::GetFormStayOnTop(*window));
}

TEST_F(MainWindowChromeTest, UserMenuListsGiveButtonsInOrderAndSkipUnknownNumbers)
{
    // 9 has no button, so three numbers give two buttons, and no gap is left for the one skipped.
    CreateSkinned(QStringLiteral("4,9,1"));
    QWidget *panel = Control("Pnl_Main_Left");
    ASSERT_NE(panel, nullptr);
    const QList<TMButtonImage *> buttons = panel->findChildren<TMButtonImage *>();
    ASSERT_EQ(buttons.size(), 2);
    // Fetched by number and not by place in the list of children, so the positions checked below
    // show the order of the setting: 4 first, then 1.
    TMButtonImage *four = Chrome()->UserMenuButton(4);
    TMButtonImage *one = Chrome()->UserMenuButton(1);
    ASSERT_TRUE(four && one);
    EXPECT_EQ(four->y(), 7);
    // The first button stands at y 7, and each further one follows 3 pixels below the one before.
    EXPECT_EQ(one->y(), four->y() + four->height() + 3);
    EXPECT_EQ(four->toolTip(), QStringLiteral("받은파일열기"));
    EXPECT_EQ(one->toolTip(), QStringLiteral("파일전송"));
    EXPECT_EQ(four->x(), (panel->width() - four->width()) / 2);

    // Text, negative numbers and repeats give no further buttons; a click runs its action.
    UserInfo->UserMenuSettingValue = QStringLiteral("x,-1,2,2");
    // "x" reads as 0, -1 is dropped and the second 2 is a repeat, which leaves the buttons 0 and
    // 2. From here on the pointers four and one must not be used.
    Chrome()->BuildUserMenuButtons();
    EXPECT_NE(Chrome()->UserMenuButton(0), nullptr) << "text reads as 0";
    EXPECT_NE(Chrome()->UserMenuButton(2), nullptr);
    // No events have run since the rebuild, so the old buttons must already be out of the panel;
    // removing them later through the event loop would give a count of 4 here.
    EXPECT_EQ(panel->findChildren<TMButtonImage *>().size(), 2);
    // Emptied so that the single call counted below belongs to this click.
    window->Calls.clear();
    Chrome()->UserMenuButtonClick(Chrome()->UserMenuButton(0));
    EXPECT_EQ(window->Calls.filter(QStringLiteral("OpenSendMsgWindow")).size(), 1);

    UserInfo->UserMenuSettingValue.clear();
    Chrome()->BuildUserMenuButtons();
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(MainWindowChromeTest, AtTheDefaultWidthEveryTabShowsItsWholeText)
{
    // Signed in: the user menu stands beside the pages, and the school-group tab shows.
    CreateSkinned(QStringLiteral("0,1,2,3,4,5,6"));
    window->resize(TFrm_Main_Orlin::DefaultClientWidth, TFrm_Main_Orlin::DefaultClientHeight);
    window->show();
    window->CenterPages()->ShowSchoolGroupTab();
    QApplication::processEvents();
    const char *const texts[] = {"조직도", "마이리스트", "쪽지함", "즐겨찾기", "학교그룹"};
    // Measured with the font the tab pictures use, so the width compared is that of the drawn
    // text.
    const QFontMetrics metrics(MainTabPictures::TextFont());
    const auto &tabs = window->CenterPages()->FTabButtons();
    for (size_t i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        TMButtonImage *tab = tabs[i];
        EXPECT_TRUE(tab->isVisible());
        // Asks for the full text plus 4 pixels of room, whatever font the machine provides.
        EXPECT_GE(tab->width(), metrics.horizontalAdvance(QString::fromUtf8(texts[i])) + 4);
        // Within the window, and not under the window's right frame.
        const QRect onWindow(tab->mapTo(window.get(), QPoint()), tab->size());
        EXPECT_LE(onWindow.right(), Control("Img_MainRight1")->x() - 1)
            << onWindow.right() << " of " << window->width();
        // visibleRegion() leaves out what siblings cover and what parents clip. Comparing its
        // bounding rectangle finds a covered or cut side, though not a hole in the middle.
        EXPECT_TRUE(tab->visibleRegion().boundingRect() == tab->rect()) << "nothing covers it";
    }
    SaveScreenshot(*window, QStringLiteral("main-tabs.png"));
}

TEST_F(MainWindowChromeTest, TheOptionsOpenOverTheMainWindowAndInsideTheScreen)
{
    CreateSkinned();
    LogIn();
    // The available geometry leaves out task bars and docks, so the dialog is held to the usable
    // part of the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The main window, 300 x 400, in the middle of the screen and against each edge.
    const struct
    {
        const char *where;
        Qt::Edges edges;
    } cases[] = {{"middle", {}},
                 {"right", Qt::RightEdge},
                 {"left", Qt::LeftEdge},
                 {"bottom right", Qt::BottomEdge | Qt::RightEdge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        QRect main(QPoint(), QSize(300, 400));
        main.moveCenter(area.center());
        // The move functions keep the size, so each case starts from the centred rectangle and
        // shifts it along the named edges only.
        if (c.edges & Qt::RightEdge)
            main.moveRight(area.right());
        if (c.edges & Qt::LeftEdge)
            main.moveLeft(area.left());
        if (c.edges & Qt::BottomEdge)
            main.moveBottom(area.bottom());
        window->setGeometry(main);
        window->show();
        QApplication::processEvents();
        window->ShowOptionForm(window.get());
        TFrm_Option *options = TFrm_Option::FindOpen();
        ASSERT_NE(options, nullptr);
        QTest::qWait(50); // the dialog's own check after 10 ms
        // The frame geometry includes any title bar and border the system adds, and these must
        // stay on the screen too.
        const QRect frame = options->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        // Over the main window: centred on it, moved only as far as the screen's edge asks.
        const QPoint centre = window->frameGeometry().center();
        // Centring is expected only on an axis where the main window was not moved to an edge. The
        // tolerance of 2 takes up the rounding of the two centres.
        if (!(c.edges & (Qt::LeftEdge | Qt::RightEdge)))
            EXPECT_NEAR(frame.center().x(), centre.x(), 2);
        if (!(c.edges & Qt::BottomEdge))
            EXPECT_NEAR(frame.center().y(), centre.y(), 2);
        // Equality shows that the dialog was moved no further than needed. It relies on the dialog
        // being wider than the main window's 300: centred on a window at the right edge it would
        // stick out, and is pushed back exactly to that edge.
        if (c.edges & Qt::RightEdge)
            EXPECT_EQ(frame.right(), area.right());
        if (c.edges & Qt::LeftEdge)
            EXPECT_EQ(frame.left(), area.left());
        if (c.edges & Qt::BottomEdge)
            EXPECT_EQ(frame.bottom(), area.bottom());
        // Closed after each case, so that FindOpen() in the next round returns a dialog placed for
        // the new position.
        delete options;
    }
}

TEST_F(MainWindowChromeTest, TheProfileItemsBringTheProfileWindowOnlyWhenSignedIn)
{
    // Set before the window is created; the checks below read the requests from contacts.Calls.
    recordServices = true;
    CreateSkinned();
    struct Case
    {
        const char *menu;
        const char *item;
        const char *caption;
        const char *after; // the item it follows
    };
    const Case cases[] = {
        {"MI_File", "MI_File_MyStatus_Picture", "내 정보 보기...", "MI_File_MyStatus"},
        {"MI_Tool", "MI_Tool_MyInfo", "개인 정보 설정...", "MI_Tool_Options"},
    };
    for (const Case &c : cases) {
        auto *menu = Control<QMenu>(c.menu);
        ASSERT_NE(menu, nullptr) << c.menu;
        const QList<QAction *> items = menu->actions();
        // Gives the position of an entry in the menu, or -1. The action of a submenu is compared
        // by the name of its QMenu, since there the name belongs to the menu and not to the
        // action.
        const auto at = [&](const char *name) {
            for (int i = 0; i < items.size(); ++i)
                if ((items[i]->menu() ? items[i]->menu()->objectName() : items[i]->objectName()) == QLatin1String(name))
                    return i;
            return -1;
        };
        const int index = at(c.item);
        // At least 1, because another item has to stand before it. This also keeps the next check
        // honest: a missing neighbour gives -1 + 1 = 0, which can no longer equal the index.
        ASSERT_GE(index, 1) << c.item;
        EXPECT_EQ(index, at(c.after) + 1) << c.item;
        QAction *item = items[index];
        EXPECT_EQ(item->text(), QString::fromUtf8(c.caption));

        // Signed out the item is disabled and, reached anyway, opens nothing.
        UserInfo->LoginState = 0;
        // The menu is never opened here, so the signal that refreshes its items is sent by hand.
        // It has to be sent again after each change of the login state.
        emit menu->aboutToShow();
        EXPECT_FALSE(item->isEnabled()) << c.item;
        contacts.Calls.clear();
        item->trigger();
        EXPECT_TRUE(contacts.Calls.isEmpty()) << c.item;

        LogIn();
        emit menu->aboutToShow();
        EXPECT_TRUE(item->isEnabled()) << c.item;
        item->trigger();
        // The list was last emptied before LogIn(), so exact equality also demands that signing in
        // leaves no entry of its own in it.
        EXPECT_EQ(contacts.Calls, QStringList{QStringLiteral("ShowMyInfoViewer")}) << c.item;
    }
}

TEST_F(MainWindowChromeTest, TheSkinMenuShowsAmpersandsChecksTheSkinAndSaysNoneWithout)
{
    CreateSkinned();
    TSkinInfo *skins = UserInfo->SkinInfo();
    ASSERT_FALSE(skins->Skins().empty());
    // The installed skin renamed "A&B".
    TSkinDllInfoEx renamed = *skins->Skins().front();
    const QByteArray name = "A&B";
    // The name is stored as a length byte followed by its characters: 3, then A, & and B. As many
    // bytes are replaced as are written, so everything behind the name keeps its offset.
    renamed.Info[SkinDll::SkinNameOffset] = char(name.size());
    renamed.Info.replace(SkinDll::SkinNameOffset + 1, name.size(), name);
    skins->UpdateSkin(renamed);
    // Makes the renamed skin the one in use, which is what its check mark below depends on.
    UserInfo->UseSkinID = renamed.SkinId();

    QMenu menu;
    // An entry from before, to show that building the menu clears it first; otherwise the count
    // below would be one too high.
    menu.addAction(QStringLiteral("old"));
    Chrome()->BuildSkinMenu(&menu);
    ASSERT_EQ(menu.actions().size(), int(skins->Skins().size()));
    QAction *item = menu.actions()[0];
    // In a Qt menu text a single & marks the shortcut letter and is not shown, so the name needs
    // && to appear with its ampersand.
    EXPECT_EQ(item->text(), QStringLiteral("A&&B")) << "shows as A&B";
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->data().toInt(), renamed.SkinId());

    // Deletes from the front until the list is empty, as the remaining skins move up to index 0.
    while (!skins->Skins().empty())
        skins->DeleteSkin(0);
    // Building again replaces the actions, so item must not be used after this.
    Chrome()->BuildSkinMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("없음"));
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    // The disabled "none" entry carries -1, so it cannot be taken for a skin's number.
    EXPECT_EQ(menu.actions()[0]->data().toInt(), -1);
}

TEST_F(MainWindowChromeTest, ScreenshotsOfTheSkinnedWindowNormalAndMaximised)
{
    CreateSkinned(QStringLiteral("0,1,2,3,4,5,6"));
    LogIn();
    UserInfo->UserName = QStringLiteral("김하늘");
    const std::pair<const char *, const char *> groups[] = {{"g1", "친구"}, {"g2", "회사 동료"}};
    for (const auto &[id, name] : groups) {
        auto group = std::make_unique<TGroupInfo>();
        group->SetGroupID(id);
        group->SetKind(1);
        // The names are UTF-8 in the source, while the group and person records take CP949 bytes.
        group->SetName(Cp949::fromUnicode(QString::fromUtf8(name)));
        group->SetExpanded(1);
        UserInfo->GroupList().AddGroup(group, true);
    }
    // The second column refers to the ids of the two groups added above.
    AddDemoBuddies(*UserInfo, {{"kim", "g1", "김민준", "ONL", "m"},
                               {"lee", "g1", "이서연", "BSY", "f"},
                               {"park", "g1", "박지훈", "OFF", "m"},
                               {"choi", "g2", "최수아", "ONL", "f"},
                               {"jung", "g2", "정우진", "AWY", "m"},
                               {"kang", "g2", "강하은", "EAT", "f"}});
    // The buddy tree as a login builds it, above the person panel.
    QWidget *page = window->CenterPages()->Page(TMainCenterPages::TS_Buddy);
    // The model is a local of this test, while the view becomes a child of the page and so belongs
    // to the window, which lives longer. This is why the view is deleted at the end by hand.
    TBuddyTreeModel model(*UserInfo, QStringLiteral("TV_Buddy"));
    auto *view = new TBuddyTreeView(QStringLiteral("TV_Buddy_Shot"), page);
    // The cast is unchecked and needs the page to have a QVBoxLayout. At index 0 with stretch 1
    // the tree stands on top and takes the spare height.
    static_cast<QVBoxLayout *>(page->layout())->insertWidget(0, view, 1);
    view->setModel(&model);
    model.RebuildBuddyTree(false);
    // Comes after the rebuild, because only rows that already exist can be expanded.
    view->expandAll();
    window->resize(326, 660);
    window->show();
    window->SetMyStatus("ONL", QString());
    window->OnMsgBox_TabMenuClick(window->CenterPages()->TabButtonByTag(TMainCenterPages::UserTab));
    TBuddyInfo person;
    person.SetUID("org.lee");
    person.SetName(Cp949::fromUnicode(QStringLiteral("이바다")));
    person.SetDeptName(Cp949::fromUnicode(QStringLiteral("개발팀")));
    person.SetPhone("02-123-4567");
    person.SetPhoneInner("4567");
    person.SetMobile("010-1234-5678");
    person.SetEmail("lee@orlin.test");
    window->UserPanels()->ShowSelectedUserInfo(2, &person);
    // The photo is painted here, so the picture does not depend on a file or a server.
    QImage photo(60, 60, QImage::Format_RGB32);
    photo.fill(QColor(0x9F, 0xC5, 0xE8));
    {
        // The inner block ends the painter before the image is used; converting an image that is
        // still being painted on is not reliable.
        QPainter p(&photo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xF2, 0xD2, 0xB6));
        p.drawEllipse(QRectF(20, 10, 20, 22));
        p.setBrush(QColor(0x3B, 0x5B, 0x8C));
        p.drawRoundedRect(QRectF(12, 36, 36, 30), 12, 12);
    }
    // The picture timer is stopped first, or it could fire while events are processed below and
    // put something else in place of the painted photo.
    window->UserPanels()->Pictures()->Tm_GetPicture_You()->stop();
    window->UserPanels()->Pnl_UInfo()->PictureView().ShowPicture(QPixmap::fromImage(photo));
    QApplication::processEvents();
    EXPECT_TRUE(window->UserPanels()->Pnl_UInfo()->isVisible());
    SaveScreenshot(*window, QStringLiteral("main-window-skinned.png"));
    window->showMaximized();
    // The maximised size arrives through events; without this the picture could still show the old
    // layout.
    QApplication::processEvents();
    SaveScreenshot(*window, QStringLiteral("main-window-maximised.png"));
    // Must happen while model is still alive.
    delete view;
}

} // namespace

namespace {

TEST(SkinHitTest, AWindowNearAnEdgeOfTheWorkAreaSnapsOntoIt)
{
    // The right and bottom edges lie at x = 1280 and y = 900, and a frame's own edges are its
    // position plus its size.
    const QRect area(0, 0, 1280, 900);
    struct Case
    {
        QRect frame;
        QPoint at;
    };
    // Worked through: 950 + 326 = 1276 is 4 short of 1280, so x becomes 954, while y goes from 5
    // to 0 independently. 238 + 660 = 898 is 2 short of 900, so y becomes 240. 200 + 660 = 860 is
    // 40 short and stays. Outside the left edge the limit lies between -9, which snaps, and -10,
    // which does not.
    const Case cases[] = {
        {{7, 300, 326, 660}, {0, 300}},     // inside the left edge
        {{-9, 300, 326, 660}, {0, 300}},    // a little outside it
        {{-10, 300, 326, 660}, {-10, 300}}, // far enough outside: left alone
        {{950, 5, 326, 660}, {954, 0}},     // near the right and the top
        {{500, 238, 326, 660}, {500, 240}}, // near the bottom
        {{500, 200, 326, 660}, {500, 200}}, // in the middle
    };
    for (const Case &c : cases)
        EXPECT_EQ(SnapToEdges(c.frame, area), c.at) << c.frame.x() << "," << c.frame.y();
}

} // namespace
