// The centre of the main window: the tab buttons' order and layout, the pressed tab that takes no
// click until the images are reset, and the message-box tab opening on received notes whatever
// page it showed before.
#include "client/MainCenterPages.h"
#include "MainWindowFixture.h"
#include "client/MessageBoxTab.h"
#include "core/MButtonImage.h"

#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// The buttons are driven by emitting clicked, so what is tested is the guard between that signal
// and OnTabClick, not mouse handling.
TEST(MainCenterPages, VisibleTabsLineUpAndThePressedOneTakesNoClickUntilReset)
{
    TMainCenterPages pages;
    const auto &tabs = pages.FTabButtons();
    QStringList names;
    for (TMButtonImage *tab : tabs)
        names << tab->objectName() + QLatin1Char(':') + QString::number(tab->Tag());
    EXPECT_EQ(names, (QStringList{"MImg_TeamTab:10", "MImg_UserTab:11", "MImg_MSGTab:12", "MImg_LinkTab:13",
                                  "MImg_SchoolGroupTab:14"}));
    // isHidden() reads the tab's own flag; isVisible() would also depend on the parent being
    // shown, and this test never shows it.
    EXPECT_TRUE(tabs[4]->isHidden());
    EXPECT_EQ(tabs[0]->x(), 0);
    EXPECT_EQ(tabs[3]->x(), tabs[2]->x() + tabs[2]->width());
    pages.ShowSchoolGroupTab();
    EXPECT_EQ(tabs[4]->x(), tabs[3]->x() + tabs[3]->width());
    tabs[1]->hide();
    // The button was hidden directly, so the test asks for the new layout itself;
    // ShowSchoolGroupTab above needed no such call.
    pages.LayoutTabButtons();
    EXPECT_EQ(tabs[2]->x(), tabs[0]->width()) << "a hidden tab takes no room";

    QList<int> clicked;
    pages.OnTabClick = [&](TMButtonImage *button) {
        clicked << button->Tag();
        // The handler itself presses the tab, which is why the second emit below adds nothing and
        // the list holds a single 12.
        pages.PressTab(button);
    };
    emit tabs[2]->clicked();
    emit tabs[2]->clicked();
    EXPECT_EQ(clicked, QList<int>{12});
    EXPECT_EQ(tabs[2]->MouseEffectType(), TMButtonImage::mtMouseDown);
    EXPECT_EQ(tabs[2]->cursor().shape(), Qt::ArrowCursor);
    pages.ResetTabImages();
    emit tabs[2]->clicked();
    EXPECT_EQ(clicked, (QList<int>{12, 12}));
}

class MessageBoxTabSwitch : public MainWindowFixture
{};

TEST_F(MessageBoxTabSwitch, TheMessageTabAlwaysOpensOnReceivedNotes)
{
    Create();
    LogIn();
    TMainCenterPages *pages = window->CenterPages();
    TMessageBoxTab *tab = window->MsgBoxTab();
    ASSERT_TRUE(pages && tab);
    auto click = [&](int tag) {
        // Calls the window's handler directly instead of emitting clicked, so the clickable state
        // is checked separately with TabClickable.
        window->OnMsgBox_TabMenuClick(pages->TabButtonByTag(tag));
    };

    click(TMainCenterPages::MSGTab);
    // Page indexes do not follow the tab order: the message tab gives 2, the team tab 1 and the
    // user tab 0.
    EXPECT_EQ(window->CenterPageIndex(), 2);
    // Moves the tab to kind 5 first, so that the 0 expected after coming back proves a reset and
    // not just an untouched start value.
    tab->MImg_MSGbox_NotifyClick();
    EXPECT_EQ(tab->FMsgBoxKind(), 5);
    click(TMainCenterPages::TeamTab);
    EXPECT_EQ(window->CenterPageIndex(), 1);
    EXPECT_EQ(tab->FMsgBoxKind(), 5) << "the organisation tab keeps the page";
    click(TMainCenterPages::MSGTab);
    EXPECT_EQ(window->CenterPageIndex(), 2);
    EXPECT_EQ(tab->FMsgBoxPage(), 0);
    EXPECT_EQ(tab->FMsgBoxKind(), 0);
    EXPECT_EQ(tab->findChild<QStackedWidget *>(QStringLiteral("PC_Top"))->currentIndex(), 0);
    EXPECT_TRUE(tab->Tm_MsgBox_ViewList()->isActive()) << "the list loads after the waiting panel";
    EXPECT_FALSE(pages->TabClickable(pages->TabButtonByTag(TMainCenterPages::MSGTab)));
    EXPECT_TRUE(pages->TabClickable(pages->TabButtonByTag(TMainCenterPages::TeamTab)));
    click(TMainCenterPages::UserTab);
    EXPECT_EQ(window->CenterPageIndex(), 0);
}

} // namespace
