/*
 * Opens and selects a unit's node in a picker tree, and runs a drag whose end, dropped or
 * abandoned, is reported through the OnEndDrag callback.
 */
#include "contacts/PickerTree.h"

#include <QDrag>
#include <QMimeData>
#include <QTreeWidgetItemIterator>
#include <functional>

void FocusMyTeamNode(QTreeWidget &tree, const QByteArray &deptCodes, int groupRole, int kindRole)
{
    constexpr int UnitKind = 8;
    const std::function<void(QTreeWidgetItem *)> expandAll = [&expandAll](QTreeWidgetItem *node) {
        node->setExpanded(true);
        for (int i = 0; i < node->childCount(); ++i)
            expandAll(node->child(i));
    };
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (node->data(0, kindRole).toInt() == UnitKind && node->data(0, groupRole).toByteArray() == deptCodes) {
            expandAll(node);
            // Ancestors must be open too, or the node would stay hidden inside a closed branch.
            for (QTreeWidgetItem *up = node->parent(); up; up = up->parent())
                up->setExpanded(true);
            tree.setCurrentItem(node);
            tree.scrollToItem(node);
            return;
        }
    }
}

void TPickerTree::startDrag(Qt::DropActions)
{
    if (!currentItem())
        return;
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/x-orlin-picker"), objectName().toUtf8());
    drag->setMimeData(data);
    // exec returns when the drag has ended; its result is ignored, so a cancelled drag reaches
    // OnEndDrag too.
    drag->exec(Qt::CopyAction);
    if (OnEndDrag)
        OnEndDrag();
}
