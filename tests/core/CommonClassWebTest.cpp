/*
 * Runs the web helpers of TCommonClass against a small HTTP server in the test process, so each
 * request can be read back as it was sent and no outside network is needed. The fixture owns the
 * server, removes the http proxy variables and sends the log to a temporary directory. A test
 * makes a call, then looks at the result, the error text, the recorded request heads or the log.
 * The server has its own thread because the calls hold up the test thread until they finish. The
 * URL text and browser tests do without it; the browser test puts a recording function in place of
 * the real opener.
 */
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A small HTTP/1.1 server on 127.0.0.1 running on its own thread; every answer closes the
// connection. Routes:
//   /ok            200 with a binary body
//   /auth          200 for basic auth kim:pw, else 401
//   /a/b/r1        302 to the absolute path /d/r2
//   /d/r2          302 to the relative path r3
//   /d/r3          302 to the absolute URL .../final (upper-case scheme)
//   /final         200
//   /to-https      302 to an https address where nothing listens
//   /elsewhere     302 to this server under the host name localhost (another host)
//   /loop          302 to /loop2, which redirects back to /loop
//   /chain/<n>     302 to /chain/<n+1>, without end
//   http://...     200 "via proxy <url>": the server plays the user's proxy
//   anything else  404
class LoopbackHttpServer : public QObject
{
public:
    LoopbackHttpServer()
    {
        // Sockets may only be used on the thread they belong to, so the server moves to its thread
        // before it listens, and everything it does from then on runs there.
        server.moveToThread(&thread);
        thread.start();
        // The blocking call returns once the port is bound, so url() can be used as soon as the
        // constructor is done.
        QMetaObject::invokeMethod(
            &server,
            [this] {
                // Port 0 lets the system choose a free port, so test runs side by side do not
                // collide.
                server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
                QObject::connect(&server, &QTcpServer::newConnection, &server, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackHttpServer() override
    {
        // The listening socket is closed on its own thread, which therefore must still be running.
        // Only then does the thread end, and wait() makes sure that no handler touches the members
        // while they are destroyed.
        QMetaObject::invokeMethod(
            &server, [this] { server.close(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }
    QList<QByteArray> requests() const
    {
        // Returns a copy made under the lock, because the server thread may be appending at the
        // same moment.
        QMutexLocker lock(&mutex);
        return seen;
    }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void onData(QTcpSocket *socket)
    {
        // A request may arrive in pieces. What has come so far is kept as a property of the
        // socket, which gives every connection its own buffer.
        QByteArray buffer = socket->property("in").toByteArray() + socket->readAll();
        socket->setProperty("in", buffer);
        // The blank line ends the head. Until it is there the method returns and waits for the
        // next readyRead; the GET and HEAD requests used here have no body to wait for.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        {
            // Recorded before the answer is written, so a test that has its answer also finds the
            // request in requests().
            QMutexLocker lock(&mutex);
            seen.append(head);
        }
        // "GET /ok HTTP/1.1" splits into method, path and version. value() gives an empty text for
        // a missing word, so a malformed line ends in the 404 answer.
        const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = words.value(0), path = words.value(1);
        QByteArray status = "404 Not Found", location, body = "no such page";
        // A client sends the full address to a proxy, but only the path to the server itself,
        // which is how the two are told apart.
        if (path.startsWith("http://")) { // asked as a proxy
            status = "200 OK";
            body = "via proxy " + path;
        } else if (path == "/ok") {
            status = "200 OK";
            // 8 bytes of text with its line end, a zero and FF make 10; the explicit length
            // carries the body past the zero.
            body = QByteArray("line 1\r\n\0\xFF", 10);
        } else if (path == "/auth") {
            const bool authorised = head.contains("\r\nAuthorization: Basic " + QByteArray("kim:pw").toBase64());
            status = authorised ? "200 OK" : "401 Unauthorized";
            body = authorised ? "secret" : "who are you";
        } else if (path == "/a/b/r1") {
            status = "302 Found", location = "/d/r2";
        } else if (path == "/d/r2") {
            // Relative to /d/r2 this means /d/r3; resolved against the root it would end in a 404.
            status = "302 Found", location = "r3";
        } else if (path == "/d/r3") {
            status = "302 Found", location = url(QStringLiteral("/final")).toLatin1().replace("http://", "HTTP://");
        } else if (path == "/final") {
            status = "200 OK", body = "done";
        } else if (path == "/elsewhere") {
            status = "302 Found", location = url(QStringLiteral("/final")).toLatin1().replace("127.0.0.1", "localhost");
        } else if (path == "/to-https") {
            status = "302 Found", location = "https://127.0.0.1:1/secure";
        } else if (path == "/loop") {
            status = "302 Found", location = "/loop2";
        } else if (path == "/loop2") {
            status = "302 Found", location = "/loop";
        } else if (path.startsWith("/chain/")) {
            // "/chain/" is 7 characters long, so mid(7) is the number: /chain/0 leads to /chain/1.
            status = "302 Found", location = "/chain/" + QByteArray::number(path.mid(7).toInt() + 1);
        }
        QByteArray answer = "HTTP/1.1 " + status +
                            "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (!location.isEmpty())
            answer += "Location: " + location + "\r\n";
        answer += "\r\n";
        // An answer to HEAD states the length the body would have but must not contain it.
        if (method != "HEAD")
            answer += body;
        socket->write(answer);
        // The connection closes only after the pending bytes have been written, so the answer is
        // not cut off.
        socket->disconnectFromHost();
    }

    // Declared first and so destroyed last, after the server object that lives on it.
    QThread thread;
    QTcpServer server;
    mutable QMutex mutex;
    QList<QByteArray> seen;
};

class CommonClassWeb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        for (const char *name : {"http_proxy", "HTTP_PROXY"}) {
            // The tester's own proxy would otherwise leak into the results. The old value is kept,
            // null if there was none.
            saved.append({name, qgetenv(name)});
            qunsetenv(name);
        }
        TAppInfo info;
        info.LogSubDir = QStringLiteral("LOG/CT");
        // The ending slash matters if paths are simply appended; together with LogSubDir it leads
        // to LOG/CT, where errorLog() looks.
        info.DataDir = tmp.path() + QLatin1Char('/');
        SetAppInfo(info);
    }
    void TearDown() override
    {
        // Flushed while the application info and the directory still exist, so waiting log lines
        // do not outlive them.
        TLogThread::Flush();
        ClearAppInfo();
        for (const auto &s : saved) {
            // Only variables that existed before are put back. A test that sets http_proxy must
            // remove it itself, or the value stays for later tests.
            if (!s.second.isNull())
                qputenv(s.first, s.second);
        }
    }
    // Writes out waiting lines before reading the file of the day. A file that cannot be opened
    // reads as empty, so a test should first demand a line it expects before checking that
    // something is absent.
    QByteArray errorLog()
    {
        TLogThread::Flush();
        QFile f(tmp.filePath(QStringLiteral("LOG/CT/ERROR") + TCommonClass::DatedFileName(QStringLiteral(".log"))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    QList<QPair<const char *, QByteArray>> saved;
    LoopbackHttpServer http;
};

TEST_F(CommonClassWeb, GetURLAnswersAndFailures)
{
    // The old text shows that a successful call clears the error.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(TCommonClass::GetURL(http.url(QStringLiteral("/ok")), {}, {}, {}, {}, error),
              QByteArray("line 1\r\n\0\xFF", 10));
    EXPECT_TRUE(error.isEmpty());
    const QByteArray head = http.requests().last();
    EXPECT_TRUE(head.startsWith("GET /ok HTTP/1.1\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: Mozilla/4.0")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nAccept: */*")) << head.constData();
    // The referer is the root of the requested address, not the address itself.
    EXPECT_TRUE(head.contains("\r\nReferer: " + http.url(QStringLiteral("/")).toLatin1())) << head.constData();
    EXPECT_FALSE(head.contains("Authorization")) << head.constData();

    EXPECT_EQ(TCommonClass::GetURL(http.url(QStringLiteral("/auth")), QStringLiteral("kim"), QStringLiteral("pw"), {},
                                   {}, error),
              "secret");
    EXPECT_TRUE(error.isEmpty());

    // The last row shows two things: GetURL reports a redirect as a failure instead of following
    // it, and the dot segments are resolved before sending, since the server would answer 404 to
    // the path as written. The query and passwords in the other rows serve the log check below.
    const struct
    {
        QString path, user, password;
        const char *error;
    } failures[] = {
        {QStringLiteral("/auth"), QStringLiteral("kim"), QStringLiteral("wrong-pw"), "HTTP 401 Unauthorized"},
        {QStringLiteral("/missing?token=abc123"), QStringLiteral("kim"), QStringLiteral("topsecret"),
         "HTTP 404 Not Found"},
        {QStringLiteral("/final/../a/b/r1"), {}, {}, "HTTP 302 Found"},
    };
    for (const auto &f : failures) {
        EXPECT_TRUE(TCommonClass::GetURL(http.url(f.path), f.user, f.password, {}, {}, error).isEmpty());
        EXPECT_EQ(error, QLatin1String(f.error)) << f.path.toStdString();
    }
    // Worker threads call it too: it runs its own event loop there.
    QByteArray fromWorker;
    QString workerError;
    std::thread worker(
        [&] { fromWorker = TCommonClass::GetURL(http.url(QStringLiteral("/final")), {}, {}, {}, {}, workerError); });
    // The join blocks this thread, which works because the server answers on its own.
    worker.join();
    EXPECT_EQ(fromWorker, "done");
    EXPECT_TRUE(workerError.isEmpty()) << workerError.toStdString();

    EXPECT_TRUE(TCommonClass::GetURL(QStringLiteral("http://127.0.0.1:1/x"), {}, {}, {}, {}, error).isEmpty());
    // The wording for a refused connection depends on the system, so only its presence is checked.
    EXPECT_FALSE(error.isEmpty());

    // Log lines name the failing address without its query and never carry credentials.
    const QByteArray log = errorLog();
    EXPECT_TRUE(log.contains("] Error GetURL - " + http.url(QStringLiteral("/missing")).toLatin1() +
                             " - HTTP 404 Not Found\r\n"))
        << log.constData();
    EXPECT_FALSE(log.contains("token") || log.contains("abc123") || log.contains("topsecret") ||
                 log.contains("wrong-pw"))
        << log.constData();
}

TEST_F(CommonClassWeb, ResolveRedirectURLFollowsChainsAndStopsLoops)
{
    // The cases differ only in path and error text; the remaining arguments stay the same
    // throughout.
    const auto resolve = [&](const QString &path, QString &error) {
        return TCommonClass::ResolveRedirectURL(http.url(path), {}, {}, {}, {}, {}, 0, false, error);
    };
    QString error = QStringLiteral("stale");
    // The third redirect spells its scheme in upper case, so the result is lowered before
    // comparing.
    EXPECT_EQ(resolve(QStringLiteral("/a/b/r1"), error).toLower(), http.url(QStringLiteral("/final")));
    EXPECT_TRUE(error.isEmpty());
    QStringList asked; // a request the transport repeated on a closed connection counts once
    for (const QByteArray &head : http.requests()) {
        const QString line = QString::fromLatin1(head.left(head.indexOf("\r\n")));
        if (asked.isEmpty() || asked.last() != line)
            asked.append(line);
    }
    // Every hop is asked with HEAD, including the final page, which gives four requests for three
    // redirects.
    EXPECT_EQ(asked.mid(asked.size() - 4).join(QLatin1Char('|')),
              QStringLiteral("HEAD /a/b/r1 HTTP/1.1|HEAD /d/r2 HTTP/1.1|HEAD /d/r3 HTTP/1.1|HEAD /final HTTP/1.1"));

    EXPECT_EQ(resolve(QStringLiteral("/ok"), error), http.url(QStringLiteral("/ok")));
    EXPECT_TRUE(error.isEmpty());

    // An https location is absolute too: it is asked as it stands (and fails, nothing listens).
    EXPECT_EQ(resolve(QStringLiteral("/to-https"), error), QStringLiteral("https://127.0.0.1:1/secure"));
    EXPECT_FALSE(error.isEmpty());

    // /loop leads to /loop2 and that back to /loop, which was already visited. The result is the
    // last address before the repetition.
    EXPECT_EQ(resolve(QStringLiteral("/loop"), error), http.url(QStringLiteral("/loop2")));
    EXPECT_EQ(error, QStringLiteral("redirect loop"));

    // Each hop raises the number by one, so starting at 0 the number in the result equals the
    // redirects followed. The addresses never repeat, so here it is the limit that stops the chain
    // and not the loop check.
    EXPECT_EQ(resolve(QStringLiteral("/chain/0"), error),
              http.url(QStringLiteral("/chain/%1").arg(TCommonClass::MaxRedirects)));
    EXPECT_EQ(error, QStringLiteral("too many redirects"));

    const QString down = QStringLiteral("http://127.0.0.1:1/x");
    // When even the first request fails, the given address comes back unchanged along with an
    // error.
    EXPECT_EQ(TCommonClass::ResolveRedirectURL(down, {}, {}, {}, {}, {}, 0, false, error), down);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CommonClassWeb, ResolveRedirectURLSendsTheAccountOnlyToTheFirstHost)
{
    const QByteArray account = "\r\nAuthorization: Basic " + QByteArray("kim:pw").toBase64();
    // Filters the recorded requests by their beginning. Callers end the pattern with a space, so
    // that a longer path does not match too.
    const auto headsOf = [&](const QByteArray &start) {
        QList<QByteArray> heads;
        for (const QByteArray &head : http.requests())
            if (head.startsWith(start))
                heads.append(head);
        return heads;
    };
    QString error;
    TCommonClass::ResolveRedirectURL(http.url(QStringLiteral("/a/b/r1")), "kim", "pw", {}, {}, {}, 0, false, error);
    ASSERT_FALSE(headsOf("HEAD /d/r3 ").isEmpty());
    EXPECT_TRUE(headsOf("HEAD /d/r3 ").last().contains(account)) << "same scheme, host and port";

    TCommonClass::ResolveRedirectURL(http.url(QStringLiteral("/elsewhere")), "kim", "pw", {}, {}, {}, 0, false, error);
    ASSERT_FALSE(headsOf("HEAD /elsewhere ").isEmpty());
    EXPECT_TRUE(headsOf("HEAD /elsewhere ").last().contains(account));
    // The first chain also ended at /final, with the account. last() therefore picks the request
    // that followed /elsewhere.
    const QList<QByteArray> redirected = headsOf("HEAD /final ");
    ASSERT_FALSE(redirected.isEmpty());
    EXPECT_TRUE(redirected.last().contains("\r\nHost: localhost:")) << redirected.last().constData();
    EXPECT_FALSE(redirected.last().contains("Authorization")) << "another host never sees the account";
}

TEST_F(CommonClassWeb, GetURLGoesThroughTheSessionProxyExceptForLoopback)
{
    TCommonClass::TProxyConfig config;
    // The fixture has removed the proxy variables, so there is no configuration to report yet.
    EXPECT_FALSE(TCommonClass::GetIEProxyConfig(config));
    const QByteArray savedNoProxy = qgetenv("no_proxy");
    qputenv("no_proxy", "skip.example,.internal");
    // The test server doubles as the proxy. The account in this address must not show up in
    // config.Proxy, which holds host and port only.
    qputenv("http_proxy", "http://user:pw@127.0.0.1:" + QByteArray::number(QUrl(http.url({})).port()) + "/");
    ASSERT_TRUE(TCommonClass::GetIEProxyConfig(config));
    EXPECT_EQ(config.Proxy, QStringLiteral("127.0.0.1:%1").arg(QUrl(http.url({})).port()));
    EXPECT_EQ(config.ProxyBypass, QStringLiteral("skip.example,.internal"));
    EXPECT_FALSE(config.AutoDetect);

    QString error;
    // The host name need not exist: the proxy receives the whole address and answers itself.
    EXPECT_EQ(TCommonClass::GetURL(QStringLiteral("http://intra.example/service.ini"), {}, {}, {}, {}, error),
              "via proxy http://intra.example/service.ini");
    EXPECT_EQ(TCommonClass::GetURL(http.url(QStringLiteral("/final")), {}, {}, {}, {}, error), "done");
    qunsetenv("http_proxy");
    if (savedNoProxy.isNull())
        qunsetenv("no_proxy");
    else
        qputenv("no_proxy", savedNoProxy);
}

TEST(CommonClassUrlTexts, Cases)
{
    using F = QString (*)(const QString &);
    const struct
    {
        // All the functions take and return one text, so a single table can hold them and name
        // tells the rows apart in a failure. The root keeps the port, the path runs up to the last
        // slash, and a file name may follow "=" in a query as well as a slash.
        F function;
        const char *name, *url, *result;
    } cases[] = {
        {TCommonClass::GetURLRoot, "root", "http://host/a/b.ini", "http://host/"},
        {TCommonClass::GetURLRoot, "root", "http://host", "http://host/"},
        {TCommonClass::GetURLRoot, "root", "https://host:6935/orlin/os/windows/service.ini", "https://host:6935/"},
        {TCommonClass::GetURLPath, "path", "http://host/a/b.ini", "http://host/a/"},
        {TCommonClass::GetURLPath, "path", "nohost", "nohost/"},
        {TCommonClass::ExtractURLFileName, "file", "http://host/down.asp?file=x.ini", "x.ini"},
        {TCommonClass::ExtractURLFileName, "file", "http://host/a/b.zip", "b.zip"},
        {TCommonClass::ExtractURLFileName, "file", "plain", "plain"},
        {TCommonClass::IncludeTrailingSlash, "slash", "", "/"},
        {TCommonClass::IncludeTrailingSlash, "slash", "http://host", "http://host/"},
        {TCommonClass::IncludeTrailingSlash, "slash", "http://host/", "http://host/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.function(QLatin1String(c.url)), QLatin1String(c.result)) << c.name << " " << c.url;
}

TEST(CommonClassBrowser, OpensOnlySafeLinksAndPostsThroughAPrivatePage)
{
    QTemporaryDir tmp;
    QList<QUrl> opened;
    QByteArray page;
    // Stands in for the desktop's opener: notes the address, reads a local page during the call
    // while it is sure to exist, and checks that group and others cannot read the form data in it.
    platform::setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        QFile f(url.toLocalFile());
        if (url.isLocalFile() && f.open(QIODevice::ReadOnly)) {
            page = f.readAll();
            EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        }
        return true;
    });

    const struct
    {
        const char *url;
        bool opens;
    } links[] = {
        {"http://intra.example/a", true}, {"HTTPS://intra.example/b", true},
        {"mailto:kim@example.org", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},   {"ftp://example.org/x", false},
        {"/usr/bin/xterm", false},        {"http://", false},
    };
    for (const auto &l : links)
        EXPECT_EQ(TCommonClass::OpenURL(QLatin1String(l.url)), l.opens) << l.url;
    // Equals the number of rows marked true, so a refused link never reached the opener.
    EXPECT_EQ(opened.size(), 3);

    opened.clear();
    // %ED%82%B4 is the UTF-8 form of the Korean syllable expected below, + is a space and %22 a
    // quote. In the page the quote has to become &quot;, or it would end the value attribute
    // early. A field without a value is still sent.
    EXPECT_TRUE(TCommonClass::OpenURLPost(QStringLiteral("https://sso.example/login.asp"),
                                          "id=kim&name=%ED%82%B4+%22q%22&empty="));
    ASSERT_EQ(opened.size(), 1);
    ASSERT_TRUE(opened[0].isLocalFile());
    const QString text = QString::fromUtf8(page);
    EXPECT_TRUE(text.contains(QStringLiteral("action=\"https://sso.example/login.asp\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("method=\"post\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"id\" value=\"kim\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("name=\"name\" value=\"킴 &quot;q&quot;\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"empty\" value=\"\""))) << text.toStdString();
    // Posting only goes to web addresses.
    EXPECT_FALSE(TCommonClass::OpenURLPost(QStringLiteral("file:///tmp/x"), "a=1"));

    // The page does not outlive its use.
    const QString file = opened[0].toLocalFile();
    EXPECT_TRUE(QFile::exists(file));
    // Emptied so that opened[0] below is the new page; the name of the first one was saved above.
    opened.clear();
    ASSERT_TRUE(platform::openPostPage(QUrl(QStringLiteral("http://h/x")), {}, 10));
    QElapsedTimer timer;
    timer.start();
    // Events are processed while waiting, since nothing else runs this thread's event loop; the
    // wait ends after 5 seconds at the latest.
    while (QFile::exists(opened[0].toLocalFile()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(QFile::exists(opened[0].toLocalFile()));
    // The first page is still there, so the test removes it itself.
    QFile::remove(file);
    // The recording function refers to local variables of this test, so it is replaced before they
    // go out of scope.
    platform::setUrlOpener([](const QUrl &) { return false; });
}

} // namespace
