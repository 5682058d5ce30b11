/*
 * Paints message list rows for a Qt view. Look asks the model for each kind of record in turn and
 * converts the first one found into a TMsgBoxRowLook, and paint works from that look alone,
 * without touching the records. sizeHint and paint must use the same 8-point font, or the two text
 * lines would no longer match the row height.
 */
#include "client/MessageBoxDelegate.h"

#include "client/MainTabPictures.h"
#include "core/CommonClass.h"

#include <QPainter>

TMsgBoxDelegate::TMsgBoxDelegate(TMsgBoxListModel &model, MsgBoxRows::DisplayName displayName, QObject *parent)
    : QStyledItemDelegate(parent)
    , FModel(model)
    , FDisplayName(std::move(displayName))
{}

TMsgBoxRowLook TMsgBoxDelegate::Look(int row) const
{
    if (const TMsgHistory *note = FModel.Note(row))
        return MsgBoxRows::NoteLook(*note, FDisplayName);
    if (const TDialogHistory *dialog = FModel.Dialog(row))
        return MsgBoxRows::DialogLook(*dialog);
    if (const TFileHistory *file = FModel.File(row))
        return MsgBoxRows::FileLook(*file, FDisplayName);
    if (const TNotifyHistory *notify = FModel.Notify(row))
        return MsgBoxRows::NotifyLook(*notify);
    return {};
}

QSize TMsgBoxDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Two lines of the row font must fit whatever font the system gives.
    QFont font = option.font;
    font.setPointSize(8);
    // With a font height of 12 this gives 2 * 12 + 8 = 32, equal to RowHeight; a height of 15
    // gives 38 and the row grows.
    return QSize(option.rect.width(), qMax(RowHeight, 2 * QFontMetrics(font).height() + 8));
}

void TMsgBoxDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A negative Picture means there is nothing to draw. The return comes before save, so save and
    // restore stay paired.
    const TMsgBoxRowLook look = Look(index.row());
    if (look.Picture < 0)
        return;
    p->save();
    const QRect rect = option.rect;
    const int L = rect.left(), T = rect.top(), B = rect.bottom(), R = rect.right() - 5;
    const QList<QPixmap> &icons = MainTabPictures::IL_MsgListViewItem();
    const int W = 16;

    QFont font = option.font;
    font.setPointSize(8);
    font.setBold(false);
    p->setFont(font);
    const QFontMetrics metrics(font);

    if (look.Background.isValid())
        p->fillRect(rect, look.Background);
    // Filled after the row background, so the selection covers it. With focus, the second fill is
    // inset by one pixel and leaves a darker border.
    if (option.state & QStyle::State_Selected) {
        if (option.state & QStyle::State_HasFocus) {
            p->fillRect(rect, QColor(189, 209, 234));
            p->fillRect(rect.adjusted(1, 1, -1, -1), QColor(205, 225, 250));
        } else {
            p->fillRect(rect, QColor(205, 225, 250));
        }
    }
    // A picture number past the end of the list drops the icon, but the texts are still drawn.
    if (look.Picture < icons.size())
        p->drawPixmap(L + 5, T + 5, icons[look.Picture]);

    // Stored texts are drawn as plain text, never interpreted.
    QSize nameSize;
    const QString name = TCommonClass::EllipsisText(look.Name, metrics, 150, &nameSize);
    const int nameWidth = metrics.horizontalAdvance(name);
    const int lineHeight = metrics.height();
    p->setPen(QColor(32, 115, 206));
    p->drawText(QRect(L + W + 10, T + 3, nameWidth + 1, lineHeight), Qt::AlignLeft | Qt::TextSingleLine, name);
    // The date gets what the name leaves. With L 0, R 294 and a name 100 wide, that is 294 - 100 -
    // 16 - 15 = 163 pixels; in a narrow row the result can be negative and is raised to 0.
    const int dateRoom = R - nameWidth - W - 15;
    const QString date = TCommonClass::EllipsisText(look.Date, metrics, qMax(dateRoom, 0));
    const int dateWidth = metrics.horizontalAdvance(date);
    p->setPen(QColor(128, 128, 128));
    p->drawText(QRect(L + nameWidth + W + 15, T + 3, dateWidth + 1, lineHeight), Qt::AlignLeft | Qt::TextSingleLine,
                date);
    if (look.Link) {
        p->setPen(QColor(0, 0, 255));
        // Drawing at a point sets the baseline, not the top, so the ascent is added to line the
        // link up with the name and date.
        p->drawText(QPoint(L + dateWidth + nameWidth + W + 20, T + 3 + metrics.ascent()), MsgBoxRows::LinkText);
    }
    const QList<QPixmap> &marks = MainTabPictures::IL_FILE();
    int x = L + nameWidth + W + dateWidth + 25;
    for (int mark : look.Marks) {
        p->drawPixmap(x, T + 1, marks[mark]);
        // Marks run left to right, each moving the next by its own width.
        x += marks[mark].width();
    }
    const QString line2 = TCommonClass::EllipsisText(look.Line2, metrics, qMax(R - L - W - 12, 0));
    p->setPen(Qt::black);
    p->drawText(QRect(L + W + 10, T + lineHeight + 4, R - L - W - 10, lineHeight), Qt::AlignLeft | Qt::TextSingleLine,
                line2);
    if (look.Strike) {
        p->setPen(QPen(Qt::black, 1));
        p->drawLine(L + W + 7, T + 7, R - 7, T + 7);
    }
    p->setPen(QPen(QColor(195, 204, 209), 1, Qt::DotLine));
    p->drawLine(L + W + 7, B, R - 7, B);
    p->restore();
}
