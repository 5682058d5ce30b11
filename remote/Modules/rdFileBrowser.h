#pragma once
// The peer's drives and folders in a window of their own: fetching into the inbox, uploading into
// the folder shown, and the file commands (new folder, rename, delete, move, run) carried out by
// the peer under its own rights. Nothing here runs or touches a local file except what is sent.

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class TRmtPFileExplorer;
class TRmtPFileTransferUI;
struct TRmtPFileItem;

class TrdFileBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit TrdFileBrowser(QWidget *parent = nullptr);
    ~TrdFileBrowser() override;

    std::function<void()> OnBrowserClose;
    // The questions the browser asks (Yes/No); tests answer them.
    std::function<bool(QWidget *parent, const QString &text, bool warning)> Ask;

    TRmtPFileTransferUI *UI() const { return FUI; }
    void SetUI(TRmtPFileTransferUI *ui);
    TRmtPFileExplorer *FilesList() const { return eFilesList; }
    QMenu *FilesMenu() const { return pmFiles; }
    // True while a folder (not the drive list) is shown.
    bool FolderShown() const;

    void MyOnFileList();
    void btnReloadClick();
    void btnBackClick();
    void btnViewStyleClick();
    void mnDownloadClick();
    void mnNewFolderClick();
    void mnDeleteClick();
    void btnExecuteClick();
    void eFilesListFileOpen(const QString &fileName);
    void eFilesListEdited(TRmtPFileItem *item, QString &text);
    void eFilesListSelectItem(TRmtPFileItem *item, bool selected);
    // Items of the list dropped on target (".." moves them one folder up).
    void MoveSelectedOnto(TRmtPFileItem *target);
    // Local files dropped on the window go into the folder shown.
    void UploadFiles(const QStringList &paths);

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FromFilesList(const QDropEvent *event) const;

    TRmtPFileTransferUI *FUI = nullptr;
    QStackedWidget *FBody;
    QLabel *Panel1;
    QToolButton *btnBack, *btnReload, *btnViewStyle;
    QLineEdit *eDirectory, *eCommand, *eParams;
    TRmtPFileExplorer *eFilesList;
    QWidget *Panel5;
    QMenu *pmFiles;
};
