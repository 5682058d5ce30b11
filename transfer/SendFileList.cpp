/*
 * Turns paths into rows of a file tree and keeps a name list and a byte total in step with those
 * rows. AddFiles hands each path to AddPath, which checks it, adds its row and calls itself for
 * what a folder holds. FNameList serves both to spot repeats and to count towards the limit, so it
 * must stay sorted without regard to case. DeleteSelected undoes the bookkeeping for the rows the
 * tree reports as removed.
 */
#include "transfer/SendFileList.h"

#include "core/CommonClass.h"
#include "core/UserInfo.h"
#include "transfer/EncryptThread.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferWindowContext.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Inserting and searching must share this order; with another one the binary search would miss
// names that are in the list.
bool LessNoCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

// Returns the position in the sorted list, or -1. lower_bound gives the first name not less than
// path, which may be a different name or the end, hence the second comparison.
qsizetype NameListFind(const QStringList &names, const QString &path)
{
    const auto at = std::lower_bound(names.begin(), names.end(), path, LessNoCase);
    return at != names.end() && at->compare(path, Qt::CaseInsensitive) == 0 ? at - names.begin() : -1;
}

void NameListInsert(QStringList &names, const QString &path)
{
    names.insert(std::lower_bound(names.begin(), names.end(), path, LessNoCase) - names.begin(), path);
}

QString FilterWord()
{
    return UserInfo ? UserInfo->FileFilterWord : QString();
}

} // namespace

TSendFileList::TSendFileList(TTransferFileTree *tree, QWidget *window, std::function<void(const QString &)> inform)
    : FTree(tree)
    , FWindow(window)
    , FInform(std::move(inform))
{}

// Each filter item is looked for anywhere in the upper-case extension with its dot. For "exe, bat"
// and "Setup.exe", ".EXE" is tested against "*EXE*" and matches. Only the part after the last dot
// counts, so "a.tar.gz" is tested as ".GZ". Blank items, as in "exe,,bat", are skipped.
bool TSendFileList::Filtered(const QString &filter, const QString &path)
{
    if (filter.trimmed().isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
    for (const QString &item : filter.split(QLatin1Char(','))) {
        const QString word = item.trimmed().toUpper();
        if (!word.isEmpty() && TCommonClass::MatchWildcard(extension, QLatin1Char('*') + word + QLatin1Char('*')))
            return true;
    }
    return false;
}

void TSendFileList::AddFiles(const QStringList &paths)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FTree->setUpdatesEnabled(false);
    // Both flags are passed by reference through the whole recursion: refused is gathered for a
    // single box at the end, full stops all further adding.
    bool refused = false, full = false;
    for (const QString &path : paths) {
        if (full)
            break;
        AddPath(path, -1, -1, refused, full);
    }
    FTree->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    FTree->sortItems(0, Qt::AscendingOrder);
    if (refused && FInform)
        FInform(QStringLiteral("확장자가\r\n") + FilterWord() + QStringLiteral("\r\n") +
                QStringLiteral("인 파일은 전송할 수 없습니다."));
}

// A top-level path comes with -1 for both parents; a child gets its folder's tree node and entry
// index.
void TSendFileList::AddPath(const QString &path, int parentNode, qint64 parentIndex, bool &refused, bool &full)
{
    const QFileInfo info(path);
    // Links are skipped because one pointing to a folder above it would lead the recursion round
    // in circles.
    if (!info.exists() || info.isSymLink())
        return;
    // The cleaned absolute path is the key, so "x/../b.txt" and "b.txt" count as the same file.
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    if (NameListFind(FNameList, clean) >= 0)
        return;
    // The filter applies to every file, those inside folders too.
    if (!info.isDir() && Filtered(FilterWord(), clean)) {
        refused = true;
        return;
    }
    // With 2,000 names listed, the next new path ends up here. What was added before stays, and
    // full makes every caller stop, so the box appears once.
    if (FNameList.size() >= MaxNames) {
        full = true;
        if (FWindow)
            FWindow->raise();
        if (FInform)
            FInform(QStringLiteral("가능한 첨부 파일(폴더 포함) 개수 ") + QString::number(MaxNames) +
                    QStringLiteral("을 초과했습니다."));
        return;
    }
    TFileTransferInfo entry;
    // Numbers are not reused after a deletion, so a ParentIndex can't come to mean a later entry.
    entry.Index = FNextIndex++;
    entry.ParentIndex = parentIndex;
    entry.Path = clean;
    entry.FileName = info.fileName().toUtf8();
    if (info.isDir()) {
        entry.Type = "D";
    } else {
        entry.Size = entry.TransferSize = info.size();
        FTotalSize += entry.Size;
    }
    const int node = FTree->AddNode(entry, info.fileName(), parentNode);
    // The folder's own name goes in before its children, so it takes one place of the limit.
    NameListInsert(FNameList, clean);
    if (!info.isDir())
        return;
    // Without NoDotAndDotDot the listing would also return the folder itself and its parent.
    const auto children =
        QDir(clean).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &child : children) {
        if (full)
            return;
        AddPath(child.absoluteFilePath(), node, entry.Index, refused, full);
    }
}

void TSendFileList::DeleteSelected()
{
    for (const TFileTransferInfo &removed : FTree->RemoveItems(FTree->selectedItems())) {
        // Folder sizes were never added to the total, so only files are subtracted. Dropping the
        // name as well frees its place and lets the path be added again.
        if (removed.Type != "D")
            FTotalSize -= removed.Size;
        const qsizetype at = NameListFind(FNameList, removed.Path);
        if (at >= 0)
            FNameList.removeAt(at);
    }
}

QString TSendFileList::InfoText() const
{
    return QStringLiteral("파일: %1개, %2").arg(FNameList.size()).arg(TCommonClass::SizeToText(FTotalSize));
}

// The question is asked only above the threshold and when an Ask callback is set; otherwise the
// answer is true straight away.
bool TSendFileList::ConfirmEncryption(QWidget *window, const TTransferWindowContext &context) const
{
    return FTotalSize <= TEncryptThread::AskAboveBytes || !context.Ask ||
           context.Ask(
               window,
               QStringLiteral("대용량 파일의 암호화전송시 전송시간이 오래걸릴수 있습니다.\r\n계속 진행하시겠습니까?"),
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
