/*
 * Shows the files of a remote peer and turns what the user does with them into requests: listing,
 * fetching, sending, renaming, moving, deleting and running. The window itself holds no
 * connection; SetUI attaches a transfer object and asks for the first list, and without one the
 * commands send nothing. Lists arrive later through OnFileList, and MyOnFileList then fills the
 * address line and the explorer. Commands that change the peer's files from the menu or by a move
 * ask for a fresh list afterwards. Drops come in three ways, over the list, the bottom panel and
 * the rest of the window, and local files end in UploadFiles each time.
 */
#include "remote/Modules/rdFileBrowser.h"

#include "remote/Modules/RmtPFileExplorer.h"
#include "remote/Modules/RmtPFileTransferUI.h"
#include "remote/Modules/rdFileTransfer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *NewToolButton(QWidget *parent, const char *name, QStyle::StandardPixmap glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIcon(QApplication::style()->standardIcon(glyph));
    return button;
}

// The default for Ask, which is a replaceable member. Anything but Yes counts as a no, and warning
// changes only the look of the box.
bool AskYesNo(QWidget *parent, const QString &text, bool warning)
{
    const auto answer = warning ? QMessageBox::warning(parent, QString(), text, QMessageBox::Yes | QMessageBox::No)
                                : QMessageBox::question(parent, QString(), text, QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

} // namespace

TrdFileBrowser::TrdFileBrowser(QWidget *parent)
    : QWidget(parent, Qt::Tool)
    , Ask(AskYesNo)
{
    setObjectName(QStringLiteral("rdFileBrowser"));
    setWindowTitle(QStringLiteral("File Explorer"));
    resize(502, 346);
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(12);
    setFont(font);
    setAcceptDrops(true);

    auto *Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    btnBack = NewToolButton(Panel3, "btnBack", QStyle::SP_FileDialogToParent);
    eDirectory = new QLineEdit(Panel3);
    eDirectory->setObjectName(QStringLiteral("eDirectory"));
    btnReload = NewToolButton(Panel3, "btnReload", QStyle::SP_BrowserReload);
    btnViewStyle = NewToolButton(Panel3, "btnViewStyle", QStyle::SP_FileDialogDetailedView);
    auto *topLayout = new QHBoxLayout(Panel3);
    topLayout->setContentsMargins(2, 2, 2, 2);
    topLayout->addWidget(btnBack);
    topLayout->addWidget(eDirectory, 1);
    topLayout->addWidget(btnReload);
    topLayout->addWidget(btnViewStyle);

    // This label is the first page of the stack, so it is what shows until the first list arrives.
    // Neither page gets a parent here; the stack takes ownership when they are added.
    Panel1 = new QLabel(QStringLiteral("Loading Remote Drive information. Please wait ..."));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    eFilesList = new TRmtPFileExplorer;
    eFilesList->setObjectName(QStringLiteral("eFilesList"));
    eFilesList->SetSortColumn(0);
    eFilesList->SetSortDirection(sdAscending);
    eFilesList->SetViewStyle(vsReport);
    FBody = new QStackedWidget(this);
    FBody->addWidget(Panel1);
    FBody->addWidget(eFilesList);

    auto *Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    eCommand = new QLineEdit(Panel2);
    eCommand->setObjectName(QStringLiteral("eCommand"));
    eParams = new QLineEdit(Panel2);
    eParams->setObjectName(QStringLiteral("eParams"));
    auto *btnExecute = new QPushButton(QStringLiteral("실행"), Panel2);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    auto *commandLayout = new QHBoxLayout(Panel2);
    commandLayout->setContentsMargins(2, 2, 2, 2);
    commandLayout->addWidget(eCommand, 2);
    commandLayout->addWidget(eParams, 2);
    commandLayout->addWidget(btnExecute);

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(69);
    auto *btnDownload = new QPushButton(Panel5);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    btnDownload->setIcon(QApplication::style()->standardIcon(QStyle::SP_ArrowDown));
    btnDownload->setIconSize(QSize(32, 32));
    btnDownload->setCursor(Qt::PointingHandCursor);
    auto *DownLabel = new QLabel(QStringLiteral("여기에 파일이나 폴더를 드레그하면 위에 표시된 경로에 파일을 업로드 합니다."), Panel5);
    DownLabel->setObjectName(QStringLiteral("DownLabel"));
    DownLabel->setWordWrap(true);
    auto *bottomLayout = new QHBoxLayout(Panel5);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    bottomLayout->addWidget(btnDownload);
    bottomLayout->addWidget(DownLabel, 1);
    // A child that accepts drops receives them instead of the window, so the panel, its label and
    // its button all pass theirs through eventFilter.
    for (QWidget *target : {Panel5, static_cast<QWidget *>(DownLabel), static_cast<QWidget *>(btnDownload)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel3);
    layout->addWidget(FBody, 1);
    layout->addWidget(Panel2);
    layout->addWidget(Panel5);

    pmFiles = new QMenu(this);
    pmFiles->setObjectName(QStringLiteral("pmFiles"));
    const auto item = [this](const char *name, const QString &text, void (TrdFileBrowser::*handler)()) {
        QAction *action = pmFiles->addAction(text, this, handler);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    pmFiles->setDefaultAction(item("mnRefresh", QStringLiteral("Refresh"), &TrdFileBrowser::btnReloadClick));
    item("mnNewFolder", QStringLiteral("Create New Folder"), &TrdFileBrowser::mnNewFolderClick);
    pmFiles->addSeparator();
    item("mnDelete", QStringLiteral("DELETE (selected)"), &TrdFileBrowser::mnDeleteClick);
    pmFiles->addSeparator();
    item("mnDownload", QStringLiteral("Download (selected)"), &TrdFileBrowser::mnDownloadClick);
    // The explorer's views get the menu one by one, and only those that exist now; a view created
    // later would have none. The position comes in viewport coordinates, hence the mapping through
    // the viewport.
    for (QAbstractItemView *view : eFilesList->findChildren<QAbstractItemView *>()) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint &pos) { pmFiles->popup(view->viewport()->mapToGlobal(pos)); });
    }

    connect(btnBack, &QToolButton::clicked, this, &TrdFileBrowser::btnBackClick);
    connect(btnReload, &QToolButton::clicked, this, &TrdFileBrowser::btnReloadClick);
    connect(btnViewStyle, &QToolButton::clicked, this, &TrdFileBrowser::btnViewStyleClick);
    connect(eDirectory, &QLineEdit::returnPressed, this, &TrdFileBrowser::btnReloadClick);
    connect(btnExecute, &QPushButton::clicked, this, &TrdFileBrowser::btnExecuteClick);
    connect(btnDownload, &QPushButton::clicked, this, &TrdFileBrowser::mnDownloadClick);
    // Entering a folder only sends a request. The address line and the stack page change when the
    // answer reaches MyOnFileList.
    eFilesList->OnDirectoryChange = [this](QObject *, const QString &folder) {
        if (FUI)
            FUI->GetFileList(folder, QString(), this);
    };
    eFilesList->OnFileOpen = [this](QObject *, const QString &file) { eFilesListFileOpen(file); };
    // Renaming is refused while no folder is shown and for the entry that leads up, as neither
    // stands for a file or folder of the current one.
    eFilesList->OnEditing = [this](TRmtPFileItem *it, bool &allow) { allow = FolderShown() && it && !it->IsUp(); };
    eFilesList->OnEdited = [this](TRmtPFileItem *it, QString &text) { eFilesListEdited(it, text); };
    eFilesList->OnSelectItem = [this](TRmtPFileItem *it, bool selected) { eFilesListSelectItem(it, selected); };
    // Items dragged from the list itself are welcome only inside a folder. Other drags must carry
    // at least one local file.
    eFilesList->OnDragOver = [this](QDropEvent *event) {
        return (FromFilesList(event) && FolderShown()) || !LocalDroppedFiles(event->mimeData()->urls()).isEmpty();
    };
    // The source decides the meaning of the drop: the list's own items are moved on the peer,
    // files from outside are uploaded.
    eFilesList->OnDragDrop = [this](QDropEvent *event, TRmtPFileItem *target) {
        if (FromFilesList(event))
            MoveSelectedOnto(target);
        else
            UploadFiles(LocalDroppedFiles(event->mimeData()->urls()));
    };

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

// Detaching clears the callback that captures this window; otherwise a list arriving later would
// call into a destroyed object. The attached object must therefore still exist here, or have been
// detached before.
TrdFileBrowser::~TrdFileBrowser() { SetUI(nullptr); }

// The list has an empty folder path before the first answer and whenever the peer's list belongs
// to no folder.
bool TrdFileBrowser::FolderShown() const { return !eFilesList->CurrentFolder().isEmpty(); }

// Attaching the same object again does nothing, so no second list is requested. The old object's
// callback is cleared before the switch, and the new one's is set before the request, so its
// answer can't be missed. Passing null only detaches.
void TrdFileBrowser::SetUI(TRmtPFileTransferUI *ui)
{
    if (ui == FUI)
        return;
    if (FUI)
        FUI->OnFileList = nullptr;
    FUI = ui;
    if (!FUI)
        return;
    setWindowTitle(QStringLiteral("%1 - File Explorer").arg(FUI->UserName()));
    FUI->OnFileList = [this](TRmtPFileTransferUI *) { MyOnFileList(); };
    FUI->GetFileList(QString(), QString(), this);
}

void TrdFileBrowser::MyOnFileList()
{
    if (!FUI)
        return;
    // The address line takes the folder named in the answer, which may differ from what was typed.
    // Uploads use this text as their target.
    eDirectory->setText(FUI->FileList_Folder);
    eFilesList->SetFolderData(FUI->FileList_Folder, FUI->FileList_Data);
    FBody->setCurrentWidget(eFilesList);
}

// Serves the reload button, the menu and Enter in the address line alike: it lists whatever the
// line holds, so an edited path is followed.
void TrdFileBrowser::btnReloadClick()
{
    if (FUI)
        FUI->GetFileList(eDirectory->text(), QString(), this);
}

void TrdFileBrowser::btnBackClick() { eFilesList->GoUp(); }

void TrdFileBrowser::btnViewStyleClick()
{
    eFilesList->RefreshView();
    // The table is indexed by the current style's own number and gives the style that follows it,
    // so it must keep one entry for each style in the order of their values.
    static const TRmtPViewStyle next[] = {vsSmallIcon, vsList, vsReport, vsIcon};
    eFilesList->SetViewStyle(next[eFilesList->ViewStyle()]);
    eFilesList->RefreshView();
}

// Each selected path becomes a request of its own. The button in the bottom panel, the menu entry
// and a drop from the list onto that panel all end here.
void TrdFileBrowser::mnDownloadClick()
{
    if (!FUI)
        return;
    for (const QString &path : eFilesList->GetSelectedFiles())
        FUI->Fetch(path, QString(), this);
}

void TrdFileBrowser::eFilesListFileOpen(const QString &fileName)
{
    // The name is inserted in the inner text first, so the question reads Download file, a line
    // break, then the name in quotes. Nothing is fetched without a yes.
    if (FUI && Ask(this, QStringLiteral("Download file%1").arg(QStringLiteral("\n\"%1\"?").arg(fileName)), false))
        FUI->Fetch(fileName, QString(), this);
}

void TrdFileBrowser::mnNewFolderClick()
{
    if (!FUI || !FolderShown())
        return;
    // The folder is made inside the one the list shows, not the one typed in the address line, and
    // under a fixed name that the user can then edit in the list.
    FUI->CreateFolder(TRmtPFileExplorer::WithTrailingBackslash(eFilesList->CurrentFolder()) + QStringLiteral("New Folder"), this);
    btnReloadClick();
}

void TrdFileBrowser::eFilesListEdited(TRmtPFileItem *item, QString &text)
{
    // The old path must be read before RenameItemPath touches the item, because the peer still
    // knows the file by it. Renaming C:\a\old.txt to new.txt sends that path together with the
    // same folder part and new.txt.
    const QString path = eFilesList->GetItemPath(item);
    if (!FUI || path.isEmpty() || path == QStringLiteral(".."))
        return;
    eFilesList->RenameItemPath(item, text);
    FUI->RenameItem(path, TRmtPFileExplorer::FolderPart(path) + text, this);
    eCommand->setText(text);
}

void TrdFileBrowser::mnDeleteClick()
{
    // The selection is read once, so exactly the paths named in the question are deleted, even if
    // the selection changes while it is open.
    const QStringList paths = eFilesList->GetSelectedFiles();
    if (!FUI || paths.isEmpty())
        return;
    QString text = QStringLiteral("파일 또는 폴더를 삭제 하시겠습니까?");
    // The question shows only the last part of each path to stay readable; the requests below use
    // the full paths.
    for (const QString &path : paths)
        text += QLatin1Char('\n') + TRmtPFileExplorer::LastComponent(path);
    if (!Ask(this, text, true))
        return;
    for (const QString &path : paths)
        FUI->DeleteItem(path, this);
    btnReloadClick();
}

void TrdFileBrowser::MoveSelectedOnto(TRmtPFileItem *target)
{
    QString into = eFilesList->GetItemPath(target);
    if (!FUI || into.isEmpty())
        return;
    // With C:\data shown, dropping a.txt on the folder sub asks for C:\data\sub\a.txt. Dropping it
    // on the up entry asks for C:\data\..\a.txt, which leaves finding the parent to the peer.
    into = into == QStringLiteral("..")
               ? TRmtPFileExplorer::WithTrailingBackslash(eFilesList->CurrentFolder()) + QStringLiteral("..\\")
               : TRmtPFileExplorer::WithTrailingBackslash(into);
    // Each item keeps its own name at the target. The list is requested again after the last move,
    // not after each one.
    for (const QString &path : eFilesList->GetSelectedFiles())
        FUI->MoveItem(path, into + TRmtPFileExplorer::LastComponent(path), this);
    btnReloadClick();
}

// Puts the selected name into the command line, ready for btnExecuteClick. Deselecting an item or
// choosing the up entry leaves the path empty, and a drive clears the line because it can't be
// run.
void TrdFileBrowser::eFilesListSelectItem(TRmtPFileItem *item, bool selected)
{
    const QString path = selected && item && !item->IsUp() ? item->SubItem(TRmtPFileItem::PosPath) : QString();
    eCommand->setText(item && item->Kind() != QStringLiteral("drv") ? TRmtPFileExplorer::LastComponent(path) : QString());
}

void TrdFileBrowser::btnExecuteClick()
{
    // The peer runs it, under its own rights; nothing is started here.
    if (FUI)
        FUI->RunFile(TRmtPFileExplorer::WithTrailingBackslash(eFilesList->CurrentFolder()) + eCommand->text(), eParams->text(), this);
}

// The target is the text of the address line, so a path typed there counts even before its list
// has been loaded. Without a connection a beep tells the user that the drop had no effect.
void TrdFileBrowser::UploadFiles(const QStringList &paths)
{
    if (!FUI) {
        QApplication::beep();
        return;
    }
    for (const QString &path : paths)
        FUI->Send(path, eDirectory->text(), this);
}

// Qt gives no source widget for a drag that began in another program, so such a drag is never
// taken for the list's own. The source may be any widget inside the explorer.
bool TrdFileBrowser::FromFilesList(const QDropEvent *event) const
{
    const auto *source = qobject_cast<const QWidget *>(event->source());
    return source && eFilesList->isAncestorOf(source);
}

void TrdFileBrowser::closeEvent(QCloseEvent *event)
{
    // The owner is told before the event is accepted, while the window is still open. The callback
    // may be unset.
    if (OnBrowserClose)
        OnBrowserClose();
    event->accept();
}

// Covers the parts of the window whose children don't take drops themselves. A drag without local
// files is not accepted, so no drop follows from it.
void TrdFileBrowser::dragEnterEvent(QDragEnterEvent *event)
{
    if (!LocalDroppedFiles(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
}

void TrdFileBrowser::dropEvent(QDropEvent *event)
{
    UploadFiles(LocalDroppedFiles(event->mimeData()->urls()));
    event->acceptProposedAction();
}

// Handles drags over the bottom panel and its children. Other events go on untouched, while drag
// events are finished here with true, so the child widgets never act on them. Entering and moving
// only decide acceptance; the work is done at the drop.
bool TrdFileBrowser::eventFilter(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    // Qt derives the enter and move events from the drop event, so this one cast fits all three
    // types.
    auto *drop = static_cast<QDropEvent *>(event);
    // Items dragged from the list onto the bottom panel are fetched; local files are uploaded.
    if (FromFilesList(drop) && FolderShown()) {
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            mnDownloadClick();
        return true;
    }
    const QStringList files = LocalDroppedFiles(drop->mimeData()->urls());
    if (files.isEmpty()) {
        // A drag with nothing to use is refused but still finished here, which shows the user that
        // dropping is not possible.
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop)
        UploadFiles(files);
    return true;
}
