#pragma once
// What a send window sends: the rows of its file tree, the sorted name list of every added path
// (files and folders, case-insensitive, no repeats) and the total size of the files. Adding
// applies the user's file filter to every file, folders' contents included, and stops at 2,000
// names.

#include <QStringList>
#include <functional>

class QWidget;
class TTransferFileTree;
struct TTransferWindowContext;

class TSendFileList
{
public:
    static constexpr int MaxNames = 2000;

    // inform shows a box over window (brought to the front first for the name limit).
    TSendFileList(TTransferFileTree *tree, QWidget *window, std::function<void(const QString &)> inform);

    // Adds the paths with what lies in their folders; one box for refused extensions.
    void AddFiles(const QStringList &paths);
    // Removes the selected rows and everything below them.
    void DeleteSelected();

    const QStringList &NameList() const { return FNameList; }
    qint64 TotalSize() const { return FTotalSize; }
    // "파일: %d개, %s".
    QString InfoText() const;
    // Before encrypting: false when the total is above 1 GiB and the user does not go on.
    bool ConfirmEncryption(QWidget *window, const TTransferWindowContext &context) const;

    // Whether the comma-separated filter refuses the path's extension.
    static bool Filtered(const QString &filter, const QString &path);

private:
    void AddPath(const QString &path, int parentNode, qint64 parentIndex, bool &refused, bool &full);

    TTransferFileTree *FTree;
    QWidget *FWindow;
    std::function<void(const QString &)> FInform;
    int FNextIndex = 0;
    QStringList FNameList;
    qint64 FTotalSize = 0;
};
