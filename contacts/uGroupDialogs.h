#pragma once
// The buddy-group dialogs: a new group (TFrm_AddGroup), a group's new name (TFrm_ReplaceGroup)
// and a buddy's alias (TFrm_ChangeNick). Each ends in one session command of the main window.
// Record texts (code page 949) come in; commands carry UTF-8.

#include "contacts/ContactsDialog.h"
#include "core/BuddyInfoRecord.h"

#include <optional>

class TGroupInfo;

class TFrm_AddGroup : public TContactsDialog
{
    Q_OBJECT
public:
    // mode: GAD's state for the buddies ("3" accepts their requests); parent: none for a
    // top-level group.
    TFrm_AddGroup(QWidget *AOwner, const TContactsContext &context, const QByteArray &mode,
                  const TArrBuddyInfo &buddies, const TGroupInfo *parent);

    QLabel *Lbl_Info = nullptr;
    QLineEdit *Edt_GroupName = nullptr;

    void Btn_OKClick() override;

private:
    QByteArray FMode;
    TArrBuddyInfo FBuddies;
    QByteArray FParentId; // record text
};

class TFrm_ReplaceGroup : public TContactsDialog
{
    Q_OBJECT
public:
    TFrm_ReplaceGroup(QWidget *AOwner, const TContactsContext &context, const QByteArray &parentId,
                      const QByteArray &groupId, const QByteArray &name);

    QLineEdit *Edt_GroupName = nullptr;

    void Btn_OKClick() override;

private:
    QByteArray FParentId, FGroupId;
    QString FName;
};

class TFrm_ChangeNick : public TContactsDialog
{
    Q_OBJECT
public:
    TFrm_ChangeNick(QWidget *AOwner, const TContactsContext &context, const QByteArray &buddyId,
                    const QByteArray &nick);

    QLineEdit *Edt_Nick = nullptr;

    void Btn_OKClick() override;

private:
    QByteArray FBuddyId;
    QString FStart;
};
