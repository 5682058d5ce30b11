/*
 * Works through a queue of downloads on a worker thread and reports to the owner on the main
 * thread. run() optionally resolves all URLs first, then calls DownloadOne for the entry at FIndex
 * until the queue ends, a step fails or the state leaves running. Each entry goes through Get,
 * which hands the body piece by piece to a sink: a memory buffer, or the file that Fetch commits
 * at the end. Failures only set FFailed; the loop turns that into the final state. FLock guards
 * the state and the queue, which both threads read.
 */
#include "transfer/HttpThread.h"

#include "core/AccountHosts.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "platform/WholeFile.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/TransferQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

constexpr quint8 DownloadKind = 1;

QString statusText(const platform::HttpResponse &response)
{
    // Trimming drops the space left by an empty reason: status 404 without one gives "HTTP 404".
    return QStringLiteral("HTTP %1 %2").arg(response.Status).arg(QString::fromLatin1(response.Reason)).trimmed();
}

} // namespace

THttpThread::THttpThread(QObject *owner, quint8 kind)
    : FOwner(owner)
    , FKind(kind)
{}

THttpThread::~THttpThread()
{
    requestInterruption();
    FHttp.Abort();
    wait();
}

void THttpThread::AddFile(const QString &url, const QString &localPath)
{
    QMutexLocker lock(&FLock);
    FQueue.append(TransferQueue::MakeEntry(url, localPath));
}

int THttpThread::GetFileCount() const
{
    QMutexLocker lock(&FLock);
    return int(FQueue.size());
}

QString THttpThread::QueueEntry(int index) const
{
    QMutexLocker lock(&FLock);
    // An index outside the queue gives an empty string rather than an error.
    return FQueue.value(index);
}

void THttpThread::SetQueueEntry(int index, const QString &entry)
{
    QMutexLocker lock(&FLock);
    if (index >= 0 && index < FQueue.size())
        FQueue[index] = entry;
}

int THttpThread::State() const
{
    QMutexLocker lock(&FLock);
    return FState;
}

void THttpThread::SetState(int value)
{
    {
        // The lock covers only the test and the change. When a cancel and the worker's own end
        // meet, the first to take the lock decides the state and posts it; the other returns
        // early. FLock is not recursive, so the abort and the post happen after it is released.
        QMutexLocker lock(&FLock);
        // The state leaves "running" once and never comes back: one final state per run.
        if (FState == value || FState != stRunning)
            return;
        FState = value;
    }
    FHttp.Abort();
    Post(WM_HTTP_STATE, value);
}

void THttpThread::Post(quint32 msg, qintptr wParam, const QVariant &payload)
{
    // The owner may be deleted while this thread runs (a cancelled run's relay): whether it still
    // lives is asked on the main thread, where it is deleted, never here. The application object
    // outlives every run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner = FOwner, msg, wParam, kind = FKind, payload] {
            // The captured QPointer becomes null when the owner is destroyed, so a late message is
            // dropped. Queued calls to the same object run in the order posted, which keeps the
            // final state behind the messages sent before it.
            if (!owner)
                return;
            platform::WindowMessageEvent message(msg, wParam, kind, payload);
            QCoreApplication::sendEvent(owner.data(), &message);
        },
        Qt::QueuedConnection);
}

void THttpThread::ExceptionPath(const QString &operation, const QString &message)
{
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("THttpDownloadThread.%1 - %2").arg(operation, message));
    if (OnException)
        OnException(this, message, 0);
    // Nothing stops here: run() sees the flag on its next turn and sets the stopped state, so the
    // reason goes out before the state.
    FFailed = true;
}

void THttpThread::WorkEvent(qint64 count)
{
    // With SleepEvery at 2, the first piece raises the counter to 1 and the second to 2, which
    // sleeps 1 ms and starts again at 0.
    if (++FWorkCounter >= SleepEvery) {
        FWorkCounter = 0;
        QThread::msleep(1);
    }
    // Runs inside the body callback; SetState aborts the transfer, so a long body need not finish
    // before the interruption takes effect.
    if (isInterruptionRequested()) {
        SetState(stStopped);
        return;
    }
    if (OnWork)
        OnWork(this, wmRead, count);
}

namespace {

// A file written into an owner-only folder (the folder of opened files) is the owner's alone too.
void KeepPrivateIn(const QString &path)
{
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Only a folder that gives group and others no rights at all triggers this: in a 0700 folder
    // the file becomes 0600, in a 0755 folder its rights stay as they are.
    if (!(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

THttpDownloadThread::THttpDownloadThread(QObject *owner, const QString &user, const QString &password,
                                         const QString &proxyUser, const QString &proxyPassword,
                                         const QString &proxyHost, int proxyPort, bool useProxy, int port,
                                         bool uniqueName)
    : THttpThread(owner, DownloadKind)
    , Encrypt(DmFileEncrypt)
    , FPort(port)
    , FUniqueName(uniqueName)
{
    FRequestTemplate.User = user;
    FRequestTemplate.Password = password;
    FRequestTemplate.Headers = {{"User-Agent", "Mozilla/4.0"}, {"Accept", "*/*"}};
    if (useProxy && !proxyHost.isEmpty()) {
        FRequestTemplate.Proxy.Host = proxyHost;
        FRequestTemplate.Proxy.Port = quint16(proxyPort);
        // A proxy user without a password, or the reverse, counts as no proxy login; the proxy
        // itself is still used.
        if (!proxyUser.isEmpty() && !proxyPassword.isEmpty()) {
            FRequestTemplate.Proxy.User = proxyUser;
            FRequestTemplate.Proxy.Password = proxyPassword;
        }
    }
}

THttpDownloadThread::~THttpDownloadThread() = default;

void THttpDownloadThread::SetDecryptInfo(const QString &password, const QString &tempFolder)
{
    FDecryptPassword = password;
    FTempFolder = tempFolder;
}

THttpDownloadThread::ProxySetting THttpDownloadThread::ProxyFrom(bool configRead,
                                                                 const TCommonClass::TProxyConfig &config)
{
    ProxySetting proxy;
    const qsizetype colon = config.Proxy.indexOf(QLatin1Char(':'));
    if (!configRead || config.AutoDetect || colon < 0)
        return proxy;
    bool ok = false;
    const int port = config.Proxy.mid(colon + 1).toInt(&ok);
    proxy.Host = config.Proxy.left(colon);
    // "gate:8080" gives host "gate" and port 8080; "gate:99999" and "gate:" both fall back to 80.
    // "gate" alone has no colon and has already returned without a proxy.
    proxy.Port = ok && port > 0 && port <= 65535 ? port : 80;
    proxy.UseProxy = true;
    return proxy;
}

THttpDownloadThread::ProxySetting THttpDownloadThread::CurrentProxy()
{
    TCommonClass::TProxyConfig config;
    const bool read = TCommonClass::GetIEProxyConfig(config);
    return ProxyFrom(read, config);
}

THttpDownloadThread *THttpDownloadThread::ForWebServer(QObject *owner, int port, const QString &logWhere)
{
    const ProxySetting proxy = CurrentProxy();
    SiteAccount account;
    try {
        account = SiteSettings::process().webServerAccount();
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"), logWhere + QStringLiteral(" > ") + e.what());
    }
    // The owner only receives messages and is not made the QObject parent, so the caller must
    // delete the thread.
    return new THttpDownloadThread(owner, account.User, account.Password, QString(), QString(), proxy.Host, proxy.Port,
                                   proxy.UseProxy, port, false);
}

bool THttpDownloadThread::ResolveAll()
{
    // Here on the worker: the owner's thread never waits on a redirect.
    QStringList finals;
    const platform::HttpProxy &proxy = FRequestTemplate.Proxy;
    for (int i = 0; i < GetFileCount(); ++i) {
        QString url, localPath;
        TransferQueue::SplitEntry(QueueEntry(i), url, localPath);
        QString error;
        const QString final =
            TCommonClass::ResolveRedirectURL(url, FRequestTemplate.User, FRequestTemplate.Password, proxy.User,
                                             proxy.Password, proxy.Host, proxy.Port, proxy.isSet(), error);
        // Resolving can take long, so a cancel may have come meanwhile. Its state is already
        // posted, and no resolve result may follow it.
        if (State() != stRunning)
            return false;
        if (final.isEmpty() || !error.isEmpty()) {
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("THttpDownloadThread.Resolve > ") +
                                                         platform::urlForLog(url) + QStringLiteral(" : ") + error);
            // Posted before the state, so the owner learns that resolving failed before it hears
            // that the run is over.
            Post(WM_HTTP_RESOLVED, 0);
            SetState(stStopped);
            return false;
        }
        // The final URL replaces the queued one because DownloadOne fetches it and judges
        // encryption by its file name.
        SetQueueEntry(i, TransferQueue::MakeEntry(final, localPath));
        finals << final;
    }
    // The loop ends at the first name that yields a password. One given through SetDecryptInfo is
    // not empty, so then no name is looked at.
    for (qsizetype i = 0; i < finals.size() && FDecryptPassword.isEmpty(); ++i)
        FDecryptPassword = TDmFileEncrypt::GetPasswordFromFileName(TCommonClass::ExtractURLFileName(finals[i]));
    Post(WM_HTTP_RESOLVED, 1, finals);
    return true;
}

void THttpDownloadThread::run()
{
    if (FResolveRedirects && !ResolveAll())
        return;
    for (;;) {
        // The order of these tests matters. The state comes first so that a cancel is not also
        // reported as a terminated download.
        if (State() != stRunning)
            break; // cancelled: the state went out with the cancel
        if (isInterruptionRequested()) {
            ExceptionPath(QStringLiteral("Execute"), QStringLiteral("Download terminated"));
            SetState(stStopped);
            break;
        }
        // Must come before the end-of-queue test. An unusable target name in a one-file queue sets
        // FFailed and moves FIndex to 1, which equals the count; tested the other way round, the
        // run would end as done.
        if (FFailed) {
            SetState(stStopped);
            break;
        }
        if (FIndex >= GetFileCount()) {
            SetState(stDone);
            break;
        }
        DownloadOne();
    }
}

void THttpDownloadThread::DownloadOne()
{
    QString url, queuedPath;
    TransferQueue::SplitEntry(QueueEntry(FIndex), url, queuedPath);
    // In memory mode the body is delivered exactly as received: no folder is made, and an
    // encrypted body is not decrypted.
    if (FMemoryLimit > 0) {
        QByteArray body;
        QString tooLong;
        const auto keep = [&](const QByteArray &piece) {
            // Tested before appending, so the buffer never exceeds the limit. With a limit of 100
            // and 80 bytes held, a piece of 20 is kept and one of 21 ends the transfer.
            if (body.size() + piece.size() > FMemoryLimit) {
                tooLong = QStringLiteral("body larger than %1 bytes : %2").arg(FMemoryLimit).arg(queuedPath);
                return false;
            }
            body += piece;
            return true;
        };
        if (!Get(url, keep, tooLong))
            return;
        Post(WM_HTTP_BODY, 0, QVariantList{queuedPath, body});
        ++FIndex;
        return;
    }
    FCurrentEncryptType = TDmFileEncrypt::GetEncryptTypeByFileExt(TCommonClass::ExtractURLFileName(url));

    QString target = queuedPath;
    TCommonClass::ForceDir(QFileInfo(target).absolutePath());
    if (FUniqueName)
        target = TCommonClass::GetUniqueFileName(target);
    FCurrentTarget = target;
    // Sent before the fetch, so the owner knows the path in use even while the download runs or if
    // it fails.
    Post(WM_HTTP_FILE, 0, QStringList{queuedPath, target});

    const bool encrypted = FCurrentEncryptType != 0;
    QString downloadPath = FCurrentTarget;
    // Encrypted bytes go to the temp folder under a fresh name; only DecryptFile is given the real
    // target.
    if (encrypted) {
        TCommonClass::ForceDir(FTempFolder);
        downloadPath = QDir(FTempFolder).filePath(TCommonClass::MakeUniqueCode());
    }
    // A path ending in "/" has no file name and cannot be opened as a file. ExceptionPath marks
    // the run as failed, so moving the index on does not lead to another download.
    if (QFileInfo(downloadPath).fileName().isEmpty()) {
        ExceptionPath(QStringLiteral("Execute"), QString());
        ++FIndex;
        return;
    }
    if (!Fetch(url, downloadPath))
        return;

    if (encrypted) {
        Post(WM_HTTP_DECRYPT, 1);
        // Starts as failed, so that without a module the run takes the failure branch with the
        // text below.
        bool failed = true;
        QString result = QStringLiteral("No decryption module");
        if (Encrypt)
            Encrypt->DecryptFile(FCurrentEncryptType, FDecryptPassword, downloadPath, FCurrentTarget, failed, result);
        // The encrypted copy is removed whether or not decryption worked.
        QFile::remove(downloadPath);
        if (failed) {
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("THttpDownloadThread.Decrypt - ") + result);
            Post(WM_HTTP_DECRYPT, 2);
            Post(WM_HTTP_ERROR, 0, result);
            // Set directly rather than through ExceptionPath: a decryption failure reaches the
            // owner as messages 2 and WM_HTTP_ERROR, and OnException is not called.
            FFailed = true;
            return;
        }
        Post(WM_HTTP_DECRYPT, 3);
        Post(WM_HTTP_DECRYPT, 0);
    }
    KeepPrivateIn(FCurrentTarget);
    ++FIndex;
}

bool THttpDownloadThread::Fetch(const QString &url, const QString &downloadPath)
{
    platform::WholeFileWriter file(downloadPath);
    if (!file.open()) {
        ExceptionPath(QStringLiteral("Execute"), QStringLiteral("Cannot create file : ") + downloadPath +
                                                     QStringLiteral(" (") + file.errorString() + QLatin1Char(')'));
        return false;
    }
    QString writeError;
    const auto write = [&](const QByteArray &piece) {
        if (file.write(piece))
            return true;
        writeError = file.errorString() + QStringLiteral(" : ") + downloadPath;
        return false;
    };
    if (!Get(url, write, writeError))
        return false; // the uncommitted file goes with `file`: nothing partial stays behind
    // Get has already reported its own failures, so Fetch reports only those of opening and
    // committing; each failure is reported once.
    if (file.commit())
        return true;
    ExceptionPath(QStringLiteral("Execute"), file.errorString() + QStringLiteral(" : ") + downloadPath);
    return false;
}

bool THttpDownloadThread::Get(const QString &url, const std::function<bool(const QByteArray &)> &sink,
                              QString &sinkError)
{
    // A copy for each request: clearing the account below affects this URL only, and the next
    // entry starts with the full template again.
    platform::HttpRequest request = FRequestTemplate;
    request.Url = QUrl(url);
    if (request.Url.port() < 0 && FPort > 0)
        request.Url.setPort(FPort);
    // A host learnt from a redirect or another organisation's resolver gets no account.
    if (!AccountHosts::MayReceive(request.Url)) {
        request.User.clear();
        request.Password.clear();
    }
    // Set once the response begins. A connection that never got that far raises neither OnWorkEnd
    // nor OnDisconnected, so those events stay paired with OnConnected.
    bool connected = false;
    bool sinkFailed = false;
    platform::HttpTransfer::Callbacks callbacks;
    callbacks.Begin = [&](qint64 total) {
        connected = true;
        if (OnConnected)
            OnConnected(this);
        if (OnWorkBegin)
            OnWorkBegin(this, wmRead, total);
    };
    callbacks.Body = [&](const QByteArray &piece, qint64 received) {
        // The sink sees the piece before OnWork does, so progress counts only bytes that were
        // accepted.
        if (!sink(piece)) {
            sinkFailed = true;
            return false;
        }
        WorkEvent(received);
        return true;
    };
    const platform::HttpResponse response = FHttp.Get(request, callbacks);
    if (connected) {
        if (OnWorkEnd)
            OnWorkEnd(this, wmRead);
        if (OnDisconnected)
            OnDisconnected(this);
    }

    QString error;
    // The sink's reason comes first, since ending the transfer from the callback may leave a less
    // telling error in the response. Next comes the transfer's own error, then the status: 206 /
    // 100 is 2 and passes, 304 / 100 is 3 and fails. Since a failed status returns false, Fetch
    // does not commit what was written.
    if (sinkFailed)
        error = sinkError;
    else if (!response.Error.isEmpty())
        error = response.Error;
    else if (response.Status / 100 != 2)
        error = statusText(response);
    if (error.isEmpty())
        return true;
    ExceptionPath(QStringLiteral("Execute"), error);
    return false;
}
