/*
 * Asks for a group name or a buddy alias and turns OK into at most one command through
 * FContext.Main. Ids stay as record text inside the dialogs and are converted just before sending.
 * Both group dialogs pass the name through GroupNameAllowed, and a refusal keeps the dialog open
 * for another try. In the other cases OK closes the dialog, even if there was nothing to send.
 */
#include "contacts/uGroupDialogs.h"

#include "core/Cp949.h"
#include "core/GroupInfoList.h"
#include "core/UserInfo.h"
#include "protocol/MainWindowServices.h"

#include <QLabel>
#include <QLineEdit>

namespace {

QByteArray Utf8(const QByteArray &recordText)
{
    return Cp949::toUnicode(recordText).toUtf8();
}

} // namespace

// parent is read only during construction and just its id is kept, so the pointer need not outlive
// it. Null leaves FParentId empty, which stands for the top level.
TFrm_AddGroup::TFrm_AddGroup(QWidget *AOwner, const TContactsContext &context, const QByteArray &mode,
                             const TArrBuddyInfo &buddies, const TGroupInfo *parent)
    : TContactsDialog(AOwner, context, parent ? QStringLiteral("하위 그룹 만들기") : QStringLiteral("새 그룹 만들기"),
                      307, 150, true)
    , FMode(mode)
    , FBuddies(buddies)
    , FParentId(parent ? parent->GroupID() : QByteArray())
{
    setObjectName(QStringLiteral("Frm_AddGroup"));
    Lbl_Info = AddLabel("Lbl_Info", parent ? QLatin1Char('"') + Cp949::toUnicode(parent->Name()) +
                                                 QStringLiteral("\" 하위에 그룹을 만듭니다.")
                                           : QStringLiteral("새로운 그룹을 만듭니다."));
    AddLabel("Lbl_GroupName", QStringLiteral("그룹명 : "));
    QByteArray name;
    // The group list works on record text, so the base name is converted before it is handed over.
    // It also serves as the suggestion when there is no UserInfo or no name comes back.
    const QByteArray base = Cp949::fromUnicode(QStringLiteral("새 그룹"));
    if (UserInfo)
        UserInfo->GroupList().GetNewSubGroupName(FParentId, &base, 1, name);
    Edt_GroupName = AddEdit("Edt_GroupName", Cp949::toUnicode(name.isEmpty() ? base : name));
}

void TFrm_AddGroup::Btn_OKClick()
{
    // A name that is allowed but reported as empty closes the dialog without a command.
    bool empty = false;
    if (!GroupNameAllowed(FParentId, Edt_GroupName->text(), &empty))
        return;
    // The name is tested trimmed but sent as typed.
    if (!empty && FContext.Main)
        FContext.Main->SendGAD("1", Edt_GroupName->text().toUtf8(), Utf8(FParentId), FBuddies, FMode);
    close();
}

TFrm_ReplaceGroup::TFrm_ReplaceGroup(QWidget *AOwner, const TContactsContext &context, const QByteArray &parentId,
                                     const QByteArray &groupId, const QByteArray &name)
    : TContactsDialog(AOwner, context, QStringLiteral("그룹 이름 바꾸기"), 307, 150, true)
    , FParentId(parentId)
    , FGroupId(groupId)
    , FName(Cp949::toUnicode(name))
{
    setObjectName(QStringLiteral("Frm_ReplaceGroup"));
    AddLabel("Lbl_Info", QStringLiteral("변경할 그룹명을 입력하세요."));
    Edt_GroupName = AddEdit("Edt_GroupName", FName);
}

void TFrm_ReplaceGroup::Btn_OKClick()
{
    // The unchanged name exists too, so renaming a group to itself is refused.
    bool empty = false;
    if (!GroupNameAllowed(FParentId, Edt_GroupName->text(), &empty))
        return;
    if (!empty && Edt_GroupName->text() != FName && FContext.Main)
        FContext.Main->SendGRN("1", Utf8(FGroupId), Edt_GroupName->text().toUtf8());
    close();
}

TFrm_ChangeNick::TFrm_ChangeNick(QWidget *AOwner, const TContactsContext &context, const QByteArray &buddyId,
                                 const QByteArray &nick)
    : TContactsDialog(AOwner, context, QStringLiteral("별칭 설정"), 307, 150, false)
    , FBuddyId(buddyId)
    , FStart(Cp949::toUnicode(nick))
{
    setObjectName(QStringLiteral("Frm_ChangeNick"));
    AddLabel("Lbl_Info", QStringLiteral("사용자의 별칭을 설정합니다."));
    Edt_Nick = AddEdit("Edt_Nick", FStart);
}

void TFrm_ChangeNick::Btn_OKClick()
{
    // Compares the text as typed but sends it trimmed: starting from "Kim", entering "Kim " still
    // sends "Kim". Unlike a group name, an emptied field is sent, as an empty alias.
    if (Edt_Nick->text() != FStart && FContext.Main)
        FContext.Main->SendBNK(Utf8(FBuddyId), Edt_Nick->text().trimmed().toUtf8());
    close();
}
