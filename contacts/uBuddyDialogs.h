#pragma once
// The buddy dialogs: deleting a buddy (TFrm_DeleteBuddy) and answering another user's request
// to add the user (TFrm_RequestBuddyState). Open ones are found again by their values.

#include "contacts/ContactsDialog.h"

class QCheckBox;
class QMenu;

class TFrm_DeleteBuddy : public TContactsDialog
{
    Q_OBJECT
public:
    // Record texts; blockedFlag "Y"/"N".
    TFrm_DeleteBuddy(QWidget *AOwner, const TContactsContext &context, const QByteArray &id, const QByteArray &name,
                     const QByteArray &blockedFlag, const QByteArray &groupId);

    static TFrm_DeleteBuddy *FindForm(const QByteArray &id, const QByteArray &name, const QByteArray &blockedFlag,
                                      const QByteArray &groupId);

    QLabel *Lbl_Info = nullptr;
    QCheckBox *Chb_Block = nullptr;

    void Btn_OKClick() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QByteArray FId, FGroupId;
};

class TFrm_RequestBuddyState : public TContactsDialog
{
    Q_OBJECT
public:
    // Protocol texts (UTF-8) as the notice carried them; text3 and text6 are kept, not used.
    TFrm_RequestBuddyState(QWidget *AOwner, const TContactsContext &context, const QByteArray &text3,
                           const QByteArray &text6, const QByteArray &requesterId, const QByteArray &requesterName);

    // The open dialog of the current login for that requester.
    static TFrm_RequestBuddyState *FindForm(const QByteArray &requesterId);

    QLabel *Lbl_Info = nullptr;
    QCheckBox *Chb_AddBuddy = nullptr;
    QMenu *Pum_AddGroup = nullptr;

    void Btn_OKClick() override;
    // The menu's two ways of accepting with the buddy added.
    void AddToNewGroup();
    void AddToGroup(const QByteArray &groupId);

private:
    void FillGroupMenu();

    QByteArray FRequesterId;
};
