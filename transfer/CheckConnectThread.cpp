/*
 * Tries one TCP connect on its own thread and queues the success handler to the owner's thread.
 * Cancel and the destructor both set FCancelled, which run checks between waits and again before
 * it reports or logs.
 */
#include "transfer/CheckConnectThread.h"

#include "core/LogThread.h"

#include <QMetaObject>
#include <QTcpSocket>

TCheckIdTCPConnectThread::TCheckIdTCPConnectThread(QObject *owner, int timeoutMs, quint16 port, const QString &host)
    : FOwner(owner)
    , FTimeoutMs(timeoutMs)
    , FPort(port)
    , FHost(host)
{}

TCheckIdTCPConnectThread::~TCheckIdTCPConnectThread()
{
    // run uses the members, so it has to end before they are destroyed.
    FCancelled = true;
    wait();
}

void TCheckIdTCPConnectThread::Cancel()
{
    FCancelled = true;
    // Posted without waiting for run, so its arrival does not mean that the thread has finished.
    platform::PostMessage(FOwner.data(), WM_CHECKCONNECT_FREE, Index, 0);
}

void TCheckIdTCPConnectThread::run()
{
    const QString target = FHost + QLatin1Char(',') + QString::number(FPort);
    TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("CheckIdTCPConnectThread Start - ") + target);
    QTcpSocket client;
    client.connectToHost(FHost, FPort);
    // Short waits, so a cancel ends the probe quickly.
    for (int waited = 0; waited < FTimeoutMs && !FCancelled; waited += 50) {
        if (client.waitForConnected(qMin(50, FTimeoutMs - waited)))
            break;
        if (client.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    // A connect that completes after a cancel is not reported.
    if (client.state() == QAbstractSocket::ConnectedState && !FCancelled) {
        if (OnConnectSuccess && FOwner) {
            auto handler = OnConnectSuccess;
            // The queued call carries a bare pointer: this object must live until the owner's
            // event loop has run it.
            QMetaObject::invokeMethod(FOwner.data(), [handler, this] { handler(this); }, Qt::QueuedConnection);
        }
        client.disconnectFromHost();
        return;
    }
    if (!FCancelled)
        TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("CheckIdTCPConnectThread Error - ") + target +
                                                     QStringLiteral(" - ") + client.errorString());
    client.abort();
}
