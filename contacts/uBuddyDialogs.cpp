/*
 * Implements two small dialogs that answer by sending commands to the server: one deletes a buddy,
 * the other accepts or refuses someone's request to add the person. Each sets a Key built from its
 * subject, and its FindForm rebuilds the same key to find a dialog already open for it. The delete
 * dialog holds CP949 record text and converts it on sending, while the request dialog holds UTF-8
 * and sends it as it is. An acceptance that also adds the buddy goes on through a group menu
 * before anything is sent.
 */
#include "contacts/uBuddyDialogs.h"

#include "contacts/ContactsServices.h"
#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "core/uType.h"
#include "protocol/MainWindowServices.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The separator keeps the fields apart, so "ab" with "c" differs from "a" with "bc", and hex turns
// arbitrary CP949 bytes into plain ASCII. For a, b, 0 and 1 the key is 61016201300131.
QString DeleteKey(const QByteArray &id, const QByteArray &name, const QByteArray &flag, const QByteArray &groupId)
{
    return QString::fromLatin1(QByteArrayList{id, name, flag, groupId}.join('\x01').toHex());
}

QByteArray Utf8(const QByteArray &recordText)
{
    return Cp949::toUnicode(recordText).toUtf8();
}

} // namespace

TFrm_DeleteBuddy::TFrm_DeleteBuddy(QWidget *AOwner, const TContactsContext &context, const QByteArray &id,
                                   const QByteArray &name, const QByteArray &blockedFlag, const QByteArray &groupId)
    : TContactsDialog(AOwner, context, QStringLiteral("멤버 삭제"), 245, 138, true)
    , FId(id)
    , FGroupId(groupId)
{
    setObjectName(QStringLiteral("Frm_DeleteBuddy"));
    Key = DeleteKey(id, name, blockedFlag, groupId);
    Lbl_Info = AddLabel("Lbl_Info", QStringLiteral("%1 님을 삭제하시겠습니까?").arg(Cp949::toUnicode(name)));
    Chb_Block = new QCheckBox(QStringLiteral("삭제와 동시에 차단합니다."), this);
    Chb_Block->setObjectName(QStringLiteral("Chb_Block"));
    // A buddy who is already blocked starts with the box ticked, so plain confirming keeps asking
    // for the block.
    Chb_Block->setChecked(YNToBool(blockedFlag));
    Body->addWidget(Chb_Block);
}

// Matches only when all four values equal those given to the constructor; the same buddy in
// another group or with another block flag counts as a different dialog.
TFrm_DeleteBuddy *TFrm_DeleteBuddy::FindForm(const QByteArray &id, const QByteArray &name,
                                             const QByteArray &blockedFlag, const QByteArray &groupId)
{
    return qobject_cast<TFrm_DeleteBuddy *>(
        TModalFormBase::FindForm(QStringLiteral("TFrm_DeleteBuddy"), DeleteKey(id, name, blockedFlag, groupId)));
}

void TFrm_DeleteBuddy::Btn_OKClick()
{
    if (FContext.Main)
        FContext.Main->SendBDE(Utf8(FId), Utf8(FGroupId), Chb_Block->isChecked() ? QByteArray("1") : QByteArray(),
                               false);
    close();
}

void TFrm_DeleteBuddy::keyPressEvent(QKeyEvent *event)
{
    // Enter anywhere in the dialog deletes.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Btn_OKClick();
        return;
    }
    TContactsDialog::keyPressEvent(event);
}

// The first two byte arrays are accepted but not used. The requester's id and name must be UTF-8,
// unlike the CP949 arguments of the delete dialog.
TFrm_RequestBuddyState::TFrm_RequestBuddyState(QWidget *AOwner, const TContactsContext &context, const QByteArray &,
                                               const QByteArray &, const QByteArray &requesterId,
                                               const QByteArray &requesterName)
    : TContactsDialog(AOwner, context, QStringLiteral("대화 상대 추가 등록 요청"), 402, 171, true)
    , FRequesterId(requesterId)
{
    setObjectName(QStringLiteral("Frm_RequestBuddyState"));
    Key = QString::fromUtf8(requesterId);
    move(2, 2);
    Lbl_Info = AddLabel(
        "Lbl_Info", QStringLiteral("%1님이 대화상대 추가 요청을 하였습니다.").arg(QString::fromUtf8(requesterName)));
    AddLabel("Lbl_Question", QStringLiteral("수락을 하시겠습니까?"));
    AddLabel("Lbl_Notice", QStringLiteral("요청에 수락을 할 경우 상대방에게 온라인 상태를 알리게 됩니다."));
    Chb_AddBuddy = new QCheckBox(QStringLiteral("수락과 함께 내 대화 상대에 추가합니다."), this);
    Chb_AddBuddy->setObjectName(QStringLiteral("Chb_AddBuddy"));
    Chb_AddBuddy->setChecked(true);
    Body->addWidget(Chb_AddBuddy);
    // Removes the connections the button already has, so that the handler below, which sends the
    // refusal "2" before closing, is the only one left.
    Btn_Cancel->disconnect();
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] {
        if (FContext.Main)
            FContext.Main->SendBSM("2", FRequesterId);
        close();
    });
    Pum_AddGroup = new QMenu(this);
    Pum_AddGroup->setObjectName(QStringLiteral("Pum_AddGroup"));
    QAction *newGroup = Pum_AddGroup->addAction(QStringLiteral("새 그룹에 추가(&N)..."));
    newGroup->setObjectName(QStringLiteral("MI_NewGroup"));
    connect(newGroup, &QAction::triggered, this, &TFrm_RequestBuddyState::AddToNewGroup);
    QMenu *groups = Pum_AddGroup->addMenu(QStringLiteral("기존 그룹에 추가(G)"));
    groups->setObjectName(QStringLiteral("MI_ExistGroup"));
    connect(groups, &QMenu::aboutToShow, this, &TFrm_RequestBuddyState::FillGroupMenu);
    FillGroupMenu();
}

TFrm_RequestBuddyState *TFrm_RequestBuddyState::FindForm(const QByteArray &requesterId)
{
    return qobject_cast<TFrm_RequestBuddyState *>(
        TModalFormBase::FindForm(QStringLiteral("TFrm_RequestBuddyState"), QString::fromUtf8(requesterId)));
}

// Runs once from the constructor and again whenever the submenu opens, so it clears the old
// entries first to avoid duplicates. Only groups of kind 1 are listed.
void TFrm_RequestBuddyState::FillGroupMenu()
{
    QMenu *groups = Pum_AddGroup->findChild<QMenu *>(QStringLiteral("MI_ExistGroup"));
    groups->clear();
    if (!UserInfo)
        return;
    const TGroupInfoList &list = UserInfo->GroupList();
    for (int i = 0; i < list.Count(); ++i) {
        const TGroupInfo *group = list.Item(i);
        if (group->Kind() != 1)
            continue;
        const QByteArray id = Utf8(group->GroupID());
        QAction *item = groups->addAction(Cp949::toUnicode(group->Name()));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { AddToGroup(id); });
    }
}

void TFrm_RequestBuddyState::Btn_OKClick()
{
    // Without the tick, the acceptance "3" goes out at once and the dialog closes. With it, only
    // the menu opens; dismissing that menu sends nothing and leaves the dialog open for another
    // choice.
    if (!Chb_AddBuddy->isChecked()) {
        if (FContext.Main)
            FContext.Main->SendBSM("3", FRequesterId);
        close();
        return;
    }
    Pum_AddGroup->popup(Btn_OK->mapToGlobal(QPoint(0, Btn_OK->height())));
}

void TFrm_RequestBuddyState::AddToNewGroup()
{
    // The acceptance goes out when the new group is asked for; cancelling that dialog leaves
    // the request unanswered.
    TBuddyInfo buddy;
    buddy.SetKind(1);
    // A record holds its id in CP949, so the UTF-8 id is converted back before it goes into the
    // temporary buddy.
    buddy.SetUID(Cp949::fromUnicode(QString::fromUtf8(FRequesterId)));
    if (FContext.Contacts)
        FContext.Contacts->ShowAddGroupForm("3", {buddy}, QByteArray());
    close();
}

void TFrm_RequestBuddyState::AddToGroup(const QByteArray &groupId)
{
    if (FContext.Main) {
        // Two commands go out in this order: the acceptance, then the adding of the requester to
        // the chosen group. The "3" given to SendBAD differs from the "1" used when adding from
        // the search window.
        FContext.Main->SendBSM("3", FRequesterId);
        FContext.Main->SendBAD(FRequesterId, groupId, "3", 0);
    }
    close();
}
