#pragma once
// The school-group directory as a tree: a model over the directory's own nodes (no item per
// node is made, so tens of thousands of members cost nothing to show), the adapter that gives a
// tree view the directory's ticks, clicks, menus, drawing and drags, and the batcher that turns
// opened and selected nodes into one presence request.

#include "contacts/ContactsContext.h"
#include "contacts/SchoolGroupNodes.h"
#include "core/GroupInfoRecord.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTreeView>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QTimer;
class QTreeView;
class TSchoolGroupData;

class TSchoolGroupModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TSchoolGroupModel(TSchoolGroupGroup &root, QObject *parent = nullptr);

    static TSchoolGroupItem *ItemOf(const QModelIndex &index);
    QModelIndex IndexOf(const TSchoolGroupItem *item) const;
    using TNodes = std::vector<std::unique_ptr<TSchoolGroupItem>>;
    // Shows nodes in place of the top-level nodes shown so far, and hands those back.
    TNodes Replace(TNodes nodes);
    TSchoolGroupGroup &Root() const { return FRoot; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TSchoolGroupGroup &FRoot;
};

namespace SchoolGroup {

// Nodes queued within 100 ms become one BSN line; the directory's own batcher, apart from the
// buddy tree's.
class TRequestBSN : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 100;
    using TSendBSN = std::function<void(const QByteArray &ids)>;
    TRequestBSN(TSendBSN send, QObject *parent = nullptr);

    void AddNode(TSchoolGroupItem *node);
    void Clear();
    void OnTimer();
    QTimer *Timer() const { return FTimer; }
    // The ids a node asks for: a member with a record gives its id unless the record is of the
    // user's own department; an expanded unit gives its children's, recursively.
    static void CollectIds(const TSchoolGroupItem &node, const QByteArray &ownDept, QByteArrayList &ids);
    static QByteArray OwnDeptCode();

private:
    TSendBSN FSend;
    QTimer *FTimer;
    std::vector<TSchoolGroupItem *> FNodes;
    QSet<TSchoolGroupItem *> FQueued;
};

} // namespace SchoolGroup

class TSchoolGroupTreeView : public QObject
{
    Q_OBJECT
public:
    static constexpr int IconWidth = 16;
    // The add-to-group limits of one command.
    static constexpr int MaxAddToGroup = 500;
    static constexpr int MaxAddToNewGroup = 100;

    // The owner frees the adapter; it lets go of the tree view if that goes first.
    TSchoolGroupTreeView(TSchoolGroupData &data, const TContactsContext &context, QTreeView *treeView);
    ~TSchoolGroupTreeView() override;

    QTreeView *TreeView() const { return FTree; }
    const TContactsContext &Context() const { return FContext; }
    TSchoolGroupModel &Model() const { return *FModel; }
    // The nodes shown; the controller fills them.
    TSchoolGroupGroup &Root() const { return *FRoot; }
    SchoolGroup::TRequestBSN &Batcher() const { return *FBatcher; }
    // Empties the batcher's queue and shows nodes in place of the old ones, which it hands back
    // (a large tree is freed off the main thread).
    TSchoolGroupModel::TNodes Rebuild(TSchoolGroupModel::TNodes nodes = {});
    TSchoolGroupItem *Selected() const;
    void Select(TSchoolGroupItem *node);

    // What the mouse does (tests call them with points in the view's viewport).
    void LeftDown(const QPoint &point);
    void RightUp(const QPoint &point, const QPoint &globalPos);
    void DoubleClick(const QPoint &point);
    // The drag data of the selected member, or null.
    QMimeData *DragData(const QPoint &pressPoint);

    // The menu actions on the ticked members; each ends by clearing the ticks.
    void OpenMsg();
    void OpenDialog(bool mini);
    void AddToGroup(const TGroupInfo &group);
    void AddToNewGroup();
    void ShowUserInfo();
    void ToggleFloating(const QPoint &globalPos);
    // The user's double-click service on the ticked members.
    void RunService();

    // Raised when a node is selected by the mouse.
    std::function<void(TSchoolGroupItem *)> OnNodeSelected;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FinishAction();
    void PreparePopup(bool member);
    void Repaint();
    QByteArray OwnDept() const;

    TSchoolGroupData &FData;
    TContactsContext FContext;
    QPointer<QTreeView> FTree;
    QPointer<QWidget> FViewport;
    std::unique_ptr<TSchoolGroupGroup> FRoot;
    TSchoolGroupModel *FModel;
    SchoolGroup::TRequestBSN *FBatcher;
    QPoint FPressPoint;
    bool FPressed = false;
};
