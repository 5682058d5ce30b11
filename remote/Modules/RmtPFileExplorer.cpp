/*
 * Shows the contents of one folder, or the list of drives when the current folder name is empty,
 * as a sortable table or as icons. SetFolderData copies a data set, and RefreshView turns its rows
 * into items that hold the shown texts followed by hidden values such as path, kind and byte
 * count, which sorting, opening and selecting read back. Both views share one model and one
 * selection; the model keeps no rows of its own but reads the owner's list, so that list is
 * refilled and sorted inside the model's Reset. Going up or double-clicking a folder reads it here
 * in local mode, and OnDirectoryChange is told in either mode, so that a listing from elsewhere
 * can be handed to SetFolderData.
 */
#include "remote/Modules/RmtPFileExplorer.h"

#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtKinds.h"
#include "remote/Modules/RmtFileUtils.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QLocale>
#include <QMimeData>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// Column 0 is the caption and columns 1 to 4 are sub-items 0 to 3. Sub-items from 4 on are never
// shown and serve as data.
constexpr int ColumnCount = 5;
constexpr qint64 MaxInt64 = std::numeric_limits<qint64>::max();
constexpr double MaxDays = 2147483647.0;
const char *const ItemsMimeType = "application/x-orlin-file-items";

bool IsSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

QString DriveTypeText(int type)
{
    static const char *const texts[] = {"<unknown>", "<not exists>", "Removable", "Fixed", "Remote", "CD/DVD-ROM", "RAM Disk"};
    // The bound must match the length of the table. Type 3 gives "Fixed"; a type outside 0 to 6
    // gives an empty text.
    return type >= 0 && type < 7 ? QString::fromLatin1(texts[type]) : QString();
}

QString AttributeLetters(int attr)
{
    using namespace RmtFileUtils;
    QString letters;
    if (attr & AttrArchive)
        letters += QLatin1Char('A');
    if (attr & AttrReadOnly)
        letters += QLatin1Char('R');
    if (attr & AttrHidden)
        letters += QLatin1Char('H');
    if (attr & AttrSystem)
        letters += QLatin1Char('S');
    return letters;
}

// Plain digits without grouping or unit, so that CompareItems can turn the text back into a
// number.
QString Digits(qint64 value) { return QString::number(value); }

// ".." before folders before files, whatever the column and direction; drives are all alike.
int Rank(const TRmtPFileItem &item)
{
    // Drives have the kind "drv" and so share rank 2 with files; the two never appear in one list.
    if (item.Kind() != QStringLiteral("dir"))
        return 2;
    return item.IsUp() ? 0 : 1;
}

// Compares instead of subtracting, because the difference of two large 64-bit values could
// overflow.
template<class T> int Sign(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

// The items as rows of five columns, shared by the report and the icon views.
class TRmtPFileListModel : public QAbstractTableModel
{
public:
    explicit TRmtPFileListModel(TRmtPFileExplorer *owner)
        : QAbstractTableModel(owner)
        , FOwner(owner)
    {}

    // The change has to run between the two calls, as the views may not use old indexes while rows
    // move. A reset also clears the shared selection, without selectionChanged being emitted.
    void Reset(const std::function<void()> &change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    void SetCaptions(const QStringList &captions)
    {
        FCaptions = captions;
        emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    }
    const QStringList &Captions() const { return FCaptions; }

    // The table is flat: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : FOwner->ItemCount(); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const TRmtPFileItem *item = FOwner->Item(index.row());
        if (!item)
            return {};
        const int column = index.column();
        // Shifted by one because the caption is not a sub-item: column 2, the size, reads
        // SubItem(1).
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return column == 0 ? item->Caption : item->SubItem(column - 1);
        if (role == Qt::DecorationRole && column == 0)
            return FOwner->Icon(item->ImageIndex);
        if (role == Qt::TextAlignmentRole && (column == 2 || column == 3))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The caption list is empty until RefreshView first runs, hence the check on its size.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < FCaptions.size())
            return FCaptions[section];
        if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole && (section == 2 || section == 3))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags result = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
        // Without an OnEditing handler no name can be edited. Views ask for flags often, so the
        // handler should be quick and free of side effects.
        if (index.column() == 0 && FOwner->OnEditing) {
            bool allow = true;
            FOwner->OnEditing(FOwner->Item(index.row()), allow);
            if (allow)
                result |= Qt::ItemIsEditable;
        }
        return result;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        TRmtPFileItem *item = FOwner->Item(index.row());
        if (role != Qt::EditRole || index.column() != 0 || !item)
            return false;
        QString text = value.toString();
        // The handler runs before the text is stored, and whatever text holds afterwards becomes
        // the caption. It must not rebuild the list, because item is used again below. The hidden
        // path keeps the old name until RenameItemPath is called.
        if (FOwner->OnEdited)
            FOwner->OnEdited(item, text);
        item->Caption = text;
        emit dataChanged(index, index);
        return true;
    }

    QStringList mimeTypes() const override { return {QString::fromLatin1(ItemsMimeType)}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        auto *data = new QMimeData;
        QStringList paths;
        // A row selected in the report brings one index per column; taking column 0 alone gives
        // each path once.
        for (const QModelIndex &index : indexes)
            if (index.column() == 0)
                if (const TRmtPFileItem *item = FOwner->Item(index.row()))
                    paths << item->SubItem(TRmtPFileItem::PosPath);
        // One path per line in UTF-8, so dragging C:\a and C:\b carries two lines without a
        // trailing line break.
        data->setData(QString::fromLatin1(ItemsMimeType), paths.join(QLatin1Char('\n')).toUtf8());
        return data;
    }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

private:
    TRmtPFileExplorer *FOwner;
    QStringList FCaptions;
};

TRmtPFileExplorer::TRmtPFileExplorer(QWidget *parent)
    : QWidget(parent)
{
    AddIcon(QStringLiteral("*"), QIcon());
    AddIcon(QStringLiteral("<Directory>"), QIcon());
    AddIcon(QStringLiteral("<Up>"), QIcon());
    FModel = new TRmtPFileListModel(this);
    FSelection = new QItemSelectionModel(FModel, this);
    FReport = new QTreeView;
    FReport->setObjectName(QStringLiteral("ReportView"));
    FReport->setRootIsDecorated(false);
    FReport->setUniformRowHeights(true);
    FReport->setItemsExpandable(false);
    FReport->setAllColumnsShowFocus(true);
    FReport->header()->setSectionsClickable(true);
    FReport->header()->setStretchLastSection(false);
    FIconsView = new QListView;
    FIconsView->setObjectName(QStringLiteral("IconView"));
    FIconsView->setUniformItemSizes(true);
    // The casts give both pointers one type, which the braced list needs.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(FReport), static_cast<QAbstractItemView *>(FIconsView)}) {
        // The model goes first: setModel installs a selection model of its own, which the shared
        // one then replaces.
        view->setModel(FModel);
        view->setSelectionModel(FSelection);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragDrop);
        view->setAcceptDrops(true);
        view->viewport()->setAcceptDrops(true);
        // Drag and drop events arrive at the viewport and not at the view itself, so the filter
        // has to sit there.
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { DblClick(Item(index.row())); });
        connect(view, &QAbstractItemView::clicked, this, [this] { Click(); });
    }
    connect(FReport->header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClick(column); });
    connect(FSelection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (!OnSelectItem)
                    return;
                // Deselected rows are reported before selected ones, so a handler that tracks one
                // current item ends on the new one. Column 0 stands for the row, which avoids five
                // calls for it.
                for (const QModelIndex &index : deselected.indexes())
                    if (index.column() == 0)
                        OnSelectItem(Item(index.row()), false);
                for (const QModelIndex &index : selected.indexes())
                    if (index.column() == 0)
                        OnSelectItem(Item(index.row()), true);
            });
    // Both views were created without a parent. The stack takes them over and the layout makes the
    // stack a child of this widget, so Qt deletes them along with it.
    FStack = new QStackedWidget;
    FStack->addWidget(FReport);
    FStack->addWidget(FIconsView);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FStack);
    SetViewStyle(vsReport);
}

TRmtPFileExplorer::~TRmtPFileExplorer() = default;

QAbstractItemView *TRmtPFileExplorer::View() const
{
    return FViewStyle == vsReport ? static_cast<QAbstractItemView *>(FReport) : FIconsView;
}

void TRmtPFileExplorer::SetViewStyle(TRmtPViewStyle value)
{
    FViewStyle = value;
    if (value == vsReport) {
        FStack->setCurrentWidget(FReport);
        return;
    }
    // The mode is set first because it brings its own defaults for flow, wrapping and movement,
    // which the calls below then replace. A list fills downwards and wraps into further columns;
    // the icon styles fill from left to right.
    FIconsView->setViewMode(value == vsIcon ? QListView::IconMode : QListView::ListMode);
    FIconsView->setIconSize(value == vsIcon ? QSize(32, 32) : QSize(16, 16));
    FIconsView->setFlow(value == vsList ? QListView::TopToBottom : QListView::LeftToRight);
    FIconsView->setWrapping(true);
    FIconsView->setResizeMode(QListView::Adjust);
    FIconsView->setMovement(QListView::Static);
    FStack->setCurrentWidget(FIconsView);
}

TRmtPFileItem *TRmtPFileExplorer::Item(int index) const
{
    // Null for any index out of range, including the -1 that an invalid model index gives as its
    // row, so callers can pass the result of a missed hit straight in. The list owns the item: the
    // pointer survives sorting but not RefreshView.
    return index >= 0 && index < ItemCount() ? FItems[size_t(index)].get() : nullptr;
}

TRmtPFileItem *TRmtPFileExplorer::ItemAt(const QPoint &pos) const
{
    // The position is in viewport coordinates of the view now showing.
    return Item(View()->indexAt(pos).row());
}

int TRmtPFileExplorer::IndexOf(const TRmtPFileItem *item) const
{
    // Searches by address, so a null pointer or an item no longer in the list gives -1.
    for (int i = 0; i < ItemCount(); ++i)
        if (FItems[size_t(i)].get() == item)
            return i;
    return -1;
}

void TRmtPFileExplorer::SetSelected(TRmtPFileItem *item, bool selected)
{
    const int row = IndexOf(item);
    // Whole rows are selected, because GetSelectedFiles asks for rows in which all columns are
    // selected.
    if (row >= 0)
        FSelection->select(FModel->index(row, 0), (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                                       QItemSelectionModel::Rows);
}

QStringList TRmtPFileExplorer::ColumnCaptions() const { return FModel->Captions(); }

void TRmtPFileExplorer::SetFolderData(const QString &folderName, const TRmtDataSet *data)
{
    // Null data leaves the folder empty apart from the ".." row.
    FFolderData.Clear();
    if (data)
        FFolderData.CopyFrom(*data);
    // Must be set before RefreshView, which chooses between drives and entries by it, and
    // EntryItem builds its paths from it.
    FCurrentFolder = folderName;
    RefreshView();
}

std::unique_ptr<TRmtPFileItem> TRmtPFileExplorer::DriveItem(const TRmtDataSet &data)
{
    auto item = std::make_unique<TRmtPFileItem>();
    const int type = data.GetInteger(QStringLiteral("type"));
    const qint64 size = data.GetLargeInt(QStringLiteral("size"));
    const qint64 free = data.GetLargeInt(QStringLiteral("free"));
    item->Caption = data.GetText(QStringLiteral("label"));
    // The order is fixed: four shown texts, then path, kind, bytes and free bytes, read back
    // through the Pos constants. Sizes are stored twice, formatted for display and as digits for
    // sorting.
    item->SubItems = {DriveTypeText(type),
                      RmtFileUtils::FormatSize(size),
                      RmtFileUtils::FormatSize(free),
                      QString(),
                      data.GetText(QStringLiteral("drive")),
                      QStringLiteral("drv"),
                      Digits(size),
                      Digits(free)};
    item->ImageIndex = DriveIconIndex(type);
    return item;
}

std::unique_ptr<TRmtPFileItem> TRmtPFileExplorer::EntryItem(const TRmtDataSet &data)
{
    auto item = std::make_unique<TRmtPFileItem>();
    const QString name = data.GetText(QStringLiteral("file"));
    const int attr = data.GetInteger(QStringLiteral("attr"));
    const bool folder = attr & RmtFileUtils::AttrFolder;
    QString modified;
    // A row whose age is not a date-time leaves Age unset and the column blank; CompareItems then
    // uses a substitute key.
    if (data.GetValueType(QStringLiteral("age")) == std::uint8_t(TRmtValueKind::DateTime)) {
        item->Age = data.GetDateTime(QStringLiteral("age"));
        modified = QLocale().toString(RmtFileUtils::FromDateTime(*item->Age), QLocale::ShortFormat);
    }
    // Folder C:\Data and name a.txt give C:\Data\a.txt.
    const QString path = WithTrailingBackslash(FCurrentFolder) + name;
    item->Caption = name;
    if (folder) {
        // The byte count is "0" for all folders, so sorting by size leaves them in the order they
        // already had.
        item->SubItems = {QStringLiteral("<Directory>"), QString(), modified, AttributeLetters(attr), path, QStringLiteral("dir"),
                          QStringLiteral("0")};
        item->ImageIndex = IconFolder;
    } else {
        // The last dot counts and stays in the text: archive.tar.gz becomes ".GZ File". A name
        // without a dot gets an empty extension.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot >= 0 ? name.mid(dot).toUpper() : QString();
        const qint64 size = data.GetLargeInt(QStringLiteral("size"));
        item->SubItems = {extension + QStringLiteral(" File"), RmtFileUtils::FormatSize(size), modified, AttributeLetters(attr), path,
                          QStringLiteral("file"), Digits(size)};
        item->ImageIndex = FileIconIndex(extension);
    }
    return item;
}

void TRmtPFileExplorer::RefreshView()
{
    // Done once, so that later refreshes keep the column widths the user has set.
    if (!FColumnsMade) {
        FColumnsMade = true;
        FModel->SetCaptions({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Modified"),
                             QStringLiteral("Attr")});
        const int widths[ColumnCount] = {200, 90, 80, 115, 45};
        for (int i = 0; i < ColumnCount; ++i)
            FReport->setColumnWidth(i, widths[i]);
    }
    // Override cursors stack, so this one needs the matching restore at the end. A failure while
    // filling is logged below instead of jumping past it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FModel->Reset([this] {
            FItems.clear();
            // The ".." row is added for every named folder, a drive root included, where GoUp
            // leads to the drive list.
            if (!FCurrentFolder.isEmpty()) {
                FModel->SetCaptions({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Modified"),
                                     QStringLiteral("Attr")});
                auto up = std::make_unique<TRmtPFileItem>();
                up->Caption = QStringLiteral("..");
                up->SubItems = {QStringLiteral("<Up>"), QString(), QString(), QString(), QStringLiteral(".."), QStringLiteral("dir"),
                                QStringLiteral("0")};
                up->ImageIndex = IconUp;
                FItems.push_back(std::move(up));
            } else {
                FModel->SetCaptions({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Capacity"),
                                     QStringLiteral("Free Space"), QStringLiteral("Attr")});
            }
            // One more than the data rows, for the ".." row.
            FItems.reserve(size_t(FFolderData.GetRowCount()) + 1);
            for (FFolderData.First(); !FFolderData.GetEOF(); FFolderData.Next())
                FItems.push_back(FCurrentFolder.isEmpty() ? DriveItem(FFolderData) : EntryItem(FFolderData));
        });
    } catch (const std::exception &e) {
        qWarning("TRmtPFileExplorer.RefreshView > %s", e.what());
    }
    // Makes the click below end in Name ascending either way: if column 0 is already the sort
    // column, the click turns descending round; if it is not, the click starts the new column
    // ascending.
    FSortDirection = sdDescending;
    ColumnClick(0);
    QApplication::restoreOverrideCursor();
}

void TRmtPFileExplorer::ColumnClick(int column)
{
    if (column == FSortColumn) {
        SetSortDirection(FSortDirection == sdAscending ? sdDescending : sdAscending);
        return;
    }
    // The field is set directly, because SetSortDirection would first sort by the old column.
    FSortDirection = sdAscending;
    SetSortColumn(column);
}

void TRmtPFileExplorer::SetSortColumn(int value)
{
    FSortColumn = value;
    Sort();
}

void TRmtPFileExplorer::SetSortDirection(TRmtPSortDirection value)
{
    FSortDirection = value;
    Sort();
}

void TRmtPFileExplorer::Sort()
{
    // A negative column means that no sort order has been chosen.
    if (FSortColumn < 0)
        return;
    FModel->Reset([this] {
        // A stable sort keeps the earlier order among equals: sorting by name and then by type
        // leaves the names in order within each type. The pointers move, not the items, so item
        // addresses stay valid.
        std::stable_sort(FItems.begin(), FItems.end(),
                         [this](const auto &a, const auto &b) { return CompareItems(*a, *b) < 0; });
    });
    if (FSortColumn < ColumnCount)
        FReport->header()->setSortIndicator(FSortColumn, FSortDirection == sdAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    FReport->header()->setSortIndicatorShown(true);
}

int TRmtPFileExplorer::CompareItems(const TRmtPFileItem &a, const TRmtPFileItem &b) const
{
    // The group decides first and is never turned round; within a group the column's key does,
    // in the chosen direction.
    if (const int byRank = Sign(Rank(a), Rank(b)))
        return byRank;
    const bool ascending = FSortDirection == sdAscending;
    const bool driveView = FCurrentFolder.isEmpty();
    // A text that is no number counts as 0 when ascending and as the largest value when
    // descending. As the result is negated for descending, such items lead their group in both
    // directions.
    const auto number = [ascending](const QString &text) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        return ok ? value : (ascending ? 0 : MaxInt64);
    };
    // Same rule for a missing date: first within its group, whichever way the sort runs.
    const auto days = [ascending](const TRmtPFileItem &item) { return item.Age ? *item.Age : (ascending ? 0.0 : MaxDays); };
    int result;
    if (FSortColumn <= 0) {
        // Drives sort by their path and not by the label shown, so C: stays ahead of D: whatever
        // the labels are.
        const int position = driveView ? TRmtPFileItem::PosPath : -1;
        const QString ta = position < 0 ? a.Caption : a.SubItem(position);
        const QString tb = position < 0 ? b.Caption : b.SubItem(position);
        result = Sign(QString::compare(ta, tb, Qt::CaseInsensitive), 0);
    } else if (FSortColumn == 2) {
        // Compares the hidden digits, because text order would put 10000 before 9000.
        result = Sign(number(a.SubItem(TRmtPFileItem::PosBytes)), number(b.SubItem(TRmtPFileItem::PosBytes)));
    } else if (FSortColumn == 3 && driveView) {
        // Column 3 is free space in the drive list and the modified date in a folder, so the view
        // decides which key applies.
        result = Sign(number(a.SubItem(TRmtPFileItem::PosFree)), number(b.SubItem(TRmtPFileItem::PosFree)));
    } else if (FSortColumn == 3) {
        result = Sign(days(a), days(b));
    } else {
        // The remaining columns, type and attributes, compare the text as shown, without regard to
        // case.
        result = Sign(QString::compare(a.SubItem(FSortColumn - 1), b.SubItem(FSortColumn - 1), Qt::CaseInsensitive), 0);
    }
    // Sign has reduced the result to -1, 0 or 1, so it can be negated without overflow, and equals
    // stay equal.
    return ascending ? result : -result;
}

QString TRmtPFileExplorer::WithTrailingBackslash(const QString &path)
{
    // An empty path stays empty, since it stands for the drive list; adding a separator would turn
    // it into a folder.
    return path.isEmpty() || IsSeparator(path.back()) ? path : path + QLatin1Char('\\');
}

QString TRmtPFileExplorer::FolderPart(const QString &path)
{
    // Keeps the separator at the end: C:\Data\a.txt gives C:\Data\.
    return path.left(RmtFileUtils::LastSeparator(path) + 1);
}

QString TRmtPFileExplorer::LastComponent(const QString &path)
{
    QString trimmed = path;
    while (!trimmed.isEmpty() && IsSeparator(trimmed.back()))
        trimmed.chop(1);
    return trimmed.mid(RmtFileUtils::LastSeparator(trimmed) + 1);
}

void TRmtPFileExplorer::GoUp()
{
    QString parent;
    const QString folder = WithTrailingBackslash(FCurrentFolder);
    // A drive root ("C:\", or this system's "/") goes to the drive list.
    if (folder.size() >= 2 && folder[folder.size() - 2] != QLatin1Char(':'))
        parent = FolderPart(folder.left(folder.size() - 1));
    // Listing comes before the event, so a handler already finds the new folder in place. Outside
    // local mode the view stays as it is until SetFolderData is called.
    if (FLocal)
        ListLocally(parent);
    if (OnDirectoryChange)
        OnDirectoryChange(this, parent);
}

void TRmtPFileExplorer::ListLocally(const QString &folder)
{
    TRmtDataSet data;
    RmtFileUtils::GetFilesList(folder, QStringLiteral("*.*"), data);
    SetFolderData(folder, &data);
}

void TRmtPFileExplorer::SetLocal(bool value)
{
    if (value == FLocal)
        return;
    FLocal = value;
    // With no current folder GoUp works out an empty parent, so switching the mode either way
    // starts from the drive list and tells OnDirectoryChange so.
    FCurrentFolder.clear();
    GoUp();
}

void TRmtPFileExplorer::DblClick(TRmtPFileItem *item)
{
    if (!item)
        return;
    // Kind and path are copied out first, because GoUp and ListLocally can rebuild the list, which
    // destroys item.
    const QString kind = item->Kind();
    const QString path = item->SubItem(TRmtPFileItem::PosPath);
    if (kind == QStringLiteral("dir") || kind == QStringLiteral("drv")) {
        if (path == QStringLiteral("..")) {
            GoUp();
            return;
        }
        // Folders and drives are passed on with a separator at the end, the form GoUp also
        // produces for a parent.
        const QString folder = WithTrailingBackslash(path);
        if (FLocal)
            ListLocally(folder);
        if (OnDirectoryChange)
            OnDirectoryChange(this, folder);
    } else if (kind == QStringLiteral("file") && OnFileOpen) {
        OnFileOpen(this, path);
    }
}

const QStringList &TRmtPFileExplorer::GetSelectedFiles()
{
    // The result is a reference to a member, so the next call overwrites it; a caller that needs
    // it longer must take a copy.
    FSelectedFiles.clear();
    QList<int> rows;
    for (const QModelIndex &index : FSelection->selectedRows())
        rows << index.row();
    // Selected rows come in the order of selection; sorting puts the paths in the order shown.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
        const TRmtPFileItem *item = Item(row);
        // Drives and the ".." row are left out even when selected.
        if (item && !item->IsUp() && (item->Kind() == QStringLiteral("dir") || item->Kind() == QStringLiteral("file")))
            FSelectedFiles << item->SubItem(TRmtPFileItem::PosPath);
    }
    return FSelectedFiles;
}

QString TRmtPFileExplorer::GetItemPath(const TRmtPFileItem *item) const
{
    // Drives have no path here, so callers such as RenameItemPath leave them alone.
    if (!item || (item->Kind() != QStringLiteral("dir") && item->Kind() != QStringLiteral("file")))
        return {};
    // In a drive root such as C:\, three characters long, there is no folder above, so ".." gives
    // an empty path.
    if (item->IsUp() && FCurrentFolder.size() <= 3)
        return {};
    return item->SubItem(TRmtPFileItem::PosPath);
}

void TRmtPFileExplorer::RenameItemPath(TRmtPFileItem *item, const QString &newName)
{
    const QString path = GetItemPath(item);
    if (path.isEmpty())
        return;
    while (item->SubItems.size() <= TRmtPFileItem::PosPath)
        item->SubItems << QString();
    // Replaces the last part of the hidden path: C:\Data\a.txt with b.txt becomes C:\Data\b.txt.
    // The caption is not touched, nor is the file itself renamed.
    item->SubItems[TRmtPFileItem::PosPath] = FolderPart(path) + newName;
}

bool TRmtPFileExplorer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // The enter and move events derive from the drop event, so the cast holds for all three types
    // let through above.
    auto *drop = static_cast<QDropEvent *>(event);
    // Without an OnDragOver handler every drag is refused. The handler is asked again at the drop
    // itself, so it must give the same answer there as during the move.
    const bool accept = OnDragOver && OnDragOver(drop);
    if (!accept) {
        drop->ignore();
        // Returning true ends the handling here; otherwise the view would go on to apply its own
        // drag and drop rules.
        return true;
    }
    drop->acceptProposedAction();
    // The position is relative to the viewport, as indexAt expects. A drop on empty space gives
    // row -1, so OnDragDrop receives a null item and has to allow for it.
    if (type == QEvent::Drop && OnDragDrop)
        OnDragDrop(drop, Item(View()->indexAt(drop->position().toPoint()).row()));
    return true;
}
