#pragma once
// The popups of the buddy tree's nodes: a buddy group, a buddy, a distributed group and its
// member. Each prepares itself for the selected node as it opens (which items show, which are
// usable, the floating caption, the node marked for the commands) and runs the commands of the
// buddy tab.

#include <QModelIndex>
#include <QObject>

class QMenu;
class QAction;
class QAbstractItemView;
class TBuddyTreeModel;
class TFrm_Main_Orlin;

class TBuddyPopups : public QObject
{
    Q_OBJECT
public:
    TBuddyPopups(TFrm_Main_Orlin &window, TBuddyTreeModel &buddies, QAbstractItemView &view);

    // The popup of the node's state (none for the pseudo-groups), prepared for it.
    QMenu *PopupFor(int state);
    QMenu *Pmu_Buddy_PopGroup() const { return FGroup; }
    QMenu *Pmu_Buddy_PopBuddy() const { return FBuddy; }
    QMenu *Pmu_Buddy_PopDistGroup() const { return FDistGroup; }
    QMenu *Pmu_Buddy_PopDistBuddy() const { return FDistBuddy; }

    void Pmu_Buddy_PopGroupPopup();
    void Pmu_Buddy_PopBuddyPopup();
    void Pmu_Buddy_PopDistBuddyPopup();

private:
    QMenu *NewMenu(const char *name);
    QAction *Item(QMenu *menu, const char *name, const char *caption);
    // A game submenu, rebuilt from the game list whenever it opens.
    void AddRunGameMenu(QMenu *popup, const char *name, const char *caption, bool groupMode);
    template<class Run> QAction *Command(QMenu *menu, const char *name, const char *caption, Run run);
    QAction *Find(QMenu *menu, const char *name) const;
    QModelIndex Selected(int state) const;
    void MarkOnly(const QModelIndex &node, bool withMembers);

    TFrm_Main_Orlin &FWindow;
    TBuddyTreeModel &FBuddies;
    QAbstractItemView &FView;
    QMenu *FGroup = nullptr;
    QMenu *FBuddy = nullptr;
    QMenu *FDistGroup = nullptr;
    QMenu *FDistBuddy = nullptr;
};
