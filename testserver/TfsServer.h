#pragma once
// A TFS server of the test service (port 6957): the messenger asks it, with HEAD requests and the
// web server account, where a file of another organisation really lies. Each path can answer a
// status, redirect elsewhere or be missing; every request is recorded with whether it carried the
// account. One request per connection, answered and closed.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class TfsServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6957;
    static constexpr int MaxRequestBytes = 16384;

    struct Request
    {
        QByteArray Method;
        QString Path; // with its query, as sent
        bool Authorised = false;
        bool CarriedAccount = false; // an Authorization header of any value
    };

    TfsServer(QString address, quint16 port = DefaultPort, QObject *parent = nullptr);
    ~TfsServer() override;

    bool Listen();
    QString Error() const { return error_; }

    // Basic authentication asked of every request once set; a wrong or missing one gets 401.
    void SetAccount(const QString &user, const QString &password);
    // What a path answers (the path with its query): a file, a redirect or a status.
    void SetFile(const QString &path, const QByteArray &body);
    void SetRedirect(const QString &path, const QString &location);
    void SetStatus(const QString &path, int status);
    // Any path not set answers this status (404 by default).
    void SetDefaultStatus(int status) { defaultStatus_ = status; }
    QList<Request> Requests() const { return requests_; }

private:
    void Accept();
    void Read(QTcpSocket *socket);
    void Answer(QTcpSocket *socket, bool head, int status, const QByteArray &extraHeaders, const QByteArray &body);

    struct Route
    {
        int Status = 200;
        QByteArray Body;
        QString Location;
    };
    const QString address_;
    const quint16 port_;
    QTcpServer *server_;
    QHash<QString, Route> routes_;
    QByteArray authorization_;
    int defaultStatus_ = 404;
    QList<Request> requests_;
    QString error_;
};

} // namespace testserver
