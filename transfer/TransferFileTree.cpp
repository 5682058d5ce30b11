/*
 * Keeps a tree of transfer entries and a flat vector of nodes in step. Each row stores its node's
 * index under Qt::UserRole and each node points back at its row, so either can be found from the
 * other. AddNode writes both sides, and RemoveItems renumbers the rows that stay. Changes made
 * through Node() reach the progress column only when RefreshRow is called.
 */
#include "transfer/TransferFileTree.h"

#include "core/CommonClass.h"
#include "transfer/FileTransferThread.h"

#include <QHeaderView>
#include <cmath>

TTransferFileTree::TTransferFileTree(QWidget *parent, const QString &firstColumn)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("VST_File"));
    setColumnCount(3);
    setHeaderLabels({firstColumn, QStringLiteral("파일크기"), QStringLiteral("진행")});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setStretchLastSection(false);
    setColumnHidden(2, true);
}

QString TTransferFileTree::FileStateText(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("암호화 중");
    case 2:
        return QStringLiteral("암호화실패");
    case 3:
        return QStringLiteral("암호화성공");
    case 4:
        return QStringLiteral("CRC체크");
    case 5:
        return QStringLiteral("CRC실패");
    case 6:
        return QStringLiteral("CRC성공");
    case TFileTransferThread::fsSkipped:
        return QStringLiteral("건너뜀");
    default:
        return QString();
    }
}

QString TTransferFileTree::ProgressText(const TNode &node)
{
    // A skipped entry says so whatever it is: nothing of it arrived.
    if (node.Info.FileState == TFileTransferThread::fsSkipped)
        return FileStateText(node.Info.FileState);
    if (node.Info.Type == "D" || node.Info.Size <= 0)
        return QString();
    // Looks at this transfer's bytes alone, so a resumed file keeps its state text until new bytes
    // move, whatever its Offset.
    if (node.BytesDone == 0)
        return FileStateText(node.Info.FileState);
    // Resumed bytes count as done: Offset 600 plus BytesDone 150 of Size 1000 gives 75%. The cap
    // below holds the text at 100% if the sum passes Size.
    const qint64 percent = std::llround(double(node.Offset + node.BytesDone) / double(node.Info.Size) * 100);
    return QString::number(qMin<qint64>(percent, 100)) + QLatin1Char('%');
}

int TTransferFileTree::AddNode(const TFileTransferInfo &info, const QString &name, int parent)
{
    TNode node;
    node.Info = info;
    // A parent number out of range, not just -1, gives a top row.
    QTreeWidgetItem *parentItem = parent >= 0 && parent < Count() ? FNodes[size_t(parent)].Item : nullptr;
    node.Item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
    const bool folder = info.Type == "D";
    node.Item->setText(0, name);
    if (!folder)
        node.Item->setText(1, TCommonClass::SizeToText(info.Size));
    node.Item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    if (IconFor)
        node.Item->setIcon(0, IconFor(folder, name));
    // Count() does not include this node yet, so it is the index the push below gives it.
    node.Item->setData(0, Qt::UserRole, Count());
    // The push can move the vector's storage, so a reference taken from Node() must not be kept
    // across AddNode.
    FNodes.push_back(node);
    return Count() - 1;
}

int TTransferFileTree::NodeOf(const QTreeWidgetItem *item) const
{
    if (!item)
        return -1;
    bool ok = false;
    const int i = item->data(0, Qt::UserRole).toInt(&ok);
    // The pointer comparison rejects a row whose stored number belongs to another node, such as an
    // item this tree did not add.
    return ok && i >= 0 && i < Count() && FNodes[size_t(i)].Item == item ? i : -1;
}

void TTransferFileTree::ClearNodes()
{
    clear();
    FNodes.clear();
}

std::vector<TFileTransferInfo> TTransferFileTree::RemoveItems(const QList<QTreeWidgetItem *> &items)
{
    // Every row below a removed row goes with it.
    std::vector<bool> gone(FNodes.size(), false);
    // Marks by index while rows and FNodes still agree, since NodeOf depends on both.
    std::function<void(QTreeWidgetItem *)> mark = [&](QTreeWidgetItem *item) {
        const int i = NodeOf(item);
        if (i >= 0)
            gone[size_t(i)] = true;
        for (int c = 0; c < item->childCount(); ++c)
            mark(item->child(c));
    };
    for (QTreeWidgetItem *item : items)
        mark(item);
    // Both lists keep the FNodes order, not the order of items, and an entry reached twice, by
    // itself and through its parent, is returned once.
    std::vector<TFileTransferInfo> removed;
    std::vector<TNode> kept;
    for (size_t i = 0; i < FNodes.size(); ++i) {
        if (gone[i])
            removed.push_back(FNodes[i].Info);
        else
            kept.push_back(FNodes[i]);
    }
    for (QTreeWidgetItem *item : items) {
        // A row whose parent is removed too goes with the parent.
        bool underRemoved = false;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            underRemoved = underRemoved || items.contains(p);
        if (!underRemoved)
            delete item;
    }
    FNodes = std::move(kept);
    // Closes the gaps: with node 1 of 0, 1, 2 removed, node 2 becomes 1. Node numbers held from
    // before the call are no longer valid.
    for (size_t i = 0; i < FNodes.size(); ++i)
        FNodes[i].Item->setData(0, Qt::UserRole, int(i));
    return removed;
}

std::vector<int> TTransferFileTree::DisplayOrder() const
{
    // Parents come before their children, which can differ from the node numbers: top rows 0 and
    // 1, then node 2 added under 0, give 0, 2, 1.
    std::vector<int> order;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        const int i = NodeOf(item);
        if (i >= 0)
            order.push_back(i);
        for (int c = 0; c < item->childCount(); ++c)
            walk(item->child(c));
    };
    for (int t = 0; t < topLevelItemCount(); ++t)
        walk(topLevelItem(t));
    return order;
}

void TTransferFileTree::RefreshRow(int i)
{
    if (i < 0 || i >= Count())
        return;
    FNodes[size_t(i)].Item->setText(2, ProgressText(FNodes[size_t(i)]));
}
