// The test service's file server: it logs in only its account and stores only safe names.

#include "testserver/FileServer.h"
#include "fakes/EventLoopWait.h"
#include "fakes/LoopbackAddress.h"

#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testserver::FileServer;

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
        const bool closed = WaitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 300);
        if (answer)
            *answer = socket.readAll();
        return closed;
    }

    QTemporaryDir root;
    FileServer server{{Address, FileServer::DefaultPort, root.filePath(QStringLiteral("files")), "acct", "pw"}};
};

TEST_F(FileServerTest, StoresExactlySizeBytesAndAnswersWithTheStoredPath)
{
    QByteArray answer;
    EXPECT_FALSE(ClosedAfter(FileServer::MakeRecord(1, "acct", "pw", 0) +
                                 FileServer::MakeRecord(0x10000, "attach\\", "a.txt", 5) + "helloEXTRA",
                             &answer));
    ASSERT_EQ(answer.size(), FileServer::RecordBytes);
    const auto record = FileServer::ParseRecord(answer);
    EXPECT_EQ(record.Command, FileServer::CommandUploaded);
    EXPECT_EQ(record.Text100, QByteArray("attach\\a.txt"));
    QFile stored(root.filePath(QStringLiteral("files/attach/a.txt")));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), QByteArray("hello"));
}

TEST_F(FileServerTest, RefusesOtherAccountsAndUnsafeNames)
{
    EXPECT_TRUE(ClosedAfter(FileServer::MakeRecord(1, "acct", "wrong", 0)));
    EXPECT_EQ(server.RefusedLogins(), 1);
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
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

} // namespace
