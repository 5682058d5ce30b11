/*
 * Paints one list cell per call from what the HistoryListModel behind the index reports. The model
 * supplies the row's style, pictures, text and alignment, while the selection colours are the
 * delegate's own fields. Painting goes from back to front: background, selection, then picture,
 * counters or text, and last the strike line; another order would cover what was drawn before.
 */
#include "history/HistoryListDelegate.h"

#include "core/CommonClass.h"
#include "history/HistoryListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

void HistoryListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index from another kind of model, a proxy included, draws nothing. Both early exits come
    // before save(), so save and restore stay paired.
    const auto *model = qobject_cast<const HistoryListModel *>(index.model());
    if (!model || index.row() >= model->Count())
        return;
    const int row = index.row();
    const int column = index.column();
    const HistoryRowStyle style = model->Style(row);
    const QRect cell = option.rect;
    painter->save();

    QColor font = style.Font.isValid() ? style.Font : option.palette.color(QPalette::WindowText);
    if (style.Background.isValid())
        painter->fillRect(cell, style.Background);
    if (option.state & QStyle::State_Selected) {
        // Fuchsia rows skip this, so their colour still shows inside the selection.
        if (!style.Fuchsia)
            font = SelectedText;
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const bool focused = view && view->hasFocus();
        if (focused) {
            painter->fillRect(cell, FocusFrame);
            // The inner fill leaves the frame's one pixel at the row's top and bottom, and at
            // its outer ends.
            QRect inner = cell.adjusted(0, 1, 0, -1);
            // Just the two outer columns are inset sideways, so the frames of neighbouring cells
            // join into one around the row.
            if (column == 0)
                inner.setLeft(inner.left() + 1);
            if (column == model->columnCount() - 1)
                inner.setRight(inner.right() - 1);
            painter->fillRect(inner, SelectFill);
        } else {
            painter->fillRect(cell, SelectFill);
        }
    }
    painter->setPen(font);
    painter->setFont(option.font);

    // An icon number beyond the list leaves column 0 blank: the text branch below takes column 0
    // only when Icon is negative.
    if (column == 0 && style.Icon >= 0 && style.Icon < model->Icons.size()) {
        painter->drawPixmap(cell.left() + style.IconLeft, cell.top(), model->Icons[style.Icon]);
    } else if (column == 3 && !style.Counters.isEmpty()) {
        // Each counter takes 36 pixels, 18 for the picture and 18 for the number, so the third
        // starts 72 from the left. A picture number past the list still keeps its place and shows
        // its number.
        int x = cell.left();
        for (const auto &[picture, number] : style.Counters) {
            if (picture < model->CounterIcons.size())
                painter->drawPixmap(x, cell.top(), model->CounterIcons[picture]);
            painter->drawText(QRect(x + 18, cell.top() + 2, 18, cell.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                              QString::number(number));
            x += 36;
        }
    } else if (column > 0 || style.Icon < 0) {
        const Qt::Alignment alignment = model->Alignment(column);
        // Room kept free beside the text: a 200 pixel cell cuts its text at 190, or at 174 in
        // column 3.
        const int cut = column == 3 ? 26 : 10;
        const QString text =
            TCommonClass::EllipsisText(model->Text(row, column), option.fontMetrics, cell.width() - cut);
        QRect place = cell;
        if (alignment & Qt::AlignRight)
            place.setRight(cell.right() - 2);
        else if (!(alignment & Qt::AlignHCenter))
            place.setLeft(cell.left() + 2);
        painter->drawText(place, int(alignment) | Qt::AlignVCenter, text);
    }
    // Each cell draws its own piece at the same height, and the pieces meet as one line across the
    // row.
    if (style.StrikeOut && column > 0) {
        const int y = cell.top() + cell.height() / 2;
        painter->drawLine(cell.left(), y, cell.right(), y);
    }
    painter->restore();
}

QSize HistoryListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // A font that needs 15 pixels still gets 18; one that needs 22 keeps 22.
    size.setHeight(qMax(size.height(), 18));
    return size;
}
