#pragma once
// VST_File of the send-file and receive-file windows: one row per entry of the transfer in a
// tree of folders, with the file name, its size and, once the transfer runs, the state or
// percent of each file. The rows keep the entries in the order they were listed.

#include "protocol/FileTransferInfo.h"

#include <QTreeWidget>
#include <functional>
#include <vector>

class TTransferFileTree final : public QTreeWidget
{
public:
    // An entry and what the current transfer moved of it.
    struct TNode
    {
        TFileTransferInfo Info;
        qint64 BytesDone = 0;
        qint64 Offset = 0; // bytes present before this transfer (resume)
        QTreeWidgetItem *Item = nullptr;
    };

    // firstColumn: "파일목록" or "파일경로".
    TTransferFileTree(QWidget *parent, const QString &firstColumn);

    // The text of a file state in the lists.
    static QString FileStateText(int state);
    // The percent column of a file: its state until bytes moved, then the percent.
    static QString ProgressText(const TNode &node);

    // Appends a row named name under the row of parent (-1: a top row); the node's number.
    int AddNode(const TFileTransferInfo &info, const QString &name, int parent);
    int Count() const { return int(FNodes.size()); }
    TNode &Node(int i) { return FNodes[size_t(i)]; }
    const TNode &Node(int i) const { return FNodes[size_t(i)]; }
    // The node of a row, -1 for none.
    int NodeOf(const QTreeWidgetItem *item) const;
    void ClearNodes();
    // Removes the rows and their nodes (with everything below them); the removed nodes' infos.
    std::vector<TFileTransferInfo> RemoveItems(const QList<QTreeWidgetItem *> &items);
    // The nodes in the order the tree shows them.
    std::vector<int> DisplayOrder() const;
    void RefreshRow(int i);
    void ShowProgressColumn(bool show) { setColumnHidden(2, !show); }
    // The file-type icon of a row's name.
    std::function<QIcon(bool folder, const QString &name)> IconFor;

private:
    std::vector<TNode> FNodes;
};
