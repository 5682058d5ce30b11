#pragma once
// The menus of the buddy tab that live as long as the main window: the main menu's "멤버(&C)"
// (adding buddies, group management, member lists, arrangement, view, name style, background),
// the view popups of the tree and of the skin's buttons, the memo popup, and the help items.
// Commands on the tree's nodes are TBuddyCommands; while signed out those items do nothing.

#include "core/GroupInfoRecord.h"

#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TFrm_Main_Orlin;

class TBuddyMenus : public QObject
{
    Q_OBJECT
public:
    static const char *const BackgroundFilter;

    explicit TBuddyMenus(TFrm_Main_Orlin &window);

    // Fills "멤버(&C)" of the main menu and the help menu.
    void FillBuddyMenu(QMenu *buddy);
    void FillHelpMenu(QMenu *help);
    // "통합 메시지함", "받은 파일 열기" and the about item of the default and tray menus.
    void FillDefaultMenu(QMenu *menu);

    // The popups (the skinned chrome shows the last three at its buttons).
    QMenu *Pmu_BuddyView() const { return FBuddyView; }
    QMenu *Pmu_ViewUser() const { return FViewUser; }
    QMenu *Pmu_BuddyViewOption() const { return FViewOption; }
    QMenu *Pmu_MyListViewOption() const { return FMyListView; }
    QMenu *Pmu_Memo() const { return FMemo; }
    // The "마이리스트 보기" button: its popup at the button's left edge, one pixel below it.
    void MImg_MyListViewMouseUp(QWidget *button);

    // Preparation of the popups as they open.
    void Pmu_ViewUserPopup();
    void Pmu_BuddyViewOptionPopup();
    void Pmu_MyListViewOptionPopup();

    // Group management of the main menu (the group popup's items are TBuddyCommands).
    void MI_Buddy_ManageGroup_NewClick();
    void MI_Buddy_SendBuddyClick(int mode);
    void MI_Help_AboutClick();

    // The buddy tree's background: the default one, or a picture of the person's choice.
    void MI_Buddy_Background_DefaultClick();
    void MI_Buddy_Background_ChangeClick();
    void ApplyBuddyBackground(const QString &fileName);
    // The picture chooser; tests answer in its place.
    std::function<QString(QWidget *parent, const QString &filter)> ChooseFile;

private:
    QAction *Item(QMenu *menu, const char *name, const char *caption);
    QMenu *SubMenu(QMenu *menu, const char *name, const char *caption);
    void AddAlignMenu(QMenu *menu, const char *name);
    void AddViewMenu(QMenu *menu, const char *name);
    void AddStyleMenu(QMenu *menu, const char *name);
    void AddBackgroundMenu(QMenu *menu, const char *name);
    void AddGroupList(QMenu *menu, const char *name, const char *caption, bool disableThirdLevel,
                      std::function<void(const TGroupInfo &)> onClick);
    // The view settings of the current login (none while signed out).
    template<class Set> void WithOptions(Set &&set);
    void Redraw();

    TFrm_Main_Orlin &FWindow;
    QMenu *FBuddyView = nullptr;
    QMenu *FViewUser = nullptr;
    QMenu *FViewOption = nullptr;
    QMenu *FMyListView = nullptr;
    QMenu *FMemo = nullptr;
};
