#pragma once
// Handing part of the buddy list to colleagues (TFrm_SendBuddy): whole buddy groups (mode 0) or
// single buddies (mode 1) are moved from the offer list into the selection list, receivers are
// added by the picker or by dropping buddies and groups anywhere on the window, and the send
// button hands one DAT message to each receiver who is online and has not blocked the user.
// Other windows (the organisation chart) use it as a drop target through CanDropNodes and
// DropNodes.

#include "contacts/ContactsContext.h"
#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"
#include "core/uListFormBase.h"

#include <QByteArrayList>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TNodeDragObject;

class TFrm_SendBuddy : public TListFormBase
{
    Q_OBJECT
public:
    static constexpr int MaxReceivers = 50;
    static constexpr int MaxMemberIds = 500;
    // The item data of a list row: its index among the rows' records.
    static constexpr int RowRole = Qt::UserRole + 1;

    TFrm_SendBuddy(QWidget *AOwner, const TContactsContext &context, int Mode);

    int Mode() const { return FMode; }
    // A messenger id, confirmed, not blocked by the user and online.
    static bool IsEligible(const TBuddyInfo &buddy);

    // The new number of receivers, or -1 when the window holds as many as it takes (the person
    // is told). A person without id or already a receiver is not added.
    int AddRecipient(const TBuddyInfo &buddy, bool notify = true);
    int RemoveRecipient(const TBuddyInfo &buddy);
    // Rebuilds the receiver tree, the caption and the receiver count from the receivers.
    void DisplayBuddyCount();
    int ReceiverCount() const;
    const TArrBuddyInfo &Receivers() const { return FReceivers; }
    const QByteArrayList &MemberIds() const { return FMemberIds; }

    // Dropped tree nodes: whether the first would be taken, and taking the chain.
    bool CanDropNodes(const TNodeDragObject *chain) const;
    void DropNodes(const TNodeDragObject *chain);

    // The text of the selection list as it would be sent.
    QByteArray BuildPayload() const;

    // Controls, named as the window's.
    QTreeWidget *TV_Recv = nullptr, *LV_Offer = nullptr, *LV_Select = nullptr;
    QLabel *Lbl_Recv = nullptr, *Lbl_Count = nullptr, *Lbl_Offer = nullptr, *Lbl_Select = nullptr;
    QPushButton *Btn_AddRecv = nullptr, *Btn_DelRecv = nullptr, *Btn_Right = nullptr, *Btn_Left = nullptr,
                *Btn_Send = nullptr, *Btn_Close = nullptr;
    QMenu *Pmu_Recv = nullptr;
    QTimer *Tm_Fill = nullptr;

    void Tm_FillTimer();
    // Moves the selected rows of one list into the other and recounts the member ids.
    void MoveSelected(QTreeWidget *from, QTreeWidget *to);
    void Btn_AddRecvClick();
    void Btn_DelRecvClick();
    // False when a check refused the send (the person was told).
    bool Btn_SendClick();

protected:
    void ChangeBuddyStatus(TBuddyStatus &Status) override;
    void ChangeBuddyDisplay() override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    QWidget *BuildLists();
    void BuildReceiverMenu();
    void RebuildMemberIds();
    void ShowCounts();
    void Message(const QString &text) { FContext.Message(this, text); }
    bool IsReceiver(const QByteArray &id) const;
    void DropGroup(const TGroupInfo &group, int state);
    const TBuddyInfo *SelectedReceiver() const;
    // The record a list row carries (mode 1) or its group (mode 0); null when it has none.
    const TBuddyInfo *RowBuddy(const QTreeWidgetItem *row) const;
    const TGroupInfo *RowGroup(const QTreeWidgetItem *row) const;
    QIcon StatusIcon(const TBuddyInfo &buddy) const;

    TContactsContext FContext;
    int FMode = 0;
    TArrBuddyInfo FReceivers;
    QSet<QByteArray> FListedIds;
    QByteArrayList FMemberIds;
    // What the list rows carry: an index into these.
    std::vector<TBuddyInfo> FRowBuddies;
    std::vector<TGroupInfo> FRowGroups;
};
