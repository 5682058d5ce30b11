/*
 * Copies the header and text of a received list, builds the controls and, after a short delay,
 * parses the text into FRows, the records behind the tree. Each tree row carries its index into
 * FRows, so SelectedRows can get from the picked rows back to their records after the tree has
 * been sorted. The OK button then parts by list type: groups are sent off at once, while members
 * first go through a popup menu that asks for a new or an existing group. Text stays in the local
 * encoding inside the records and becomes UTF-8 in Field on its way into a command.
 */
#include "contacts/uRecvBuddy.h"

#include "contacts/ContactsServices.h"
#include "core/uType.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds the row's index in FRows as an int; Tm_FillTimer writes it and SelectedRows reads it.
constexpr int RowIndexRole = Qt::UserRole + 1;

// Commands carry UTF-8 fields; records and the received text hold local text.
QByteArray Field(const QByteArray &local)
{
    return Cp949::toUnicode(local).toUtf8();
}

// A list may name the user too (a colleague's group holds them): the server refuses one's own id
// as one's buddy, so that entry is left out of every registration.
bool Registrable(const QByteArray &id)
{
    // With no UserInfo there is no own id to compare with, so an id that is not empty passes. The
    // comparison is made in Unicode because the id is local bytes and UserID is not.
    return !id.isEmpty() && !(UserInfo && Cp949::toUnicode(id) == UserInfo->UserID);
}

// Sets the kind and the id and nothing else. The id stays in local text here, unlike the ids that
// AddToGroup passes through Field.
TBuddyInfo NewBuddy(const QByteArray &id)
{
    TBuddyInfo buddy;
    buddy.SetKind(1);
    buddy.SetUID(id);
    return buddy;
}
} // namespace

// The header and the text are copied into members because the rows are parsed later, from the
// timer, when the caller's Data may be gone.
TFrm_RecvBuddy::TFrm_RecvBuddy(QWidget *AOwner, const TContactsContext &context, const TDatPacketData &Data)
    : TListFormBase(AOwner, true, false, true, false, true, 0)
    , FContext(context)
    , FHeader(Data.Header)
    , FText(Data.Text)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Any other type code is read as a group list.
    FGroupList = Data.Header.TypeCode != BuddyListTransfer::MemberListType;
    // FGroupList has to be set before this call: the caption and the column header are chosen by
    // it.
    BuildControls();
    Tm_Fill = new QTimer(this);
    // One run, from the event loop. Until it fires the tree is empty, so SelectedRows returns
    // nothing and the OK button has no effect.
    Tm_Fill->setSingleShot(true);
    Tm_Fill->setInterval(100);
    connect(Tm_Fill, &QTimer::timeout, this, &TFrm_RecvBuddy::Tm_FillTimer);
    Tm_Fill->start();
}

void TFrm_RecvBuddy::BuildControls()
{
    const QString caption = FGroupList ? QStringLiteral("멤버 목록 받기 - 그룹 목록") : QStringLiteral("멤버 목록 받기 - 멤버 목록");
    SetCaptionText(caption);
    setWindowTitle(caption);
    resize(340, 420);
    setMinimumSize(300, 300);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 30, 8, 8);
    Lbl_Sender = new QLabel(QStringLiteral("보낸 사람 : %1").arg(SenderCaption()), this);
    Lbl_Sender->setObjectName(QStringLiteral("Lbl_Sender"));
    // The caption may contain a name taken from the packet; as plain text, any markup characters
    // in it are shown as typed.
    Lbl_Sender->setTextFormat(Qt::PlainText);
    root->addWidget(Lbl_Sender);
    LV_Buddy = new QTreeWidget(this);
    LV_Buddy->setObjectName(QStringLiteral("LV_Buddy"));
    LV_Buddy->setRootIsDecorated(false);
    LV_Buddy->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV_Buddy->setHeaderLabels({FGroupList ? QStringLiteral("그룹 정보") : QStringLiteral("멤버 정보")});
    root->addWidget(LV_Buddy, 1);
    Lbl_Count = new QLabel(this);
    Lbl_Count->setObjectName(QStringLiteral("Lbl_Count"));
    root->addWidget(Lbl_Count);
    Lbl_Hint = new QLabel(QStringLiteral("등록할 항목을 선택한 후 \"등록\" 버튼을 누르세요."), this);
    Lbl_Hint->setObjectName(QStringLiteral("Lbl_Hint"));
    root->addWidget(Lbl_Hint);
    auto *buttons = new QHBoxLayout;
    Chb_All = new QCheckBox(QStringLiteral("모두 선택"), this);
    Chb_All->setObjectName(QStringLiteral("Chb_All"));
    // Matches the state that Tm_FillTimer leaves behind, with all rows selected.
    Chb_All->setChecked(true);
    buttons->addWidget(Chb_All);
    buttons->addStretch(1);
    Btn_OK = new QPushButton(QStringLiteral("등록"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(QStringLiteral("취소"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    root->addLayout(buttons);

    Pmu_Regist = new QMenu(this);
    Pmu_Regist->setObjectName(QStringLiteral("Pmu_Regist"));
    QAction *newGroup = Pmu_Regist->addAction(QStringLiteral("새 그룹에 추가(&N)..."));
    newGroup->setObjectName(QStringLiteral("Mi_NewGroup"));
    Mi_ExistGroup = Pmu_Regist->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
    Mi_ExistGroup->setObjectName(QStringLiteral("Mi_ExistGroup"));
    connect(newGroup, &QAction::triggered, this, &TFrm_RecvBuddy::Mi_NewGroupClick);
    // The submenu is rebuilt at each opening, so it follows the groups as they are at that moment.
    // The callback converts the group id with Field because AddToGroup hands it on unchanged.
    connect(Mi_ExistGroup, &QMenu::aboutToShow, this, [this] {
        Mi_ExistGroup->clear();
        if (FContext.Main)
            FContext.Main->BuildGroupSubMenu(
                Mi_ExistGroup, QByteArray(), [this](const TGroupInfo &group) { AddToGroup(Field(group.GroupID())); }, true,
                true, false);
    });

    connect(Chb_All, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            LV_Buddy->selectAll();
        else
            LV_Buddy->clearSelection();
    });
    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_RecvBuddy::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QWidget::close);
}

// A sender found in the buddy list gets the caption used for that buddy. For others the caption is
// put together from the id and name in the packet and, where the id has an organisation prefix,
// that organisation's name and order.
QString TFrm_RecvBuddy::SenderCaption() const
{
    QString caption;
    if (UserInfo) {
        if (const TBuddyInfo *known = UserInfo->BuddyList().FindBuddy(FHeader.SenderID, "-1", KindSet({1, 2, 3}))) {
            TBuddyInfoList::GetMemberCaption(known, caption);
            return caption;
        }
    }
    QByteArray orgCode, id, orgName, orgOrder;
    SplitIDPrefix(FHeader.SenderID, orgCode, id);
    if (FContext.Main && !orgCode.isEmpty()) {
        FContext.Main->GetTopClassName(orgCode, orgName);
        FContext.Main->GetTopClassOrder(orgCode, orgOrder);
    }
    TBuddyInfoList::GetDisplayNameById(FHeader.SenderID, FHeader.SenderName, orgName, orgOrder, caption);
    return caption;
}

// Rebuilds the tree and FRows together, since an index stored in a row fits only the FRows it was
// made from.
void TFrm_RecvBuddy::Tm_FillTimer()
{
    LV_Buddy->clear();
    FRows = FGroupList ? BuddyListTransfer::ParseGroupList(FText) : BuddyListTransfer::ParseMemberList(FText);
    int members = 0;
    QList<QTreeWidgetItem *> items;
    for (size_t i = 0; i < FRows.size(); ++i) {
        const auto &row = FRows[i];
        auto *item = new QTreeWidgetItem;
        QString caption = Cp949::toUnicode(row.Caption);
        if (FGroupList) {
            // A group named "Sales" with a MemberCount of 3 is shown as "Sales (3명)".
            caption += QStringLiteral(" (%1명)").arg(row.MemberCount);
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
            item->setForeground(0, QColor(0x2F, 0x2F, 0x2F));
        }
        members += row.MemberCount;
        item->setText(0, caption);
        if (FContext.Main)
            item->setIcon(0, FContext.Main->StatusImage(RowImage(row)));
        // Stored before sortItems moves the rows: the record at index 4 may end up first on screen
        // and still carries 4.
        item->setData(0, RowIndexRole, int(i));
        items.append(item);
    }
    LV_Buddy->addTopLevelItems(items);
    LV_Buddy->sortItems(0, Qt::AscendingOrder);
    LV_Buddy->selectAll();
    Lbl_Count->setText(FGroupList ? QStringLiteral("%1개의 그룹, %2명의 멤버 정보가 도착했습니다.")
                                        .arg(FRows.size())
                                        .arg(members)
                                  : QStringLiteral("%1명의 멤버 정보가 도착했습니다.)").arg(FRows.size()));
}

int TFrm_RecvBuddy::RowImage(const BuddyListTransfer::TReceivedRow &row) const
{
    // A group's closed folder; a member as the tree shows a known person, else as offline.
    constexpr int GroupImage = 0, UnknownPersonImage = 6;
    if (FGroupList)
        return GroupImage;
    // In a member row the first entry of Members is the person. No UserInfo, empty Members or an
    // id not found gives null here, which ends in UnknownPersonImage.
    const TBuddyInfo *known = UserInfo && !row.Members.empty()
                                  ? UserInfo->BuddyList().FindBuddy(row.Members.front().first, "-1", KindSet({1, 2, 3}))
                                  : nullptr;
    return known && FContext.Main ? FContext.Main->GetStatusImageIndex(*known) : UnknownPersonImage;
}

// The pointers lead into FRows and hold only until Tm_FillTimer assigns it again, so use them at
// once and do not store them.
std::vector<const BuddyListTransfer::TReceivedRow *> TFrm_RecvBuddy::SelectedRows() const
{
    std::vector<const BuddyListTransfer::TReceivedRow *> rows;
    for (int i = 0; i < LV_Buddy->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = LV_Buddy->topLevelItem(i);
        const int index = item->data(0, RowIndexRole).toInt();
        if (item->isSelected() && index >= 0 && index < int(FRows.size()))
            rows.push_back(&FRows[size_t(index)]);
    }
    return rows;
}

void TFrm_RecvBuddy::Btn_OKClick()
{
    // With nothing selected the window stays open and no menu appears.
    if (SelectedRows().empty())
        return;
    if (FGroupList) {
        RegisterGroups();
        return;
    }
    Pmu_Regist->popup(Btn_OK->mapToGlobal(QPoint(0, Btn_OK->height())));
}

void TFrm_RecvBuddy::RegisterGroups()
{
    // Nothing can be sent without these two, and the window then stays open.
    if (!FContext.Main || !UserInfo)
        return;
    // One command goes out per group. A group whose members were all left out by Registrable is
    // still sent, with an empty member list.
    for (const auto *row : SelectedRows()) {
        TArrBuddyInfo buddies;
        for (const auto &member : row->Members)
            if (Registrable(member.first))
                buddies.push_back(NewBuddy(member.first));
        QByteArray name;
        UserInfo->GroupList().GetNewGroupName(&row->Caption, 1, name);
        // The main window sends the group's members once the server has made it.
        FContext.Main->SendGAD("1", Field(name), QByteArray(), buddies, "1");
    }
    close();
}

void TFrm_RecvBuddy::Mi_NewGroupClick()
{
    TArrBuddyInfo buddies;
    // Rows without a person and the user's own entry are skipped. If nobody remains, the form is
    // not opened, but the window closes all the same.
    for (const auto *row : SelectedRows())
        if (!row->Members.empty() && Registrable(row->Members.front().first))
            buddies.push_back(NewBuddy(row->Members.front().first));
    if (FContext.Contacts && !buddies.empty())
        FContext.Contacts->ShowAddGroupForm("3", buddies, QByteArray());
    close();
}

// groupId arrives already in UTF-8, so only the member ids are converted here.
void TFrm_RecvBuddy::AddToGroup(const QByteArray &groupId)
{
    if (FContext.Main) {
        for (const auto *row : SelectedRows()) {
            if (row->Members.empty() || !Registrable(row->Members.front().first))
                continue;
            // A result of zero or less ends the loop: if the third of five rows fails, the first
            // two have been sent and the last two are not tried.
            if (FContext.Main->SendBAD(Field(row->Members.front().first), groupId, "3", 0) <= 0)
                break;
        }
    }
    close();
}
