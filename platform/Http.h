#pragma once
// One HTTP request at a time, blocking the calling thread until the answer is complete. Safe on
// worker threads (it runs its own event loop); on the main thread it keeps serving events while
// it waits. Redirects are not followed: the caller sees the 3xx answer and its Location.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace platform {

struct HttpProxy
{
    QString Host;
    quint16 Port = 0;
    QString User;
    QString Password;
    bool isSet() const { return !Host.isEmpty(); }
};

struct HttpRequest
{
    QUrl Url;
    QByteArray Method = "GET";
    QList<QPair<QByteArray, QByteArray>> Headers;
    // Basic authentication, sent with the request when both are set.
    QString User;
    QString Password;
    HttpProxy Proxy;
    int TimeoutMs = 30000; // without progress
};

struct HttpResponse
{
    bool Completed = false; // an answer arrived (whatever its status)
    int Status = 0;
    QByteArray Reason;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QString Error; // why no answer arrived; never holds the URL's credentials or query
    QByteArray header(const QByteArray &name) const;
};

HttpResponse httpRequest(const HttpRequest &request);

// A GET whose body goes to the caller piece by piece as it arrives, for downloads of any size on
// a worker thread; any thread may abort it at once. One transfer object serves one worker.
class HttpTransfer
{
public:
    struct Callbacks
    {
        // The head of a 2xx answer arrived; total is its length, -1 when the server gave none.
        std::function<void(qint64 total)> Begin;
        // Each piece of a 2xx body with the count received so far; false stops the transfer
        // (the caller's sink failed) and Get returns with Error "write failed".
        std::function<bool(const QByteArray &piece, qint64 received)> Body;
    };

    // Runs request on the calling thread until the answer is complete, failed or aborted. The
    // response carries status and headers but no Body; Error is set when no answer arrived, and
    // an aborted transfer ends with Error "Operation canceled". Bodies of answers that are not
    // 2xx are dropped.
    HttpResponse Get(const HttpRequest &request, const Callbacks &callbacks);
    // Any thread: ends the running transfer at once; a later Get fails at once too.
    void Abort();
    bool Aborted() const;

private:
    mutable QMutex m_lock;
    QNetworkReply *m_reply = nullptr;
    bool m_aborted = false;
};

// Keeps a reply of QNetworkAccessManager small: at most maxBytes of its body are held, and a body
// that grows past them aborts the reply (it then finishes with OperationCanceledError). Call right
// after the request is made.
void boundReply(QNetworkReply *reply, qint64 maxBytes);

// A URL fit for a log line: without user, password, query and fragment.
QString urlForLog(const QUrl &url);
QString urlForLog(const QString &url);

} // namespace platform
