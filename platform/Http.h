#pragma once
// One HTTP request at a time, blocking the calling thread until the answer is complete. Safe on
// worker threads (it runs its own event loop); on the main thread it keeps serving events while
// it waits. Redirects are not followed: the caller sees the 3xx answer and its Location.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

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

// A URL fit for a log line: without user, password, query and fragment.
QString urlForLog(const QUrl &url);
QString urlForLog(const QString &url);

} // namespace platform
