#pragma once
// THttpThread and THttpDownloadThread: a worker that fetches a queue of (URL, local path) pairs
// from the messenger web server one after the other, writes each body into place as it arrives,
// and decrypts files whose URL name ends in ".enc1" into place.
//
// Owners queue files, set the decrypt info and the events, then Resume(). The thread reports to
// its owner by posted window messages (queued events carrying their own copies) and by events
// called on the worker thread (they must not touch widgets). Every run ends with exactly one
// WM_HTTP_STATE: 2 when every file arrived, 1 otherwise. SetState(1) from the owner's thread
// cancels: the state is posted at once and the running body is aborted.
//
// A file is written under a temporary name beside its target and renamed when complete, so a
// failure or a cancel never leaves a partial file under the final name.

#include "core/CommonClass.h"
#include "platform/Http.h"
#include "platform/Messages.h"

#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <functional>

class TDmFileEncrypt;

class THttpThread : public QThread
{
public:
    static constexpr quint32 WM_HTTP_STATE = platform::WM_APP + 5901;   // wParam state, lParam Kind
    static constexpr quint32 WM_HTTP_FILE = platform::WM_APP + 5902;    // payload {queued path, final path}
    static constexpr quint32 WM_HTTP_DECRYPT = platform::WM_APP + 5903; // wParam 1, 2 failed, 3 done, 0 over
    static constexpr quint32 WM_HTTP_ERROR = platform::WM_APP + 5904;   // payload error text, lParam Kind
    // wParam 1 with the final URLs as payload, 0 when one could not be resolved (nothing fetched)
    static constexpr quint32 WM_HTTP_RESOLVED = platform::WM_APP + 5905;
    // A body kept in memory (KeepInMemory): payload {queued path, body}, before the next file.
    static constexpr quint32 WM_HTTP_BODY = platform::WM_APP + 5906;

    enum : int { stRunning = 0, stStopped = 1, stDone = 2 };
    static constexpr int SleepEvery = 2;

    ~THttpThread() override;

    // Before Resume only.
    void AddFile(const QString &url, const QString &localPath);
    int GetFileCount() const;
    void Resume() { start(); }

    // Any thread. Leaves the running state once: sets value, aborts a running transfer and posts
    // WM_HTTP_STATE; does nothing once the state is 1 or 2.
    void SetState(int value);
    int State() const;
    quint8 Kind() const { return FKind; }

    // Events, called on the worker thread with the thread as sender.
    std::function<void(THttpThread *)> OnConnected, OnDisconnected;
    std::function<void(THttpThread *, int mode, qint64 total)> OnWorkBegin;
    std::function<void(THttpThread *, int mode, qint64 count)> OnWork;
    std::function<void(THttpThread *, int mode)> OnWorkEnd;
    std::function<void(THttpThread *, const QString &message, int helpContext)> OnException;

    enum : int { wmRead = 0 };

protected:
    THttpThread(QObject *owner, quint8 kind);

    void Post(quint32 msg, qintptr wParam, const QVariant &payload = QVariant());
    // Reports message through OnException (and the log) and sets Failed.
    void ExceptionPath(const QString &operation, const QString &message);
    // The throttle and the termination check of every piece that arrives.
    void WorkEvent(qint64 count);
    QString QueueEntry(int index) const;
    void SetQueueEntry(int index, const QString &entry);

    QPointer<QObject> FOwner;
    platform::HttpTransfer FHttp;
    platform::HttpRequest FRequestTemplate;
    QStringList FQueue;
    int FIndex = 0;
    bool FFailed = false;
    int FWorkCounter = 0;

private:
    mutable QMutex FLock;
    int FState = stRunning;
    const quint8 FKind;
};

class THttpDownloadThread : public THttpThread
{
public:
    // Basic authentication when user and password are both set; the proxy only with useProxy.
    // port is the web server's port for URLs that name none.
    THttpDownloadThread(QObject *owner, const QString &user, const QString &password, const QString &proxyUser,
                        const QString &proxyPassword, const QString &proxyHost, int proxyPort, bool useProxy, int port,
                        bool uniqueName);
    ~THttpDownloadThread() override;

    void SetDecryptInfo(const QString &password, const QString &tempFolder);
    // Before Resume only: the thread first follows each URL's redirects and reports the final
    // URLs (WM_HTTP_RESOLVED); a URL that cannot be resolved ends the run before anything is
    // fetched. Without a decrypt password the first ".enc1" name among the final URLs gives it.
    void SetResolveRedirects(bool value) { FResolveRedirects = value; }
    // Before Resume only: no file is written; each body, at most maxBytes (a longer one fails the
    // run), comes in a WM_HTTP_BODY message. The queued path only names the file.
    void KeepInMemory(qint64 maxBytes) { FMemoryLimit = maxBytes; }
    // The module that decrypts ".enc1" downloads: the program's instance unless set otherwise.
    const TDmFileEncrypt *Encrypt;

    // The owners' proxy rule: only with a configuration read, automatic detection off and a
    // proxy text holding ":" is there a proxy: host before the first ":", port after it (80 when
    // not a number).
    struct ProxySetting
    {
        QString Host;
        int Port = 80;
        bool UseProxy = false;
    };
    static ProxySetting ProxyFrom(bool configRead, const TCommonClass::TProxyConfig &config);
    static ProxySetting CurrentProxy();

    // A download from the organisation's web server: the web account of the site settings (an
    // unreadable setting is logged under logWhere and the download goes without one), the current
    // proxy and the server's port; names are kept as given.
    static THttpDownloadThread *ForWebServer(QObject *owner, int port, const QString &logWhere);

protected:
    void run() override;

private:
    // One queue entry; false when the loop must stop.
    void DownloadOne();
    bool ResolveAll();
    bool Fetch(const QString &url, const QString &downloadPath);
    // The GET of url, each piece of the body given to sink; a false from sink ends the transfer
    // with sinkError as its reason. Failures go through ExceptionPath.
    bool Get(const QString &url, const std::function<bool(const QByteArray &piece)> &sink, QString &sinkError);

    const int FPort;
    const bool FUniqueName;
    QString FDecryptPassword;
    QString FTempFolder;
    QString FCurrentTarget;
    quint8 FCurrentEncryptType = 0;
    bool FResolveRedirects = false;
    qint64 FMemoryLimit = 0; // 0: bodies are written to their files
};
