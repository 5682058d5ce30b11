#pragma once
// Draws the rows of the message box's lists: the row background (unread, never delivered),
// the selection (fill, focus frame, selected-text colour; fuchsia text keeps its colour), the
// picture of column 0, the attachment counters, texts cut with "..." to their column and
// placed by its alignment, and the line across a cancelled note.

#include <QStyledItemDelegate>

class HistoryListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The selection colours (without a skin: these defaults).
    QColor SelectFill = QColor(238, 255, 238);
    QColor FocusFrame = QColor(193, 255, 193);
    QColor SelectedText = Qt::black;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
