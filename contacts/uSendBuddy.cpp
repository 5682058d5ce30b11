// The send window's layout, its two lists of groups or buddies and the send itself.
#include "contacts/uSendBuddy.h"

#include "protocol/BuddyListTransfer.h"
#include "core/BuddyInfoList.h"
#include "core/CommonClass.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/DatPacket.h"
#include "protocol/MainWindowServices.h"

#include <QApplication>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Lets the person send groups (mode 0) or single buddies (any row of mode 1) to chosen receivers.
// A short timer copies the records into FRowGroups or FRowBuddies and lists them in LV_Offer;
// moving rows to LV_Select marks them for sending. Rows carry an index into those copies, so
// copies and rows must be rebuilt together. Each move recounts FMemberIds, which Btn_SendClick
// checks against the limit before it builds one payload and sends it to each eligible receiver.
const QColor GroupRowColour(0x2F, 0x2F, 0x2F);

QTreeWidget *NewList(QWidget *parent, const char *name)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton *NewButton(QWidget *parent, const char *name, const QString &text, const QString &hint = {})
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    return button;
}

} // namespace

// Any Mode other than 1 becomes 0, so the rest of the class can treat FMode as one of two values.
// ShowCounts needs the labels and TV_Recv and so follows BuildControls.
TFrm_SendBuddy::TFrm_SendBuddy(QWidget *AOwner, const TContactsContext &context, int Mode)
    : TListFormBase(AOwner, true, false, true, false, true, 0)
    , FContext(context)
    , FMode(Mode == 1 ? 1 : 0)
{
    setAttribute(Qt::WA_DeleteOnClose);
    BuildControls();
    ShowCounts();
    // A buddy dropped anywhere but on the two lists is a receiver.
    setAcceptDrops(true);
    // The lists are filled once, about 100 ms later from the event loop, so the constructor
    // returns without waiting for the sorting and the icons.
    Tm_Fill = new QTimer(this);
    Tm_Fill->setSingleShot(true);
    Tm_Fill->setInterval(100);
    connect(Tm_Fill, &QTimer::timeout, this, &TFrm_SendBuddy::Tm_FillTimer);
    Tm_Fill->start();
}

// FMode must be set before this runs, as the captions here and in BuildLists depend on it.
void TFrm_SendBuddy::BuildControls()
{
    const QString caption = FMode == 0 ? QStringLiteral("멤버에게 목록 보내기 - 그룹 목록 보내기")
                                       : QStringLiteral("멤버에게 목록 보내기 - 친구 목록 보내기");
    SetCaptionText(caption);
    setWindowTitle(caption);
    resize(460, 520);
    setMinimumSize(420, 460);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 30, 8, 8);

    auto *recvRow = new QHBoxLayout;
    Lbl_Recv = new QLabel(this);
    Lbl_Recv->setObjectName(QStringLiteral("Lbl_Recv"));
    Btn_AddRecv = NewButton(this, "Btn_AddRecv", QStringLiteral("추가"), QStringLiteral("받는 사람에 대화 상대를 추가합니다."));
    Btn_DelRecv = NewButton(this, "Btn_DelRecv", QStringLiteral("삭제"), QStringLiteral("받는 사람에서 대화 상대를 삭제합니다."));
    recvRow->addWidget(Lbl_Recv, 1);
    recvRow->addWidget(Btn_AddRecv);
    recvRow->addWidget(Btn_DelRecv);
    root->addLayout(recvRow);
    TV_Recv = NewList(this, "TV_Recv");
    // Overrides the extended selection that NewList sets, so one receiver at a time can be
    // selected.
    TV_Recv->setSelectionMode(QAbstractItemView::SingleSelection);
    TV_Recv->setContextMenuPolicy(Qt::CustomContextMenu);
    TV_Recv->setMaximumHeight(140);
    root->addWidget(TV_Recv);
    root->addWidget(BuildLists(), 1);

    auto *bottom = new QHBoxLayout;
    Lbl_Count = new QLabel(this);
    Lbl_Count->setObjectName(QStringLiteral("Lbl_Count"));
    bottom->addWidget(Lbl_Count, 1);
    Btn_Send = NewButton(this, "Btn_Send", QStringLiteral("보내기"));
    Btn_Close = NewButton(this, "Btn_Close", QStringLiteral("닫기"));
    bottom->addWidget(Btn_Send);
    bottom->addWidget(Btn_Close);
    root->addLayout(bottom);

    BuildReceiverMenu();
    connect(Btn_AddRecv, &QPushButton::clicked, this, &TFrm_SendBuddy::Btn_AddRecvClick);
    connect(Btn_DelRecv, &QPushButton::clicked, this, &TFrm_SendBuddy::Btn_DelRecvClick);
    connect(Btn_Send, &QPushButton::clicked, this, &TFrm_SendBuddy::Btn_SendClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
    TV_Recv->installEventFilter(this);
}

QWidget *TFrm_SendBuddy::BuildLists()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 6, 0, 0);
    Lbl_Offer = new QLabel(FMode == 0 ? QStringLiteral("검색된 그룹") : QStringLiteral("검색된 멤버"), panel);
    Lbl_Offer->setObjectName(QStringLiteral("Lbl_Offer"));
    Lbl_Select = new QLabel(FMode == 0 ? QStringLiteral("선택된 그룹") : QStringLiteral("선택된 멤버"), panel);
    Lbl_Select->setObjectName(QStringLiteral("Lbl_Select"));
    LV_Offer = NewList(panel, "LV_Offer");
    LV_Select = NewList(panel, "LV_Select");
    Btn_Right = NewButton(panel, "Btn_Right", QStringLiteral("▶"));
    Btn_Left = NewButton(panel, "Btn_Left", QStringLiteral("◀"));
    auto *arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(Btn_Right);
    arrows->addWidget(Btn_Left);
    arrows->addStretch(1);
    grid->addWidget(Lbl_Offer, 0, 0);
    grid->addWidget(Lbl_Select, 0, 2);
    grid->addWidget(LV_Offer, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(LV_Select, 1, 2);
    for (QTreeWidget *list : {LV_Offer, LV_Select}) {
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // Installed on the viewport because that is the widget to which Qt delivers drag and drop
        // events of an item view; a filter on the list itself would not see them.
        list->viewport()->installEventFilter(this);
    }
    // Arrow buttons and double-clicks share MoveSelected, so the member count is brought up to
    // date on either way.
    connect(Btn_Right, &QPushButton::clicked, this, [this] { MoveSelected(LV_Offer, LV_Select); });
    connect(Btn_Left, &QPushButton::clicked, this, [this] { MoveSelected(LV_Select, LV_Offer); });
    connect(LV_Offer, &QTreeWidget::itemDoubleClicked, this, [this] { MoveSelected(LV_Offer, LV_Select); });
    connect(LV_Select, &QTreeWidget::itemDoubleClicked, this, [this] { MoveSelected(LV_Select, LV_Offer); });
    return panel;
}

QIcon TFrm_SendBuddy::StatusIcon(const TBuddyInfo &buddy) const
{
    return FContext.Main ? FContext.Main->StatusImage(FContext.Main->GetStatusImageIndex(buddy)) : QIcon();
}

// Answers null for a null row, in group mode, or when the index is out of range. The pointer leads
// into FRowBuddies and holds only until that list is changed.
const TBuddyInfo *TFrm_SendBuddy::RowBuddy(const QTreeWidgetItem *row) const
{
    const int index = row ? row->data(0, RowRole).toInt() : -1;
    return FMode == 1 && index >= 0 && index < int(FRowBuddies.size()) ? &FRowBuddies[size_t(index)] : nullptr;
}

// The counterpart for group mode. As one of the two lookups always gives null, callers can try
// both without asking for the mode.
const TGroupInfo *TFrm_SendBuddy::RowGroup(const QTreeWidgetItem *row) const
{
    const int index = row ? row->data(0, RowRole).toInt() : -1;
    return FMode == 0 && index >= 0 && index < int(FRowGroups.size()) ? &FRowGroups[size_t(index)] : nullptr;
}

// Clears rows and record copies together, since a row left over would point at the wrong record.
// Without a logged-in user both lists stay empty.
void TFrm_SendBuddy::Tm_FillTimer()
{
    LV_Select->clear();
    LV_Offer->clear();
    FRowBuddies.clear();
    FRowGroups.clear();
    if (!UserInfo)
        return;
    QList<QTreeWidgetItem *> rows;
    if (FMode == 0) {
        const TGroupInfoList &groups = UserInfo->GroupList();
        for (int i = 0; i < groups.Count(); ++i)
            if (groups.Item(i)->Kind() == 1)
                FRowGroups.push_back(*groups.Item(i));
        std::stable_sort(FRowGroups.begin(), FRowGroups.end(), [](const TGroupInfo &a, const TGroupInfo &b) {
            return TGroupInfoList::CompareTeamGroup(a, b) < 0;
        });
        // Runs after the sort, because the index stored in the row is the position in the sorted
        // copy. Sorting again later would make rows name other groups.
        for (size_t i = 0; i < FRowGroups.size(); ++i) {
            auto *row = new QTreeWidgetItem({Cp949::toUnicode(FRowGroups[i].Name())});
            row->setData(0, RowRole, int(i));
            QFont bold = row->font(0);
            bold.setBold(true);
            row->setFont(0, bold);
            row->setForeground(0, GroupRowColour);
            rows.append(row);
        }
    } else {
        const TBuddyInfoList &buddies = UserInfo->BuddyList();
        for (int i = 0; i < buddies.Count(); ++i) {
            const TBuddyInfo *b = buddies.Item(i);
            // A buddy who is in several groups is listed once. Ids are compared in lower case, so
            // "Kim" and "kim" count as the same person, and the first entry found is kept.
            if (b->Kind() != 1 || b->UIDView().isEmpty() || FListedIds.contains(b->UID().toLower()))
                continue;
            FListedIds.insert(b->UID().toLower());
            FRowBuddies.push_back(*b);
        }
        std::stable_sort(FRowBuddies.begin(), FRowBuddies.end(), [](const TBuddyInfo &a, const TBuddyInfo &b) {
            return TBuddyInfoList::CompareBuddy(a, b) < 0;
        });
        for (size_t i = 0; i < FRowBuddies.size(); ++i) {
            QString caption;
            TBuddyInfoList::GetMemberCaption(&FRowBuddies[i], caption);
            auto *row = new QTreeWidgetItem({caption});
            row->setData(0, RowRole, int(i));
            row->setIcon(0, StatusIcon(FRowBuddies[i]));
            rows.append(row);
        }
    }
    LV_Offer->addTopLevelItems(rows);
    // The selected list has just been emptied, so this brings the member count and its label back
    // to zero.
    RebuildMemberIds();
}

void TFrm_SendBuddy::MoveSelected(QTreeWidget *from, QTreeWidget *to)
{
    // Goes backwards because taking a row shifts those after it: with rows 1 and 2 selected,
    // taking 1 first would move 2 to position 1, and a forward loop would step over it. A moved
    // row keeps its index, so RowBuddy and RowGroup still find its record.
    for (int i = from->topLevelItemCount() - 1; i >= 0; --i)
        if (from->topLevelItem(i)->isSelected())
            to->addTopLevelItem(from->takeTopLevelItem(i));
    RebuildMemberIds();
}

// Counts what the selected rows stand for, not the rows: groups of 3 and 4 members give 7. Someone
// in both groups counts twice, as BuildPayload also names them in both lines.
void TFrm_SendBuddy::RebuildMemberIds()
{
    FMemberIds.clear();
    for (int i = 0; i < LV_Select->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = LV_Select->topLevelItem(i);
        if (const TGroupInfo *group = RowGroup(row); group && UserInfo) {
            for (const TBuddyInfo *b : UserInfo->BuddyList().MembersOf(group->GroupID(), group->Kind()))
                FMemberIds.append(b->UID());
        } else if (const TBuddyInfo *b = RowBuddy(row)) {
            FMemberIds.append(b->UID());
        }
    }
    ShowCounts();
}

// Shows the limits but does not enforce them; the member limit is tested in Btn_SendClick.
void TFrm_SendBuddy::ShowCounts()
{
    Lbl_Recv->setText(
        QStringLiteral("온라인 사용자에게만 전송이 됩니다 - %1/%2명").arg(TV_Recv->topLevelItemCount()).arg(MaxReceivers));
    Lbl_Count->setText(QStringLiteral("전송 가능한 멤버 수 : %1/%2명").arg(FMemberIds.size()).arg(MaxMemberIds));
}

// In group mode each selected group becomes a line of its own with its members, even when it has
// none. In buddy mode all selected people share a single line. Names and ids go out as the stored
// bytes, without conversion.
QByteArray TFrm_SendBuddy::BuildPayload() const
{
    using BuddyListTransfer::TMember;
    QList<QByteArray> lines;
    std::vector<TMember> members;
    for (int i = 0; i < LV_Select->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = LV_Select->topLevelItem(i);
        if (FMode == 0) {
            const TGroupInfo *group = RowGroup(row);
            if (!group || row->text(0).isEmpty())
                continue;
            std::vector<TMember> groupMembers;
            // Members are read from the user's live list at the time of sending, while the group
            // itself is the copy made when the window was filled.
            if (UserInfo)
                for (const TBuddyInfo *b : UserInfo->BuddyList().MembersOf(group->GroupID(), group->Kind()))
                    groupMembers.emplace_back(b->UID(), b->Name());
            lines.append(BuddyListTransfer::GroupLine(group->Name(), groupMembers));
        } else if (const TBuddyInfo *b = RowBuddy(row)) {
            members.emplace_back(b->UID(), b->Name());
        }
    }
    // Without this test an empty selection in buddy mode would still produce a line.
    if (FMode == 1 && !members.empty())
        lines.append(BuddyListTransfer::MemberLine(members));
    return BuddyListTransfer::JoinLines(lines);
}

// Returns false, with a message and the window still open, when a check fails; true once the send
// loop has run and the window was told to close.
bool TFrm_SendBuddy::Btn_SendClick()
{
    if (ReceiverCount() == 0) {
        Message(QStringLiteral("받는 사람의 정보가 존재하지 않습니다."));
        return false;
    }
    // A count equal to the limit still passes: with a limit of 100, 100 members go and 101 are
    // refused.
    if (FMemberIds.size() > MaxMemberIds) {
        Message(QStringLiteral("한 번에 전송 가능한 멤버 수를 초과했습니다."));
        return false;
    }
    if (LV_Select->topLevelItemCount() == 0) {
        Message(QStringLiteral("전송할 목록이 없습니다."));
        return false;
    }
    // Override cursors are stacked in Qt, so each way out from here needs its own
    // restoreOverrideCursor, or the wait cursor stays for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QByteArray payload = BuildPayload();
    if (payload.isEmpty()) {
        QApplication::restoreOverrideCursor();
        Message(QStringLiteral("전송할 정보가 없습니다."));
        return false;
    }
    const QByteArray ownId = UserInfo ? Cp949::fromUnicode(UserInfo->UserID) : QByteArray();
    const QByteArray ownName = UserInfo ? Cp949::fromUnicode(UserInfo->UserName) : QByteArray();
    const QByteArray type = FMode == 0 ? BuddyListTransfer::GroupListType : BuddyListTransfer::MemberListType;
    for (const TBuddyInfo &receiver : FReceivers) {
        // Skips receivers without an id, blocked ones and those not online at this moment, without
        // a message; the others still get the list.
        if (receiver.UIDView().isEmpty() || YNToBool(receiver.BlockedFlag()) || !IsOnlineStatus(receiver.StatusCode()))
            continue;
        // The payload is shared, but each receiver gets a packet of its own, with a newly made
        // unique code and that receiver's id and name.
        TDatPacketSend packet(type, QByteArray(), Key.toLatin1(), TCommonClass::MakeUniqueCode().toLatin1(), ownId,
                              ownName, receiver.UID(), receiver.Name(), payload, 0);
        packet.MakePacket();
        // MakePacket fills Frames, and one packet can have several, so they are sent in their
        // order.
        for (const QByteArray &frame : packet.Frames)
            if (FContext.Main)
                FContext.Main->SendSessionFrame(frame);
    }
    QApplication::restoreOverrideCursor();
    // The window has WA_DeleteOnClose, so closing also leads to its destruction. Callers should
    // not use the pointer after a true result.
    close();
    return true;
}
