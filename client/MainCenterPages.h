#pragma once
// The centre of the main window: the page control PC_Main_Center (tabs hidden) and the five tab
// buttons above it. The main window decides what a click does (OnMsgBox_TabMenuClick); this
// class keeps the pages, the buttons' order and layout and the pressed tab, which takes no
// click until ResetTabImages gives the handlers back.

#include <QWidget>
#include <array>
#include <functional>

class QStackedWidget;
class TMButtonImage;

class TMainCenterPages : public QWidget
{
    Q_OBJECT
public:
    // Page numbers of PC_Main_Center; 6 and 7 are not used.
    enum PageIndex {
        TS_Buddy = 0,
        TS_Team = 1,
        TS_MsgBox = 2,
        TS_Link = 3,
        TS_Game = 4,
        TS_AddOn = 5,
        TS_SchoolGroup = 8,
        PageCount = 9
    };
    // Tags of the tab buttons.
    enum TabTag { TeamTab = 10, UserTab = 11, MSGTab = 12, LinkTab = 13, SchoolGroupTab = 14 };

    explicit TMainCenterPages(QWidget *parent = nullptr);

    QStackedWidget *PC_Main_Center() const { return FPC_Main_Center; }
    // The page widget of a page number (an empty widget with a vertical layout until its
    // concern fills it).
    QWidget *Page(int index) const;
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);

    // MImg_TeamTab, MImg_UserTab, MImg_MSGTab, MImg_LinkTab, MImg_SchoolGroupTab.
    const std::array<TMButtonImage *, 5> &FTabButtons() const { return FTabs; }
    TMButtonImage *TabButtonByTag(int tag) const;

    // Every visible button in FTabButtons order gets the next left edge; hidden ones take no room.
    void LayoutTabButtons();
    // All five buttons: normal picture and look, hand cursor and the click handler back.
    void ResetTabImages();
    void ShowSchoolGroupTab();
    // The pressed tab: pressed look, arrow cursor, no click handler.
    void PressTab(TMButtonImage *button);
    bool TabClickable(TMButtonImage *button) const;

    // Called for a click of a tab button that has its handler.
    std::function<void(TMButtonImage *)> OnTabClick;

private:
    QStackedWidget *FPC_Main_Center;
    QWidget *FTabBar;
    std::array<TMButtonImage *, 5> FTabs{};
    std::array<bool, 5> FClickable{};
};
