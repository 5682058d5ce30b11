/*
 * Connects the message box's history backup to the main window and the transfer threads.
 * MainHistoryBackup creates an upload or download thread, gives it its keys and handlers, and
 * returns it inside ThreadTransfer, which hides the thread's type from the caller. The threads
 * come back without having been resumed, so the caller adds files and calls Resume itself. Notices
 * and the refresh after a replaced history go to the main window.
 */
#include "client/HistoryBackupHost.h"

#include "client/MainWindow.h"
#include "client/MessageBoxTab.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "transfer/FileUpDownThread.h"
#include "transfer/HttpThread.h"

namespace {

using namespace HistoryTransferMessage;
// The history code and the transfer threads define these message numbers separately. A change on
// one side alone stops the build here, where it would otherwise leave messages unrecognised.
static_assert(UploadState == TFileUpDownThread::WM_FILEUPDOWN_STATE);
static_assert(UploadStep == TFileUpDownThread::WM_FILEUPDOWN_ENCRYPT);
static_assert(UploadError == TFileUpDownThread::WM_FILEUPDOWN_ERROR);
static_assert(DownloadState == THttpThread::WM_HTTP_STATE);
static_assert(DownloadFile == THttpThread::WM_HTTP_FILE);
static_assert(DownloadStep == THttpThread::WM_HTTP_DECRYPT);
static_assert(DownloadError == THttpThread::WM_HTTP_ERROR);

// One thread of the transfer layer behind the message box's interface. Freeing it ends the
// thread and waits for it (a thread never started has nothing to wait for).
template<class Thread> class ThreadTransfer final : public HistoryTransfer
{
public:
    explicit ThreadTransfer(std::unique_ptr<Thread> thread)
        : FThread(std::move(thread))
    {}
    void AddFile(const QString &remote, const QString &local) override { FThread->AddFile(remote, local); }
    int GetFileCount() const override { return FThread->GetFileCount(); }
    void Resume() override { FThread->Resume(); }
    void SetState(int state) override { FThread->SetState(state); }

private:
    // Sole owner of the thread: destroying the wrapper destroys the thread, so whoever holds the
    // wrapper decides how long a transfer lives.
    std::unique_ptr<Thread> FThread;
};

class MainHistoryBackup final : public HistoryBackupServices
{
public:
    explicit MainHistoryBackup(TFrm_Main_Orlin &main)
        : FMain(main)
    {}

    QString FileServerHost() override { return FMain.FileServerHost(); }

    std::unique_ptr<HistoryTransfer> CreateUpload(QObject *owner, const QString &host, quint8 encryptType,
                                                  const QString &password, const QString &workFolder,
                                                  HistoryTransferEvents events) override
    {
        // If the settings cannot be read, the error is logged and the upload is still created with
        // the account as default-constructed.
        SiteAccount account;
        try {
            account = SiteSettings::process().fileServerAccount();
        } catch (const std::exception &e) {
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("TFrm_History.Tm_FileUploadTimer > ") + e.what());
        }
        auto thread =
            std::make_unique<TFileUpDownUploadThread>(owner, account.User, account.Password, host, FileServerPort);
        // The encryption data and the handlers below are in place before the caller can resume the
        // thread.
        thread->SetEncryptInfo(encryptType, password, workFolder);
        // events is a parameter that ends with this call, so each lambda keeps its own copy of the
        // handler. The handler may be unset, which is tested at the call.
        thread->OnConnect = [on = events.OnConnect](TFileUpDownThread *) {
            if (on)
                on();
        };
        thread->OnDisconnect = [on = events.OnDisconnect](TFileUpDownThread *) {
            if (on)
                on();
        };
        thread->OnUploadBegin = [on = events.OnWorkBegin](TFileUpDownThread *, qint64 size) {
            if (on)
                on(size);
        };
        thread->OnProgress = [on = events.OnWork](TFileUpDownThread *, qint64 sent) {
            if (on)
                on(sent);
        };
        // The interface passes on only the message; the thread pointer and the number are dropped.
        thread->OnException = [on = events.OnException](TFileUpDownThread *, const QString &message, int) {
            if (on)
                on(message);
        };
        return std::make_unique<ThreadTransfer<TFileUpDownUploadThread>>(std::move(thread));
    }

    std::unique_ptr<HistoryTransfer> CreateDownload(QObject *owner, const QString &password, const QString &workFolder,
                                                    HistoryTransferEvents events) override
    {
        // Ownership is taken at once, so the thread is freed if a later line throws.
        std::unique_ptr<THttpDownloadThread> thread(
            THttpDownloadThread::ForWebServer(owner, WebServerPort, QStringLiteral("TFrm_History.Tm_DownLoadThreadTimer")));
        thread->SetDecryptInfo(password, workFolder);
        thread->OnConnected = [on = events.OnConnect](THttpThread *) {
            if (on)
                on();
        };
        thread->OnDisconnected = [on = events.OnDisconnect](THttpThread *) {
            if (on)
                on();
        };
        // Besides the thread pointer, the download callbacks bring an extra number that the upload
        // ones lack. It is dropped here and in OnWork, so both directions report through the same
        // events.
        thread->OnWorkBegin = [on = events.OnWorkBegin](THttpThread *, int, qint64 total) {
            if (on)
                on(total);
        };
        thread->OnWork = [on = events.OnWork](THttpThread *, int, qint64 count) {
            if (on)
                on(count);
        };
        thread->OnException = [on = events.OnException](THttpThread *, const QString &message, int) {
            if (on)
                on(message);
        };
        return std::make_unique<ThreadTransfer<THttpDownloadThread>>(std::move(thread));
    }

    void PostShowMessage(const QString &caption, const QString &text) override
    {
        FMain.PostShowMessage(caption, text);
    }

    void HistoryReplaced() override
    {
        FMain.CheckNewMsg(false);
        // The message box tab may not exist; then only the check for new messages runs.
        if (TMessageBoxTab *tab = FMain.MsgBoxTab())
            tab->MImg_MSGbox_RefleshClick();
    }

private:
    // Held by reference, so the main window must outlive this object.
    TFrm_Main_Orlin &FMain;
};

} // namespace

std::unique_ptr<HistoryBackupServices> MakeHistoryBackupHost(TFrm_Main_Orlin &main)
{
    // The caller owns the result and sees only the interface; the class itself stays private to
    // this code.
    return std::make_unique<MainHistoryBackup>(main);
}
