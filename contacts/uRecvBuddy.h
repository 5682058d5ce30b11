#pragma once
// A member list another user sent (TFrm_RecvBuddy): its groups or members as rows; the user picks
// rows and registers them as new buddy groups or into groups of his own, through the main
// window's group and buddy commands. One window per received list; nothing is kept until then.

#include "protocol/BuddyListTransfer.h"
#include "contacts/ContactsContext.h"
#include "core/uListFormBase.h"
#include "protocol/DatPacket.h"

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class TDatPacketData;

class TFrm_RecvBuddy : public TListFormBase
{
    Q_OBJECT
public:
    TFrm_RecvBuddy(QWidget *AOwner, const TContactsContext &context, const TDatPacketData &Data);

    bool IsGroupList() const { return FGroupList; }

    QLabel *Lbl_Sender = nullptr, *Lbl_Count = nullptr, *Lbl_Hint = nullptr;
    QTreeWidget *LV_Buddy = nullptr;
    QCheckBox *Chb_All = nullptr;
    QPushButton *Btn_OK = nullptr, *Btn_Cancel = nullptr;
    QMenu *Pmu_Regist = nullptr, *Mi_ExistGroup = nullptr;
    QTimer *Tm_Fill = nullptr;

    void Tm_FillTimer();
    void Btn_OKClick();
    // Member list: the selected members as buddy records into a new group, or into an existing one.
    void Mi_NewGroupClick();
    void AddToGroup(const QByteArray &groupId);

private:
    void BuildControls();
    QString SenderCaption() const;
    // The selected rows' records in row order (group list: the parsed rows).
    std::vector<const BuddyListTransfer::TReceivedRow *> SelectedRows() const;
    // The picture of a row: the buddy tree's, from the picture list the main window holds.
    int RowImage(const BuddyListTransfer::TReceivedRow &row) const;
    void RegisterGroups();

    TContactsContext FContext;
    TDatPacket FHeader;
    QByteArray FText;
    bool FGroupList = true;
    std::vector<BuddyListTransfer::TReceivedRow> FRows;
};
