/*
 * Serves configuration files, a certificate login page and scripted answers over HTTP, one request
 * per connection. Accept hooks up each socket and Read takes the request through a fixed chain of
 * checks, where the first that applies gives the answer; the plain file table comes last. What
 * belongs to one connection, such as the bytes so far, the method and a redirect target, is kept
 * in properties of its socket, and Answer picks up the last two from there.
 */
#include "testserver/WebServer.h"

#include "core/Cp949.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace testserver {

const QString WebServer::ServiceIniPath = QStringLiteral("/orlin/os/windows/service.ini");
const QString WebServer::CertificatePath = QStringLiteral("/epki/index");

WebServer::WebServer(Options options, QObject *parent)
    : QObject(parent)
    , options_(std::move(options))
    , server_(new QTcpServer(this))
{
    // Reads options_ and not options, which was moved from in the initialiser list.
    files_.insert(ServiceIniPath, DefaultServiceIni(options_.Address));
    files_.insert(PlugInCataloguePath, DefaultPlugInCatalogue());
    connect(server_, &QTcpServer::newConnection, this, &WebServer::Accept);
}

WebServer::~WebServer() = default;

bool WebServer::Listen()
{
    if (server_->listen(QHostAddress(options_.Address), options_.Port))
        return true;
    error_ =
        QStringLiteral("web server on %1:%2: %3").arg(options_.Address).arg(options_.Port).arg(server_->errorString());
    return false;
}

const QString WebServer::PlugInCataloguePath = QStringLiteral("/orlin/plugin/plugin.ini");

// Builds the text in UTF-8, the encoding of the literals, and converts it once at the end. A
// Korean name added here therefore needs no conversion of its own.
QByteArray WebServer::DefaultPlugInCatalogue()
{
    // No game (type 1) and no add-on (type 0): the service has no package to serve for one, and
    // an entry offered without its signed package would fail at its download.
    QByteArray ini;
    // The suite's own plug-ins where a build installs them (plugin/<number>/<name>.so); started from
    // the messenger's own menus and requests, so kept out of both plug-in lists (Type 2).
    const struct
    {
        const char *Number, *ManToMan, *Name, *File;
    } own[] = {{"4", "0", "메모장", "Memvo"}, {"107", "1", "원격제어", "Quarn"}, {"108", "0", "Vurn", "Vurn"}};
    // Number names both the section and the unpack folder, and File gives the archive and the
    // library: the first entry yields [4], ZipName=Memvo.zip, UnzipPath=4 and UnzipName=Memvo.so.
    for (const auto &plugIn : own)
        ini += "[" + QByteArray(plugIn.Number) + "]\r\nUse=1\r\nLevel=0\r\nType=2\r\nManToMan=" + plugIn.ManToMan +
               "\r\nName=" + plugIn.Name + "\r\nVersion=1.0.0.1\r\nMinVersion=1.0.0.1\r\nZipName=" + plugIn.File +
               ".zip\r\nUnzipPath=" + plugIn.Number + "\r\nUnzipName=" + plugIn.File + ".so\r\n";
    // Remote control of a buddy: the outside remote-support programs, the side that accepted
    // (111) and the side that asked (112), installed in their own folders rather than unpacked
    // beside the plug-ins.
    const struct
    {
        const char *Number, *Program;
    } remote[] = {{"111", "runRemoteServer"}, {"112", "runRemoteViewer"}};
    // Differs from the loop above in that UnzipName is a program without ".so" and the archive is
    // named after the number, as in remote111.zip.
    for (const auto &side : remote)
        ini += "[" + QByteArray(side.Number) + "]\r\nUse=1\r\nLevel=0\r\nType=2\r\nManToMan=1\r\nName=원격제어" +
               "\r\nVersion=1.0.0.1\r\nMinVersion=1.0.0.1\r\nZipName=remote" + side.Number +
               ".zip\r\nUnzipPath=" + side.Number + "\r\nUnzipName=" + side.Program + "\r\n";
    return Cp949::fromUnicode(QString::fromUtf8(ini));
}

QByteArray WebServer::DefaultServiceIni(const QString &address)
{
    const QByteArray a = address.toLatin1();
    const QByteArray web = "http://" + a + ":6935/orlin/";
    QByteArray ini = "[Service]\r\nState=Y\r\nComments=\r\n"
                     "[Update]\r\nInstallVer=1\r\nCurrentCount=1\r\nMustCount=1\r\n";
    // Every server list has one entry, and all of them name the same address: "DS" gives [DSList]
    // with Count=1 and DS_0 set to it.
    for (const char *list : {"DS", "SS", "MS", "GS", "FS", "TFS"})
        ini += "[" + QByteArray(list) + "List]\r\nCount=1\r\n" + list + "_0=" + a + "\r\n";
    ini += "[RootPathInfo]\r\nUpdate=" + web + "update/\r\nPlugin=" + web + "plugin/\r\nSkin=" + web +
           "skin/\r\nEtc=" + web + "etc/\r\nCertification=http://" + a + ":6935/epki/\r\n";
    ini += "[FilePathInfo]\r\nDynamic=" + web + "dynamic/\r\nXml=" + web + "xml/\r\nAttach=" + web +
           "attach/\r\nPicture=" + web + "picture/\r\nHistory=" + web + "history/\r\n";
    ini += "[RequestBSN]\r\nUse=0\r\nInterval=15000\r\n";
    // The one organisation of the demo data, on server 1.
    ini += "[ArrangeRemoteArea]\r\nNUM_ORG=1\r\nORG_NAME1=" + Cp949::fromUnicode(QStringLiteral("오린 주식회사")) +
           "\r\nORG_CODE1=ORG1\r\nSERVER_NO1=1\r\n";
    // No conversion of the whole text as in the plug-in catalogue: the organisation name was
    // converted on its own above, and the other literals are ASCII.
    return ini;
}

QByteArray WebServer::CertificatePage(const QString &returnAddress, const QString &state)
{
    const QUrl back(returnAddress);
    // The form sends the typed code to this address, so only a plain http address on the same
    // machine is taken. The host must be a numeric loopback address, since QHostAddress does not
    // resolve names such as "localhost". A user name or password in the address is refused too.
    const bool loopback = back.isValid() && back.scheme() == QLatin1String("http") &&
                          QHostAddress(back.host()).isLoopback() && back.userInfo().isEmpty();
    // An empty page means refusal; Read turns it into a 400.
    if (!loopback)
        return QByteArray();
    // Both values come from the request and end up inside quoted attributes. Escaping turns a"b
    // into a&quot;b, so a quote cannot end the attribute early. The state travels as a hidden
    // field because a GET form replaces the query of its action address.
    const auto attr = [](const QString &text) {
        return text.toHtmlEscaped().toUtf8();
    };
    // Only the certificate's company code goes back; the page asks for no password.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>인증서 로그인</title></head><body>"
           "<h3>인증서 로그인</h3>"
           "<form method=\"get\" action=\"" +
           attr(back.toString()) + "\"><input type=\"hidden\" name=\"state\" value=\"" + attr(state) +
           "\"><label>인증서 코드 <input id=\"cmpCode\" name=\"cmpCode\"></label>"
           "<button type=\"submit\">확인</button></form></body></html>";
}

void WebServer::Accept()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
    }
}

void WebServer::Answer(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body)
{
    const QByteArray reason = status == 200   ? "OK"
                              : status == 302 ? "Found"
                              : status == 404 ? "Not Found"
                              : status == 400 ? "Bad Request"
                                              : "Server Error";
    // Unset properties read as empty: without a location no Location header is written, and before
    // Read has stored the method the body is sent in full.
    const QByteArray location = socket->property("location").toByteArray();
    // A HEAD request gets the head alone (the download threads resolve redirects with HEAD).
    const bool head = socket->property("method").toByteArray() == "HEAD";
    // Content-Length gives the size of the body even when a HEAD answer leaves it out.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type +
                  (location.isEmpty() ? QByteArray() : "\r\nLocation: " + location) + "\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + (head ? QByteArray() : body));
    socket->disconnectFromHost();
}

void WebServer::AnswerAttachStatus(QTcpSocket *socket, const QByteArray &target)
{
    // Without a "?" indexOf gives -1 and the whole target is taken. That starts with no "attach=",
    // so the value looked up is empty.
    const QByteArray query = target.mid(target.indexOf('?') + 1);
    attachQueries_.append(query);
    // Everything behind "attach=" counts as the value, including any "&" in it.
    QByteArray value = query.startsWith("attach=") ? query.mid(7) : QByteArray();
    // Must come before the percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes
    // "a b+c".
    value.replace('+', ' ');
    const DelayedAnswer answer = attachStatus_.value(QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    if (answer.DelayMs <= 0) {
        Answer(socket, answer.Status, "text/plain; charset=utf-8", answer.Body);
        return;
    }
    // The client may hang up during the delay, and the socket then deletes itself. The QPointer
    // turns null in that case and the answer is dropped.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(answer.DelayMs, this, [this, alive, answer] {
        if (alive)
            Answer(alive, answer.Status, "text/plain; charset=utf-8", answer.Body);
    });
}

void WebServer::Read(QTcpSocket *socket)
{
    // Further bytes are ignored once a request is complete, also while a delayed answer is still
    // pending.
    if (socket->property("answered").toBool())
        return;
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // The limit counts all bytes collected so far; past it the connection is cut without an
    // answer.
    if (request.size() > MaxRequestBytes) {
        socket->abort();
        return;
    }
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("answered", true);
    // Takes in every complete request, even malformed or unauthorised ones. requests_ below lists
    // only those that pass both checks.
    requestLines_.append(request.left(request.indexOf("\r\n")));
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const bool head = line.size() == 3 && line[0] == "HEAD";
    if (line.size() != 3 || (line[0] != "GET" && !head)) {
        Answer(socket, 400, "text/plain", "bad request");
        return;
    }
    const QUrl url(QString::fromLatin1(line[1]));
    // The decoded path without its query is the key for the tables below: "/a%20b?x=1" is looked
    // up as "/a b".
    const QString path = url.path(QUrl::FullyDecoded);
    if (!Authorised(path, request)) {
        AnswerUnauthorised(socket);
        return;
    }
    requests_.append(head ? QStringLiteral("HEAD ") + path : path);
    // Has to be stored before any of the answers below, because Answer reads it to leave out the
    // body for HEAD.
    socket->setProperty("method", line[0]);
    // Comes before the other sources, so a redirect hides a file set for the same path.
    if (const auto redirect = redirects_.constFind(path); redirect != redirects_.constEnd()) {
        socket->setProperty("location", *redirect);
        Answer(socket, 302, "text/plain", "moved");
        return;
    }
    // Zero means that no failure is set for this path.
    if (const int status = FailureFor(path, head)) {
        Answer(socket, status, "text/plain", "failed");
        return;
    }
    // HEAD requests leave here and so never reach the special pages or the service.ini counters
    // below.
    if (head) {
        AnswerHead(socket, path);
        return;
    }
    // True means the answer has been taken over there, and nothing more may be written here.
    if (AnswerSlowly(socket, path))
        return;
    if (path == CertificatePath) {
        const QUrlQuery query(url);
        const QByteArray page = CertificatePage(query.queryItemValue(QStringLiteral("return"), QUrl::FullyDecoded),
                                                query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        if (page.isEmpty())
            Answer(socket, 400, "text/plain", "bad return address");
        else
            Answer(socket, 200, "text/html; charset=utf-8", page);
        return;
    }
    if (path == QLatin1String("/orlin/dynamic/getuserpicture.jsp")) {
        const QString uid = QUrlQuery(url).queryItemValue(QStringLiteral("userid"), QUrl::FullyDecoded);
        // An unlisted user id still gets 200, with the map's default value as the body.
        Answer(socket, 200, "text/plain; charset=utf-8", pictureAnswers_.value(uid));
        return;
    }
    if (path.endsWith(QLatin1String("/getattachstatus.jsp"))) {
        // Passes the raw target, because the helper records the query as sent and does its own
        // decoding.
        AnswerAttachStatus(socket, line[1]);
        return;
    }
    if (path == ServiceIniPath) {
        // Counts failed requests as well. With iniFailures_ at 2, the first two requests get 500,
        // the third goes on to the file, and the counter stands at 3.
        ++iniRequests_;
        if (iniFailures_ > 0) {
            --iniFailures_;
            Answer(socket, 500, "text/plain", "unavailable");
            return;
        }
    }
    // Asked before files_, so a file found there hides one set under the same path.
    if (QByteArray body; FolderFile(path, body)) {
        Answer(socket, 200, "application/octet-stream", body);
        return;
    }
    const auto file = files_.constFind(path);
    if (file == files_.constEnd())
        Answer(socket, 404, "text/plain", "not found");
    else
        Answer(socket, 200, "application/octet-stream", *file);
}

} // namespace testserver
