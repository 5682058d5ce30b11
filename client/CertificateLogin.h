#pragma once
// The certificate login: the messenger web server's certificate page does the certificate
// check in the person's browser and then sends the browser to a one-time address on this
// machine's loopback interface, carrying only the resulting company code. No password passes
// through the page.

#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;
class QTimer;

class TCertificateLogin : public QObject
{
    Q_OBJECT
public:
    static constexpr int WaitMs = 5 * 60 * 1000;
    static constexpr int MaxRequestBytes = 8192;

    explicit TCertificateLogin(QObject *parent = nullptr);
    ~TCertificateLogin() override;

    // Starts listening and gives the certificate page's address with its return address, or an
    // empty URL when no loopback port could be opened.
    QUrl Start(const QString &webServer);
    void Stop();
    bool Waiting() const;
    QTimer *WaitTimer() const { return FWaitTimer; }

    static QUrl PageUrl(const QString &webServer, quint16 returnPort, const QByteArray &state);

signals:
    // The code of a finished certificate check; empty when the wait ended without one.
    void CodeReceived(const QString &code);

private:
    void NewConnection();
    void ReadRequest(QTcpSocket *socket);

    QTcpServer *FServer;
    QTimer *FWaitTimer;
    QByteArray FState; // ties the answer to this wait
};
