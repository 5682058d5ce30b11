#pragma once
// The small borderless window of one peer's file channel: progress of the files being sent and
// received, files dropped on it go to the peer's inbox, and it opens the peer's file browser.

#include "remote/Modules/RmtPFileTransferUI.h"
#include "remote/Modules/rdFileBrowser.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TrdFileTransfer : public QWidget
{
    Q_OBJECT
public:
    explicit TrdFileTransfer(QWidget *parent = nullptr);
    ~TrdFileTransfer() override;

    TRmtPFileTransferUI myUI;
    bool AutoExplore = false;

    bool Ready() const { return FReady; }
    bool AllowBrowse() const { return FAllowBrowse; }
    void SetAllowBrowse(bool value);
    TrdFileBrowser *Browser() const { return FBrowser; }

    void ShowReady(const QString &prefix);
    void ShowNotReady(const QString &text);
    void FileBrowserClose();

    // Files dropped from the desktop, sent to the peer's inbox.
    void DropFiles(const QStringList &paths);
    // Opens the folder a label names, when it is an existing local folder.
    void btnOpenInboxClick();
    void lSendFromFolderClick();
    void DownPanelClick();
    void btnCloseClick() { close(); }
    void btnMinimizeClick() { showMinimized(); }

    void myUIInit();
    void myUIOpen();
    void myUIClose();
    void myUIError();
    void myUILogOut();
    void myUISend();
    void myUIRecv();

    QLabel *Label(const char *name) const;
    QProgressBar *Gauge(const char *name) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenShownFolder(const QString &text);
    void SetGaugeColors(std::initializer_list<std::pair<QProgressBar *, QColor>> colors);

    bool FReady = false;
    bool FAllowBrowse = false;
    bool FInboxOpened = false;
    bool FDragging = false;
    QPoint FDragStart;
    QPointer<TrdFileBrowser> FBrowser;

    QLabel *cTitleBar, *cUserName;
    QTabWidget *pMain;
    QWidget *pSending, *pReceiving;
    QLabel *lSendFileName, *lSendFromFolder, *lSendCurrent, *lSendTotal, *lSendSpeed, *lSendCompleted, *lSendTime;
    QProgressBar *gSendCurrent, *gSendTotal, *gSendCompleted;
    QLabel *lRecvFileName, *lRecvToFolder, *lRecvCurrent, *lRecvSpeed, *lRecvTotal, *lRecvTime;
    QProgressBar *gRecvCurrent, *gRecvTotal;
    QPushButton *btnExplore;
    QLabel *DownLabel;
};

// "<value / 1024> / <total / 1024> KB" with the locale's thousands separator.
QString FormatKilobytes(qint64 value, qint64 total);
// value / total scaled to 0..10000, rounded; 0 without a total.
int GaugePosition(qint64 value, qint64 total);
// The local paths among dropped URLs; remote ones and names longer than 1024 are left out.
QStringList LocalDroppedFiles(const QList<QUrl> &urls);
