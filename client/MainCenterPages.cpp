/*
 * Builds a row of five picture buttons above a stack of nine pages and keeps, for each button,
 * whether a click on it counts. A click, or a drag over a button, has to pass TabClickable before
 * OnTabClick is called. Nothing here turns the page in answer to a click; whoever sets OnTabClick
 * does that through SetActivePageIndex. PressTab switches one button off and ResetTabImages
 * switches all five on, so moving the pressed look to another tab takes a reset first and then a
 * press.
 */
#include "client/MainCenterPages.h"

#include "client/MainTabPictures.h"
#include "client/TabDragSwitch.h"
#include "core/MButtonImage.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Name and Picture are read as Latin-1 and Hint as UTF-8, so only Hint may hold Korean text.
struct TabButtonInfo
{
    const char *Name;
    int Tag;
    const char *Picture;
    const char *Hint;
};

// FTabButtons order.
const TabButtonInfo Tabs[5] = {
    {"MImg_TeamTab", TMainCenterPages::TeamTab, "BMP_BG_MAIN_TEAMTAB", "조직도(기관)"},
    {"MImg_UserTab", TMainCenterPages::UserTab, "BMP_BG_MAIN_USERTAB", "마이리스트"},
    {"MImg_MSGTab", TMainCenterPages::MSGTab, "BMP_BG_MAIN_MSGTAB", "쪽지함"},
    {"MImg_LinkTab", TMainCenterPages::LinkTab, "BMP_BG_MAIN_LINKTAB", "즐겨찾기"},
    {"MImg_SchoolGroupTab", TMainCenterPages::SchoolGroupTab, "BMP_BG_MAIN_SCHOOLGROUPTAB", "학교그룹"},
};

// Indexed by page number: the two empty names hold places 6 and 7, so that TS_SchoolGroup stays at
// 8.
const char *PageNames[TMainCenterPages::PageCount] = {"TS_Buddy", "TS_Team", "TS_MsgBox", "TS_Link",       "TS_Game",
                                                      "TS_AddOn", "",        "",          "TS_SchoolGroup"};

} // namespace

TMainCenterPages::TMainCenterPages(QWidget *parent)
    : QWidget(parent)
    , FPC_Main_Center(new QStackedWidget(this))
    , FTabBar(new QWidget(this))
{
    setObjectName(QStringLiteral("Pnl_MainTabs"));
    FPC_Main_Center->setObjectName(QStringLiteral("PC_Main_Center"));
    // Pages are added in number order, because Page() and SetActivePageIndex() use the page number
    // as the index in the stack.
    for (int i = 0; i < PageCount; ++i) {
        auto *page = new QWidget(FPC_Main_Center);
        page->setObjectName(QString::fromLatin1(PageNames[i]));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        FPC_Main_Center->addWidget(page);
    }
    FTabBar->setObjectName(QStringLiteral("Pnl_TabButtons"));
    for (int i = 0; i < 5; ++i) {
        auto *button = new TMButtonImage(FTabBar);
        button->setObjectName(QString::fromLatin1(Tabs[i].Name));
        button->SetTag(Tabs[i].Tag);
        button->setToolTip(QString::fromUtf8(Tabs[i].Hint));
        FTabs[size_t(i)] = button;
        // TabClickable is asked at the time of the click, so this one connection can stay for good
        // and PressTab has nothing to disconnect.
        connect(button, &TMButtonImage::clicked, this, [this, button] {
            if (TabClickable(button) && OnTabClick)
                OnTabClick(button);
        });
    }
    // A member dragged from the chart reaches a buddy group through the buddy tab.
    auto *dragSwitch = new TTabDragSwitch(this, [this](QWidget *hovered) {
        // The cast holds because only the buttons of FTabs are watched below.
        auto *button = static_cast<TMButtonImage *>(hovered);
        if (TabClickable(button) && OnTabClick)
            OnTabClick(button);
    });
    for (TMButtonImage *button : FTabs)
        dragSwitch->Watch(button);
    FTabs[4]->hide(); // until the school-group directory asks for it
    // This gives the buttons their pictures and sizes, so it has to come before the bar takes its
    // height from the first button.
    ResetTabImages();
    FTabBar->setFixedHeight(FTabs[0]->height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FTabBar);
    layout->addWidget(FPC_Main_Center, 1);
    LayoutTabButtons();
}

QWidget *TMainCenterPages::Page(int index) const
{
    return FPC_Main_Center->widget(index);
}

int TMainCenterPages::ActivePageIndex() const
{
    return FPC_Main_Center->currentIndex();
}

void TMainCenterPages::SetActivePageIndex(int index)
{
    // Any other number leaves the current page as it is. 6 and 7 pass the check and show their
    // empty pages.
    if (index >= 0 && index < PageCount)
        FPC_Main_Center->setCurrentIndex(index);
}

TMButtonImage *TMainCenterPages::TabButtonByTag(int tag) const
{
    for (TMButtonImage *button : FTabs)
        if (button->Tag() == tag)
            return button;
    return nullptr;
}

void TMainCenterPages::LayoutTabButtons()
{
    int x = 0;
    for (TMButtonImage *button : FTabs) {
        // isHidden() is true only for a button hidden on purpose. isVisible() would be false for
        // all five while the window is not yet shown, as in the constructor. With widths 50, 60
        // and a hidden third button, the fourth starts at 110.
        if (button->isHidden())
            continue;
        button->move(x, 0);
        x = button->x() + button->width();
    }
}

void TMainCenterPages::ResetTabImages()
{
    for (int i = 0; i < 5; ++i) {
        TMButtonImage *button = FTabs[size_t(i)];
        button->SetMouseEffect(false);
        button->SetPicture(MainTabPictures::Strip(QString::fromLatin1(Tabs[i].Picture)));
        button->SetMouseEffect(true);
        button->SetMouseEffectType(TMButtonImage::mtAuto);
        button->SetAutoSize(true);
        button->setFixedSize(button->Picture().size());
        button->setCursor(Qt::PointingHandCursor);
        FClickable[size_t(i)] = true;
    }
}

void TMainCenterPages::ShowSchoolGroupTab()
{
    FTabs[4]->show();
    LayoutTabButtons();
}

// Changes the given button alone: one pressed earlier stays pressed and takes no click until
// ResetTabImages. A pointer that is not among the five changes nothing.
void TMainCenterPages::PressTab(TMButtonImage *button)
{
    for (int i = 0; i < 5; ++i) {
        if (FTabs[size_t(i)] != button)
            continue;
        FClickable[size_t(i)] = false;
        // The pressed frame first, then the effect off so that it stays on display.
        button->SetMouseEffectType(TMButtonImage::mtMouseDown);
        button->SetMouseEffect(false);
        button->setCursor(Qt::ArrowCursor);
    }
}

bool TMainCenterPages::TabClickable(TMButtonImage *button) const
{
    for (int i = 0; i < 5; ++i)
        if (FTabs[size_t(i)] == button)
            return FClickable[size_t(i)];
    return false;
}
