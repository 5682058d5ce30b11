#pragma once
// What the message box's back-up and restore need of the layers above the history: the upload
// worker of the file server, the download worker of the messenger web server, the service INI's
// first file server, message boxes from any thread, and the main window's reload after the
// database was replaced. The main window implements it with the transfer layer's threads; tests
// give a scripted fake.

#include "platform/Messages.h"

#include <QString>
#include <functional>
#include <memory>

class QObject;

// The messages a transfer posts to its owner window (LParam: 0 upload, 1 download). States: 0
// running, 1 stopped or failed, 2 all files done. Steps: 0 none, 1 working, 2 failed, 3 done.
// The error message carries its text as the payload.
namespace HistoryTransferMessage {
inline constexpr quint32 UploadState = platform::WM_APP + 5701;   // 38469
inline constexpr quint32 UploadStep = platform::WM_APP + 5703;    // 38471
inline constexpr quint32 UploadError = platform::WM_APP + 5704;   // 38472
inline constexpr quint32 DownloadState = platform::WM_APP + 5901; // 38669
inline constexpr quint32 DownloadFile = platform::WM_APP + 5902;  // 38670, not used by the message box
inline constexpr quint32 DownloadStep = platform::WM_APP + 5903;  // 38671
inline constexpr quint32 DownloadError = platform::WM_APP + 5904; // 38672
inline constexpr qintptr UploadKind = 0;
inline constexpr qintptr DownloadKind = 1;
} // namespace HistoryTransferMessage

// The events of a transfer; a worker calls them on its own thread, so they must not touch widgets.
struct HistoryTransferEvents
{
    std::function<void()> OnConnect, OnDisconnect;
    std::function<void(qint64 total)> OnWorkBegin; // bytes of the file now starting
    std::function<void(qint64 done)> OnWork;       // bytes of the current file done
    std::function<void(const QString &message)> OnException;
};

// One worker, created suspended. Every run ends with exactly one state message (1 or 2).
class HistoryTransfer
{
public:
    virtual ~HistoryTransfer() = default; // ends the worker and waits for it
    virtual void AddFile(const QString &remote, const QString &local) = 0;
    virtual int GetFileCount() const = 0;
    virtual void Resume() = 0;
    // State 1 asks a running worker to stop; it then posts its state message.
    virtual void SetState(int state) = 0;
};

class HistoryBackupServices
{
public:
    static constexpr int FileServerPort = 6934;
    static constexpr int WebServerPort = 6935;

    virtual ~HistoryBackupServices() = default;

    // The first file server of the service INI; empty when it lists none.
    virtual QString FileServerHost() = 0;
    // An upload to host (the file server's port and the site's file-server account) that first
    // enciphers each file with encryptType and password into workFolder.
    virtual std::unique_ptr<HistoryTransfer> CreateUpload(QObject *owner, const QString &host, quint8 encryptType,
                                                          const QString &password, const QString &workFolder,
                                                          HistoryTransferEvents events) = 0;
    // A download from the messenger web server (the site's web account, the current proxy, the
    // web server's port) that deciphers ".enc1" files with password through workFolder.
    virtual std::unique_ptr<HistoryTransfer> CreateDownload(QObject *owner, const QString &password,
                                                            const QString &workFolder,
                                                            HistoryTransferEvents events) = 0;
    // A message box with that caption after the current event; safe from any thread.
    virtual void PostShowMessage(const QString &caption, const QString &text) = 0;
    // The database was replaced and the store opened again: the unread count and the main
    // window's message-box tab are read anew.
    virtual void HistoryReplaced() = 0;
};
