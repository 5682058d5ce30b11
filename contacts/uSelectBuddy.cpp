/*
 * Lets the user pick people and hands them to the OnSelect callback in FArgs. In vkSelect mode a
 * source page stands above target lists; the delete and choice modes show FArgs.Recv as one flat
 * list instead. The constructor copies the user's groups and buddies, builds the pages, sets up
 * the mode and then loads the presets, an order in which each step uses what the one before has
 * made. The Items of a target list are the data, and its list widget is a picture of them that
 * SortTargetLists redraws. OK collects the picks, checks them against MaxCount, delivers them and
 * closes; closing without a delivery can be reported to a plug-in.
 */
#include "contacts/uSelectBuddy.h"

#include "contacts/PickerTree.h"
#include "contacts/PlugInHostServices.h"
#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString LimitText = QStringLiteral("최대 선택 가능한 사용자 수를 초과했습니다.");
const QString DuplicatePresetText = QStringLiteral("이미 받는이에 추가된 상대입니다.");
const QString SeveralText = QStringLiteral("복수 선택 : Ctrl 혹은 Shift 키를 누르고 선택");
constexpr int SelectHeight = 560;
constexpr int ListHeight = 420;
// Holds the record's index in FArgs.Recv as a qint64, written by FillChoiceList and read by
// CollectChoice.
constexpr int RecordRole = Qt::UserRole + 1;

QPushButton *Button(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Equal records compare false both ways, so the stable sorts that use this keep them in the order
// they were added.
bool StableLess(const TBuddyInfo &a, const TBuddyInfo &b)
{
    return TBuddyInfoList::CompareBuddy(a, b) < 0;
}

} // namespace

TFrm_SelectBuddy::TFrm_SelectBuddy(QWidget *AOwner, const TContactsContext &context, TArgs args)
    : TModalFormBase(AOwner, true, false, 2)
    , FContext(context)
    , FArgs(std::move(args))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_SelectBuddy"));
    setWindowTitle(QStringLiteral("대화 상대 선택"));
    // A kind above vkChoice is turned into vkSelect before anything is built, so the tests of
    // ViewKind below and in the other methods agree.
    if (FArgs.ViewKind > vkChoice)
        FArgs.ViewKind = vkSelect;
    if (UserInfo) {
        FOwnId = Cp949::fromUnicode(UserInfo->UserID);
        FCurrentOrgCode = Cp949::fromUnicode(UserInfo->OrgCode);
        // The groups are copied first because the buddy copy is created against them.
        FGroups = TGroupInfoList::CreateCopy(UserInfo->GroupList());
        FBuddies = TBuddyInfoList::CreateCopy(UserInfo->BuddyList(), FGroups.get());
    } else {
        // Empty lists instead of null, so that code such as ChangeBuddyStatus can use FBuddies
        // without a check.
        FGroups = std::make_unique<TGroupInfoList>();
        FBuddies = std::make_unique<TBuddyInfoList>(FGroups.get());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 25, 2, 2);
    layout->setSpacing(4);
    Pgc_Main = new QStackedWidget(this);
    Pgc_Main->setObjectName(QStringLiteral("Pgc_Main"));
    layout->addWidget(Pgc_Main, 1);
    // The order matters: SetupFullView takes the selection page as page 0 and SetupListView takes
    // the list page as page 1. Pnl_Bottom exists only after BuildTargetPanel, so it is added to
    // the layout after that call.
    BuildSelectionPage();
    BuildListPage();
    BuildTargetPanel();
    layout->addWidget(Pnl_Bottom, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    MImg_OK = Button(this, "MImg_OK", QStringLiteral("확인"));
    MImg_Cancel = Button(this, "MImg_Cancel", QStringLiteral("취소"));
    buttons->addWidget(MImg_OK);
    buttons->addWidget(MImg_Cancel);
    layout->addLayout(buttons);
    connect(MImg_OK, &QPushButton::clicked, this, &TFrm_SelectBuddy::MImg_OKClick);
    connect(MImg_Cancel, &QPushButton::clicked, this, &QWidget::close);

    Tm_ChangeTeamGroup = new QTimer(this);
    Tm_TreeviewExpand = new QTimer(this);
    for (QTimer *timer : {Tm_ChangeTeamGroup, Tm_TreeviewExpand}) {
        // Each start gives a single run from the event loop, not inside the call that started the
        // timer.
        timer->setSingleShot(true);
        timer->setInterval(10);
    }
    Tm_ChangeTeamGroup->setObjectName(QStringLiteral("Tm_ChangeTeamGroup"));
    connect(Tm_ChangeTeamGroup, &QTimer::timeout, this, &TFrm_SelectBuddy::Tm_ChangeTeamGroupTimer);

    SetupOrganisationChoice();
    switch (FArgs.ViewKind) {
    case vkDelete:
        SetupListView(true);
        break;
    case vkChoice:
        SetupListView(false);
        break;
    default:
        SetupFullView();
        resize(SelectWidth, SelectHeight);
        SetCaptionText(QStringLiteral("사용자 선택 - ") + FArgs.Title);
    }
    // Comes after the mode has set its size, so the window can be enlarged but not made smaller
    // than it opens.
    setMinimumSize(size());
    if (FArgs.ViewKind != vkSelect)
        FillChoiceList();
    // FThreeLists has its value only after SetupFullView. Mode counts from the recipients: Mode 1
    // gives tgRecv + 1, the list of copies.
    if (FArgs.Mode >= 0 && FArgs.Mode <= 2 && FThreeLists)
        SelectTarget(tgRecv + FArgs.Mode);
    // A single list takes its presets through AddToTargetList, which drops empty ids, the user's
    // own id and, for a file transfer, people who are not online. The other branch uses AddPreset,
    // which filters nobody. The delete and choice modes pass through that branch too, but their
    // panel is hidden and CollectChoice does not read those lists.
    if (FArgs.ViewKind == vkSelect && !FThreeLists) {
        for (const TBuddyInfo &buddy : FArgs.Recv)
            AddToTargetList(buddy);
        SortTargetLists();
    } else {
        for (const TBuddyInfo &buddy : FArgs.Recv)
            AddPreset(buddy, tgRecv);
        for (const TBuddyInfo &buddy : FArgs.Ref)
            AddPreset(buddy, tgRef);
        for (const TBuddyInfo &buddy : FArgs.HRef)
            AddPreset(buddy, tgHRef);
        SortTargetLists();
    }
}

TFrm_SelectBuddy::~TFrm_SelectBuddy()
{
    // The member lists refer to the copies: empty them before the copies go.
    if (Slv_TeamUser)
        Slv_TeamUser->clear();
    if (Slv_GroupMember)
        Slv_GroupMember->clear();
    // Store only remembers the window that took the picks; it is brought to the front here, when
    // this one goes away.
    if (FActivateOnDestroy) {
        FActivateOnDestroy->raise();
        FActivateOnDestroy->activateWindow();
    }
}

// Label texts and the selection mode are left to SetupListView, because they differ between
// deleting and choosing.
void TFrm_SelectBuddy::BuildListPage()
{
    auto *page = new QWidget(Pgc_Main);
    page->setObjectName(QStringLiteral("Tbs_List"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    Lbl_Info1 = new QLabel(page);
    Lbl_Info1->setObjectName(QStringLiteral("Lbl_Info1"));
    Lbl_Info2 = new QLabel(page);
    Lbl_Info2->setObjectName(QStringLiteral("Lbl_Info2"));
    TV_SelectList = new QTreeWidget(page);
    TV_SelectList->setObjectName(QStringLiteral("TV_SelectList"));
    TV_SelectList->setHeaderHidden(true);
    TV_SelectList->setRootIsDecorated(false);
    TV_SelectList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(Lbl_Info1);
    layout->addWidget(Lbl_Info2);
    layout->addWidget(TV_SelectList, 1);
    Pgc_Main->addWidget(page);
}

void TFrm_SelectBuddy::BuildTargetPanel()
{
    Pnl_Bottom = new QWidget(this);
    Pnl_Bottom->setObjectName(QStringLiteral("Pnl_Bottom"));
    auto *layout = new QHBoxLayout(Pnl_Bottom);
    layout->setContentsMargins(4, 0, 4, 0);
    auto *buttons = new QVBoxLayout;
    Btn_RecvUser = Button(Pnl_Bottom, "Btn_RecvUser", QStringLiteral("받는 사람"));
    Btn_RefUser = Button(Pnl_Bottom, "Btn_RefUser", QStringLiteral("참조"));
    Btn_HRefUser = Button(Pnl_Bottom, "Btn_HRefUser", QStringLiteral("숨은 참조"));
    // The buttons are checkable but not grouped; SelectTarget keeps exactly one of them checked.
    for (QPushButton *button : {Btn_RecvUser, Btn_RefUser, Btn_HRefUser}) {
        button->setCheckable(true);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    MImg_DeleteSelectUser = Button(Pnl_Bottom, "MImg_DeleteSelectUser", QStringLiteral("선택 삭제"));
    buttons->addWidget(MImg_DeleteSelectUser);
    layout->addLayout(buttons);
    const std::pair<QListWidget **, const char *> lists[] = {
        {&LV_Recv, "LV_Recv"}, {&LV_Ref, "LV_Ref"}, {&LV_Href, "LV_Href"}, {&LV_Talk, "LV_Talk"}};
    // One loop gives the four lists the same behaviour. The event filter sits on the viewport
    // because that is where a Qt scroll area receives its mouse and drop events.
    for (const auto &[list, name] : lists) {
        *list = new QListWidget(Pnl_Bottom);
        (*list)->setObjectName(QLatin1String(name));
        (*list)->setSelectionMode(QAbstractItemView::ExtendedSelection);
        (*list)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*list)->setAcceptDrops(true);
        (*list)->viewport()->installEventFilter(this);
        layout->addWidget(*list, 1);
        // A double click takes the person out of the list. The list pointer is captured by value
        // because the loop variable is gone by the time the signal arrives.
        connect(*list, &QListWidget::itemDoubleClicked, this, [this, list = *list](QListWidgetItem *item) {
            TTargetList &target = List(list == LV_Recv   ? tgRecv
                                       : list == LV_Ref  ? tgRef
                                       : list == LV_Href ? tgHRef
                                                         : tgTalk);
            // The row number serves as the index into Items, since RenderTarget adds one row per
            // record in the same order.
            const int row = target.View->row(item);
            if (row >= 0 && row < int(target.Items.size()))
                target.Items.erase(target.Items.begin() + row);
            // The redraw clears the view and deletes item, so item must not be used after this
            // call.
            SortTargetLists();
        });
    }
    // RenderTarget uses View without a null check, so these have to be set before the first
    // SortTargetLists.
    FRecv.View = LV_Recv;
    FRef.View = LV_Ref;
    FHRef.View = LV_Href;
    FTalk.View = LV_Talk;
    connect(Btn_RecvUser, &QPushButton::clicked, this, [this] { SelectTarget(tgRecv); });
    connect(Btn_RefUser, &QPushButton::clicked, this, [this] { SelectTarget(tgRef); });
    connect(Btn_HRefUser, &QPushButton::clicked, this, [this] { SelectTarget(tgHRef); });
    connect(MImg_DeleteSelectUser, &QPushButton::clicked, this, &TFrm_SelectBuddy::MImg_DeleteSelectUserClick);
}

void TFrm_SelectBuddy::SetupFullView()
{
    Pgc_Main->setCurrentWidget(Pgc_Main->widget(0));
    ShowTab(true);
    // "쪽지 보내기" in the title: recipients, copies and hidden copies; anything else one list.
    FThreeLists = FArgs.Title.contains(QStringLiteral("쪽지 보내기"));
    // The casts give the braces a single element type, which buttons and lists would not have by
    // themselves.
    for (QWidget *w : {static_cast<QWidget *>(Btn_RecvUser), static_cast<QWidget *>(Btn_RefUser),
                       static_cast<QWidget *>(Btn_HRefUser), static_cast<QWidget *>(LV_Recv),
                       static_cast<QWidget *>(LV_Ref), static_cast<QWidget *>(LV_Href)})
        w->setVisible(FThreeLists);
    LV_Talk->setVisible(!FThreeLists);
    // The waiting panel stands in for the team tree, and the team side is left to the timer
    // instead of being handled in this call.
    Pnl_Waiting_Team->show();
    TV_Team->hide();
    Tm_ChangeTeamGroup->start();
    // SelectTarget reads FThreeLists, so it can be called only after the flag has been set above.
    if (FThreeLists)
        SelectTarget(tgRecv);
    else
        FTarget = tgTalk;
    MImg_DeleteSelectUser->show();
    FillBuddyGroupTree();
}

void TFrm_SelectBuddy::SetupListView(bool deleteMode)
{
    Pgc_Main->setCurrentIndex(1);
    Pnl_Bottom->hide();
    resize(ListWidth, ListHeight);
    // The labels name no limit in this mode, but CollectChoice compares the number of picks with
    // MaxCount here as well.
    if (deleteMode) {
        SetCaptionText(QStringLiteral("사용자 삭제 - ") + FArgs.Title);
        Lbl_Info1->setText(QStringLiteral("선택한 사용자를 모두 삭제합니다."));
        Lbl_Info2->setText(SeveralText);
        TV_SelectList->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return;
    }
    SetCaptionText(QStringLiteral("사용자 선택 - ") + FArgs.Title);
    Lbl_Info1->setText(QStringLiteral("원하는 사용자를 선택해주세요. (최대 ") + QString::number(FArgs.MaxCount) +
                       QStringLiteral("명)"));
    // A limit of 1 or less allows one selected row. With a higher limit the list lets the user
    // select too many, and the check comes when OK is pressed.
    const bool several = FArgs.MaxCount > 1;
    Lbl_Info2->setText(several ? SeveralText : QStringLiteral("이 기능은 한 사람만 선택할 수 있습니다."));
    TV_SelectList->setSelectionMode(several ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
}

void TFrm_SelectBuddy::FillChoiceList()
{
    struct Entry
    {
        const TBuddyInfo *Record;
        QString Caption;
    };
    std::vector<Entry> entries;
    for (const TBuddyInfo &buddy : FArgs.Recv) {
        if (buddy.UIDView().isEmpty())
            continue;
        // The user's own entry is left out when choosing, but kept in a list for deleting.
        if (FArgs.ViewKind == vkChoice && IsOwnId(buddy.UID()))
            continue;
        const int kind = buddy.Kind();
        // Kinds 1, 2 and 3 are switched on by the bits 1, 2 and 4 of TabOption: a value of 5 shows
        // kinds 1 and 3 and leaves out kind 2. Other kinds are not shown.
        const bool shown = (kind == 1 && (FArgs.TabOption & 1)) || (kind == 2 && (FArgs.TabOption & 2)) ||
                           (kind == 3 && (FArgs.TabOption & 4));
        if (!shown)
            continue;
        QString caption;
        if (kind == 1)
            TBuddyInfoList::GetTreeCaption(&buddy, true, caption);
        else
            TBuddyInfoList::GetMemberCaptionFull(&buddy, nullptr, false, caption);
        entries.push_back({&buddy, caption});
    }
    // Sorts the entries and leaves FArgs.Recv as it is, because the Record pointers and the
    // indexes stored below depend on its order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return StableLess(*a.Record, *b.Record); });
    TV_SelectList->clear();
    for (const Entry &entry : entries) {
        auto *node = new QTreeWidgetItem(TV_SelectList, {entry.Caption});
        node->setIcon(0, StatusIcon(*entry.Record));
        // The distance from the start of Recv is the record's index: the third record carries 2
        // even if it is sorted to the top. Recv must not be changed while these rows exist.
        node->setData(0, RecordRole, QVariant::fromValue(qint64(entry.Record - FArgs.Recv.data())));
    }
}

// A value that is none of the other three targets falls to the recipients.
TFrm_SelectBuddy::TTargetList &TFrm_SelectBuddy::List(int target)
{
    switch (target) {
    case tgRef:
        return FRef;
    case tgHRef:
        return FHRef;
    case tgTalk:
        return FTalk;
    default:
        return FRecv;
    }
}

const std::vector<TBuddyInfo> &TFrm_SelectBuddy::TargetRecords(int target) const
{
    // List is not const because other callers change what it returns; here the result is only
    // handed out as a const reference.
    return const_cast<TFrm_SelectBuddy *>(this)->List(target).Items;
}

bool TFrm_SelectBuddy::IsOwnId(const QByteArray &id) const
{
    // Without user data FOwnId is empty and nobody counts as the user.
    return !FOwnId.isEmpty() && id == FOwnId;
}

QIcon TFrm_SelectBuddy::StatusIcon(const TBuddyInfo &buddy) const
{
    if (!FContext.Main)
        return {};
    return FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(buddy));
}

// Sets where AddToTargetList puts the next people and shows only that list with its button
// checked. When there is a single list, whatever is asked for ends at tgTalk.
void TFrm_SelectBuddy::SelectTarget(int target)
{
    if (!FThreeLists) {
        FTarget = tgTalk;
        return;
    }
    FTarget = target;
    const std::pair<QPushButton *, QListWidget *> pairs[] = {
        {Btn_RecvUser, LV_Recv}, {Btn_RefUser, LV_Ref}, {Btn_HRefUser, LV_Href}};
    // Relies on tgRecv, tgRef and tgHRef being consecutive values in the same order as pairs.
    for (int i = 0; i < 3; ++i) {
        // A click on the button that is already active has just unchecked it; setting the state
        // here checks it again.
        pairs[i].first->setChecked(tgRecv + i == target);
        pairs[i].second->setVisible(tgRecv + i == target);
    }
    FillTeamMembers();
    FillGroupMembers();
}

// Looks for a duplicate in the given list only, so the same person may be preset in two lists.
void TFrm_SelectBuddy::AddPreset(const TBuddyInfo &buddy, int target)
{
    TTargetList &list = List(target);
    const auto same = std::find_if(list.Items.begin(), list.Items.end(),
                                   [&](const TBuddyInfo &item) { return item.UIDView() == buddy.UIDView(); });
    if (same != list.Items.end()) {
        // The later record replaces the earlier one and goes to the end, so the list does not
        // grow.
        list.Items.erase(same);
        FContext.Message(this, DuplicatePresetText);
    }
    list.Items.push_back(buddy);
}

void TFrm_SelectBuddy::AddToTargetList(const TBuddyInfo &buddy)
{
    if (buddy.UIDView().isEmpty() || IsOwnId(buddy.UID()))
        return;
    if (FArgs.Title.contains(QStringLiteral("파일 전송")) && !IsOnlineStatus(buddy.StatusCode()))
        return;
    const TBuddyInfo copy = buddy; // buddy may live in a target list
    // Taking the id out of the lists first turns an addition into a move: a recipient added while
    // the copies are active ends up only among the copies. The erase may shift or end the record
    // that buddy refers to, so only copy is used from here on.
    RemoveFromTargetLists(copy.UID());
    // Only Items changes; the view shows it after the caller has run SortTargetLists, as the
    // constructor does after its loop.
    List(FThreeLists ? FTarget : int(tgTalk)).Items.push_back(copy);
}

void TFrm_SelectBuddy::RemoveFromTargetLists(const QByteArray &id)
{
    std::vector<TTargetList *> lists{&FRecv, &FRef, &FHRef};
    if (!FThreeLists)
        lists.push_back(&FTalk);
    for (TTargetList *list : lists) {
        // One match per list is enough, because both ways of adding keep an id from standing twice
        // in the same list.
        const auto same = std::find_if(list->Items.begin(), list->Items.end(),
                                       [&](const TBuddyInfo &item) { return item.UIDView() == id; });
        if (same != list->Items.end())
            list->Items.erase(same);
    }
}

// Every change to Items has to end here, since the row numbers in the views match the records
// again only after the redraw. Rebuilding the rows also drops the selection in all four views.
void TFrm_SelectBuddy::SortTargetLists()
{
    for (TTargetList *list : {&FRecv, &FRef, &FHRef, &FTalk}) {
        std::stable_sort(list->Items.begin(), list->Items.end(), StableLess);
        RenderTarget(*list);
    }
}

// Adds a row for each record and skips none; the double click and the delete button depend on that
// to find the record from the row.
void TFrm_SelectBuddy::RenderTarget(TTargetList &list)
{
    list.View->clear();
    for (const TBuddyInfo &buddy : list.Items) {
        QString caption;
        TBuddyInfoList::GetUniqueCaption(&buddy, caption);
        list.View->addItem(new QListWidgetItem(StatusIcon(buddy), caption));
    }
}

void TFrm_SelectBuddy::MImg_DeleteSelectUserClick()
{
    // Runs from the last row up, so an erase does not move the records still to be checked: with
    // rows 1 and 3 selected, 3 goes first and 1 keeps its place. The views stay unchanged until
    // the redraw below. Rows still selected in a list that is hidden at the moment are removed
    // too.
    for (TTargetList *list : {&FRecv, &FRef, &FHRef, &FTalk}) {
        for (int row = list->View->count() - 1; row >= 0; --row)
            if (list->View->item(row)->isSelected() && row < int(list->Items.size()))
                list->Items.erase(list->Items.begin() + row);
    }
    SortTargetLists();
}

bool TFrm_SelectBuddy::CollectChoice(TPickedBuddies &picked)
{
    QSet<QByteArray> taken;
    for (int i = 0; i < TV_SelectList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = TV_SelectList->topLevelItem(i);
        if (!node->isSelected())
            continue;
        const qint64 at = node->data(0, RecordRole).toLongLong();
        if (at < 0 || at >= qint64(FArgs.Recv.size()))
            continue;
        const TBuddyInfo &buddy = FArgs.Recv[size_t(at)];
        // Ids that differ only in case count as one person: of "Kim" and "kim" the one higher in
        // the list is kept. The limit is checked after this, against people and not rows.
        const QByteArray id = buddy.UID().toLower();
        if (taken.contains(id))
            continue;
        taken.insert(id);
        picked.Buddies.push_back(buddy);
    }
    return int(picked.Buddies.size()) <= FArgs.MaxCount;
}

bool TFrm_SelectBuddy::CollectSelection(TPickedBuddies &picked, TArrBuddyInfo &single)
{
    picked.Buddies = FRecv.Items;
    picked.Ref = FRef.Items;
    picked.HRef = FHRef.Items;
    single = FTalk.Items;
    // A filled single list is measured alone. Otherwise the three lists share one limit: 3
    // recipients, 2 copies and 1 hidden copy make 6 and fail a MaxCount of 5.
    if (!single.empty())
        return int(single.size()) <= FArgs.MaxCount;
    return int(picked.Buddies.size() + picked.Ref.size() + picked.HRef.size()) <= FArgs.MaxCount;
}

void TFrm_SelectBuddy::MImg_OKClick()
{
    TPickedBuddies picked;
    TArrBuddyInfo single;
    const bool withinLimit = FArgs.ViewKind == vkSelect ? CollectSelection(picked, single) : CollectChoice(picked);
    // Over the limit, the picks are thrown away but the window stays open with its lists
    // unchanged, so the user can remove some and try again.
    if (!withinLimit) {
        FContext.Message(this, LimitText);
        return;
    }
    // Must come before close(), because closeEvent looks at FDelivered to decide whether the
    // selection was cancelled.
    Deliver(picked, single);
    close();
}

void TFrm_SelectBuddy::Deliver(const TPickedBuddies &picked, const TArrBuddyInfo &single)
{
    if (!FArgs.OnSelect)
        return;
    // Null when the owner is not a RecipientComposer; the recipients and both kinds of copies then
    // go out in a single callback.
    auto *composer = dynamic_cast<RecipientComposer *>(OwnerControl());
    if (FArgs.Title.contains(QStringLiteral("파일 전송")) || !single.empty()) {
        // The file window's add button takes its list back even when it was emptied.
        Store(FArgs.OnSelect(TPickedBuddies{single, {}, {}}, FArgs.Context));
    } else if (composer) {
        // All three calls are made even for empty lists, so a composer is also told about a list
        // the user has emptied.
        Store(FArgs.OnSelect(TPickedBuddies{picked.Buddies, {}, {}}, FArgs.Context));
        Store(composer->SetRefBuddies(picked.Ref, FArgs.Context));
        Store(composer->SetHRefBuddies(picked.HRef, FArgs.Context));
    } else if (!picked.Buddies.empty() || !picked.Ref.empty() || !picked.HRef.empty()) {
        // Copies and hidden copies travel with the recipients: nobody picked is dropped.
        Store(FArgs.OnSelect(picked, FArgs.Context));
    }
}

// A null window is not counted as a delivery and does not undo an earlier one. When several calls
// return windows, the last one is brought to the front.
void TFrm_SelectBuddy::Store(QWidget *window)
{
    if (!window)
        return;
    FActivateOnDestroy = window;
    if (FContext.Main)
        FContext.Main->SetLastActiveWnd(window);
    FDelivered = true;
}

void TFrm_SelectBuddy::closeEvent(QCloseEvent *event)
{
    FClosing = true;
    // The plug-in is told only if no window took the picks, the caller asked for it through
    // CancelNotify and Context holds a value, which is passed on as an int.
    if (!FDelivered && FArgs.CancelNotify && FArgs.Context.isValid() && UserInfo) {
        if (auto *host = UserInfo->Store<PlugInHostServices>())
            host->CancelPlugIn(FArgs.Context.toInt());
    }
    TModalFormBase::closeEvent(event);
}

void TFrm_SelectBuddy::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close(), so closeEvent and its notice to the plug-in run just as they do
    // for the cancel button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

void TFrm_SelectBuddy::showEvent(QShowEvent *event)
{
    TModalFormBase::showEvent(event);
    // The frame follows the size the mode chose before the first show; the window opens
    // centred on its owner's window.
    DrawSkinFrame(false);
    // Only the first show moves the window; if it is hidden and shown again it stays where the
    // user put it. Example: with the owner's centre at (800, 500) and a window of 400 by 560,
    // rect().center() is (199, 279) and the window opens at (601, 221).
    if (!FPlaced && OwnerControl()) {
        FPlaced = true;
        move(OwnerControl()->window()->geometry().center() - rect().center());
    }
    if (FArgs.ViewKind == vkSelect && Edt_SearchWord_3)
        Edt_SearchWord_3->setFocus();
}

void TFrm_SelectBuddy::ChangeBuddyStatus(TBuddyStatus &Status)
{
    if (FArgs.ViewKind != vkSelect) {
        TV_SelectList->viewport()->update();
        return;
    }
    const QByteArray id = Status.Id();
    // Does not stop at the first match, so all records with this id are updated. These are the
    // window's own copies; the records already in the target lists are separate and keep the
    // status they were added with.
    for (int i = 0; i < FBuddies->Count(); ++i) {
        TBuddyInfo *buddy = FBuddies->Item(i);
        if (buddy->UIDView() != id)
            continue;
        buddy->SetStatusCode(Status.StatusCode());
        buddy->SetStatusMessage(Status.Message());
        buddy->SetRelationState(Status.RelationState());
        buddy->SetBlockFlag(Status.BlockFlag());
        buddy->SetStatusFlag(Status.StatusFlag());
        buddy->SetStatusNumber(Status.StatusNumber());
    }
    // Runs after the records have been updated, because StatusIcon works out the picture from the
    // record behind the row. Rows for which RowRecord gives null are passed over.
    for (TPickerTree *list : {Slv_TeamUser, Slv_GroupMember})
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            if (const TBuddyInfo *buddy = RowRecord(row); buddy && buddy->UIDView() == id)
                row->setIcon(0, StatusIcon(*buddy));
        }
}
