#pragma once
// The messenger web server of the test service (port 6935): the service INI, the certificate
// page and any file a test registers. One request per connection, answered and closed.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace testserver {

class WebServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6935;
    static constexpr int MaxRequestBytes = 16384;
    static const QString ServiceIniPath;  // "/orlin/os/windows/service.ini"
    static const QString CertificatePath; // "/epki/index"

    struct Options
    {
        QString Address = QStringLiteral("127.0.0.1");
        quint16 Port = DefaultPort;
    };

    explicit WebServer(Options options, QObject *parent = nullptr);
    ~WebServer() override;

    bool Listen();
    QString Error() const { return error_; }

    // A service INI whose servers are all on address: current versions, every server list,
    // the web addresses and the buddy-state refresh off.
    static QByteArray DefaultServiceIni(const QString &address);
    // The plug-in catalogue below the service INI's plug-in folder: the suite's own plug-ins and
    // the remote-support programs, which a run installs; no game or add-on, as no package is
    // served for one.
    static const QString PlugInCataloguePath; // "/orlin/plugin/plugin.ini"
    static QByteArray DefaultPlugInCatalogue();
    void SetServiceIni(const QByteArray &ini) { files_.insert(ServiceIniPath, ini); }
    // The next count requests of the service INI get a server error.
    void FailServiceIni(int count) { iniFailures_ = count; }
    int ServiceIniRequests() const { return iniRequests_; }

    // Serves body at path (the path without query, percent-decoded).
    void SetFile(const QString &path, const QByteArray &body) { files_.insert(path, body); }
    // The picture query's answer for a user ("uid/name" as the service gives it) and the
    // picture itself under the picture folder.
    void SetUserPicture(const QString &uid, const QByteArray &answer, const QByteArray &picture)
    {
        pictureAnswers_.insert(uid, answer);
        files_.insert(QStringLiteral("/orlin/picture/") + uid, picture);
    }

    // WebServerDownloads.cpp: the account of basic authentication, asked of every path but the
    // service INI and the certificate page once set; a wrong or missing one gets 401.
    void SetAccount(const QString &user, const QString &password);
    // Serves body at path in pieces of pieceBytes, one every intervalMs.
    void SetSlowFile(const QString &path, const QByteArray &body, int pieceBytes, int intervalMs);
    // Answers GET (and, with headToo, HEAD) of path with status instead of the file; 0 ends it.
    void SetFailure(const QString &path, int status, bool headToo);
    // Serves the files of folder under the path prefix (ending with "/"), read when asked for:
    // the history back-ups and the attachments the file server keeps. Plain names only, in
    // sub-folders of the folder at most ("attach/x.enc1"; no "..", no "\\").
    void ServeFolder(const QString &prefix, const QString &folder) { folders_.insert(prefix, folder); }
    // Answers path with "302 Found" and that Location (a full address or a path).
    void SetRedirect(const QString &path, const QByteArray &location) { redirects_.insert(path, location); }
    // The attachment status page ".../getattachstatus.jsp?attach=<reference>": the answer for a
    // reference (form-encoded in the query), after delayMs; an unknown reference gets an empty
    // answer. The raw queries asked, in order.
    void SetAttachStatus(const QString &reference, const QByteArray &answer, int delayMs = 0, int status = 200)
    {
        attachStatus_.insert(reference, {answer, delayMs, status});
    }
    QList<QByteArray> AttachStatusQueries() const { return attachQueries_; }
    // The paths asked for, in order (percent-decoded, without query; HEAD requests with "HEAD ").
    QStringList Requests() const { return requests_; }
    // The request lines as they came ("GET /path HTTP/1.1"), in order.
    QList<QByteArray> RequestLines() const { return requestLines_; }

    // The certificate page for a return address, or an empty text when that address is not an
    // http address on the loopback interface (the page never sends a browser elsewhere).
    static QByteArray CertificatePage(const QString &returnAddress, const QString &state);

private:
    void Accept();
    void Read(QTcpSocket *socket);
    void Answer(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body);
    bool Authorised(const QString &path, const QByteArray &request) const;
    void AnswerUnauthorised(QTcpSocket *socket);
    // True when path is a slow file, whose answer is then under way.
    bool AnswerSlowly(QTcpSocket *socket, const QString &path);
    // HEAD: the head of the answer a GET would get, without the body.
    void AnswerHead(QTcpSocket *socket, const QString &path);
    int FailureFor(const QString &path, bool head) const;

    const Options options_;
    QTcpServer *server_;
    QHash<QString, QByteArray> files_;
    QHash<QString, QByteArray> redirects_;
    QHash<QString, QString> folders_;
    // The file of a served folder at path; false when path names none.
    bool FolderFile(const QString &path, QByteArray &body) const;
    struct SlowFile
    {
        QByteArray Body;
        int PieceBytes;
        int IntervalMs;
    };
    QHash<QString, SlowFile> slowFiles_;
    QByteArray authorization_; // the expected header value; empty: none asked
    struct Failure
    {
        int Status;
        bool HeadToo;
    };
    QHash<QString, Failure> failures_;
    struct DelayedAnswer
    {
        QByteArray Body;
        int DelayMs = 0;
        int Status = 200;
    };
    QHash<QString, DelayedAnswer> attachStatus_;
    QList<QByteArray> attachQueries_;
    void AnswerAttachStatus(QTcpSocket *socket, const QByteArray &target);
    QStringList requests_;
    QList<QByteArray> requestLines_;
    int iniFailures_ = 0;
    int iniRequests_ = 0;
    QString error_;
    QHash<QString, QByteArray> pictureAnswers_;
};

} // namespace testserver
