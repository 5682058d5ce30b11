/*
 * Builds the buddy tab's long-lived menus once and sets the marks in them again from UserInfo when
 * they open. A click on a view setting goes through WithOptions, which joins a temporary
 * TBuddyTreeOptions to the models and to hooks into the window. The same setting can appear in
 * several menus, so an opening menu reads the stored value and does not rely on earlier clicks.
 * Code here addresses items by their place through Choices and CheckOnly, so the order in which
 * they are added matters. The background commands change UserInfo first and then let
 * ApplyBuddyBackground paint from it.
 */
#include "client/BuddyMenus.h"

#include "client/BuddyCommands.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainWindow.h"
#include "client/SessionCommandLine.h"
#include "client/TeamChart.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "core/CommonClass.h"
#include "core/UserInfo.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QFileDialog>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace {

// Texts of the same item in several menus find each other by the item's place.
constexpr const char *AlignItems[] = {"그룹(&G)", "온라인/오프라인(&O)"};
// The place in the list is the value handed to SetBuddyView and compared with BuddyView, so
// reordering the texts would change what a click sets.
constexpr const char *ViewItems[] = {"온라인/오프라인 대화 상대 함께 보기(&B)", "오프라인 대화 상대는 따로 보기(&F)"};
// The place is the style number: a click passes it to SetBuddyStyle, and the mark comes from the
// low seven bits of BuddyStyle. ViewUserItems is numbered the same way.
constexpr const char *StyleItems[] = {"별칭만 표기",          "이름만 표기",          "아이디만 표기",
                                      "별칭 | 아이디로 표기", "이름 | 아이디로 표기", "별칭 | 이름 | 아이디로 표기"};
constexpr const char *ViewUserItems[] = {"별칭으로만 표시",      "이름으로만 표시",      "아이디로만 표시",
                                         "별칭 | 아이디로 표시", "이름 | 아이디로 표시", "별칭 | 이름으로 표시"};
// All eight names become items, but only the first three start visible, and the popup's
// preparation keeps the stored choice within those three.
constexpr const char *ViewOptionNames[] = {"이름",      "이름 직급",  "이름 직위",       "직급:이름",
                                           "직위:이름", "이름(사번)", "직위:이름(사번)", "이름:사번(직위)"};
// Text n of this list, counted from 0, stands for BuddyDisplay n.
constexpr const char *LayoutItems[] = {"이름", "이름 직위", "소속 이름 직위", "직위 이름 소속", "소속 직위 이름"};

// The checkable items of a menu in their order, separators left out.
QList<QAction *> Choices(const QMenu *menu)
{
    QList<QAction *> items;
    // Hidden items stay in the list, so a place means the same item whether or not it is shown.
    // Items that open a submenu are left out: in FViewUser the user list submenu does not count
    // among the six styles.
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            items << a;
    return items;
}

// Checks the item at index and clears the others, since no exclusive QActionGroup ties them
// together. An index outside the list clears them all. setChecked does not emit triggered, so the
// click handlers are not run again by this.
void CheckOnly(const QList<QAction *> &items, int index)
{
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == index);
}

} // namespace

// Qt splits the filters at ";;" and the patterns inside the brackets at the spaces. The first
// filter, preselected by the dialog, has to list every pattern of the ones after it.
const char *const TBuddyMenus::BackgroundFilter =
    "All (*.bmp *.gif *.jpg *.jpeg *.jfif *.jpe *.png);;Windows Bitmap (*.bmp);;Graphics Interchange Format "
    "(*.gif);;JPEG File Interchange Format (*.jpg *.jpeg *.jfif *.jpe);;Portable Network Graphics (*.png)";

// The popups are children of the window, like this object, so they live as long as it does and can
// be found from it by name. Handlers ask for BuddyCommands, TeamChart and the buddy model at the
// click, not here, so these may still be null while the menus are built.
TBuddyMenus::TBuddyMenus(TFrm_Main_Orlin &window)
    : QObject(&window)
    , FWindow(window)
{
    FBuddyView = new QMenu(&window);
    FBuddyView->setObjectName(QStringLiteral("Pmu_BuddyView"));
    AddAlignMenu(FBuddyView, "Mui_BuddyView_Align");
    AddViewMenu(FBuddyView, "Mui_BuddyView_View");
    // FViewUser is still null at this point. The style handler reads it only when clicked, and by
    // then the constructor has created it.
    AddStyleMenu(FBuddyView, "Mui_BuddyView_Style");
    FBuddyView->addSeparator();
    AddBackgroundMenu(FBuddyView, "Mui_BuddyView_Background");
    FBuddyView->addSeparator();
    connect(Item(FBuddyView, "Mui_AddUser", "구성원등록(사용자검색)"), &QAction::triggered, this,
            &TBuddyMenus::MImg_AddUserClick);

    FViewUser = new QMenu(&window);
    FViewUser->setObjectName(QStringLiteral("Pmu_ViewUser"));
    for (int i = 0; i < 6; ++i) {
        QAction *item = FViewUser->addAction(QString::fromUtf8(ViewUserItems[i]));
        item->setCheckable(true);
        // All six styles need an item, because the place is the style number, but just 0, 1 and 5
        // are offered here.
        item->setVisible(i < 2 || i == 5);
        connect(item, &QAction::triggered, this, [this, i] {
            // Qt has already toggled the clicked item, so choosing the checked one again would
            // leave none checked. CheckOnly puts the mark back before the option is set.
            CheckOnly(Choices(FViewUser), i);
            WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyStyle(i); });
        });
    }
    FViewUser->addSeparator();
    QMenu *list = SubMenu(FViewUser, "Mui_BuddyViewAlign", "사용자목록 표시");
    const char *const listNames[] = {"Mui_View_All", "Mui_View_Online", "Mui_View_OnOff"};
    const char *const listCaptions[] = {"전체사용자 표시", "온라인사용자 표시", "온라인/오프라인"};
    for (int i = 0; i < 3; ++i) {
        QAction *item = Item(list, listNames[i], listCaptions[i]);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, list, i] {
            CheckOnly(Choices(list), i);
            // The tree knows two arrangements: by groups (0) and by presence (1); the third
            // item shows the presence arrangement rather than an empty tree.
            WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyAlign(qMin(i, 1)); });
        });
    }
    // BuddyAlign can also be changed from other menus, so the marks are taken from it at each
    // opening. Without UserInfo they stay as they were.
    connect(list, &QMenu::aboutToShow, this, [list] {
        if (UserInfo)
            CheckOnly(Choices(list), UserInfo->BuddyAlign);
    });
    connect(FViewUser, &QMenu::aboutToShow, this, &TBuddyMenus::Pmu_ViewUserPopup);

    FViewOption = new QMenu(&window);
    FViewOption->setObjectName(QStringLiteral("Pmu_BuddyViewOption"));
    for (int i = 0; i < 8; ++i) {
        QAction *item = FViewOption->addAction(QString::fromUtf8(ViewOptionNames[i]));
        item->setCheckable(true);
        item->setVisible(i < 3);
        connect(item, &QAction::triggered, this, [this, i] {
            // mid(0, 8) limits the change to the name items. Places 8 and 9 are the two presence
            // choices, whose marks must stay.
            CheckOnly(Choices(FViewOption).mid(0, 8), i);
            WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyViewOption3(i); });
        });
    }
    FViewOption->addSeparator();
    for (const int tag : {0, 1}) {
        QAction *item =
            FViewOption->addAction(QString::fromUtf8(tag ? "온라인 사용자만 보기" : "온라인/오프라인 함께 보기"));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag] {
            // The team is read at the click, so it is the one the chart has at that moment.
            // Without a chart an empty code is passed.
            const QByteArray team = FWindow.TeamChart() ? FWindow.TeamChart()->CurTeamCode().toUtf8() : QByteArray();
            WithOptions([tag, team](TBuddyTreeOptions &o) { o.SetBuddyViewOption4(tag, team); });
        });
    }
    connect(FViewOption, &QMenu::aboutToShow, this, &TBuddyMenus::Pmu_BuddyViewOptionPopup);

    FMyListView = new QMenu(&window);
    FMyListView->setObjectName(QStringLiteral("Pmu_MyListViewOption"));
    // The order of adding fixes the places used by the popup's preparation: 0 and 1 are the
    // arrangement, 2 and 3 the offline view, 4 to 8 the layouts.
    for (const int tag : {0, 1})
        connect(Item(FMyListView, tag ? "Mui_MyList_Align_Online" : "Mui_MyList_Align_Group",
                     tag ? "온라인/오프라인으로 정렬" : "그룹으로 정렬"),
                &QAction::triggered, this,
                [this, tag] { WithOptions([tag](TBuddyTreeOptions &o) { o.SetBuddyAlign(tag); }); });
    FMyListView->addSeparator();
    for (const int tag : {0, 1})
        connect(Item(FMyListView, tag ? "Mui_MyList_View_Apart" : "Mui_MyList_View_Both",
                     tag ? "오프라인은 따로 보기" : "온라인/오프라인 함께 보기"),
                &QAction::triggered, this,
                [this, tag] { WithOptions([tag](TBuddyTreeOptions &o) { o.SetBuddyView(tag); }); });
    FMyListView->addSeparator();
    for (int tag = 1; tag <= 5; ++tag) {
        QAction *item = FMyListView->addAction(QString::fromUtf8(LayoutItems[tag - 1]));
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, tag] {
            // Tags run from 1 to 5 and places from 4 to 8, so tag 3 checks place 6 and sets
            // BuddyDisplay to 2, and tag 1 sets 0. The value does not pass through
            // TBuddyTreeOptions, which is why the tree is repainted explicitly afterwards.
            CheckOnly(Choices(FMyListView).mid(4), tag - 1);
            if (UserInfo)
                UserInfo->BuddyDisplay = quint8(tag >= 2 ? tag - 1 : 0);
            Redraw();
        });
    }
    // This has to follow the last addition, as it covers only the items that exist by now.
    for (QAction *item : Choices(FMyListView))
        item->setCheckable(true);
    connect(FMyListView, &QMenu::aboutToShow, this, &TBuddyMenus::Pmu_MyListViewOptionPopup);

    FMemo = new QMenu(&window);
    FMemo->setObjectName(QStringLiteral("Pmu_Memo"));
    for (const int command : {1, 2})
        connect(
            Item(FMemo, command == 1 ? "Mui_NewMemo" : "Mui_MemoManager", command == 1 ? "새 메모" : "메모 관리 보기"),
            &QAction::triggered, this, [this, command] {
                // The code is made anew at each click. Without BuddyCommands the item does
                // nothing.
                if (TBuddyCommands *commands = FWindow.BuddyCommands())
                    commands->StartMemoPlugIn(TCommonClass::MakeUniqueCode().toUtf8(), command, QByteArray());
            });
}

QAction *TBuddyMenus::Item(QMenu *menu, const char *name, const char *caption)
{
    QAction *item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QLatin1String(name));
    return item;
}

// The menu and the action that opens it get the same name: a search for a QMenu finds the first, a
// search for a QAction the second.
QMenu *TBuddyMenus::SubMenu(QMenu *menu, const char *name, const char *caption)
{
    QMenu *sub = menu->addMenu(QString::fromUtf8(caption));
    sub->setObjectName(QLatin1String(name));
    sub->menuAction()->setObjectName(QLatin1String(name));
    return sub;
}

// Runs set on options that exist for this call alone, built from the UserInfo and models of the
// moment, so a change of login needs no rewiring of the menus. Without UserInfo or the buddy
// model, set is not called. The body stands in this source file, so only code here can instantiate
// the template.
template<class Set> void TBuddyMenus::WithOptions(Set &&set)
{
    TBuddyTreeModel *buddies = FWindow.BuddyModel();
    if (!UserInfo || !buddies)
        return;
    TBuddyTreeOptions::THooks hooks;
    // Switches items by object name, wherever below the window they hang. The type QAction
    // matters, because a submenu and its action share a name and only the action is meant. The
    // names are given in TBuddyPopups: an item renamed there and not here would silently stay as
    // it is.
    hooks.EnableGroupItems = [this](bool enabled) {
        for (const char *name : {"Mui_BuddyMove", "Mui_BuddyCopy", "Mui_BuddyDeleteInGroup"})
            for (QAction *item : FWindow.findChildren<QAction *>(QLatin1String(name)))
                item->setEnabled(enabled);
    };
    hooks.BuildTeamTree = [this] {
        FWindow.BuildTeamTree(true);
    };
    hooks.BroadcastDisplay = [this] {
        if (PlugInHostServices *host = FWindow.PlugInHost())
            host->SendDisplayChangeToAll();
    };
    // The tree is looked up by name when the hook runs; if there is none, nothing scrolls.
    hooks.ScrollToTop = [this] {
        if (auto *tree = FWindow.findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy")))
            tree->scrollToTop();
    };
    // The team model may be null, when there is no team chart; the buddy model was checked above.
    TBuddyTreeOptions options(*UserInfo, *buddies, FWindow.TeamChart() ? FWindow.TeamChart()->TeamModel() : nullptr,
                              std::move(hooks));
    set(options);
}

// Only asks for a repaint of the visible rows; no option is changed and no hook runs.
void TBuddyMenus::Redraw()
{
    if (auto *tree = FWindow.findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy")))
        tree->viewport()->update();
}

// --- "멤버(&C)" ---

void TBuddyMenus::FillBuddyMenu(QMenu *buddy)
{
    connect(Item(buddy, "MI_Buddy_AddBuddy", "멤버 추가(&A)..."), &QAction::triggered, this,
            [this] { FWindow.Contacts().ShowAddBuddyForm(&FWindow); });
    QMenu *manage = SubMenu(buddy, "MI_Buddy_ManageGroup", "그룹 관리(&G)");
    connect(Item(manage, "MI_Buddy_ManageGroup_New", "새 그룹 만들기(&N)..."), &QAction::triggered, this,
            &TBuddyMenus::MI_Buddy_ManageGroup_NewClick);
    // The only list with disableThirdLevel set: here the clicked group is to get a child, while in
    // the lists below it is itself deleted or renamed.
    AddGroupList(manage, "MI_Buddy_ManageGroup_New_Sub", "하위 그룹 만들기(&B)...", true,
                 [this](const TGroupInfo &g) { FWindow.Contacts().ShowAddGroupForm("1", {}, g.GroupID()); });
    // The click goes straight to SendGDE with the group's kind and id; this menu itself asks
    // nothing.
    AddGroupList(manage, "MI_Buddy_ManageGroup_Delete", "그룹 삭제(&D)", false, [this](const TGroupInfo &g) {
        FWindow.SendGDE(QByteArray::number(g.Kind()), FieldText(g.GroupID()));
    });
    AddGroupList(manage, "MI_Buddy_ManageGroup_Replace", "그룹 이름 바꾸기(&R)", false, [this](const TGroupInfo &g) {
        FWindow.Contacts().ShowReplaceGroup(g.ParentID(), g.GroupID(), g.Name());
    });
    QMenu *send = SubMenu(buddy, "MI_Buddy_SendBuddy", "멤버에게 목록 보내기(&T)");
    connect(Item(send, "MI_Buddy_SendBuddyByGroup", "그룹 목록 보내기(&G)..."), &QAction::triggered, this,
            [this] { MI_Buddy_SendBuddyClick(0); });
    connect(Item(send, "MI_Buddy_SendBuddyByBuddy", "친구 목록 보내기(&B)..."), &QAction::triggered, this,
            [this] { MI_Buddy_SendBuddyClick(1); });
    buddy->addSeparator();
    AddAlignMenu(buddy, "MI_Buddy_Align");
    AddViewMenu(buddy, "MI_Buddy_View");
    AddStyleMenu(buddy, "MI_Buddy_Style");
    buddy->addSeparator();
    AddBackgroundMenu(buddy, "MI_Buddy_Background");
}

// The groups are asked for again each time the submenu opens, so the list follows changes made
// since the last time. onClick is copied into the handler, because the argument is gone by the
// time the menu opens.
void TBuddyMenus::AddGroupList(QMenu *menu, const char *name, const char *caption, bool disableThirdLevel,
                               std::function<void(const TGroupInfo &)> onClick)
{
    QMenu *sub = SubMenu(menu, name, caption);
    connect(sub, &QMenu::aboutToShow, this, [this, sub, disableThirdLevel, onClick] {
        FWindow.BuildGroupSubMenu(sub, QByteArray(), onClick, true, true, disableThirdLevel);
    });
}

// Each call adds an independent copy under its own name. A click corrects no marks; they follow
// from BuddyAlign at the next opening, in whichever copy that is.
void TBuddyMenus::AddAlignMenu(QMenu *menu, const char *name)
{
    QMenu *sub = SubMenu(menu, name, "멤버 정렬(&C)");
    for (int i = 0; i < 2; ++i) {
        QAction *item = sub->addAction(QString::fromUtf8(AlignItems[i]));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this,
                [this, i] { WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyAlign(i); }); });
    }
    connect(sub, &QMenu::aboutToShow, this, [sub] {
        if (UserInfo)
            CheckOnly(Choices(sub), UserInfo->BuddyAlign);
    });
}

void TBuddyMenus::AddViewMenu(QMenu *menu, const char *name)
{
    QMenu *sub = SubMenu(menu, name, "멤버 보기(&V)");
    for (int i = 0; i < 2; ++i) {
        QAction *item = sub->addAction(QString::fromUtf8(ViewItems[i]));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this,
                [this, i] { WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyView(i); }); });
    }
    connect(sub, &QMenu::aboutToShow, this, [sub] {
        if (UserInfo)
            CheckOnly(Choices(sub), UserInfo->BuddyView);
    });
}

void TBuddyMenus::AddStyleMenu(QMenu *menu, const char *name)
{
    QMenu *sub = SubMenu(menu, name, "멤버 표기(&N)");
    for (int i = 0; i < 6; ++i) {
        QAction *item = sub->addAction(QString::fromUtf8(StyleItems[i]));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, i] {
            // The marks set here are those of FViewUser, which numbers its styles the same way;
            // this submenu sets its own when it opens.
            CheckOnly(Choices(FViewUser), i);
            WithOptions([i](TBuddyTreeOptions &o) { o.SetBuddyStyle(i); });
        });
    }
    QAction *status = sub->addAction(QString::fromUtf8("상태를 표기함"));
    // The name is derived from the submenu's, "MI_Buddy_Style" giving "MI_Buddy_Style_Status", so
    // the copies in different menus stay distinct.
    status->setObjectName(QLatin1String(name) + QStringLiteral("_Status"));
    status->setCheckable(true);
    status->setVisible(false);
    connect(status, &QAction::triggered, this, [this] {
        // The new value is the opposite of the stored one and does not come from the item's check
        // mark, so a mark out of step with UserInfo does no harm.
        if (UserInfo)
            WithOptions([value = !UserInfo->ShowBuddyStatus](TBuddyTreeOptions &o) { o.SetBuddyStyleStatus(value); });
    });
    connect(sub, &QMenu::aboutToShow, this, [sub, status] {
        if (!UserInfo)
            return;
        // mid(0, 6) keeps the status item, at place 6, out of the exclusive marks. The mask drops
        // the bit 0x80, so a stored 0x83 marks place 3 just as 3 does.
        CheckOnly(Choices(sub).mid(0, 6), UserInfo->BuddyStyle & 0x7F);
        status->setChecked(UserInfo->ShowBuddyStatus);
    });
}

void TBuddyMenus::AddBackgroundMenu(QMenu *menu, const char *name)
{
    QMenu *sub = SubMenu(menu, name, "멤버 배경그림(&B)");
    QAction *standard = sub->addAction(QString::fromUtf8("기본 그림으로 표시(&V)"));
    standard->setCheckable(true);
    connect(standard, &QAction::triggered, this, &TBuddyMenus::MI_Buddy_Background_DefaultClick);
    connect(sub->addAction(QString::fromUtf8("다른 그림으로 바꾸기(&C)...")), &QAction::triggered, this,
            &TBuddyMenus::MI_Buddy_Background_ChangeClick);
    connect(sub, &QMenu::aboutToShow, this, [standard] {
        if (!UserInfo)
            return;
        // While the default is in use the item is checked and disabled, so from this menu a click
        // can turn the default on but not off; choosing a picture turns it off.
        standard->setChecked(UserInfo->UseDefaultBackground);
        standard->setEnabled(!UserInfo->UseDefaultBackground);
    });
}

// --- The buttons of the buddy tab ---

namespace {

// The parent owns the button; putting it into a layout is left to the caller.
QToolButton *TabButton(QWidget *parent, const char *name, const char *hint, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

// A popup under a button: at its left edge, one pixel below it.
void PopupUnder(QMenu *menu, QWidget *button)
{
    // popup returns at once, unlike exec, and emits aboutToShow before the menu appears, which
    // runs its preparation. With a button 24 pixels high the menu starts at y 25 in the button's
    // coordinates. Without a button nothing opens.
    if (button)
        menu->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}

} // namespace

// The buttons for adding a user and a group call the same handlers as the menu items, so both ways
// behave alike. The list at the end gives their order in the row.
void TBuddyMenus::AddTabButtons(QWidget *parent, QBoxLayout *row)
{
    QToolButton *addUser = TabButton(parent, "MImg_AddUser", "사용자 검색", QStyle::SP_FileDialogNewFolder);
    connect(addUser, &QToolButton::clicked, this, &TBuddyMenus::MImg_AddUserClick);
    QToolButton *addGroup = TabButton(parent, "MImg_AddGrp", "그룹 추가", QStyle::SP_FileDialogListView);
    connect(addGroup, &QToolButton::clicked, this, &TBuddyMenus::MI_Buddy_ManageGroup_NewClick);
    QToolButton *view = TabButton(parent, "MImg_MyListView", "마이리스트 보기", QStyle::SP_FileDialogDetailedView);
    connect(view, &QToolButton::clicked, this, [this, view] { MImg_MyListViewMouseUp(view); });
    QToolButton *edit = TabButton(parent, "MImg_EditMyList", "마이리스트 편집", QStyle::SP_FileDialogInfoView);
    connect(edit, &QToolButton::clicked, this, &TBuddyMenus::MI_File_MyStatus_MyListClick);
    for (QToolButton *button : {addUser, addGroup, view, edit})
        row->addWidget(button);
}

// Unlike the buttons above, this one is not added to a row: the caller places it.
QToolButton *TBuddyMenus::AddUserViewButton(QWidget *parent)
{
    QToolButton *button = TabButton(parent, "MImg_UserView", "사용자 보기", QStyle::SP_FileDialogDetailedView);
    connect(button, &QToolButton::clicked, this, [this, button] { PopupUnder(FViewOption, button); });
    return button;
}

void TBuddyMenus::MImg_MyListViewMouseUp(QWidget *button)
{
    PopupUnder(FMyListView, button);
}

void TBuddyMenus::MImg_AddUserClick()
{
    FWindow.Contacts().ShowAddBuddyForm(&FWindow);
}

void TBuddyMenus::MI_File_MyStatus_MyListClick()
{
    FWindow.Contacts().ShowEditMyList();
}

void TBuddyMenus::Pmu_ViewUserPopup()
{
    if (UserInfo)
        CheckOnly(Choices(FViewUser), UserInfo->BuddyStyle & 0x7F);
}

void TBuddyMenus::Pmu_BuddyViewOptionPopup()
{
    if (!UserInfo)
        return;
    // Places 0 to 7 are the names and 8 and 9 the presence choices, in the order of creation; the
    // fixed indexes below depend on it.
    const QList<QAction *> items = Choices(FViewOption);
    items[3]->setVisible(false);
    items[4]->setVisible(false);
    items[8]->setChecked(UserInfo->BuddyViewOption4 == 0);
    items[9]->setChecked(UserInfo->BuddyViewOption4 == 1);
    // Places 3 to 7 are hidden, so a larger stored value is lowered before marking: 5 becomes 2,
    // and the third name is checked. The lowered value stays in UserInfo.
    if (UserInfo->BuddyViewOption3 > 2)
        UserInfo->BuddyViewOption3 = 2;
    CheckOnly(items.mid(0, 8), UserInfo->BuddyViewOption3);
}

void TBuddyMenus::Pmu_MyListViewOptionPopup()
{
    if (!UserInfo)
        return;
    const QList<QAction *> items = Choices(FMyListView);
    const bool byPresence = UserInfo->BuddyAlign == 1;
    items[0]->setChecked(UserInfo->BuddyAlign == 0);
    items[1]->setChecked(byPresence);
    // With the tree arranged by presence the two view items cannot be chosen, but they still show
    // the stored BuddyView.
    items[2]->setEnabled(!byPresence);
    items[3]->setEnabled(!byPresence);
    items[2]->setChecked(UserInfo->BuddyView == 0);
    items[3]->setChecked(UserInfo->BuddyView == 1);
    const int display = UserInfo->BuddyDisplay;
    // A value outside 1 to 4 falls back to the first layout, as 0 does: 7 checks place 4 of the
    // menu, while 3 checks place 7.
    CheckOnly(items.mid(4), display >= 1 && display <= 4 ? display : 0);
}

// --- Commands ---

void TBuddyMenus::MI_Buddy_ManageGroup_NewClick()
{
    // No group id is given, whereas the subgroup commands pass the id of the chosen group.
    FWindow.Contacts().ShowAddGroupForm("1", {}, QByteArray());
}

// On page 0 a buddy selected in the tree is used at once. Mui_BuddySendBuddyClick returns false
// when none is selected, and then, as on the other pages, the persons are picked in a form. The
// page is tested first, so a selection in the tree does not count while another page is shown.
void TBuddyMenus::MI_Buddy_SendBuddyClick(int mode)
{
    TBuddyCommands *commands = FWindow.BuddyCommands();
    if (FWindow.CenterPageIndex() == 0 && commands && commands->Mui_BuddySendBuddyClick(mode))
        return;
    FWindow.Contacts().ShowSelectBuddy(QString::fromUtf8("멤버에게 목록 보내기"), 50,
                                       [this, mode](const TArrBuddyInfo &picked) {
                                           // Picking nobody opens no form.
                                           if (!picked.empty())
                                               TBuddyCommands::ShowSendBuddyForm(FWindow, picked, mode);
                                       });
}

void TBuddyMenus::FillHelpMenu(QMenu *help)
{
    connect(Item(help, "MI_Help_About", "Tavin군 메신저 정보"), &QAction::triggered, this,
            &TBuddyMenus::MI_Help_AboutClick);
    // The privacy policy has no address: the item opens nothing.
    connect(Item(help, "MI_Help_Privacy", "개인 정보 보호 정책(&P)"), &QAction::triggered, this,
            [this] { FWindow.OpenWebPage(QString(), false); });
}

void TBuddyMenus::FillDefaultMenu(QMenu *menu)
{
    connect(Item(menu, "Mui_History", "통합 메시지함"), &QAction::triggered, this,
            [this] { FWindow.Mui_HistoryClick(); });
    connect(Item(menu, "Mui_OpenReceivedFolder", "받은 파일 열기"), &QAction::triggered, this,
            [this] { FWindow.MI_File_OpenFileFolderClick(); });
    connect(Item(menu, "Mui_About", "Tavin군 메신저 정보"), &QAction::triggered, this,
            &TBuddyMenus::MI_Help_AboutClick);
}

void TBuddyMenus::MI_Help_AboutClick()
{
    // Before a login the about box belongs to the login window.
    QWidget *owner = UserInfo && UserInfo->LoginState != 0 ? static_cast<QWidget *>(&FWindow) : FWindow.LoginForm();
    // LoginForm() can give null; the main window is then the owner.
    FWindow.Contacts().ShowAboutForm(owner ? owner : &FWindow);
}

// Toggles the flag before painting, because ApplyBuddyBackground reads it. When called with the
// default in use, it brings back the picture still stored in Background.
void TBuddyMenus::MI_Buddy_Background_DefaultClick()
{
    if (!UserInfo)
        return;
    UserInfo->UseDefaultBackground = !UserInfo->UseDefaultBackground;
    ApplyBuddyBackground(UserInfo->Background);
}

void TBuddyMenus::MI_Buddy_Background_ChangeClick()
{
    const QString filter = QString::fromUtf8(BackgroundFilter);
    const QString file = ChooseFile ? ChooseFile(&FWindow, filter)
                                    : QFileDialog::getOpenFileName(&FWindow, QString(), QString(), filter);
    // An empty name means that nothing was chosen. UserInfo is tested after the chooser, as events
    // are handled while the dialog is open and the login may have changed by then.
    if (file.isEmpty() || !UserInfo)
        return;
    // Cleared before the call below, which would otherwise ignore the file and paint the default.
    UserInfo->UseDefaultBackground = false;
    // Kept, so that the next login shows the same picture.
    UserInfo->Background = file;
    ApplyBuddyBackground(file);
}

// The flag in UserInfo outranks fileName, so callers set it first. Only the tree's palette changes
// here; storing the name is the caller's part.
void TBuddyMenus::ApplyBuddyBackground(const QString &fileName)
{
    auto *tree = FWindow.findChild<QAbstractItemView *>(QStringLiteral("TV_Buddy"));
    if (!tree || !UserInfo)
        return;
    // A file that cannot be read gives a null QPixmap, just like the default flag and an empty
    // name, so all three end in the style's standard brush.
    const QPixmap picture = UserInfo->UseDefaultBackground || fileName.isEmpty() ? QPixmap() : QPixmap(fileName);
    // Starting from the tree's own palette keeps its other colours. The standard brush is taken
    // from the style, since the tree's current Base may hold the previous picture.
    QPalette palette = tree->palette();
    palette.setBrush(QPalette::Base,
                     picture.isNull() ? tree->style()->standardPalette().brush(QPalette::Base) : QBrush(picture));
    tree->setPalette(palette);
}
