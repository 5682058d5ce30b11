/*
 * Links the nodes of one drag into an owning chain, paints the drag picture and picks the cursor.
 * TNodeDragMimeData takes over the chain; a drop target gets it back through Chain and asks Buddy
 * or Group for the record behind each object. Those records are plain pointers and are not freed
 * here.
 */
#include "core/NodeDragObject.h"

#include <QBitmap>
#include <QPainter>

TNodeDragObject::TNodeDragObject(QWidget *Control, const QFont &Font, const QPixmap &Bitmap, const QString &Caption,
                                 int StateIndex, TNodeData NodeData, const QRect &NodeRect, QPoint HotSpot,
                                 bool MakeDragImage)
    : Control(Control)
    , Font(Font)
    , Bitmap(Bitmap)
    , Caption(Caption)
    , StateIndex(StateIndex)
    , NodeData(NodeData)
    , NodeRect(NodeRect)
    , HotSpot(0, 0)
{
    Q_UNUSED(HotSpot);
    if (MakeDragImage)
        GetDragImages();
}

TNodeDragObject::~TNodeDragObject()
{
    // One object at a time: a chain of thousands of selected members must not recurse as deep.
    std::unique_ptr<TNodeDragObject> rest = std::move(FNext);
    // The next object is taken out before the current one is deleted, so each destructor finds its
    // own FNext empty.
    while (rest)
        rest = std::move(rest->FNext);
}

TNodeDragObject *TNodeDragObject::AddNext(std::unique_ptr<TNodeDragObject> next)
{
    if (!next)
        return nullptr;
    // Whatever followed this object goes on behind the new one.
    TNodeDragObject *added = next.get();
    // next may itself be a chain: with A followed by B, adding C followed by D gives A, C, D, B
    // and returns C.
    TNodeDragObject *tail = added;
    while (tail->FNext)
        tail = tail->FNext.get();
    tail->FNext = std::move(FNext);
    FNext = std::move(next);
    return added;
}

QPixmap TNodeDragObject::GetDragImages()
{
    // An image without area could not be painted on, so an empty NodeRect gives one pixel.
    const QSize size = NodeRect.size().isEmpty() ? QSize(1, 1) : NodeRect.size();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter's block must end before the image is converted, so that painting is
        // finished.
        QPainter painter(&image);
        painter.setFont(Font);
        painter.setPen(Qt::black);
        const QFontMetrics metrics(Font);
        if (!Bitmap.isNull()) {
            painter.drawPixmap(0, 0, Bitmap);
            // With a height of 20 and a font height of 14, top is 3; adding the ascent gives the
            // baseline drawText expects.
            const int top = (size.height() - metrics.height()) / 2;
            painter.drawText(Bitmap.width() + 2, top + metrics.ascent(), Caption);
        } else {
            painter.drawText(0, metrics.ascent(), Caption);
        }
    }
    QPixmap picture = QPixmap::fromImage(image);
    // Exactly white pixels become transparent, those inside the icon too.
    picture.setMask(picture.createMaskFromColor(Qt::white, Qt::MaskInColor));
    FDragImage = picture;
    return FDragImage;
}

int TNodeDragObject::GetDragCursor(bool Accepted, Qt::KeyboardModifiers modifiers)
{
    if (!Accepted)
        return crNoDrop;
    return (modifiers & Qt::ControlModifier) ? crDragCopy : crDragMove;
}

QCursor TNodeDragObject::Cursor(int dragCursor)
{
    switch (dragCursor) {
    case crDragCopy:
        return QCursor(Qt::DragCopyCursor);
    case crDragMove:
        return QCursor(Qt::DragMoveCursor);
    default:
        return QCursor(Qt::ForbiddenCursor);
    }
}

// Null when NodeData holds another kind of pointer, and also when the stored pointer is itself
// null.
const TBuddyInfo *TNodeDragObject::Buddy() const
{
    const auto *buddy = std::get_if<const TBuddyInfo *>(&NodeData);
    return buddy ? *buddy : nullptr;
}

const TGroupInfo *TNodeDragObject::Group() const
{
    const auto *group = std::get_if<const TGroupInfo *>(&NodeData);
    return group ? *group : nullptr;
}

const QString TNodeDragMimeData::MimeType = QStringLiteral("application/x-orlin-tree-nodes");

TNodeDragMimeData::TNodeDragMimeData(std::unique_ptr<TNodeDragObject> chain)
    : FChain(std::move(chain))
{
    // Only the format's presence matters: the chain itself never leaves the process.
    setData(MimeType, QByteArray());
}

TNodeDragMimeData::~TNodeDragMimeData() = default;

const TNodeDragObject *TNodeDragMimeData::Chain(const QMimeData *data)
{
    // Goes by the object's class and not by the format, so data that merely names the same format
    // gives null.
    const auto *nodes = qobject_cast<const TNodeDragMimeData *>(data);
    return nodes ? nodes->First() : nullptr;
}
