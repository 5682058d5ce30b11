// The menus of the main window (the main menu, the tray menu, the status menus and the default
// menu), the top panel with the user's name, status and custom status line and the search box,
// and the menu commands of logging in and out.
#include "client/BuddyCommands.h"
#include "client/BuddyMenus.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MainWindowChrome.h"
#include "client/MemberListCommands.h"
#include "client/MessageBoxHost.h"
#include "client/PlugInLists.h"
#include "client/TeamChart.h"
#include "contacts/ContactsServices.h"
#include "core/CommonClass.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/uType.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Serves twice in BuildTopPanel, as the placeholder text and as the text FitHint works with, so
// both must keep using this one constant.
const QString SearchHint = QString::fromUtf8("이름 입력");
// Pnl_Top gets this as a fixed height and Pnl_TopResize centres the logo by it, so a change here
// moves both together.
constexpr int TopPanelHeight = 58;
constexpr int LabelLeft = 58; // right of the own picture

// Runs handler for the events of one object; true from handler swallows the event.
class TEventHook : public QObject
{
public:
    // The target becomes the hook's QObject parent, so the hook dies with the widget it watches.
    // Callers can therefore write a bare new and keep no pointer. Whatever the handler captures
    // must live as long as the target.
    TEventHook(QObject *target, std::function<bool(QEvent *)> handler)
        : QObject(target)
        , FHandler(std::move(handler))
    {
        // The filter sits on the target alone; events delivered to its child widgets do not pass
        // through the handler.
        target->installEventFilter(this);
    }

protected:
    // The watched object is ignored because the constructor installs a hook on a single target.
    bool eventFilter(QObject *, QEvent *event) override { return FHandler(event); }

private:
    std::function<bool(QEvent *)> FHandler;
};

// Makes a plain label clickable: it gets the hand cursor and a hook that calls the handler on
// release. The handler is moved into the hook and lives as long as the widget.
void OnMouseUp(QWidget *widget, std::function<void()> handler)
{
    widget->setCursor(Qt::PointingHandCursor);
    new TEventHook(widget, [handler = std::move(handler)](QEvent *event) {
        // Neither the button nor the position is looked at, so a release of the right button runs
        // the handler as well.
        if (event->type() == QEvent::MouseButtonRelease)
            handler();
        // The release is only observed; returning false lets the widget go on handling it.
        return false;
    });
}

// Adds an entry whose object name is its handle for later: EnableItem finds entries by that name,
// so renaming one here means changing the name lists there too. The menu owns the action, and the
// caller connects it.
QAction *AddItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    return item;
}

// Takes a menu bar or a menu as parent. Whatever is not a QMenuBar is cast to QMenu without a
// check, so no other kind of widget may be passed.
QMenu *AddSubMenu(QWidget *parent, const char *name, const QString &caption)
{
    QMenu *menu = nullptr;
    if (auto *bar = qobject_cast<QMenuBar *>(parent))
        menu = bar->addMenu(caption);
    else
        menu = static_cast<QMenu *>(parent)->addMenu(caption);
    // EnableItem looks for widgets as well as actions. With the name on both the menu and its
    // action, one call switches the two together.
    menu->setObjectName(QLatin1String(name));
    // Found and switched by the same name as the menu.
    menu->menuAction()->setObjectName(QLatin1String(name));
    return menu;
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QColor &colour)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // User names and status texts are shown here, so markup characters in them must appear as
    // typed and not be read as rich text.
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

// Makes a status submenu and registers it in FStatusMenus. Its entries all end in
// MI_File_MyStatus_OFFClick, so a status picked in the tray, file or default menu takes the same
// path.
QMenu *TFrm_Main_Orlin::AddStatusMenu(QMenu *parent, const QString &name)
{
    QMenu *menu = AddSubMenu(parent, name.toLatin1().constData(), QString::fromUtf8("내 상태"));
    FillStatusMenu(*menu, [this](const QByteArray &status) { MI_File_MyStatus_OFFClick(status); });
    FStatusMenus << menu;
    return menu;
}

void TFrm_Main_Orlin::BuildTrayMenu()
{
    FTrayMenu = new QMenu(this);
    FTrayMenu->setObjectName(QStringLiteral("Pmu_TrayIcon"));
    connect(AddItem(FTrayMenu, "Mui_Open", QString::fromUtf8("메신저 열기")), &QAction::triggered, this,
            [this] { Mui_OpenClick(nullptr); });
    FTrayMenu->addSeparator();
    // Kept in a member, unlike the status menu under MI_File, because MI_File_MyStatus_OFFClick
    // checks the chosen entry here at once.
    FMui_MyStatus = AddStatusMenu(FTrayMenu, QStringLiteral("Mui_MyStatus"));
    connect(AddItem(FTrayMenu, "Mui_Lock", QString::fromUtf8("메신저 잠금")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_Tool_LockClick);
    FTrayMenu->addSeparator();
    connect(AddItem(FTrayMenu, "Mui_Login", QString::fromUtf8("로그인")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_LoginClick);
    QAction *direct = AddItem(FTrayMenu, "Mui_DirectLogin", QString::fromUtf8("(으)로 로그인"));
    // The caption starts with a particle that needs a name in front of it, so the entry stays
    // hidden when the menu is built.
    direct->setVisible(false);
    connect(direct, &QAction::triggered, this, &TFrm_Main_Orlin::MI_File_DirectLoginClick);
    connect(AddItem(FTrayMenu, "Mui_Logout", QString::fromUtf8("로그아웃")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_LogoutClick);
    FTrayMenu->addSeparator();
    connect(AddItem(FTrayMenu, "Mui_GoHome", QString::fromUtf8("홈으로 가기")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_GoHomeClick);
    connect(AddItem(FTrayMenu, "Mui_Option", QString::fromUtf8("환경 설정")), &QAction::triggered, this,
            [this] { ShowOptionForm(this); });
    connect(AddItem(FTrayMenu, "Mui_About", QString::fromUtf8("Tavin군 메신저 정보")), &QAction::triggered, this,
            [this] {
                // FBuddyMenus is made in BuildMainMenu, so it is looked up at the click and not
                // when this menu is built.
                if (FBuddyMenus)
                    FBuddyMenus->MI_Help_AboutClick();
            });
    FTrayMenu->addSeparator();
    connect(AddItem(FTrayMenu, "Mui_Exit", QString::fromUtf8("끝내기")), &QAction::triggered, this,
            &TFrm_Main_Orlin::EndApplication);
    // The enabled states are worked out anew at each opening, so a lock or a login that happened
    // in between needs no update of this menu.
    connect(FTrayMenu, &QMenu::aboutToShow, this, &TFrm_Main_Orlin::Pmu_TrayIconPopup);
    FTray->SetMenu(FTrayMenu);
}

// Has to run before BuildTopPanel, which uses the window layout and FBuddyMenus made here without
// checking either.
void TFrm_Main_Orlin::BuildMainMenu()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MM_Main"));
    QMenu *file = AddSubMenu(bar, "MI_File", QString::fromUtf8("파일(&F)"));
    connect(AddItem(file, "MI_File_Login", QString::fromUtf8("로그인")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_LoginClick);
    QAction *direct = AddItem(file, "MI_File_DirectLogin", QString::fromUtf8("(으)로 로그인"));
    direct->setVisible(false);
    connect(direct, &QAction::triggered, this, &TFrm_Main_Orlin::MI_File_DirectLoginClick);
    connect(AddItem(file, "MI_File_Logout", QString::fromUtf8("로그아웃")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_LogoutClick);
    file->addSeparator();
    AddStatusMenu(file, QStringLiteral("MI_File_MyStatus"));
    file->addSeparator();
    connect(AddItem(file, "MI_File_GoHome", QString::fromUtf8("홈으로 가기")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_GoHomeClick);
    connect(AddItem(file, "MI_File_OpenFileFolder", QString::fromUtf8("받은 파일 열기")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_File_OpenFileFolderClick);
    file->addSeparator();
    // Close only asks the window to close, through its close event; the entry below it calls
    // EndApplication.
    connect(AddItem(file, "MI_File_Close", QString::fromUtf8("닫기(&C)")), &QAction::triggered, this,
            [this] { close(); });
    connect(AddItem(file, "MI_File_Exit", QString::fromUtf8("끝내기")), &QAction::triggered, this,
            &TFrm_Main_Orlin::EndApplication);

    // The buddy and service commands belong to the buddy tree and the openers.
    FBuddyMenus = new TBuddyMenus(*this);
    QMenu *buddy = AddSubMenu(bar, "MI_Buddy", QString::fromUtf8("멤버(&C)"));
    FBuddyMenus->FillBuddyMenu(buddy);
    buddy->addSeparator();
    connect(AddItem(buddy, "MI_Buddy_ListSave", QString::fromUtf8("멤버 목록 저장(&L)...")), &QAction::triggered, this,
            [this] { MemberLists().MI_Buddy_ListSaveClick(); });
    connect(AddItem(buddy, "MI_Buddy_ListLoad", QString::fromUtf8("멤버 목록 가져오기(&P)...")), &QAction::triggered,
            this, [this] { MemberLists().MI_Buddy_ListLoadClick(); });

    QMenu *service = AddSubMenu(bar, "MI_Service", QString::fromUtf8("동작(&S)"));
    // The service commands act on the buddy tab's choice; signed out there is none.
    const auto command = [this](QAction *item, void (TBuddyCommands::*run)()) {
        // The inner lambda copies the member pointer, so it outlives this function. FBuddyCommands
        // is tested at the click, which lets the entries exist while nobody is signed in: they
        // then do nothing. The get() is needed because a smart pointer offers no ->* of its own.
        connect(item, &QAction::triggered, this, [this, run] {
            if (FBuddyCommands)
                (FBuddyCommands.get()->*run)();
        });
    };
    command(AddItem(service, "MI_Service_Msg", QString::fromUtf8("쪽지 보내기(&M)...")),
            &TBuddyCommands::MI_Service_MsgClick);
    command(AddItem(service, "MI_Service_Dialog", QString::fromUtf8("대화 하기(&D)...")),
            &TBuddyCommands::MI_Service_DialogClick);
    command(AddItem(service, "MI_Service_Dialog_Mini", QString::fromUtf8("미니대화 하기(&U)...")),
            &TBuddyCommands::MI_Service_Dialog_MiniClick);
    UnofferedCommand::Mark(AddItem(service, "MI_Service_Dialog_AudioChat", QString::fromUtf8("음성대화 하기(&A)...")));
    command(UnofferedCommand::Mark(AddItem(service, "MI_Service_SMS", QString::fromUtf8("문자 보내기(&S)..."))),
            &TBuddyCommands::MI_Service_SMSClick);
    command(AddItem(service, "MI_Service_File", QString::fromUtf8("파일 보내기(&F)...")),
            &TBuddyCommands::MI_Service_FileClick);
    command(AddItem(service, "MI_Service_RemoteControl", QString::fromUtf8("원격제어(&Z)...")),
            &TBuddyCommands::MI_Service_RemoteControlClick);
    QMenu *runGame = AddSubMenu(service, "MI_Service_RunGame", QString::fromUtf8("게임 하기(&X)"));
    // A disabled entry holds the place until the submenu is first opened, and it stays there as
    // long as FPlugInLists is null.
    runGame->addAction(QString::fromUtf8("없음"))->setEnabled(false);
    // Filled at each opening, so the submenu follows the plug-in list as it is at that moment.
    connect(runGame, &QMenu::aboutToShow, this, [this, runGame] {
        if (FPlugInLists)
            FPlugInLists->BuildRunGameMenu(runGame, TPlugInLists::GameType, false);
    });
    connect(AddItem(service, "MI_Service_GameList", QString::fromUtf8("게임 목록(&G)")), &QAction::triggered, this,
            [this] { ShowPlugInPage(TMainCenterPages::TS_Game); });
    connect(AddItem(service, "MI_Service_AddOnList", QString::fromUtf8("부가기능 목록(&O)")), &QAction::triggered, this,
            [this] { ShowPlugInPage(TMainCenterPages::TS_AddOn); });
    service->addSeparator();
    connect(AddItem(service, "MI_Service_History", QString::fromUtf8("메시지 보관함(&H)...")), &QAction::triggered,
            this, [this] { ShowHistoryForm(0); });

    QMenu *tool = AddSubMenu(bar, "MI_Tool", QString::fromUtf8("도구(&T)"));
    connect(AddItem(tool, "MI_Tool_Lock", QString::fromUtf8("메신저 잠금")), &QAction::triggered, this,
            &TFrm_Main_Orlin::MI_Tool_LockClick);
    connect(AddItem(tool, "MI_Tool_Options", QString::fromUtf8("환경 설정")), &QAction::triggered, this,
            [this] { ShowOptionForm(this); });
    // The separator is named so that it can be found like an entry.
    tool->addSeparator()->setObjectName(QStringLiteral("MI_Tool_AdminBar"));
    AddItem(tool, "MI_Tool_Admin", QString::fromUtf8("관리자 기능(&A)..."));
    FBuddyMenus->FillHelpMenu(AddSubMenu(bar, "MI_Help", QString::fromUtf8("도움말(&H)")));

    // The status popup of the name labels and the default menu of its button.
    FPmu_MyStatus = new QMenu(this);
    FPmu_MyStatus->setObjectName(QStringLiteral("Pmu_MyStatus"));
    // This popup hangs under no other menu, so AddStatusMenu cannot make it. Filling it and adding
    // it to FStatusMenus are done by hand here and must match what that method does.
    FillStatusMenu(*FPmu_MyStatus, [this](const QByteArray &status) { MI_File_MyStatus_OFFClick(status); });
    FStatusMenus << FPmu_MyStatus;
    auto *defaultMenu = new QMenu(this);
    defaultMenu->setObjectName(QStringLiteral("Pmu_DefaultMenu"));
    AddStatusMenu(defaultMenu, QStringLiteral("Mui_DefaultMenu_MyStatus"));
    defaultMenu->addSeparator();
    FBuddyMenus->FillDefaultMenu(defaultMenu);
    // The same refresh as for the tray menu: EnableItem goes by name through the whole window, so
    // an entry here that shares a name with a tray entry is switched along with it.
    connect(defaultMenu, &QMenu::aboutToShow, this, &TFrm_Main_Orlin::Pmu_TrayIconPopup);

    // Being constructed with the window as parent makes this the window's own layout;
    // BuildTopPanel fetches it again through layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
}

// Builds the panel, the search row and the centre pane and stacks them in the layout BuildMainMenu
// left. The labels and the logo are in no layout: ShowMyLabels and Pnl_TopResize place them by
// hand.
void TFrm_Main_Orlin::BuildTopPanel()
{
    FPnl_Top = new QWidget(this);
    FPnl_Top->setObjectName(QStringLiteral("Pnl_Top"));
    FPnl_Top->setFixedHeight(TopPanelHeight);
    // Without this a child widget does not paint its own background, and the Window colour set
    // below would not show.
    FPnl_Top->setAutoFillBackground(true);
    QPalette palette = FPnl_Top->palette();
    palette.setColor(QPalette::Window, QColor(0xF3, 0xF6, 0xFA));
    FPnl_Top->setPalette(palette);

    // The shadows stand one pixel right and below, behind their labels.
    FLbl_MyName_Sub = MakeLabel(FPnl_Top, "Lbl_MyName_Sub", QColor(0xFF, 0xFF, 0xFF));
    // Made after its shadow and so stacked above it; ShowMyLabels keeps that order with raise().
    FLbl_MyName = MakeLabel(FPnl_Top, "Lbl_MyName", QColor(0x20, 0x20, 0x20));
    FLbl_MyStatus_Sub = MakeLabel(FPnl_Top, "Lbl_MyStatus_Sub", QColor(0xFF, 0xFF, 0xFF));
    FLbl_MyStatus = MakeLabel(FPnl_Top, "Lbl_MyStatus", QColor(0x20, 0x60, 0xB0));
    QFont bold = FLbl_MyName->font();
    bold.setBold(true);
    FLbl_MyName->setFont(bold);
    // The shadow needs the same font as its label. Otherwise the two differ in width, and the
    // status shadow, placed from this one's right edge, would drift from its text.
    FLbl_MyName_Sub->setFont(bold);
    FLbl_MyCustomStatus = MakeLabel(FPnl_Top, "Lbl_MyCustomStatus", QColor(0x70, 0x70, 0x70));
    FImg_Logo = new QLabel(FPnl_Top);
    FImg_Logo->setObjectName(QStringLiteral("Img_Logo"));
    // A square icon comes out 32 by 32, which leaves 2 pixels on each side in the 36 by 36 label.
    FImg_Logo->setPixmap(Img_MainCaptionIcon().scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FImg_Logo->setFixedSize(36, 36);
    FImg_Logo->setAlignment(Qt::AlignCenter);
    // The shadows get no handler, as the labels lie on top of them.
    for (QLabel *label : {FLbl_MyName, FLbl_MyStatus})
        OnMouseUp(label, [this] { Lbl_MyNameMouseUp(); });
    OnMouseUp(FLbl_MyCustomStatus, [this] { Contacts().ShowMyInfoViewer(); });
    // Nothing else moves the logo or re-cuts the status line when the width changes. The hook
    // comes after the labels and the logo are made, because Pnl_TopResize uses them unchecked.
    new TEventHook(FPnl_Top, [this](QEvent *event) {
        if (event->type() == QEvent::Resize)
            Pnl_TopResize();
        return false;
    });

    // The search box, the lock button and the default menu.
    auto *search = new QWidget(this);
    search->setObjectName(QStringLiteral("Pnl_Search"));
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(3);
    FEdt_SearchKeyword = new QLineEdit(search);
    FEdt_SearchKeyword->setObjectName(QStringLiteral("Edt_SearchKeyword"));
    FEdt_SearchKeyword->setPlaceholderText(SearchHint);
    TTeamChart::FitHint(FEdt_SearchKeyword, SearchHint);
    palette = FEdt_SearchKeyword->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0x92, 0x92, 0x92));
    FEdt_SearchKeyword->setPalette(palette);
    // Enter searches and goes no further.
    new TEventHook(FEdt_SearchKeyword, [this](QEvent *event) {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad; both start the search.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        MImg_SearchClick();
        return true;
    });
    // Each call appends its button to the row, so the order of the calls below is the order on
    // screen.
    const auto button = [search, row](const char *name, const QString &hint, const QIcon &icon) {
        auto *b = new QToolButton(search);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setIcon(icon);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    // The stretch of 1 gives the edit field the width the buttons leave over. It is added before
    // the first button so that it stands at the left.
    row->addWidget(FEdt_SearchKeyword, 1);
    connect(button("MImg_Search", QString::fromUtf8("검색"), style()->standardIcon(QStyle::SP_FileDialogContentsView)),
            &QToolButton::clicked, this, &TFrm_Main_Orlin::MImg_SearchClick);
    connect(
        button("MImg_Search_Refresh", QString::fromUtf8("새로고침"), style()->standardIcon(QStyle::SP_BrowserReload)),
        &QToolButton::clicked, this, &TFrm_Main_Orlin::MImg_Search_RefreshClick);
    FBuddyMenus->AddTabButtons(search, row);
    // The lock and default-menu buttons are in the caption (MainWindowChrome.h).

    FPnl_Main_Center = new QWidget(this);
    FPnl_Main_Center->setObjectName(QStringLiteral("Pnl_Main_Center"));
    auto *center = new QVBoxLayout(FPnl_Main_Center);
    center->setContentsMargins(6, 0, 6, 6);

    // Relies on BuildMainMenu having set a QVBoxLayout; a different layout type there would make
    // this cast wrong.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(FPnl_Top);
    layout->addWidget(search);
    // Only the centre pane stretches, so extra window height goes to the pages and not to the
    // panel or the search row.
    layout->addWidget(FPnl_Main_Center, 1);
    BuildCenterPages();
}

void TFrm_Main_Orlin::ShowMyLabels(const QString &name, const QString &statusText)
{
    // The first label made in BuildTopPanel stands for them all: while it is null there is nothing
    // to fill.
    if (!FLbl_MyName_Sub)
        return;
    FLbl_MyName->setText(name);
    FLbl_MyName_Sub->setText(name);
    FLbl_MyStatus->setText(statusText);
    FLbl_MyStatus_Sub->setText(statusText);
    for (QLabel *label : {FLbl_MyName_Sub, FLbl_MyName, FLbl_MyStatus_Sub, FLbl_MyStatus}) {
        // Sizes must be right before the moves below, since the status labels are placed from the
        // right edge of the name labels.
        label->adjustSize();
        label->raise();
    }
    FLbl_MyName->move(LabelLeft, 9);
    FLbl_MyName_Sub->move(LabelLeft + 1, 10);
    // QRect::right() is the last pixel inside, so 1 gives the true edge and 2 more are the gap. A
    // name 60 wide at 58 ends at 117, and the status starts at 120. The shadow, one pixel further,
    // ends at 118 and its status starts at 121.
    FLbl_MyStatus->move(FLbl_MyName->geometry().right() + 1 + 2, 9);
    FLbl_MyStatus_Sub->move(FLbl_MyName_Sub->geometry().right() + 1 + 2, 10);
    // The loop left the status shadow above the name label. Raising the two texts last puts both
    // shadows below both texts.
    FLbl_MyName->raise();
    FLbl_MyStatus->raise();
    Pnl_TopResize();
}

// Sets the text of the custom status line as well as its place, so it is also the way to refresh
// that line after the login state or the message changed. ShowMyLabels ends with it for that
// reason.
void TFrm_Main_Orlin::Pnl_TopResize()
{
    if (!FPnl_Top || !UserInfo)
        return;
    // In a panel 300 wide the logo goes to x = 300 - 36 - 8 = 256 and y = (58 - 36) / 2 = 11.
    FImg_Logo->move(FPnl_Top->width() - FImg_Logo->width() - 8, (TopPanelHeight - FImg_Logo->height()) / 2);
    // Blank unless the login is complete (state 2). A signed-in user without a message sees the
    // prompt instead.
    const QString text = UserInfo->LoginState != 2           ? QString()
                         : UserInfo->StatusMessage.isEmpty() ? TMyPresence::CustomStatusPrompt
                                                             : UserInfo->StatusMessage;
    // The room between the left edge of the labels and 10 pixels before the logo: with the logo at
    // 256 it is 256 - 58 - 10 = 188. A panel only 100 wide gives -12, which the next line raises
    // to 0 for the geometry.
    const int width = FImg_Logo->x() - LabelLeft - 10;
    FLbl_MyCustomStatus->setGeometry(LabelLeft, 32, qMax(width, 0), FLbl_MyCustomStatus->sizeHint().height());
    FLbl_MyCustomStatus->setText(TCommonClass::EllipsisText(text, FLbl_MyCustomStatus->fontMetrics(), width));
    // The label may show a shortened text, so the tooltip carries the whole of it.
    FLbl_MyCustomStatus->setToolTip(text);
}

// The popup opens at the top left corner of the centre pane, wherever the click on the labels was.
// popup() wants screen coordinates, hence the mapping.
void TFrm_Main_Orlin::Lbl_MyNameMouseUp()
{
    if (FPmu_MyStatus && FPnl_Main_Center)
        FPmu_MyStatus->popup(FPnl_Main_Center->mapToGlobal(QPoint(0, 0)));
}

void TFrm_Main_Orlin::MI_File_MyStatus_OFFClick(const QByteArray &status)
{
    // The tray menu and the label popup show the same choice at once; the server's answer
    // checks every menu.
    const int position = StatusMenuIndex(status);
    // Either menu may still be null. The other status menus are not touched here.
    for (QMenu *menu : {FMui_MyStatus, FPmu_MyStatus})
        if (menu)
            CheckStatusMenuItem(*menu, position);
    SendCSN(true, status, QByteArray());
}

// Switches everything in the window that carries the name, at whatever depth, so one name may
// stand in several menus. A name that matches nothing is passed over silently, so a misspelt one
// goes unnoticed.
void TFrm_Main_Orlin::EnableItem(const char *name, bool enabled)
{
    const QString objectName = QLatin1String(name);
    for (QAction *item : findChildren<QAction *>(objectName))
        item->setEnabled(enabled);
    for (QWidget *control : findChildren<QWidget *>(objectName))
        control->setEnabled(enabled);
}

// Run again at each completed login, because the buttons depend on the settings read for that
// user.
void TFrm_Main_Orlin::ApplyViewOptions()
{
    if (!FChrome)
        return;
    // The old buttons go first, so that repeated calls do not pile up a second set.
    FChrome->FreeUserMenuButtons();
    FChrome->BuildUserMenuButtons();
}

void TFrm_Main_Orlin::Pmu_TrayIconPopup()
{
    if (!UserInfo)
        return;
    const bool locked = UserInfo->Locked;
    // Under the lock these are greyed out. Mui_Open is not among them and keeps its state.
    for (const char *name : {"Mui_About", "Mui_GoHome", "Mui_Option", "Mui_Exit"})
        EnableItem(name, !locked);
    // State 1, a login under way, counts as well, so it can be broken off from here. In that state
    // logout is enabled while the status menu below is not, since that one needs state 2.
    EnableItem("Mui_Logout", !locked && UserInfo->LoginState != 0);
    EnableItem("Mui_MyStatus", !locked && UserInfo->LoginState == 2);
}

void TFrm_Main_Orlin::PopupTrayMenu()
{
    // popup() emits aboutToShow, which runs this refresh again; it only sets states from the
    // current values, so the repeat changes nothing.
    Pmu_TrayIconPopup();
    if (FTrayMenu)
        FTrayMenu->popup(QCursor::pos());
}

void TFrm_Main_Orlin::MI_File_LoginClick()
{
    // The same call the failed logins make; here it comes before the window is opened for a new
    // login.
    Logout(true);
    Mui_OpenClick(nullptr);
}

// Unlike MI_File_LoginClick, this goes straight to StartLogin, without a logout first and without
// opening the window.
void TFrm_Main_Orlin::MI_File_DirectLoginClick()
{
    StartLogin();
}

void TFrm_Main_Orlin::MI_File_LogoutClick()
{
    // HandleSocketResult takes these same steps when the server ends the session with code 0, so a
    // change here belongs there too.
    FOpenForm = true;
    if (UserInfo)
        UserInfo->LoginKind.clear();
    LogoutOnceRead();
}

// Shared by the Enter key, the search button and the refresh button. The text is passed on as
// typed, an empty one included.
void TFrm_Main_Orlin::MImg_SearchClick()
{
    if (FEdt_SearchKeyword)
        Contacts().OpenUserSearch(FEdt_SearchKeyword->text());
}

// Searches for what the box holds now, which need not be what was searched for last.
void TFrm_Main_Orlin::MImg_Search_RefreshClick()
{
    MImg_SearchClick();
}

void TFrm_Main_Orlin::ShowHistoryForm(int)
{
    // Every caller asks for the full box; the box's own opener guards it with the history lock.
    if (DmHistory())
        DmHistory()->ShowHistoryForm(MainMessageBoxContext(*this));
}

// Entries without a UID are skipped, and the rest are all given the same point. The last argument
// is false here, where the floating buddies restored after a login pass true.
void TFrm_Main_Orlin::ShowBuddyFloating(const TArrBuddyInfo &buddies, const QPoint &point)
{
    // The list is const, so each entry is copied and OpenFloating is handed the copy.
    for (TBuddyInfo buddy : buddies)
        if (!buddy.UID().isEmpty())
            Contacts().OpenFloating(buddy, point, false);
}
