#pragma once
// TCheckIdTCPConnectThread: probes one address of a peer with a TCP connect, off the main
// thread. A connect that succeeds is reported to the owner once (queued); a failure is only
// logged: the owner learns of it through its own time-out.

#include "platform/Messages.h"

#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class TCheckIdTCPConnectThread : public QThread
{
public:
    static constexpr quint32 WM_CHECKCONNECT_FREE = 0x9645; // wParam index

    TCheckIdTCPConnectThread(QObject *owner, int timeoutMs, quint16 port, const QString &host);
    ~TCheckIdTCPConnectThread() override;

    int Index = 0;
    // Called on the owner's thread with this thread.
    std::function<void(TCheckIdTCPConnectThread *)> OnConnectSuccess;

    QString Host() const { return FHost; }
    quint16 Port() const { return FPort; }
    // The owner no longer waits: the probe ends and WM_CHECKCONNECT_FREE(Index) is posted.
    void Cancel();

protected:
    void run() override;

private:
    QPointer<QObject> FOwner;
    const int FTimeoutMs;
    const quint16 FPort;
    const QString FHost;
    std::atomic<bool> FCancelled{false};
};
