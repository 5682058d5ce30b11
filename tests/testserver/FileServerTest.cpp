// The test service's file server: it logs in only its account and stores only safe names.

#include "testserver/FileServer.h"
#include "fakes/EventLoopWait.h"
#include "platform/Http.h"
#include "testserver/WebServer.h"
#include "fakes/LoopbackAddress.h"

#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testserver::FileServer;

// Talks to a FileServer over a real loopback socket, using records built with MakeRecord.
// ClosedAfter sends a login record, an upload record and the file bytes in one write, and whether
// the connection then closes tells the tests if the server refused something. They go on to check
// the answer record and what lies on disk under a temporary root. One test also puts a WebServer
// over the same folder and reads a stored file back over HTTP.
const QString Address = orlin::test::Loopback(142);

class FileServerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.Listen()) << server.Error().toStdString(); }

    // Sends bytes on a new connection; true when the server closed it.
    bool ClosedAfter(const QByteArray &bytes, QByteArray *answer = nullptr)
    {
        QTcpSocket socket;
        socket.connectToHost(Address, FileServer::DefaultPort);
        EXPECT_TRUE(WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(bytes);
        // A false result means only that the connection was still open after 300 ms. The same wait
        // lets an answer arrive, so the bytes are read afterwards, whether or not the server has
        // closed.
        const bool closed = WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 300);
        if (answer)
            *answer = socket.readAll();
        return closed;
    }

    // A file beside the server's root that no address may reach.
    void WriteOutside()
    {
        QFile outside(root.filePath(QStringLiteral("outside.txt")));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("secret");
    }

    // Declared before the server because the server's initializer calls root.filePath; the folder
    // is also removed only after the server is gone.
    QTemporaryDir root;
    // The server stores one level below the temporary root, so a name that climbed out of "files"
    // would still land where the tests can see it.
    FileServer server{{Address, FileServer::DefaultPort, root.filePath(QStringLiteral("files")), "acct", "pw"}};
};

TEST_F(FileServerTest, StoresExactlySizeBytesAndAnswersWithTheStoredPath)
{
    QByteArray answer;
    // Ten bytes follow the record but its size field says 5, so the file must end after "hello".
    // The connection is expected to stay open despite the surplus.
    EXPECT_FALSE(ClosedAfter(FileServer::MakeRecord(1, "acct", "pw", 0) +
                                 FileServer::MakeRecord(0x10000, "attach\\", "a.txt", 5) + "helloEXTRA",
                             &answer));
    // Two records went out and exactly one came back: the accepted login has no answer record of
    // its own.
    ASSERT_EQ(answer.size(), FileServer::RecordBytes);
    const auto record = FileServer::ParseRecord(answer);
    EXPECT_EQ(record.Command, FileServer::CommandUploaded);
    EXPECT_EQ(record.Text100, QByteArray("attach\\a.txt"));
    QFile stored(root.filePath(QStringLiteral("files/attach/a.txt")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("hello"));
}

// A note names its attachment as the web server's attachment address plus the stored path; the
// web server serves exactly what the file server stored there, to the web account only.
TEST_F(FileServerTest, TheWebServerServesAStoredFileUnderTheNotesAddress)
{
    QByteArray answer;
    ClosedAfter(FileServer::MakeRecord(1, "acct", "pw", 0) +
                    FileServer::MakeRecord(0x10000, "attach\\", "kim_N(0).enc1", 5) + "bytes",
                &answer);
    const QString stored = QString::fromUtf8(FileServer::ParseRecord(answer).Text100).replace('\\', '/');
    ASSERT_EQ(stored, QStringLiteral("attach/kim_N(0).enc1"));
    testserver::WebServer web{{Address, testserver::WebServer::DefaultPort}};
    web.SetAccount(QStringLiteral("web"), QStringLiteral("secret"));
    // The stored path already begins with "attach/", so the word appears twice in the full
    // address: once in the prefix mapped here and once as the folder below "files".
    web.ServeFolder(QStringLiteral("/orlin/attach/"), root.filePath(QStringLiteral("files")));
    ASSERT_TRUE(web.Listen()) << web.Error().toStdString();
    WriteOutside();
    const auto get = [&](const QString &path, const QString &user) {
        platform::HttpRequest request;
        request.Url = QUrl(QStringLiteral("http://%1:6935/orlin/attach/").arg(Address) + path);
        request.User = user;
        request.Password = QStringLiteral("secret");
        request.TimeoutMs = 3000;
        return platform::httpRequest(request);
    };
    const auto got = get(QStringLiteral("attach/kim_N(0).enc1"), QStringLiteral("web"));
    EXPECT_EQ(got.Status, 200);
    EXPECT_EQ(got.Body, QByteArray("bytes"));
    EXPECT_EQ(get(QStringLiteral("attach/kim_N(0).enc1"), QStringLiteral("other")).Status, 401);
    // From files/attach, two steps up is the root, where outside.txt does exist, so a 404 there is
    // a refusal and not just a missing file. %2F and %5C are the encoded slash and backslash.
    for (const char *path : {"attach/missing.enc1", "attach%2F..%2F..%2Foutside.txt", "attach%5C..%5C..%5Coutside.txt",
                             "attach//kim_N(0).enc1", "attach"})
        EXPECT_EQ(get(QLatin1String(path), QStringLiteral("web")).Status, 404) << path;
}

TEST_F(FileServerTest, RefusesOtherAccountsAndUnsafeNames)
{
    EXPECT_TRUE(ClosedAfter(FileServer::MakeRecord(1, "acct", "wrong", 0)));
    EXPECT_EQ(server.RefusedLogins(), 1);
    // The login is valid here, so a closed connection can only be due to the folder or the name.
    const QByteArray login = FileServer::MakeRecord(1, "acct", "pw", 0);
    for (const auto &[folder, name] : {std::pair<QByteArray, QByteArray>{"..\\", "x.txt"},
                                       {"attach\\", "..\\x.txt"},
                                       {"attach\\", "../x.txt"},
                                       {"attach\\", ".."},
                                       {"a/b\\", "x.txt"},
                                       {"attach\\", QByteArray("x\nb")}}) {
        SCOPED_TRACE(folder.toStdString() + name.toStdString());
        EXPECT_TRUE(ClosedAfter(login + FileServer::MakeRecord(0x10000, folder, name, 1) + "z"));
    }
    EXPECT_TRUE(server.Uploads().isEmpty());
    // Not even the "files" folder may appear after refused uploads.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
