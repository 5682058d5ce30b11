/*
 * Runs one download on a THttpDownloadThread and turns the messages it posts into a single
 * callback. A short timer starts the worker, and its messages arrive in event(). The final state
 * message or Close() stops and frees the worker, reports the outcome and schedules deletion; the
 * destructor only stops and frees it. FThread and FDone guard against a second start and a second
 * report.
 */
#include "transfer/HiddenDownload.h"

#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "platform/Messages.h"
#include "transfer/HttpThread.h"

#include <QDir>
#include <QTimer>

TFrm_HiddenDownload::TFrm_HiddenDownload(QObject *owner, DoneEvent onDone, const QString &localPath, const QString &url,
                                         const QString &extra1, const QString &extra2)
    : QObject(owner)
    , FOnDone(std::move(onDone))
    , FLocalPath(localPath)
    , FURL(url)
    , FExtra1(extra1)
    , FExtra2(extra2)
{
    setObjectName(QStringLiteral("TFrm_HiddenDownload"));
}

TFrm_HiddenDownload::~TFrm_HiddenDownload()
{
    FreeThread();
}

void TFrm_HiddenDownload::ShowNoActivate()
{
    QTimer::singleShot(StartDelayMs, this, &TFrm_HiddenDownload::StartTimer);
}

void TFrm_HiddenDownload::StartTimer()
{
    if (FThread || FDone)
        return;
    TCommonClass::ForceDir(AppInfo.DataDir + QStringLiteral("temp/picture"));
    FThread = THttpDownloadThread::ForWebServer(this, WebServerPort, QStringLiteral("TFrm_HiddenDownload.Tm_Start"));
    FThread->AddFile(FURL, FLocalPath);
    FThread->OnConnected = [](THttpThread *) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadConnected"));
    };
    FThread->OnDisconnected = [](THttpThread *) {
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("OnHttpThreadDisconnected"));
    };
    // The failure itself reaches OnDone through the final state, once.
    FThread->OnException = [](THttpThread *, const QString &message, int) {
        TLogThread::Log(QStringLiteral("ERROR"), message);
    };
    FThread->Resume();
}

bool TFrm_HiddenDownload::event(QEvent *e)
{
    if (e->type() != platform::WindowMessageEvent::type())
        return QObject::event(e);
    const auto *m = static_cast<platform::WindowMessageEvent *>(e);
    if (m->Msg == THttpThread::WM_HTTP_FILE) {
        const QStringList paths = m->Payload.toStringList();
        // The worker announces the path it will really write to; taking it over here makes OnDone
        // and LocalPath() give that one.
        if (paths.size() == 2 && paths[0].compare(FLocalPath, Qt::CaseInsensitive) == 0)
            FLocalPath = paths[1];
    } else if (m->Msg == THttpThread::WM_HTTP_STATE && FThread) {
        // The worker is joined before the callback runs. FreeThread also clears FThread, so a
        // state message still queued after Close() fails the test above and cannot report again.
        FreeThread();
        Done(m->WParam == THttpThread::stDone);
        deleteLater();
    }
    return true;
}

void TFrm_HiddenDownload::Close()
{
    if (FThread)
        FThread->SetState(THttpThread::stStopped);
    FreeThread();
    Done(false);
    deleteLater();
}

void TFrm_HiddenDownload::FreeThread()
{
    if (!FThread)
        return;
    FThread->SetState(THttpThread::stStopped);
    FThread->wait();
    delete FThread;
    FThread = nullptr;
}

void TFrm_HiddenDownload::Done(bool success)
{
    if (FDone)
        return;
    // Set before the call, so a callback that itself calls Close() causes no second report.
    FDone = true;
    if (FOnDone)
        FOnDone(success, FLocalPath, FURL, FExtra1, FExtra2);
}
