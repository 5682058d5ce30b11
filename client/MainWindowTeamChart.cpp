// The organisation tab as the main window holds it: the chart is its own class; the window
// hands it what it asks for and keeps the operation names that other code calls.
#include "client/BuddyMenus.h"
#include "client/BuddyTreeDelegate.h"
#include "client/BuddyTreeDrag.h"
#include "client/BuddyTreeModel.h"
#include "client/BuddyTreeView.h"
#include "client/MainCenterPages.h"
#include "client/MainWindow.h"
#include "client/MessageBoxHost.h"
#include "client/TeamChart.h"
#include "client/TeamChartRequests.h"
#include "client/UserPanels.h"
#include "contacts/ContactsServices.h"
#include "core/AppInfo.h"
#include "core/Cp949.h"
#include "core/SiteSettings.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "history/HistoryServices.h"
#include "protocol/CSocket.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates the organisation chart, ties it to the window and passes later calls on to it. The chart
// reaches the window through a set of hooks that CreateTeamChart fills before construction; the
// window reaches the chart through FTeamChart, which is tested first, so without a chart the calls
// do nothing or return false, null or empty values. The chart starts hidden, is shown by
// ShowTeamTabAfterLogin and is emptied and hidden again by ClearTeamChart. Other windows obtain
// organisation files in steps of starting, checking and parsing, which go to the chart's request
// and loader objects.
QString WebAccountPart(bool password)
{
    try {
        const SiteAccount account = SiteSettings::process().webServerAccount();
        return password ? account.Password : account.User;
    } catch (const SiteSettingsError &) {
        // Unreadable site settings give the chart an empty user and password instead of an
        // exception thrown out of a hook.
        return {};
    }
}

// Members are dragged from the organisation tree (into buddy groups and open windows), and files
// dropped on it go to the member under them like on the buddy tree. Nothing is dropped onto it.
void AttachTeamDrag(TFrm_Main_Orlin &window, TTeamChart &chart)
{
    TBuddyTreeView *tree = chart.TV_Team();
    TBuddyTreeModel *model = chart.TeamModel();
    if (!tree || !model)
        return;
    // One drag object serves all the callbacks below, which hold it by plain pointer. It must
    // therefore live as long as the tree and its delegate can call them.
    auto *drag = new TBuddyTreeDrag(window, *model, *tree, TMainCenterPages::TS_Team);
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    // Qt delivers the drag and drop events of a scroll area to its viewport, so accepting drops on
    // the tree alone would not be enough.
    tree->viewport()->setAcceptDrops(true);
    tree->setDropIndicatorShown(false);
    tree->DragData = [drag](const QModelIndexList &nodes, const QPoint &pressPoint) {
        return drag->TV_BuddyStartDrag(nodes, pressPoint);
    };
    tree->DragEnded = [drag] {
        drag->TV_BuddyEndDrag();
    };
    // Refuses tree nodes dropped here. Files do not depend on this answer, as they have their own
    // callback, FilesDropped.
    tree->DropAt = [](const QMimeData *, const QPoint &, bool, bool) {
        return false;
    };
    tree->FilesEntered = [drag] {
        drag->DragEnterFile();
    };
    tree->FilesOver = [drag](const QPoint &point) {
        drag->DragOverFile(point);
    };
    tree->DragLeft = [drag] {
        drag->DragLeaveFile();
    };
    tree->FilesDropped = [drag](const QStringList &files, const QPoint &point) {
        drag->DragDropFile(files, point);
    };
    // With a delegate of another type the cast gives null: dragging still works, but the person
    // under the files is not highlighted through these callbacks.
    if (auto *delegate = qobject_cast<TBuddyTreeDelegate *>(tree->itemDelegate())) {
        delegate->PersonLit = [drag](const TBuddyInfo &person) {
            return drag->IsLitPerson(person);
        };
        delegate->DropColourOff = [drag] {
            return drag->DropColourOff();
        };
    }
}

} // namespace

// Needs UserInfo and the centre panel; without them no chart is made and the forwarding methods
// below stay without effect. The hooks capture the window, so the chart must not call them after
// the window is gone.
void TFrm_Main_Orlin::CreateTeamChart()
{
    if (!UserInfo || !FPnl_Main_Center)
        return;
    TTeamChart::THooks hooks;
    // The socket is looked up at each call, so the chart sees the present connection, or an empty
    // address when there is none.
    hooks.SessionHost = [this] {
        return FSocket_SS ? FSocket_SS->Address() : QString();
    };
    hooks.PostShowMessage = [this](const QString &caption, const QString &text) {
        PostShowMessage(caption, text);
    };
    hooks.ShowInformation = [this](const QString &caption, const QString &text) {
        ShowInformation(caption, text);
    };
    hooks.SendLOK = [this] {
        SendLOK();
    };
    hooks.SendBSN = [this](const QByteArray &ids, const QByteArray &kind, const QByteArray &org) {
        SendBSN(ids, kind, org);
    };
    hooks.SendBAD = [this](const QByteArray &id, const QByteArray &group, const QByteArray &third, int flag) {
        return SendBAD(id, group, third, flag);
    };
    // The chart supplies the kind and the ID; the other two fields of the command are sent empty.
    hooks.SendBIN = [this](quint8 kind, const QByteArray &id) {
        SendBIN(kind, QByteArray(), id, QByteArray());
    };
    hooks.SetLoginStatusText = [this](const QString &text, const QColor &colour) {
        SetLoginStatusText(text, colour, 0);
    };
    hooks.RequestTreeRefresh = [this] {
        RequestTreeRefresh();
    };
    hooks.CenterPageIndex = [this] {
        return CenterPageIndex();
    };
    // The organisation page with its tab pressed, as a click on the tab would leave it.
    hooks.ShowTeamPage = [this] {
        // The images are reset before the tab is pressed, so the reset cannot undo the press. If
        // the tab button is not found, the page has been switched all the same.
        ResetTabImages();
        FCenterPages->SetActivePageIndex(TMainCenterPages::TS_Team);
        if (TMButtonImage *teamTab = FCenterPages->TabButtonByTag(TMainCenterPages::TeamTab))
            FCenterPages->PressTab(teamTab);
    };
    hooks.WebUser = [] {
        return WebAccountPart(false);
    };
    hooks.WebPassword = [] {
        return WebAccountPart(true);
    };
    hooks.OpenSendMsg = [this](const TArrBuddyInfo &b) {
        OpenSendMsgWindow(b, true);
    };
    // The window's result is reduced to a number for the chart: 1 when a note was opened instead
    // of a chat, 0 otherwise.
    hooks.OpenDialog = [this](const TArrBuddyInfo &b) {
        return OpenDialogWindow(b).NoteInstead ? 1 : 0;
    };
    hooks.OpenMiniDialog = [this](const TArrBuddyInfo &b) {
        OpenMiniDialogWindow(b);
    };
    // The marked members, one or many, go to the window that sends to several people.
    hooks.OpenSendFile = [this](const TArrBuddyInfo &b) {
        OpenSendFile1NWindow(b);
    };
    hooks.OpenSendSMS = [this](const TArrBuddyInfo &b) {
        OpenSendSMSWindow(b);
    };
    hooks.OpenWriteEmail = [this](const TArrBuddyInfo &b) {
        OpenWriteEmail(b);
    };
    hooks.OpenRemoteControl = [this](const TArrBuddyInfo &b) {
        OpenRemoteControl(b);
    };
    // The chart chooses the unit and whether its sub-units are included; the remaining flags are
    // fixed here.
    hooks.OpenGroupSendMsg = [this](const TGroupInfo &unit, bool withSubUnits) {
        OpenGroupSendMsgWindow(unit, withSubUnits, false, false);
    };
    hooks.OpenGroupSendSMS = [this](const TGroupInfo &unit, bool withSubUnits) {
        OpenGroupSendSMSWindow(unit, withSubUnits, false);
    };
    hooks.OpenGroupDialog = [this](const TGroupInfo &unit, bool mini) {
        if (mini)
            OpenGroupMiniDialogWindow(unit, true);
        else
            OpenGroupDialogWindow(unit, true);
    };
    // The member arrives as const, and OpenFloating works on a copy, so changes it makes do not
    // reach the chart's record.
    hooks.ToggleFloating = [this](const TBuddyInfo &member) {
        TBuddyInfo copy = member;
        Contacts().OpenFloating(copy, QPoint(), false);
    };
    // Both arguments are ignored: the history form opens the same way whichever member was chosen.
    hooks.ShowHistory = [this](const QByteArray &, const QByteArray &) {
        if (DmHistory())
            DmHistory()->ShowHistoryForm(MainMessageBoxContext(*this));
    };
    // Personal groups only; groups that hold the member are disabled.
    hooks.BuildGroupSubMenu = [this](QMenu *menu, const QByteArray &excludeIds,
                                     std::function<void(const TGroupInfo &)> onClick) {
        BuildGroupSubMenu(menu, excludeIds, std::move(onClick), true, false, false);
    };
    hooks.ShowAddGroupForm = [this](const TArrBuddyInfo &buddies) {
        Contacts().ShowAddGroupForm("1", buddies, QByteArray());
    };
    hooks.OpenUserSearch = [this](const QString &keyword) {
        Contacts().OpenUserSearch(keyword);
    };
    hooks.ShowTeamWidget = [this] {
        Contacts().ShowTeamViewWidget();
    };
    // State 0 without a member closes the panel on whatever page is shown. Other calls, including
    // state 0 with a member, take effect only while the organisation page is in front, so a late
    // answer cannot open the panel over another tab.
    hooks.ShowSelectedUserInfo = [this](int state, const TBuddyInfo *member) {
        if (!FUserPanels)
            return;
        if (state == 0 && !member)
            FUserPanels->ClosePanel(1);
        else if (CenterPageIndex() == TMainCenterPages::TS_Team)
            FUserPanels->ShowSelectedUserInfo(state, member);
    };
    // The same service, and the same choice of it, as a double-click on the buddy tree.
    hooks.RunDefaultService = [this](std::function<void()> action) {
        RunDefaultService(std::move(action));
    };
    QWidget *page = FCenterPages->Page(TMainCenterPages::TS_Team);
    // The hooks are moved into the chart, so a hook assigned after this line would not reach it.
    FTeamChart = new TTeamChart(std::move(hooks), page);
    // The page must already have a layout, as it is used without a test.
    page->layout()->addWidget(FTeamChart);
    FTeamChart->hide();
    // Comes after construction because it takes the tree and the model from the finished chart.
    AttachTeamDrag(*this, *FTeamChart);
    // "사용자 보기" closes the organisation search row.
    if (auto *row = FTeamChart->findChild<QWidget *>(QStringLiteral("Pnl_EdtTeamKeyword")); row && FBuddyMenus)
        row->layout()->addWidget(FBuddyMenus->AddUserViewButton(row));
}

void TFrm_Main_Orlin::BuildTeamTree(bool Refresh)
{
    if (FTeamChart)
        FTeamChart->BuildTeamTree(Refresh);
}

void TFrm_Main_Orlin::GetFocusMyTeam()
{
    if (FTeamChart)
        FTeamChart->GetFocusMyTeam();
}

void TFrm_Main_Orlin::ClearTreeChecks()
{
    if (FTeamChart)
        FTeamChart->ClearTreeChecks();
}

// False can mean that there is no chart or that the chart itself reported false.
bool TFrm_Main_Orlin::ShowBuddyInTeam(const TArrBuddyInfo &buddies)
{
    return FTeamChart && FTeamChart->ShowBuddyInTeam(buddies);
}

void TFrm_Main_Orlin::ShowTeamTabAfterLogin()
{
    // Any login state other than 2 leaves the chart hidden, so a call that comes too early has no
    // effect.
    if (!FTeamChart || !UserInfo || UserInfo->LoginState != 2)
        return;
    // Shown before the skin test, so that without a current skin the chart is still there when the
    // user opens the tab.
    FTeamChart->show();
    // The centre switches to the organisation tab when a skin is loaded (the built-in one counts).
    if (!UserInfo->SkinInfo()->Current())
        return;
    // Goes through the handler of a tab click, unlike the ShowTeamPage hook, which sets the page
    // and presses the tab itself.
    if (TMButtonImage *teamTab = FCenterPages->TabButtonByTag(TMainCenterPages::TeamTab))
        OnMsgBox_TabMenuClick(teamTab);
}

void TFrm_Main_Orlin::ReceiveTXI(bool loginPhase, const QByteArray &codes, bool, const QByteArray &fileKeys,
                                 const QByteArray &orders, const QByteArray &names)
{
    // The chart takes the lists in another order than they arrive: names come last here but second
    // there, and file keys the reverse. All four are QByteArray, so the compiler would not notice
    // a swap. Without a chart, SendLOK is called here in login state 1, a call the chart otherwise
    // makes through its hook.
    if (FTeamChart)
        FTeamChart->ReceiveTXI(loginPhase, codes, names, orders, fileKeys);
    else if (loginPhase && UserInfo && UserInfo->LoginState == 1)
        SendLOK();
}

TBuddyTreeModel *TFrm_Main_Orlin::TeamModel() const
{
    return FTeamChart ? FTeamChart->TeamModel() : nullptr;
}

// The code is given in code page 949, while the file methods below exchange codes as UTF-8. Plain
// ASCII codes have the same bytes in both; other codes must not be passed from one to the other
// unconverted.
QByteArray TFrm_Main_Orlin::TeamCurCode() const
{
    return FTeamChart ? Cp949::fromUnicode(FTeamChart->CurTeamCode()) : QByteArray();
}

// The chart object is kept, so ShowTeamTabAfterLogin can show it again after the next login.
void TFrm_Main_Orlin::ClearTeamChart()
{
    if (!FTeamChart)
        return;
    FTeamChart->Reset();
    FTeamChart->hide();
}

// --- The organisation files for other windows ---

void TFrm_Main_Orlin::GetTopClasses(QStringList &names, QByteArrayList &codes)
{
    // Both lists are cleared before the chart is tested, so a caller without a chart gets empty
    // lists, not its old contents.
    names.clear();
    codes.clear();
    if (!FTeamChart)
        return;
    names = FTeamChart->TeamNames();
    for (const QString &code : FTeamChart->TeamCodes())
        codes << code.toUtf8();
}

// False without a chart also means that the callback was not handed on, so the caller must not
// wait for it. The unnamed flag is ignored.
bool TFrm_Main_Orlin::StartGetTeamClass(QObject *requester, const QByteArray &orgCode, bool, TTeamFileDone done)
{
    return FTeamChart &&
           FTeamChart->Requests().StartGet(TeamChartFiles::TKind::Class, requester, QString::fromUtf8(orgCode), done);
}

bool TFrm_Main_Orlin::CheckTeamClassFile(const QString &fileName, qint64 size)
{
    return FTeamChart && FTeamChart->Requests().Check(TeamChartFiles::TKind::Class, fileName, size);
}

// With ownLists the result goes into the user's own group list and the caller's list stays
// untouched. The file name is used to find the fetch it belongs to, so it must be the name of the
// requested file.
bool TFrm_Main_Orlin::ParseTeamClass(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                                     TGroupInfoList &groups)
{
    if (!FTeamChart || !UserInfo)
        return false;
    return FTeamChart->Loader().ParseTeamClassNow(FTeamChart->Requests().FetchFor(fileName), QString::fromUtf8(orgCode),
                                                  ownLists ? UserInfo->GroupList() : groups, ownLists);
}

// The kind tells the request object which of the two file types failed; OnTeamMemberError differs
// in that alone.
void TFrm_Main_Orlin::OnTeamClassError(const QString &error)
{
    if (FTeamChart)
        FTeamChart->Requests().OnError(TeamChartFiles::TKind::Class, error);
}

bool TFrm_Main_Orlin::StartGetTeamMember(QObject *requester, const QByteArray &orgCode, bool, TTeamFileDone done)
{
    return FTeamChart &&
           FTeamChart->Requests().StartGet(TeamChartFiles::TKind::Member, requester, QString::fromUtf8(orgCode), done);
}

bool TFrm_Main_Orlin::CheckTeamMemberFile(const QString &fileName, qint64 size)
{
    return FTeamChart && FTeamChart->Requests().Check(TeamChartFiles::TKind::Member, fileName, size);
}

// Unlike ParseTeamClass, the loader is not told about ownLists; the flag just picks the list to
// fill, the user's own or the caller's.
bool TFrm_Main_Orlin::ParseTeamMember(const QString &fileName, const QByteArray &orgCode, bool ownLists,
                                      TBuddyInfoList &buddies)
{
    if (!FTeamChart || !UserInfo)
        return false;
    return FTeamChart->Loader().ParseTeamMemberNow(FTeamChart->Requests().FetchFor(fileName),
                                                   QString::fromUtf8(orgCode),
                                                   ownLists ? UserInfo->BuddyList() : buddies);
}

void TFrm_Main_Orlin::OnTeamMemberError(const QString &error)
{
    if (FTeamChart)
        FTeamChart->Requests().OnError(TeamChartFiles::TKind::Member, error);
}

// The code is read as UTF-8, as in StartGetTeamMember, so the same bytes name the same
// organisation in both calls.
void TFrm_Main_Orlin::SetTeamMemberTime(const QByteArray &orgCode)
{
    if (FTeamChart)
        FTeamChart->SetTeamMemberTime(QString::fromUtf8(orgCode));
}
