#pragma once
// What a tree drags when the user drags buddies, members or groups: one TNodeDragObject per
// selected node, chained through Next. The first object of a chain carries the drag image (the
// node's icon and caption). A chain travels in TNodeDragMimeData, which owns it, so it lives
// exactly as long as the drag; drop targets read it with TNodeDragMimeData::Chain.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QCursor>
#include <QFont>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <variant>

class TNodeDragObject
{
public:
    // The node's record (owned by its list, valid while the drag runs) or the list's own item.
    using TNodeData = std::variant<std::monostate, const TBuddyInfo *, const TGroupInfo *, const void *>;
    // Cursor numbers of a drag: the main window's drag cursors and the no-drop cursor.
    enum TDragCursor { crNoDrop = -1, crDragMove = 1, crDragCopy = 2 };

    // HotSpot is accepted for the callers' sake and always becomes (0, 0).
    TNodeDragObject(QWidget *Control, const QFont &Font, const QPixmap &Bitmap, const QString &Caption, int StateIndex,
                    TNodeData NodeData, const QRect &NodeRect, QPoint HotSpot, bool MakeDragImage);
    // Frees the rest of the chain too.
    ~TNodeDragObject();
    TNodeDragObject(const TNodeDragObject &) = delete;
    TNodeDragObject &operator=(const TNodeDragObject &) = delete;

    QPointer<QWidget> Control;
    QFont Font;
    QPixmap Bitmap;
    QString Caption;
    // Tells the drop target the node's kind: 1, 6 and 8 for groups, 2, 7 and 9 for people.
    int StateIndex = 0;
    TNodeData NodeData;
    QRect NodeRect;
    QPoint HotSpot;

    // Links next behind this object and returns it, so a tree appends node after node; null
    // gives null and changes nothing.
    TNodeDragObject *AddNext(std::unique_ptr<TNodeDragObject> next);
    TNodeDragObject *Next() const { return FNext.get(); }

    // The drag image, made when first asked for: white ground made transparent, the icon at
    // (0, 0) and the caption beside it, vertically centred.
    QPixmap GetDragImages();
    bool HasDragImage() const { return !FDragImage.isNull(); }
    // crNoDrop when the target refuses; else crDragCopy with Ctrl held and crDragMove without.
    static int GetDragCursor(bool Accepted, Qt::KeyboardModifiers modifiers);
    static QCursor Cursor(int dragCursor);

    const TBuddyInfo *Buddy() const;
    const TGroupInfo *Group() const;

private:
    std::unique_ptr<TNodeDragObject> FNext;
    QPixmap FDragImage;
};

class TNodeDragMimeData : public QMimeData
{
    Q_OBJECT
public:
    static const QString MimeType;

    explicit TNodeDragMimeData(std::unique_ptr<TNodeDragObject> chain);
    ~TNodeDragMimeData() override;

    TNodeDragObject *First() const { return FChain.get(); }
    // The chain a drag carries, or null when it is no node drag of this program.
    static const TNodeDragObject *Chain(const QMimeData *data);

private:
    std::unique_ptr<TNodeDragObject> FChain;
};
