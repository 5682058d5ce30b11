#pragma once
// The tree views of the buddy and organisation tabs, the coalesced repaint of the centre page
// and the view settings of the buddy tree.

#include <QTreeView>

class QMimeData;
#include <functional>
#include <map>
#include <vector>

class QTimer;
class TBuddyTreeModel;
class TUserInfo;

// A tree over a TBuddyTreeModel: group nodes open and close as their records say, and
// keys, scrolling and the wheel ask for the deferred repaint.
class TBuddyTreeView : public QTreeView
{
    Q_OBJECT
public:
    TBuddyTreeView(const QString &objectName, QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    // Whether the point lies on the node's check box, toggling the box when toggle is set. A
    // click there neither selects nor opens anything (only the left button toggles); a double
    // click there counts as one click.
    std::function<bool(const QModelIndex &node, const QPoint &point, bool toggle)> CheckBoxClick;
    // Node drags: the data of a drag of the selected nodes from the point the mouse went down
    // (null: no drag), the end of that drag (dropped or not), and whether data dropped at a
    // point is accepted, carrying out the drop when drop is set.
    std::function<QMimeData *(const QModelIndexList &nodes, const QPoint &pressPoint)> DragData;
    std::function<void()> DragEnded;
    std::function<bool(const QMimeData *data, const QPoint &point, bool drop, bool copy)> DropAt;
    // Files from outside: entering, moving over a point, dropped at a point; any drag leaving.
    std::function<void()> FilesEntered, DragLeft;
    std::function<void(const QPoint &point)> FilesOver;
    std::function<void(const QStringList &files, const QPoint &point)> FilesDropped;
    // The local files a drag carries; empty for anything else.
    static QStringList LocalFiles(const QMimeData *data);
    // A key on the current node; true when it was handled (Enter, Delete of the buddy tree).
    std::function<bool(int key, const QModelIndex &node)> NodeKey;

signals:
    void refreshWanted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ApplyExpanded(const QModelIndex &parent, int first, int last);
    void SetExpandedFlag(const QModelIndex &index, bool expanded);
    TBuddyTreeModel *FModel = nullptr;
    QPoint FPressPoint;
};

// Tm_MainTreeviewRefresh: one repaint 500 ms after the last request, of the views of the page
// the centre shows then.
class TMainTreeviewRefresh : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 500;
    // currentPage tells which page of the centre control is shown.
    explicit TMainTreeviewRefresh(std::function<int()> currentPage, QObject *parent = nullptr);
    void SetPageViews(int page, std::vector<QAbstractItemView *> views);
    void RequestTreeRefresh();
    // The Refresh rule of the tree updates: only while the buddy or organisation page shows.
    void RefreshIfTreeShown();
    QTimer *Timer() const { return FTimer; }
    int RepaintCount() const { return FRepaints; }

private:
    void Tm_MainTreeviewRefreshTimer();
    std::function<int()> FCurrentPage;
    std::map<int, std::vector<QAbstractItemView *>> FViews;
    QTimer *FTimer;
    int FRepaints = 0;
};

// The view settings of the buddy tree: each setter stores its value and updates the trees;
// the same value again changes nothing.
class TBuddyTreeOptions
{
public:
    struct THooks
    {
        // The group items of the buddy popup are usable only while arranged by groups.
        std::function<void(bool enabled)> EnableGroupItems;
        std::function<void(int style)> CheckStyleItem;
        std::function<void(bool on)> CheckStyleStatusItem;
        // Every open window and plug-in redraws its names.
        std::function<void()> BroadcastDisplay;
        std::function<void()> BuildTeamTree;
        std::function<void()> ScrollToTop;
    };
    TBuddyTreeOptions(TUserInfo &user, TBuddyTreeModel &buddies, TBuddyTreeModel *team, THooks hooks);

    void SetBuddyAlign(int value);
    void SetBuddyView(int value);
    void SetBuddyStyle(int value);
    void SetBuddyStyleStatus(bool value);
    void SetBuddyViewOption3(int value);
    void SetBuddyViewOption4(int value, const QByteArray &curTeamCode);

private:
    void Redraw();
    TUserInfo &FUser;
    TBuddyTreeModel &FBuddies;
    TBuddyTreeModel *FTeam;
    THooks FHooks;
};
