#pragma once
// TFrm_FileDownload: a small progress window that fetches queued files from the messenger web
// server one after the other in a download thread, decrypts ".enc1" files with the password
// their upload name carries, and may open the last file when done. The thread's progress and
// messages reach the labels as queued calls on the main thread.

#include "conversations/FileDownloadServices.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTimer;
class THttpDownloadThread;
class TMButtonImage;

// What the window hands to the rest of the program; each has a default.
struct TFileDownloadHooks
{
    // A message box shown later by the main window (default: a box from the event loop).
    std::function<void(const QString &caption, const QString &text)> PostShowMessage;
    // The information box "Tavin군 메신저" over the window.
    std::function<void(QWidget *over, const QString &text)> Inform;
    // Asked before a file that could run as a program is opened; true opens it.
    std::function<bool(QWidget *over, const QString &path)> ConfirmOpen;
    // Opens a local file with its program.
    std::function<bool(const QString &path)> OpenFile;
    // Where encrypted downloads wait for decryption (default: the data folder's temp/attach/recv).
    QString TempFolder;
};

class TFrm_FileDownload : public QDialog, public FileDownloadWindow
{
    Q_OBJECT
public:
    static constexpr int WebServerPort = 6935;
    static const QString NoFilesText;

    TFrm_FileDownload(QWidget *AOwner, int ALeft, int ATop, bool AUniqueName, bool AShowURLName,
                      bool AOpenAfterDownload, FileTargetEvent AOnFileTarget = {}, TFileDownloadHooks hooks = {});
    ~TFrm_FileDownload() override;

    int AddFile(const QString &AURL, const QString &AFileName, const QString &AUser, const QString &APassword,
                const QString &AProxyUser, const QString &AProxyPassword) override;
    void SetDecryptInfo(const QString &APassword, const QString &ATempFolder) override;
    void SetNoteCode(const QString &uniqueCode) override { FNoteCode = uniqueCode; }
    void Download() override;
    void SetOnFileTarget(FileTargetEvent event) override { FOnFileTarget = std::move(event); }
    int ShowModal() override { return exec(); }

    QStringList URLs() const { return FURLs; }
    QStringList Files() const { return FFiles; }
    QString Password() const { return FPassword; }
    QString FileToOpen() const { return FFileToOpen; }
    bool Running() const { return FThread != nullptr; }

    // The gauge value of count bytes of the file at index: the file's percentage, rounded to
    // the nearest integer (halves to even), plus 100 per file before it.
    static int GaugePosition(qint64 count, qint64 workMax, int index);
    // Whether a file could run as a program (by name or by its first bytes).
    static bool CouldRun(const QString &path);

    QLabel *Lbl_Caption = nullptr;
    QLabel *Lbl_File = nullptr;
    QLabel *Lbl_Current = nullptr;
    QLabel *Lbl_BPS = nullptr;
    QProgressBar *PB_Download = nullptr;
    QLabel *Lbl_totalPercent = nullptr;
    TMButtonImage *MImg_Cancel = nullptr;
    QTimer *Tm_Start = nullptr;
    QTimer *Tm_Close = nullptr;

public slots:
    void Tm_StartTimer();
    void Tm_CloseTimer();
    void MImg_CancelClick();
    void done(int result) override;

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void BuildControls();
    void SetWorkMax(qint64 total);
    void Progress(qint64 count);
    void StateMessage(int state);
    void StopThread();
    // Tells the person there is nothing to fetch and closes.
    void RefuseAndClose();
    void OpenDownloaded();
    void ShowCaption(const QString &text, bool failed = false);

    QPointer<QWidget> FOwnerForm;
    const bool FUniqueName, FShowURLName, FOpenAfterDownload;
    FileTargetEvent FOnFileTarget;
    TFileDownloadHooks FHooks;
    QStringList FURLs, FFiles, FUsers, FPasswords;
    QStringList FTargets;
    bool FStartRequested = false;
    bool FClosing = false;
    QString FPassword;
    QString FNoteCode;
    QString FFileToOpen;
    qint64 FWorkMax = 0;
    int FIndex = -1;
    THttpDownloadThread *FThread = nullptr;
    QPoint FDragOffset;
};
