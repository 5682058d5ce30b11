// The person panels with their pictures, the quick menu and the skinned frame, built once the
// pages exist; the window's forwarders of their operations.
#include "client/BuddyCommands.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MainSchoolGroup.h"
#include "client/SchoolGroupPanel.h"
#include "client/MainWindowChrome.h"
#include "client/MessageBoxHost.h"
#include "client/QuickMenu.h"
#include "client/TeamChart.h"
#include "core/TreeChecks.h"
#include "client/UserPanels.h"
#include "contacts/ContactsServices.h"
#include "contacts/PlugInHostServices.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "core/uFormBase.h"
#include "protocol/CSocket.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>

using M = TBuddyTreeModel;

// Builds the person panels, the school group, the quick menu and the skinned frame, in that order,
// and connects them to the main window through hooks. Most hooks look up their members when they
// are called, so a part created later, such as FChrome, is found once it exists. Nothing is built
// if the centre pages or the top panel are missing, and the forwarders further down then do
// nothing. The school group needs the member view of the user panels, and CreateChrome comes last
// because it adds to menus and layouts that must already stand.
void TFrm_Main_Orlin::CreatePanels()
{
    if (!FCenterPages || !FPnl_Top)
        return;
    TUserPanels::THooks panels;
    panels.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    panels.OpenSendMsgWindow = [this](const TArrBuddyInfo &buddies) {
        OpenSendMsgWindow(buddies, false);
    };
    panels.ShowViewPicture = [this](const QString &file) {
        Contacts().ShowViewPicture(this, file);
    };
    panels.RealServerFileUrl = [this](const QString &url, const QString &userId, std::function<void(QString)> done) {
        GetRealServerFileUrl(url, userId, std::move(done));
    };
    panels.SessionServerAddress = [this] {
        // The address is read at each request, so a socket created or changed later is taken into
        // account; without one the text is empty.
        return FSocket_SS ? FSocket_SS->Address() : QString();
    };
    FUserPanels = new TUserPanels(std::move(panels), FCenterPages->Page(TMainCenterPages::TS_Buddy),
                                  FCenterPages->Page(TMainCenterPages::TS_Team),
                                  FCenterPages->Page(TMainCenterPages::TS_SchoolGroup), FPnl_Top, QPoint(8, 8), this);
    // FUserPanels has to exist by now, as it supplies the member view. UserInfo is used without a
    // check, so the user record must be there before the panels are created.
    FSchoolGroup = new TMainSchoolGroup(TContactsContext{this, &Contacts(), nullptr},
                                        FCenterPages->Page(TMainCenterPages::TS_SchoolGroup),
                                        FUserPanels->FSchoolGroupMemberView(), UserInfo->BuddyList(),
                                        [this] { ShowSchoolGroupTab(); }, this);

    TQuickMenu::THooks quick;
    quick.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    quick.MarkedPeople = [this](int page) {
        if (page == 0)
            return FBuddyModel ? TreeChecks::MarkedPersons(*FBuddyModel, {M::NodeBuddy, M::NodeDistMember})
                               : TArrBuddyInfo();
        return FTeamChart ? FTeamChart->GetSelectedTeamBuddies() : TArrBuddyInfo();
    };
    quick.ClearMarks = [this](int page) {
        if (page == 1) {
            ClearTreeChecks();
        } else if (FBuddyModel) {
            TreeChecks::ClearTreeChecks(*FBuddyModel);
            // The marks are cleared in the model, which may exist without a view. A tree view
            // paints its rows on its viewport, so the update goes there and not to the view
            // itself.
            if (FTV_Buddy)
                FTV_Buddy->viewport()->update();
        }
    };
    quick.ShowHistory = [this] {
        if (DmHistory())
            DmHistory()->ShowHistoryForm(MainMessageBoxContext(*this));
    };
    quick.OpenFileFolder = [this] {
        MI_File_OpenFileFolderClick();
    };
    quick.StartMemo = [this](int command) {
        // Each start gets a fresh unique code as its key and empty contents.
        if (FBuddyCommands)
            FBuddyCommands->StartMemoPlugIn(TCommonClass::MakeUniqueCode().toLatin1(), command, QByteArray());
    };
    quick.Button = [this](int index) -> QWidget * {
        // Valid indexes run from 0 to UserMenuCount - 1; -1, UserMenuCount or a call before the
        // frame exists gives null.
        return FChrome && index >= 0 && index < TMainWindowChrome::UserMenuCount ? FChrome->UserMenuButton(index)
                                                                                 : nullptr;
    };
    FQuickMenu = new TQuickMenu(*this, std::move(quick), this);
    CreateChrome();
}

// Sets up the left column, gathers the hooks, creates FChrome and then extends the menus. FChrome
// must be assigned before the menu items are added, because their handlers use it without a check.
// Menus are found by object name, and a missing one just goes without its additions.
void TFrm_Main_Orlin::CreateChrome()
{
    // The user-menu buttons stand in a column left of the centre pages.
    auto *left = new QWidget(FPnl_Main_Center);
    left->setObjectName(QStringLiteral("Pnl_Main_Left"));
    left->setFixedWidth(32);
    // The cast is unchecked: the layout of FPnl_Main_Center has to be a QBoxLayout.
    auto *row = static_cast<QBoxLayout *>(FPnl_Main_Center->layout());
    // Index 0 means the left edge only in this direction; in a top-to-bottom layout the column
    // would land above the pages.
    row->setDirection(QBoxLayout::LeftToRight);
    row->insertWidget(0, left);
    row->setSpacing(3);

    auto *bar = findChild<QMenuBar *>(QStringLiteral("MM_Main"));
    auto *defaultMenu = findChild<QMenu *>(QStringLiteral("Pmu_DefaultMenu"));
    QMenu *tool = findChild<QMenu *>(QStringLiteral("MI_Tool"));
    TMainWindowChrome::THooks hooks;
    hooks.Content = layout();
    hooks.MenuBar = bar;
    hooks.Pnl_Main_Left = left;
    hooks.LockClick = [this] {
        MI_Tool_LockClick();
    };
    hooks.DefaultMenu = defaultMenu;
    hooks.OptionClick = [this] {
        ShowOptionForm(this);
    };
    hooks.RunQuickMenu = [this](int index) {
        RunQuickMenu(index);
    };
    hooks.SkinLaidOut = [this] {
        if (FCenterPages)
            FCenterPages->LayoutTabButtons();
        // The organisation switch shows with every skin; both search rows give their fields the
        // width their buttons leave (their layouts keep that on every resize).
        if (auto *teams = findChild<QWidget *>(QStringLiteral("MImg_TeamWidget")))
            teams->setVisible(true);
        // The status is shown again only in LoginState 2, the same state that the profile items
        // below require.
        if (UserInfo && UserInfo->LoginState == 2)
            SetMyStatus(UserInfo->StatusCode, UserInfo->StatusMessage);
        TFormBase::BroadcastSkin();
    };
    hooks.SendSkinToPlugIns = [this] {
        if (PlugInHostServices *host = PlugInHost())
            host->SendSkinInfo(0, QString());
    };
    hooks.FormCreated = [this] {
        // Read at each call and not copied, so the frame sees the flag change once the window is
        // complete.
        return FFormCreated;
    };
    FChrome = new TMainWindowChrome(*this, std::move(hooks));

    // The tool menu's stay-on-top and skin items; the default menu carries the main menu, which
    // the skinned frame hides, and a skin menu of its own.
    const auto skinMenu = [this](QMenu *parent, const char *name) {
        QMenu *menu = parent->addMenu(QStringLiteral("스킨 바꾸기"));
        menu->setObjectName(QLatin1String(name));
        // This disabled entry keeps the menu from being empty before its first opening. The real
        // entries come from BuildSkinMenu, which runs each time the menu is about to show.
        menu->addAction(QStringLiteral("없음"))->setEnabled(false);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FChrome->BuildSkinMenu(menu); });
    };
    if (tool) {
        QAction *onTop = tool->addAction(QStringLiteral("항상 위"));
        onTop->setObjectName(QStringLiteral("MI_Tool_StayOnTop"));
        onTop->setCheckable(true);
        // QAction sends triggered when the user picks the item, not when code calls setChecked, so
        // updating the tick does not run the click handler again.
        connect(onTop, &QAction::triggered, this, [this] { FChrome->MImg_MainStayOnTopClick(); });
        skinMenu(tool, "MI_Tool_SkinChange");
        connect(tool, &QMenu::aboutToShow, FChrome, &TMainWindowChrome::MI_ToolClick);
    }
    AddProfileItems();
    if (defaultMenu && bar) {
        defaultMenu->addSeparator();
        // These are the menu bar's own actions, not copies: submenus, ticks and enabled states are
        // shared, and a change through one menu shows in the other.
        for (QAction *item : bar->actions())
            defaultMenu->addAction(item);
        skinMenu(defaultMenu, "Mui_SkinChange");
    }
    // The window is drawn by its skin from now on.
    if (UserInfo)
        UserInfo->SkinEnabled = true;
    // SkinEnabled is already set when these three steps run, and the user-menu buttons are built
    // before the frame is applied to the window.
    FChrome->SetupCustomHint();
    FChrome->BuildUserMenuButtons();
    FChrome->ApplySkinFrame(true);
}

void TFrm_Main_Orlin::SetMainStayOnTop(bool value)
{
    // A value that arrives before the frame exists is dropped, not kept for later.
    if (FChrome)
        FChrome->SetMainStayOnTop(value);
}

void TFrm_Main_Orlin::RunQuickMenu(int index)
{
    if (FQuickMenu)
        FQuickMenu->RunQuickMenu(index);
}

void TFrm_Main_Orlin::RequestMyPicture()
{
    if (FUserPanels)
        FUserPanels->Pictures()->RequestMyPicture();
}

void TFrm_Main_Orlin::AddProfileItems()
{
    // "내 정보 보기..." in the file menu and "개인 정보 설정..." in the tool menu bring the own profile
    // window, the open one or a new one, to the front; signed out there is no profile to show.
    const auto add = [this](const char *menuName, const char *name, const char *caption) {
        // A menu that is missing is skipped, so one item can be added without the other.
        auto *menu = findChild<QMenu *>(QLatin1String(menuName));
        if (!menu)
            return;
        QAction *item = new QAction(QString::fromUtf8(caption), menu);
        item->setObjectName(QLatin1String(name));
        const QList<QAction *> items = menu->actions();
        // After the status submenu in the file menu, after the options in the tool menu.
        QAction *before = nullptr;
        // The loop stops one short of the end so that items[i + 1] exists. With the status
        // submenu, a separator and an exit item, the match at 0 sets before to the separator, and
        // the new item lands between the two. If the anchor is last or absent, before stays null
        // and insertAction appends.
        for (int i = 0; i + 1 < items.size(); ++i) {
            // A submenu is recognised by the name of its menu, a plain item by the name of its
            // action.
            const QString at = items[i]->menu() ? items[i]->menu()->objectName() : items[i]->objectName();
            if (at == QLatin1String("MI_File_MyStatus") || at == QLatin1String("MI_Tool_Options"))
                before = items[i + 1];
        }
        menu->insertAction(before, item);
        connect(item, &QAction::triggered, this, [this] { MI_File_MyStatus_PictureClick(); });
        // The login state can change between openings, so it is checked each time the menu is
        // about to show. With the item as context, the connection ends when the item is destroyed.
        connect(menu, &QMenu::aboutToShow, item, [item] { item->setEnabled(UserInfo && UserInfo->LoginState == 2); });
    };
    add("MI_File", "MI_File_MyStatus_Picture", "내 정보 보기...");
    add("MI_Tool", "MI_Tool_MyInfo", "개인 정보 설정...");
}

void TFrm_Main_Orlin::MI_File_MyStatus_PictureClick()
{
    // Checked again here because the login state may have changed after the menu set the item's
    // enabled state.
    if (UserInfo && UserInfo->LoginState == 2)
        Contacts().ShowMyInfoViewer();
}
