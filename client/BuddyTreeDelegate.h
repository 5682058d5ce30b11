#pragma once
// How a node of the buddy tree and of the organisation trees is drawn: group and unit nodes with
// their image, check box and a caption (groups with counts); person nodes with their check box,
// presence icon and caption (organisation members with their status message). Names are drawn
// as plain text, cut with an ellipsis to the width of the tree.

#include <QStyledItemDelegate>
#include <functional>

class TBuddyInfo;
class TBuddyTreeModel;

class TBuddyTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int Indent = 36;
    static constexpr int ImageWidth = 16;

    TBuddyTreeDelegate(TBuddyTreeModel &model, QObject *parent = nullptr);

    // The caption of a node as drawn: a group's name with "(online/members)", a pseudo-group's
    // with its count, a person's caption.
    QString Caption(const QModelIndex &index) const;
    // Where a node's check box lies within its row, and a group's image (empty for persons).
    QRect CheckBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QRect GroupImageRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // Whether a person is lit as the target of a drag (groups carry their own mark).
    std::function<bool(const TBuddyInfo &person)> PersonLit;

    // Puts the delegate on a tree: its indent, and no highlight of the style's own (the delegate
    // draws the selection behind the caption).
    // Clicks on the check boxes toggle the marks there; clicks on a group's image open or close
    // the group. Neither selects anything.
    void Install(class TBuddyTreeView &tree);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // 7 empty, 8 marked, 9 partly marked.
    static void DrawCheckBox(QPainter &painter, const QRect &box, int image);
    TBuddyTreeModel &FModel;
};
