#pragma once
// Drags over the buddy tree: person nodes dragged between groups and files dragged in from the
// desktop. While a drag runs, the node it would land on lights up, a collapsed group opens after
// a second of hovering and the tree scrolls when the pointer nears its top or bottom edge. Files
// dropped on a person go to the send-file window for that person; dropped elsewhere, the
// recipient picker asks who gets them.

#include "core/BuddyInfoRecord.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>
#include <functional>

class QMimeData;
class QTimer;
class TBuddyTreeModel;
class TBuddyTreeView;
class TFrm_Main_Orlin;

namespace BuddyDragRules {

// Which way the tree scrolls with the pointer at y of a viewport height high: 0 up (the top two
// pixels), 1 down (the bottom ten), -1 not at all.
int AutoScrollDirection(int y, int height);

// What a file dragged over a node does there: a group-like node becomes the (unlit) target that
// opens after a second; a person lights up only when online, not blocked and, for a buddy,
// accepted; anything else is no target.
enum class TFileTarget { None, Group, Person };
TFileTarget FileTarget(int state, const TBuddyInfo *person);

} // namespace BuddyDragRules

class TBuddyTreeDrag : public QObject
{
    Q_OBJECT
public:
    static constexpr int ExpandDelayMs = 1000;
    static constexpr int AutoScrollMs = 10;
    static constexpr int MaxFileReceivers = 10;

    TBuddyTreeDrag(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, TBuddyTreeView &view);

    // Node drags: the data of a drag of the selected nodes (null: no drag), the pointer over the
    // tree (true when a drop there is accepted) and the drop itself.
    QMimeData *TV_BuddyStartDrag(const QModelIndexList &nodes, const QPoint &pressPoint);
    void TV_BuddyEndDrag();
    bool TV_BuddyDragOver(const QMimeData *data, const QPoint &point);
    bool TV_BuddyDragDrop(const QMimeData *data, const QPoint &point, bool copy);
    bool Dragging() const { return FDragging; }

    // Files from outside.
    void DragEnterFile();
    void DragOverFile(const QPoint &point);
    void DragLeaveFile();
    void DragDropFile(const QStringList &files, const QPoint &point);
    bool FileDragging() const { return FFileDragging; }
    const QStringList &DroppedFiles() const { return FDroppedFiles; }
    // The send-file window for these persons, given the dropped files; null when none opened.
    QWidget *SendDroppedFiles(const TArrBuddyInfo &buddies);

public:
    // The node lit as drop target, and the timers (tests drive their handlers directly).
    void SetDropTarget(const QModelIndex &node, bool start);
    void ClearDropTarget();
    void ExpandDropTarget();
    QModelIndex DropTarget() const { return FDropTargetNode; }
    bool IsLitPerson(const TBuddyInfo &person) const;
    QTimer *Tm_DragOver_ExpandNode() const { return FExpandTimer; }
    QTimer *Tm_DragAutoScroll() const { return FScrollTimer; }
    void Tm_DragOver_ExpandNodeTimer();
    void Tm_DragAutoScrollTimer();

private:
    bool AutoScroll(const QPoint &point);
    void StopAutoScroll();
    void ClearMarks();
    void Light(const QModelIndex &node, bool recurse);
    QModelIndex NodeDropGroup(const QMimeData *data, const QPoint &point, QByteArray &groupId) const;
    bool Acts() const;

    TFrm_Main_Orlin &FWindow;
    TBuddyTreeModel &FBuddies;
    TBuddyTreeView &FView;
    QTimer *FExpandTimer;
    QTimer *FScrollTimer;
    bool FDragging = false;
    bool FFileDragging = false;
    QStringList FDroppedFiles;
    QPersistentModelIndex FDropTargetNode;
    // Lit nodes: groups by their records' TreeFlag, persons by tree handle.
    QSet<quint32> FLitPersons;
    QList<quint32> FLitGroups;
    // The expand timer's tag: a node of its own (unused by the buddy tree) or none.
    bool FExpandTagged = false;
    int FScrollDirection = -1;
};
