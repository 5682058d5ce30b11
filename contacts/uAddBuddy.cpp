/*
 * Runs the user search window, from the typed word to the commands on a found user. A search gets
 * a fresh key and goes out batch by batch; answer lines come back through the static
 * ReceiveSearchResult, which picks the window by login and key and passes them to ShowResult.
 * FRows holds the found records in sorted order, and the list shows them at the same positions, so
 * a row number is valid for both and they must change together. The menus, the double click, the
 * group button and the drag all start from the list's current item. Presence and picture news
 * update the records, then re-sort and redraw.
 */
#include "contacts/uAddBuddy.h"

#include "contacts/ContactsServices.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/NodeDragObject.h"
#include "core/UnofferedCommand.h"
#include "core/UserInfo.h"
#include "core/WorkArea.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Registry of the living windows, which the constructor joins and the destructor leaves. It owns
// none of them. Being a static inside a function, it is built on first use.
std::vector<TFrm_AddBuddy *> &OpenWindows()
{
    static std::vector<TFrm_AddBuddy *> windows;
    return windows;
}

QString Text(const QByteArray &cp949)
{
    return Cp949::toUnicode(cp949);
}

// Records keep their text in CP949, while the ids passed to the Send calls here are UTF-8, so ids
// from a record go through this first.
QByteArray Utf8(const QByteArray &cp949)
{
    return Text(cp949).toUtf8();
}

// Shown in place of the detail cells of a user whose InfoOpen is 0.
const QString Hidden = QStringLiteral("*****");

} // namespace

namespace {

// The result list hands its drags to the window.
class TFoundUserList : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    // Set by the window after construction. While it is empty, or when it returns null, the view
    // gets no data and starts no drag.
    std::function<QMimeData *()> DragData;

protected:
    QStringList mimeTypes() const override { return {TNodeDragMimeData::MimeType}; }
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &) const override { return DragData ? DragData() : nullptr; }
};

// A found user travels as the trees' drag object over a copy of his record that the drag owns:
// the rows may be re-sorted by presence news while the drag runs.
class TFoundUserDrag : public TNodeDragMimeData
{
public:
    // The base is initialised before FCopy, so it takes the raw pointer while copy still owns the
    // record. Moving the unique_ptr afterwards leaves the record at the same address, so that
    // pointer stays good as long as this object holds FCopy.
    TFoundUserDrag(std::unique_ptr<TBuddyInfo> copy, QWidget *list, const QPixmap &icon, const QRect &rect)
        : TNodeDragMimeData(std::make_unique<TNodeDragObject>(
              list, list->font(), icon, Text(copy->Name()), TFrm_AddBuddy::DragStateIndex,
              static_cast<const TBuddyInfo *>(copy.get()), rect, QPoint(), true))
        , FCopy(std::move(copy))
    {}

private:
    std::unique_ptr<TBuddyInfo> FCopy;
};

} // namespace

// Gives back a new object that the caller takes over, as Qt's drag does. The row is checked
// against FRows as well as the list, so a current item without a record yields null and not a read
// past the end.
QMimeData *TFrm_AddBuddy::DragData() const
{
    QTreeWidgetItem *item = LV_List->currentItem();
    const int row = item ? LV_List->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= int(FRows.size()))
        return nullptr;
    return new TFoundUserDrag(std::make_unique<TBuddyInfo>(FRows[size_t(row)]), LV_List, item->icon(0).pixmap(16, 16),
                              LV_List->visualItemRect(item));
}

TFrm_AddBuddy::TFrm_AddBuddy(QWidget *AOwner, const TContactsContext &context, bool showOrgName)
    : TModalFormBase(AOwner, true, false, 2)
    , FContext(context)
    , FShowOrgName(showOrgName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_AddBuddy"));
    SetCaptionText(QStringLiteral("사용자 검색"));
    // Registered here so that answer lines and FindOpen can reach the window; the destructor takes
    // it out again, which keeps the registry free of dead pointers.
    OpenWindows().push_back(this);
    resize(720, 460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 30, 6, 6);
    auto *top = new QHBoxLayout;
    Cb_SearchCondition = new QComboBox(this);
    Cb_SearchCondition->setObjectName(QStringLiteral("Cb_SearchCondition"));
    Cb_SearchCondition->addItems({QStringLiteral("이름"), QStringLiteral("아이디"), QStringLiteral("직위"),
                                  QStringLiteral("소속"), QStringLiteral("행정전화"), QStringLiteral("휴대전화")});
    Edt_SearchWord = new QLineEdit(this);
    Edt_SearchWord->setObjectName(QStringLiteral("Edt_SearchWord"));
    Chb_Online = new QCheckBox(QStringLiteral("온라인 사용자만 검색"), this);
    Chb_Online->setObjectName(QStringLiteral("Chb_Online"));
    MImg_Search = new QPushButton(QStringLiteral("검색"), this);
    MImg_Search->setObjectName(QStringLiteral("MImg_Search"));
    top->addWidget(Cb_SearchCondition);
    top->addWidget(Edt_SearchWord, 1);
    top->addWidget(Chb_Online);
    top->addWidget(MImg_Search);
    layout->addLayout(top);

    Pnl_Waiting_Search = new QWidget(this);
    Pnl_Waiting_Search->setObjectName(QStringLiteral("Pnl_Waiting_Search"));
    auto *waiting = new QHBoxLayout(Pnl_Waiting_Search);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->addWidget(new QLabel(QStringLiteral("검색 중입니다..."), Pnl_Waiting_Search), 1);
    Btn_SearchCancel = new QPushButton(QStringLiteral("취소"), Pnl_Waiting_Search);
    Btn_SearchCancel->setObjectName(QStringLiteral("Btn_SearchCancel"));
    waiting->addWidget(Btn_SearchCancel);
    layout->addWidget(Pnl_Waiting_Search);

    auto *list = new TFoundUserList(this);
    list->DragData = [this] {
        return DragData();
    };
    LV_List = list;
    LV_List->setObjectName(QStringLiteral("LV_List"));
    LV_List->setRootIsDecorated(false);
    LV_List->setColumnCount(9);
    LV_List->setHeaderLabels({QString(), QStringLiteral("이름"), QString(), QStringLiteral("부서"),
                              QStringLiteral("직위"), QStringLiteral("행정전화 (내선)"), QStringLiteral("팩스번호"),
                              QStringLiteral("휴대전화"), QStringLiteral("이메일")});
    LV_List->header()->resizeSection(0, 28);
    // This column stays without text: Render fills column 1 and then 3 to 8, so moving it means
    // changing the numbers there too.
    LV_List->setColumnHidden(IdColumn, true);
    LV_List->setContextMenuPolicy(Qt::CustomContextMenu);
    LV_List->setDragEnabled(true);
    layout->addWidget(LV_List, 1);

    auto *bottom = new QHBoxLayout;
    Lbl_Count = new QLabel(this);
    Lbl_Count->setObjectName(QStringLiteral("Lbl_Count"));
    MImg_Regist = new QPushButton(QStringLiteral("그룹에 추가"), this);
    MImg_Regist->setObjectName(QStringLiteral("MImg_Regist"));
    MImg_Close = new QPushButton(QStringLiteral("닫기"), this);
    MImg_Close->setObjectName(QStringLiteral("MImg_Close"));
    bottom->addWidget(Lbl_Count, 1);
    bottom->addWidget(MImg_Regist);
    bottom->addWidget(MImg_Close);
    layout->addLayout(bottom);

    Tm_Status = new QTimer(this);
    Tm_Status->setObjectName(QStringLiteral("Tm_Status"));
    // Fires once after the last start. ShowResult starts it again for each found user, so a run of
    // lines arriving close together leads to one round of status requests.
    Tm_Status->setSingleShot(true);
    Tm_Status->setInterval(StatusDelayMs);
    BuildMenu();

    connect(MImg_Search, &QPushButton::clicked, this, &TFrm_AddBuddy::MImg_SearchClick);
    connect(Edt_SearchWord, &QLineEdit::returnPressed, this, &TFrm_AddBuddy::MImg_SearchClick);
    connect(Btn_SearchCancel, &QPushButton::clicked, this, &TFrm_AddBuddy::CancelSearch);
    connect(MImg_Close, &QPushButton::clicked, this, &QWidget::close);
    connect(Tm_Status, &QTimer::timeout, this, &TFrm_AddBuddy::Tm_StatusTimer);
    connect(LV_List, &QTreeWidget::itemDoubleClicked, this, [this] { RunDefaultService(); });
    connect(LV_List, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QTreeWidgetItem *row = LV_List->itemAt(at);
        if (!row)
            return;
        // The row under the pointer becomes current first, because PrepareMenu and the menu's
        // commands look at the current item and not at the click position. A click on empty space
        // opens no menu.
        LV_List->setCurrentItem(row);
        PrepareMenu();
        Pum_User->popup(LV_List->viewport()->mapToGlobal(at));
    });
    SetSearching(false);
    WorkArea::KeepInsideSoon(*this, AOwner);
}

TFrm_AddBuddy::~TFrm_AddBuddy()
{
    auto &windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

// A window that belongs to another login is passed over. With several matches the one opened first
// is returned.
TFrm_AddBuddy *TFrm_AddBuddy::FindOpen()
{
    for (TFrm_AddBuddy *window : OpenWindows())
        if (window->OwnerId == CurrentLoginId())
            return window;
    return nullptr;
}

// Both the login and the key must match. The test for an empty key matters because CancelSearch
// leaves FRequestKey empty, and a line without a key would otherwise land in a cancelled window. A
// line whose key fits no window is dropped and reported as false.
bool TFrm_AddBuddy::ReceiveSearchResult(int index, int count, const TBuddyInfo &found, const QByteArray &key,
                                        const QByteArray &code, int flag)
{
    bool taken = false;
    // A copy: a line may close nothing, but the list must not change under the walk.
    const std::vector<TFrm_AddBuddy *> windows = OpenWindows();
    for (TFrm_AddBuddy *window : windows)
        if (window->OwnerId == CurrentLoginId() && !key.isEmpty() && window->FRequestKey == key) {
            window->ShowResult(index, count, found, code, flag);
            taken = true;
        }
    return taken;
}

// The waiting panel itself is the search state; there is no separate flag. isHidden is asked and
// not isVisible, since the latter is also false while the window as a whole is not shown.
bool TFrm_AddBuddy::Searching() const
{
    return !Pnl_Waiting_Search->isHidden();
}

// The word field is left enabled, so Enter can start a new search over a running one. That one
// gets its own key, and lines still arriving for the former key no longer match.
void TFrm_AddBuddy::SetSearching(bool searching)
{
    Pnl_Waiting_Search->setVisible(searching);
    MImg_Search->setEnabled(!searching);
    Chb_Online->setEnabled(!searching);
}

void TFrm_AddBuddy::MImg_SearchClick()
{
    // A double-byte character counts one: two Hangul syllables are enough, one is not.
    if (Edt_SearchWord->text().trimmed().isEmpty() || Edt_SearchWord->text().size() <= 1) {
        FContext.Message(this, QStringLiteral("두 글자 이상을 입력해주세요."));
        return;
    }
    Edt_SearchWord->selectAll();
    SetSearching(true);
    Edt_SearchWord->setFocus();
    // Records and rows are emptied together, before the new key exists, so the first line of the
    // new search meets an empty list.
    FRows.clear();
    LV_List->clear();
    FRequestKey = TCommonClass::MakeUniqueCode().toUtf8();
    // The criteria are stored and not read from the controls again, because later batches must
    // repeat the same search even if the person has edited the word meanwhile. The condition is
    // the combo's index, so the order of its entries is part of the request: 0 is the name, 1 the
    // id.
    FCondition = QByteArray::number(Cb_SearchCondition->currentIndex());
    FWord = Edt_SearchWord->text().toUtf8();
    FOnline = Chb_Online->isChecked() ? QByteArray("1") : QByteArray();
    Lbl_Count->setText(QStringLiteral("총 0명이 검색되었습니다."));
    SendBatch(BatchSize);
}

// batchEnd is the upper end of the wanted batch: 100 for the first request, then 200, 300 and so
// on. Without the main window's services nothing is sent.
void TFrm_AddBuddy::SendBatch(int batchEnd)
{
    if (FContext.Main)
        FContext.Main->SendSBN(QByteArray::number(batchEnd), QByteArray(), FRequestKey, FCondition, FWord, FOnline);
}

void TFrm_AddBuddy::CancelSearch()
{
    // Later lines of this search find no window, and no further batch is asked for.
    FRequestKey.clear();
    SetSearching(false);
}

// Takes one answer line: count is the size of its batch and index the line's place in it, from 0.
// The key is kept when the search ends here, so the remaining lines of a short batch are still
// accepted after the waiting panel has gone.
void TFrm_AddBuddy::ShowResult(int index, int count, const TBuddyInfo &found, const QByteArray &code, int flag)
{
    // Anything but a found line ("20" nobody, other codes failures) ends the search.
    if (index == -1 || count == -1 || code != "10") {
        SetSearching(false);
        return;
    }
    if (!found.UIDView().isEmpty()) {
        if (UserInfo) {
            TBuddyInfoList &own = UserInfo->BuddyList();
            // The answer also carries a fresh status, which is copied to the person's own records
            // of the same user. There may be several of them, so the loop does not stop at the
            // first; kinds outside 1 to 3 are left alone.
            for (int i = 0; i < own.Count(); ++i) {
                TBuddyInfo *buddy = own.Item(i);
                if (buddy->UIDView() == found.UIDView() && buddy->Kind() >= 1 && buddy->Kind() <= 3)
                    buddy->SetStatusCode(found.StatusCode());
            }
        }
        InsertRow(found);
        Lbl_Count->setText(QStringLiteral("총 %1명이 검색되었습니다.").arg(FRows.size()));
        Tm_Status->start(StatusDelayMs);
    }
    // A batch that is not full is the last one. With count 37 the first line already ends the
    // waiting state, and the other 36 are still added as they come.
    if (count < BatchSize) {
        SetSearching(false);
        return;
    }
    // Only the last line of a full batch asks for more: with count 100 that is index 99, and a
    // flag of 100 makes the next request 200. After a cancel the key is empty and the chain stops.
    if (index == count - 1 && !FRequestKey.isEmpty())
        SendBatch(flag + BatchSize);
}

// upper_bound places a user after those that compare equal, so equal users keep their order of
// arrival. It relies on FRows being sorted by the same comparison that RenderAll uses. The
// position is worked out before the insert, which invalidates the iterator.
void TFrm_AddBuddy::InsertRow(const TBuddyInfo &buddy)
{
    const auto at = std::upper_bound(FRows.begin(), FRows.end(), buddy, [](const TBuddyInfo &a, const TBuddyInfo &b) {
        return TBuddyInfoList::CompareBuddy(a, b) < 0;
    });
    const int row = int(at - FRows.begin());
    FRows.insert(at, buddy);
    LV_List->insertTopLevelItem(row, new QTreeWidgetItem);
    Render(row);
}

void TFrm_AddBuddy::Render(int row)
{
    const TBuddyInfo &b = FRows[size_t(row)];
    QTreeWidgetItem *item = LV_List->topLevelItem(row);
    if (FContext.Main) {
        // The relation state is changed on a copy only, so the icon is chosen as for a confirmed
        // buddy while the record in FRows keeps its real state for the commands.
        TBuddyInfo confirmed = b; // shown as a confirmed buddy
        confirmed.SetRelationState(3);
        item->setIcon(0, FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(confirmed)));
    }
    item->setText(1, Text(b.Name()));
    const bool open = b.InfoOpen() != 0;
    QString dept = Text(b.DeptFullName());
    if (FShowOrgName)
        dept = QStringLiteral("[") + Text(b.OrgName()) + QStringLiteral("] ") + dept;
    QString phone = Text(b.Phone());
    if (!b.PhoneInnerView().isEmpty())
        phone += QStringLiteral(" (") + Text(b.PhoneInner()) + QLatin1Char(')');
    // The order of the cells must follow the header from column 3 on: cell 0 is the department in
    // column 3, cell 5 the mail address in column 8. The name in column 1 is shown even when the
    // rest is masked.
    const QString cells[] = {dept, Text(b.GradeName()), phone, Text(b.Fax()), Text(b.Mobile()), Text(b.Email())};
    for (int c = 0; c < 6; ++c)
        item->setText(3 + c, open ? cells[c] : Hidden);
}

void TFrm_AddBuddy::RenderAll()
{
    // Sorts again because a changed status can move a user. The items are not moved but refilled
    // by position, which works because sorting leaves the number of rows as it was.
    std::stable_sort(FRows.begin(), FRows.end(),
                     [](const TBuddyInfo &a, const TBuddyInfo &b) { return TBuddyInfoList::CompareBuddy(a, b) < 0; });
    for (int row = 0; row < int(FRows.size()); ++row)
        Render(row);
}

// Asks for the status of the users now in the list, including those of earlier batches, and calls
// SetSearch once after the requests. The answers reach the rows through ChangeBuddyStatus.
void TFrm_AddBuddy::Tm_StatusTimer()
{
    Tm_Status->stop();
    if (!FContext.Main)
        return;
    for (const TBuddyInfo &b : FRows) {
        if (b.UIDView().isEmpty())
            break;
        FContext.Main->SendBSN(Utf8(b.UID()), QByteArray(), QByteArray());
    }
    FContext.Main->SetSearch();
}

// Copies the news into the matching records and redraws once at the end. Sorting inside the loop
// would move records under the iteration.
void TFrm_AddBuddy::ChangeBuddyStatus(TBuddyStatus &Status)
{
    bool changed = false;
    for (TBuddyInfo &b : FRows) {
        if (b.UIDView() != Status.IdView())
            continue;
        b.SetStatusCode(Status.StatusCode());
        b.SetStatusMessage(Status.Message());
        b.SetRelationState(Status.RelationState());
        b.SetBlockFlag(Status.BlockFlag());
        b.SetStatusFlag(Status.StatusFlag());
        b.SetStatusNumber(Status.StatusNumber());
        changed = true;
    }
    if (changed)
        RenderAll();
}

void TFrm_AddBuddy::ChangeBuddyPicture(const QString &Id, const QByteArray &Picture)
{
    // The news names the user in Unicode and the records in CP949, so the id is converted once
    // before comparing. A redraw follows only if SetPictureBlock returned true for some row.
    const QByteArray id = Cp949::fromUnicode(Id);
    bool changed = false;
    for (TBuddyInfo &b : FRows)
        if (b.UIDView() == id && b.SetPictureBlock(Picture))
            changed = true;
    if (changed)
        RenderAll();
}

// Hands out a copy of the record, so what a command does with it is independent of later changes
// to FRows.
TArrBuddyInfo TFrm_AddBuddy::Selected() const
{
    const int row = LV_List->currentItem() ? LV_List->indexOfTopLevelItem(LV_List->currentItem()) : -1;
    if (row < 0 || row >= int(FRows.size()))
        return {};
    return {FRows[size_t(row)]};
}

void TFrm_AddBuddy::BuildMenu()
{
    Pum_User = new QMenu(this);
    Pum_User->setObjectName(QStringLiteral("Pum_User"));
    auto action = [this](QMenu *menu, const char *name, const QString &text, auto &&run) {
        QAction *item = menu->addAction(text);
        item->setObjectName(QLatin1String(name));
        connect(item, &QAction::triggered, this, run);
        return item;
    };
    // Called twice, for the submenu of the context menu and for the menu under the group button,
    // so both offer the same commands. The group list is refilled whenever its submenu is about to
    // open, which picks up groups added in the meantime.
    auto addRegistItems = [this, action](QMenu *menu) {
        QMenu *groups = menu->addMenu(QStringLiteral("기존 그룹에 추가"));
        groups->setObjectName(QStringLiteral("MI_ExistGroup"));
        connect(groups, &QMenu::aboutToShow, this, [this, groups] { FillGroupMenu(groups); });
        action(menu, "MI_NewGroup", QStringLiteral("새 그룹에 추가..."), [this] {
            const TArrBuddyInfo user = Selected();
            if (!user.empty() && FContext.Contacts)
                FContext.Contacts->ShowAddGroupForm("1", user, QByteArray());
        });
    };
    QMenu *regist = Pum_User->addMenu(QStringLiteral("개인그룹에 등록"));
    regist->setObjectName(QStringLiteral("MI_Regist"));
    addRegistItems(regist);
    Pum_User->addSeparator();
    // Wraps a command so that the selection is read when the command is triggered, not when the
    // menu is built, and so that it runs only with a selected user and the main window's services
    // present.
    auto open = [this](auto opener) {
        return [this, opener] {
            const TArrBuddyInfo user = Selected();
            if (!user.empty() && FContext.Main)
                opener(*FContext.Main, user);
        };
    };
    action(Pum_User, "MI_SendMsg", QStringLiteral("쪽지쓰기"),
           open([](MainWindowServices &m, const TArrBuddyInfo &u) { m.OpenSendMsgWindow(u, true); }));
    action(Pum_User, "MI_Dialog", QStringLiteral("대화하기"),
           open([](MainWindowServices &m, const TArrBuddyInfo &u) { m.OpenDialogWindow(u); }));
    action(Pum_User, "MI_SendFile", QStringLiteral("파일전송"),
           open([](MainWindowServices &m, const TArrBuddyInfo &u) { m.OpenSendFileWindow(u); }));
    action(Pum_User, "MI_RemoteControl", QStringLiteral("원격제어"),
           open([](MainWindowServices &m, const TArrBuddyInfo &u) { m.OpenRemoteControl(u); }));
    UnofferedCommand::Mark(action(Pum_User, "MI_SendSMS", QStringLiteral("문자전송"), [] {}));
    UnofferedCommand::Mark(action(Pum_User, "MI_SendEmail", QStringLiteral("메일쓰기"), [] {}));
    Pum_User->addSeparator();
    action(Pum_User, "MI_UserInfo", QStringLiteral("사용자정보"),
           open([](MainWindowServices &m, const TArrBuddyInfo &u) {
               m.SendBIN(u.front().Kind(), QByteArray(), Utf8(u.front().UID()), QByteArray());
           }));
    auto *shortMenu = new QMenu(this);
    shortMenu->setObjectName(QStringLiteral("Pum_Regist"));
    addRegistItems(shortMenu);
    connect(MImg_Regist, &QPushButton::clicked, this, [this, shortMenu] {
        if (!Selected().empty())
            shortMenu->popup(MImg_Regist->mapToGlobal(QPoint(0, MImg_Regist->height())));
    });
}

void TFrm_AddBuddy::FillGroupMenu(QMenu *menu)
{
    menu->clear();
    if (!UserInfo)
        return;
    const TGroupInfoList &groups = UserInfo->GroupList();
    for (int i = 0; i < groups.Count(); ++i) {
        const TGroupInfo *group = groups.Item(i);
        if (group->Kind() != 1)
            continue;
        // The handler captures the id by value and not the group's pointer, since the group list
        // may change before the entry is clicked.
        const QByteArray id = Utf8(group->GroupID());
        connect(menu->addAction(Text(group->Name())), &QAction::triggered, this, [this, id] { AddToGroup(id); });
    }
}

// Has to run before the menu is shown. Items are found by object name and used without a null
// check, so the names here and in BuildMenu must be changed together. Talking, sending a file and
// remote control need an online user; writing a message does not.
void TFrm_AddBuddy::PrepareMenu()
{
    const TArrBuddyInfo user = Selected();
    const bool online = !user.empty() && IsOnlineStatus(user.front().StatusCode());
    for (const char *name : {"MI_SendSMS", "MI_SendEmail"})
        Pum_User->findChild<QAction *>(QLatin1String(name))->setVisible(false);
    Pum_User->findChild<QAction *>(QStringLiteral("MI_RemoteControl"))->setVisible(true);
    for (const char *name : {"MI_Dialog", "MI_SendFile", "MI_RemoteControl"})
        Pum_User->findChild<QAction *>(QLatin1String(name))->setEnabled(online);
}

// groupId is expected in UTF-8, as FillGroupMenu prepares it; only the user's id is converted
// here.
void TFrm_AddBuddy::AddToGroup(const QByteArray &groupId)
{
    const TArrBuddyInfo user = Selected();
    if (!user.empty() && FContext.Main)
        FContext.Main->SendBAD(Utf8(user.front().UID()), groupId, "1", 0);
}

// Carries out the double click by the stored setting: 2 opens a dialog, 3 a mini dialog, and 1 a
// message. A user who is offline or blocked gets the message window whatever the setting, so with
// setting 2 and an offline user it is still a message.
void TFrm_AddBuddy::RunDefaultService()
{
    const TArrBuddyInfo user = Selected();
    if (user.empty() || !FContext.Main || !UserInfo)
        return;
    const int setting = UserInfo->DefaultService5;
    if (setting < 1 || setting > 3) {
        // The person chooses what a double click does first, then it runs.
        QPointer<TFrm_AddBuddy> self(this);
        // The callback may run after this window has closed and been deleted, hence the guarded
        // pointer. It starts the whole method again, so selection and setting are both read
        // afresh.
        if (FContext.Contacts)
            FContext.Contacts->ShowSelectDefaultService(LV_List, [self](QWidget *) {
                if (self)
                    self->RunDefaultService();
            });
        return;
    }
    const TBuddyInfo &b = user.front();
    const bool reachable = IsOnlineStatus(b.StatusCode()) && !YNToBool(b.BlockFlag());
    if (setting == 2 && reachable)
        FContext.Main->OpenDialogWindow(user);
    else if (setting == 3 && reachable)
        FContext.Main->OpenMiniDialogWindow(user);
    else
        FContext.Main->OpenSendMsgWindow(user, false);
}

void TFrm_AddBuddy::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}
