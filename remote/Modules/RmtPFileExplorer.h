#pragma once
// A list of drives or of one folder in the style of a file explorer: icons by kind, five columns,
// sorting by any column with ".." first and folders before files, navigation by double-click and
// one level up. It shows what its owner hands it (SetFolderData) and reports where the user wants
// to go (OnDirectoryChange); with Local set it lists this computer's disks itself.
//
// Each item keeps a caption and up to eight sub-item texts; positions 4 to 7 are hidden values
// every operation reads: the full path, the kind ("drv", "dir", "file"), the size and the free
// bytes in decimal digits. Paths are built with "\" as the peers write them.

#include "remote/Lib/RmtContainers.h"

#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractItemView;
class QDropEvent;
class QItemSelectionModel;
class QListView;
class QStackedWidget;
class QTreeView;
class TRmtPFileListModel;

enum TRmtPSortDirection { sdAscending, sdDescending };
enum TRmtPViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

using TRmtPFileEvent = std::function<void(QObject *sender, const QString &fileName)>;

struct TRmtPFileItem
{
    enum : int { PosType = 0, PosSize = 1, PosModified = 2, PosAttr = 3, PosPath = 4, PosKind = 5, PosBytes = 6, PosFree = 7 };
    QString Caption;
    QStringList SubItems;
    int ImageIndex = -1;
    // The modification time the text at position 2 shows; none when it shows nothing.
    std::optional<double> Age;

    QString SubItem(int position) const { return position < SubItems.size() ? SubItems[position] : QString(); }
    QString Kind() const { return SubItem(PosKind); }
    bool IsUp() const { return SubItem(PosPath) == QStringLiteral(".."); }
};

class TRmtPFileExplorer : public QWidget
{
    Q_OBJECT
public:
    // The image indexes every item relies on.
    enum : int { IconFile = 0, IconFolder = 1, IconUp = 2 };

    explicit TRmtPFileExplorer(QWidget *parent = nullptr);
    ~TRmtPFileExplorer() override;

    int SortColumn() const { return FSortColumn; }
    void SetSortColumn(int value);
    TRmtPSortDirection SortDirection() const { return FSortDirection; }
    void SetSortDirection(TRmtPSortDirection value);
    bool Local() const { return FLocal; }
    void SetLocal(bool value);
    TRmtPViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TRmtPViewStyle value);

    TRmtPFileEvent OnDirectoryChange, OnFileOpen;
    // Caption editing: OnEditing may refuse it; OnEdited gets the new text (and may change it).
    std::function<void(TRmtPFileItem *item, bool &allowEdit)> OnEditing;
    std::function<void(TRmtPFileItem *item, QString &text)> OnEdited;
    std::function<void(TRmtPFileItem *item, bool selected)> OnSelectItem;
    // Drops on the list: OnDragOver decides whether it is taken, OnDragDrop gets the item under it.
    std::function<bool(QDropEvent *event)> OnDragOver;
    std::function<void(QDropEvent *event, TRmtPFileItem *target)> OnDragDrop;

    QString CurrentFolder() const { return FCurrentFolder; }
    // Copies data (none empties the view) and shows it as folderName (empty: the drive list).
    void SetFolderData(const QString &folderName, const TRmtDataSet *data);
    void RefreshView();
    void GoUp();
    // Full paths of the selected folders and files, ".." left out; refilled by every call.
    const QStringList &GetSelectedFiles();
    QString GetItemPath(const TRmtPFileItem *item) const;
    void RenameItemPath(TRmtPFileItem *item, const QString &newName);
    void ColumnClick(int column);
    // -1, 0 or 1 in the order the items are shown.
    int CompareItems(const TRmtPFileItem &a, const TRmtPFileItem &b) const;
    void DblClick(TRmtPFileItem *item);
    void Click() {}

    // Items in the order shown.
    int ItemCount() const { return int(FItems.size()); }
    TRmtPFileItem *Item(int index) const;
    TRmtPFileItem *ItemAt(const QPoint &pos) const;
    int IndexOf(const TRmtPFileItem *item) const;
    void SetSelected(TRmtPFileItem *item, bool selected);
    QStringList ColumnCaptions() const;

    // The icon list: a key's position is its image index.
    const QStringList &IconKeys() const { return FIconKeys; }
    QIcon Icon(int index) const { return index >= 0 && index < FIcons.size() ? FIcons[index] : QIcon(); }
    int DriveIconIndex(int driveType);
    int FileIconIndex(const QString &upperExtension);

    QAbstractItemView *View() const;
    QTreeView *ReportView() const { return FReport; }

    // Folder part of a path, up to and with its last separator.
    static QString FolderPart(const QString &path);
    static QString WithTrailingBackslash(const QString &path);
    // The last component of a path (a trailing separator ignored).
    static QString LastComponent(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TRmtPFileListModel;
    std::unique_ptr<TRmtPFileItem> DriveItem(const TRmtDataSet &data);
    std::unique_ptr<TRmtPFileItem> EntryItem(const TRmtDataSet &data);
    void Sort();
    void ListLocally(const QString &folder);
    void AddIcon(const QString &key, const QIcon &icon);

    int FSortColumn = -1;
    TRmtPSortDirection FSortDirection = sdAscending;
    bool FLocal = false;
    TRmtPViewStyle FViewStyle = vsReport;
    QString FCurrentFolder;
    TRmtDataSet FFolderData;
    std::vector<std::unique_ptr<TRmtPFileItem>> FItems;
    QStringList FSelectedFiles;
    QStringList FIconKeys;
    QList<QIcon> FIcons;
    bool FColumnsMade = false;

    TRmtPFileListModel *FModel = nullptr;
    QItemSelectionModel *FSelection = nullptr;
    QStackedWidget *FStack = nullptr;
    QTreeView *FReport = nullptr;
    QListView *FIconsView = nullptr;
};
