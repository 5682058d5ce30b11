/*
 * Makes HTTP requests that block the calling thread in a local event loop until the reply
 * finishes. httpRequest collects the whole body, while HttpTransfer::Get passes a 2xx body on
 * piece by piece and can be ended from another thread through Abort; the two share m_reply and
 * m_aborted under m_lock. Both build the request and proxy with the same helpers and scrub network
 * error texts before returning them. boundReply stands apart and caps the size of a reply that its
 * caller runs.
 */
#include "platform/Http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {
namespace {

// Error texts of the network layer may quote the URL; keep only its loggable form.
QString scrubbed(QString message, const HttpRequest &request)
{
    const QUrl &url = request.Url;
    const QString safe = urlForLog(url);
    // Whole URLs go first: masking a password inside one would stop it from matching here, and its
    // query would stay in the text.
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
        if (!form.isEmpty())
            message.replace(form, safe);
    }
    for (const QString &secret : {request.Password, request.Proxy.Password, url.password()}) {
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("***"));
    }
    return message;
}

bool isWebUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

void setProxy(QNetworkAccessManager &manager, const HttpRequest &request)
{
    if (request.Proxy.isSet()) {
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, request.Proxy.Host, request.Proxy.Port,
                                       request.Proxy.User, request.Proxy.Password));
    } else {
        // Set explicitly, so that an application-wide proxy is not used instead.
        manager.setProxy(QNetworkProxy::NoProxy);
    }
}

// No cookies, no cache, no redirects followed; basic authentication when user and password are set.
QNetworkRequest networkRequest(const HttpRequest &request)
{
    QNetworkRequest r(request.Url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setTransferTimeout(request.TimeoutMs);
    for (const auto &h : request.Headers)
        r.setRawHeader(h.first, h.second);
    // Sent with the first request, without waiting for a 401. A user name with an empty password
    // sends no header.
    if (!request.User.isEmpty() && !request.Password.isEmpty()) {
        r.setRawHeader("Authorization",
                       "Basic " + (request.User.toUtf8() + ':' + request.Password.toUtf8()).toBase64());
    }
    return r;
}

// Status, reason and headers of an answer; false when no answer arrived.
bool takeHead(QNetworkReply &reply, HttpResponse &response)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    response.Completed = true;
    response.Status = status.toInt();
    response.Reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // Get takes the head twice for one reply; without this the headers would be listed double.
    response.Headers.clear();
    for (const auto &pair : reply.rawHeaderPairs())
        response.Headers.append(pair);
    return true;
}

} // namespace

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : Headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString urlForLog(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("(invalid URL)");
    const QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QString name = shown.fileName();
    if (!name.endsWith(QLatin1String(".enc1"), Qt::CaseInsensitive))
        return shown.toString();
    // An encrypted attachment's name carries its key ("<id>_<code>(...).enc1"): only the host
    // and the id before the key are shown.
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    // The search starts before the parenthesis, so an underscore inside it is passed over: in
    // "77_k(x_y).enc1" the parenthesis is at 4, the search back from 3 finds the underscore at 2,
    // and the id is "77".
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'), open > 0 ? open - 1 : name.size() - 1);
    const QString id = underscore > 0 ? name.left(underscore) : QString();
    return shown.adjusted(QUrl::RemovePath).toString() + QStringLiteral("/(a file of ") +
           (id.isEmpty() ? QStringLiteral("?") : id) + QLatin1Char(')');
}

QString urlForLog(const QString &url)
{
    return urlForLog(QUrl(url));
}

HttpResponse httpRequest(const HttpRequest &request)
{
    HttpResponse response;
    if (!isWebUrl(request.Url)) {
        response.Error = QStringLiteral("unsupported URL");
        return response;
    }

    QNetworkAccessManager manager;
    setProxy(manager, request);
    QNetworkReply *reply = manager.sendCustomRequest(networkRequest(request), request.Method);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, and the loop would never
    // quit. User input is held back so that no click or key starts other work during the wait.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // An answer such as 404 has a head and a body too, so it leaves Error empty; the caller must
    // look at Status.
    if (takeHead(*reply, response))
        response.Body = reply->readAll();
    else
        response.Error = scrubbed(reply->errorString(), request);
    delete reply;
    return response;
}

HttpResponse HttpTransfer::Get(const HttpRequest &request, const Callbacks &callbacks)
{
    HttpResponse response;
    if (!isWebUrl(request.Url)) {
        response.Error = QStringLiteral("unsupported URL");
        return response;
    }

    QNetworkAccessManager manager;
    setProxy(manager, request);
    QNetworkRequest r = networkRequest(request);
    r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply *reply = manager.get(r);
    {
        // Abort may have run before the reply existed. Under the lock, either it finds m_reply or
        // its flag is found here, so no abort is lost between the two.
        QMutexLocker lock(&m_lock);
        if (m_aborted) {
            reply->abort();
        } else {
            m_reply = reply;
        }
    }

    bool begun = false;
    bool sinkFailed = false;
    qint64 received = 0;
    // Runs for each readyRead and perhaps once more after the loop; begun keeps Begin to a single
    // call, made before the first piece.
    auto deliver = [&] {
        if (!begun) {
            if (!takeHead(*reply, response))
                return;
            begun = true;
            // Integer division selects the 2xx class: 206 gives 2, 304 gives 3. Begin receives -1
            // when the server announces no length.
            if (response.Status / 100 == 2 && callbacks.Begin)
                callbacks.Begin(reply->header(QNetworkRequest::ContentLengthHeader).isValid()
                                    ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                    : -1);
        }
        // Read even when the status is not 2xx, so that an error page is drained and dropped
        // rather than passed on as content.
        const QByteArray piece = reply->readAll();
        if (piece.isEmpty() || response.Status / 100 != 2 || sinkFailed)
            return;
        received += piece.size();
        // A false return ends the transfer. The flag keeps later pieces from the callback and
        // tells this abort from one made through Abort.
        if (callbacks.Body && !callbacks.Body(piece, received)) {
            sinkFailed = true;
            reply->abort();
        }
    };
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, deliver);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!sinkFailed && reply->error() == QNetworkReply::NoError)
        deliver(); // what arrived with the end

    {
        // Cleared under the lock before the reply is deleted, so Abort cannot post a call to a
        // dead object.
        QMutexLocker lock(&m_lock);
        m_reply = nullptr;
    }
    const bool head = takeHead(*reply, response);
    // Qt reports an error for a 404 as well, but that answer is whole. Only a 2xx with an error
    // means that the content broke off.
    const bool cutShort = reply->error() != QNetworkReply::NoError && response.Status / 100 == 2;
    if (sinkFailed || reply->error() == QNetworkReply::OperationCanceledError || !head || cutShort) {
        // takeHead may have just set this to true, so it is taken back. The failed sink is named
        // first because its abort also leaves OperationCanceledError on the reply.
        response.Completed = false;
        response.Error = sinkFailed ? QStringLiteral("write failed")
                         : reply->error() == QNetworkReply::OperationCanceledError
                             ? QStringLiteral("Operation canceled")
                             : scrubbed(reply->errorString(), request);
    }
    delete reply;
    return response;
}

void HttpTransfer::Abort()
{
    // Returns without waiting: Get is still unwinding on its own thread and delivers the result
    // there.
    QMutexLocker lock(&m_lock);
    m_aborted = true;
    // The reply lives on the worker's thread: the abort runs there, in its event loop.
    if (m_reply)
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool HttpTransfer::Aborted() const
{
    QMutexLocker lock(&m_lock);
    return m_aborted;
}

void boundReply(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply)
        return;
    // One byte more than allowed fits, so an oversized body shows itself and is cut off.
    reply->setReadBufferSize(maxBytes + 1);
    // With maxBytes 1000, a body of 1000 passes and one of 1001 is aborted. An unknown total is -1
    // and does not trip the test.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            reply->abort();
    });
    // A full read buffer stops the transfer without further progress reports, so the announced
    // length and the buffered bytes are checked as they come too.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        // Without a usable Content-Length known stays false, and the limit rests on the bytes that
        // arrive.
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > maxBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            reply->abort();
    });
}

} // namespace platform
