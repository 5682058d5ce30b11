#pragma once
// A tree of group and person nodes over a window's own group and buddy lists, with the tick boxes
// of the main window's trees: the marks live in the records and follow the one set of mark rules
// (core/TreeChecks.h). Each node carries its state (1, 6, 8 groups; 2, 7, 9 persons) and a pointer
// to its record; the owner removes a node before it frees the record. Captions are drawn from the
// records when painted, so presence and counts need no per-node update.

#include "core/TreeChecks.h"

#include <QTreeWidget>

class TBuddyInfoList;
class TGroupInfoList;
#include <functional>

class TMarkTreeWidget : public QTreeWidget, public TMarkTree
{
    Q_OBJECT
public:
    static constexpr int StateRole = Qt::UserRole + 1;
    static constexpr int RecordRole = Qt::UserRole + 2;
    // The width of the tick box at the left of a node.
    static constexpr int TickWidth = 18;
    // Node states of an organisation chart.
    static constexpr int StateUnit = 8;
    static constexpr int StateMember = 9;

    explicit TMarkTreeWidget(QWidget *parent = nullptr);

    QTreeWidgetItem *AddGroupItem(QTreeWidgetItem *parent, TGroupInfo &group, int state);
    QTreeWidgetItem *AddPersonItem(QTreeWidgetItem *parent, TBuddyInfo &buddy, int state);
    static bool IsPersonState(int state) { return state == 2 || state == 7 || state == 9; }
    int StateOf(const QTreeWidgetItem *item) const;
    TBuddyInfo *BuddyOf(const QTreeWidgetItem *item) const;
    TGroupInfo *GroupOf(const QTreeWidgetItem *item) const;
    // Every node in tree order.
    QList<QTreeWidgetItem *> AllItems() const;
    QTreeWidgetItem *ItemAt(const QModelIndex &index) const { return itemFromIndex(index); }
    QModelIndex IndexOf(QTreeWidgetItem *item) const { return indexFromItem(item); }

    // The text drawn for a node; the default is the record's name.
    std::function<QString(const QTreeWidgetItem *item)> CaptionOf;
    // The status picture of a person, when the owner has one.
    std::function<QIcon(const TBuddyInfo &buddy)> IconOf;

    // The chart of one organisation: its units (kind 3) under their parents as far as those came
    // first in the list, else at the top, each with its members; then sorted.
    void BuildOrganisation(TGroupInfoList &groups, TBuddyInfoList &buddies, const QByteArray &orgCode);
    // Persons before groups at every level; persons by the chart's member order, units by theirs.
    void SortOrganisation();
    void SortNodes(const std::function<bool(const TBuddyInfo &, const TBuddyInfo &)> &personLess,
                   const std::function<bool(const TGroupInfo &, const TGroupInfo &)> &groupLess);

    // A click on a node's tick box: the mark rules of the main window's trees.
    void ClickTickBox(QTreeWidgetItem *item);
    void ClearMarks();

    // TMarkTree
    const QAbstractItemModel &MarkModel() const override { return *model(); }
    int StateAt(const QModelIndex &index) const override { return StateOf(itemFromIndex(index)); }
    TBuddyInfo *BuddyAt(const QModelIndex &index) const override { return BuddyOf(itemFromIndex(index)); }
    TGroupInfo *GroupAt(const QModelIndex &index) const override { return GroupOf(itemFromIndex(index)); }

signals:
    void marksChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A release counts only after a press in this tree.
    bool FPressed = false;
};
