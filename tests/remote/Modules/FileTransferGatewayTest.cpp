// Files between a viewer and a host through the test gateway: each end is the module of its own
// portal client, the host's with BeTheHost, as the remote host program runs it.
#include "FileTransferTestSupport.h"
#include "remote/Lib/PortalTestSupport.h"
#include "remote/Modules/RmtFileUtils.h"
#include "testserver/RemoteTestHost.h"
#include "fakes/LoopbackAddress.h"

#include <gtest/gtest.h>

namespace {

const QString Address = orlin::test::Loopback(1);

// One end of a transfer: a logged-in user, the file module on that user's connection, and a log of
// the module's events to wait on.
struct FileEnd
{
    FileEnd(const QString &name, bool host, const QString &inboxPath)
        : portal(Address, name, true, false)
    {
        module.BeTheHost = host;
        module.FileInboxPath = inboxPath;
        // The middle argument picks the ordinary or the "super" form of the right. Both forms of
        // Browse are switched off, so the viewer does not offer its own folders to the host.
        if (!host) {
            module.SetRight(TRmtFileRight::Browse, false, false);
            module.SetRight(TRmtFileRight::Browse, true, false);
        }
        // The log is hooked up before the module gets its client, so no event can pass unrecorded.
        LogFileEvents(module, events);
        module.SetClient(&portal.client);
    }
    // The connections stop before the module goes, so no answer still on its way reaches a
    // module being destroyed.
    ~FileEnd()
    {
        portal.client.SetActive(false);
        portal.client.CloseConnections();
    }
    // Runs the event loop until the exact line is in the log. It looks at everything logged so
    // far, so a line that is already there counts at once, and a second identical event cannot be
    // waited for this way. On a timeout it adds a failure that shows the whole log.
    bool WaitEvent(const QString &line, int ms = 15000)
    {
        const bool seen = QTest::qWaitFor([&] { return events.Lines().contains(line); }, ms);
        if (!seen)
            ADD_FAILURE() << line.toStdString() << " not in: " << events.Lines().join(" | ").toStdString();
        return seen;
    }
    // Keeps only the messages that arrived at this end, dropping logins and other entries.
    QStringList Received() const { return portal.log.Entries().filter(QRegularExpression(QStringLiteral("^data "))); }

    // Declared before the module because the module is handed a pointer to this client; members
    // are destroyed in reverse order, so the client outlives it.
    PortalUser portal;
    TRmtPFileTransfer module;
    EventLines events;
};

// Gives each test a running gateway that knows both users, and a temporary folder with a separate
// inbox for each end.
class FileTransferGateway : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gateway.Listen()) << gateway.Error().toStdString();
        for (const char *name : {"vera", "hana"})
            portal.AddUser(QString::fromLatin1(name), QStringLiteral("pw-") + QString::fromLatin1(name));
        src = dir.path() + QStringLiteral("/src");
        // Both inbox paths end in a slash, so the tests can append a file name directly.
        hostInbox = dir.path() + QStringLiteral("/host-inbox/");
        viewerInbox = dir.path() + QStringLiteral("/viewer-inbox/");
        QDir().mkpath(hostInbox);
        QDir().mkpath(viewerInbox);
    }

    // The host must be logged in before the viewer opens the channel to it, so each step waits for
    // the one before. The opening counts as done when both ends have logged it. A failed ASSERT
    // leaves Connect alone; the calling test goes on.
    void Connect(FileEnd &viewer, FileEnd &host)
    {
        host.portal.client.SetActive(true);
        ASSERT_TRUE(host.portal.log.WaitFor(QStringLiteral("Start"), 8000));
        viewer.portal.client.SetActive(true);
        ASSERT_TRUE(viewer.portal.log.WaitFor(QStringLiteral("Start"), 8000));
        viewer.module.Open(QStringLiteral("hana"), nullptr);
        ASSERT_TRUE(host.WaitEvent(QStringLiteral("Init vera")));
        ASSERT_TRUE(host.WaitEvent(QStringLiteral("Open vera")));
        ASSERT_TRUE(viewer.WaitEvent(QStringLiteral("Open hana")));
    }

    QTemporaryDir dir;
    QString src, hostInbox, viewerInbox;
    testserver::RemoteGateway gateway{{Address, testserver::RemoteGateway::DefaultPort, PortalCipher()}};
    // Takes the gateway by reference, so it has to be declared after it.
    testserver::RemoteGatewayPortal portal{gateway};
};

} // namespace

TEST_F(FileTransferGateway, AFileGoesToTheHostsInboxMessageByMessage)
{
    FileEnd viewer(QStringLiteral("vera"), false, viewerInbox);
    FileEnd host(QStringLiteral("hana"), true, hostInbox);
    Connect(viewer, host);

    WriteFile(src + QStringLiteral("/x.txt"), "0123456789");
    // A fixed time in whole seconds, set on the source file, can be checked both in the message
    // and on the received copy.
    const QDateTime age(QDate(2024, 5, 6), QTime(7, 8, 10));
    ASSERT_EQ(RmtFileUtils::SetFileAge(src + QStringLiteral("/x.txt"), RmtFileUtils::ToDateTime(age)), 0);
    viewer.module.Send(QStringLiteral("hana"), src + QStringLiteral("/x.txt"), QString(), nullptr);
    ASSERT_TRUE(host.WaitEvent(QStringLiteral("WriteStop vera x.txt [] 10")));
    // This is the last line the viewer logs for the send; waiting for it makes the comparison of
    // all its "Read" lines below complete.
    ASSERT_TRUE(viewer.WaitEvent(QStringLiteral("ReadUpdate hana  [] 0")));

    // The viewer asks for the channel, announces the file, and sends it once the host has answered
    // "pfile" with the same id and path. A number field with nothing after "=" is zero, as in the
    // id and in "at". The ten bytes fit in one message, which therefore also carries the age, the
    // attributes and "stop".
    EXPECT_EQ(host.Received(),
              QStringList({"data vera FC=files;RE=0;", "data vera FC=putfile;RE=4;id:I=;path:T=5\"x.txt\";to:T=;size:L=10;",
                           "data vera FC=file;RE=7;file:T=5\"x.txt\";path:T=5\"x.txt\";data:S=10\"0123456789\";at:L=;"
                           "fage:D=2024-5-6 7:8:10.0;fattr:I=32;stop:B=T;"}));
    EXPECT_EQ(viewer.Received(), QStringList({"data hana FC=pfile;RE=2;id:I=;path:T=5\"x.txt\";"}));
    EXPECT_EQ(ReadFile(hostInbox + QStringLiteral("x.txt")), "0123456789");
    EXPECT_EQ(QFileInfo(hostInbox + QStringLiteral("x.txt")).lastModified(), age);
    const QString folder = src + QStringLiteral("/");
    EXPECT_EQ(viewer.events.Lines().filter(QStringLiteral("Read")),
              QStringList({"ReadStart hana x.txt [" + folder + "] 10", "Read hana x.txt [" + folder + "] 10",
                           "ReadStop hana x.txt [" + folder + "] 0", "ReadUpdate hana  [] 0"}));
    EXPECT_TRUE(host.events.Lines().contains(QStringLiteral("WriteStart vera x.txt [] 10")));
}

TEST_F(FileTransferGateway, TheTestHostTakesABigFileInBudgetChunksAndSendsAndListsOnRequest)
{
    FileEnd viewer(QStringLiteral("vera"), false, viewerInbox);
    testserver::RemoteTestHost host({Address, testserver::RemoteGateway::DefaultPort, QStringLiteral("hana"),
                                     QStringLiteral("pw-hana"), PortalCipher(), hostInbox});
    EventLines hostEvents;
    LogFileEvents(host.Files(), hostEvents);
    // The same wait as in FileEnd, on the log of the test host's module. It records a failure and
    // returns the result, so that callers can stop the test with ASSERT.
    const auto waitHost = [&](const QString &line, int ms = 15000) {
        const bool seen = QTest::qWaitFor([&] { return hostEvents.Lines().contains(line); }, ms);
        EXPECT_TRUE(seen) << line.toStdString() << " not in: " << hostEvents.Lines().join(" | ").toStdString();
        return seen;
    };
    host.LogIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.Client().IsLoggedIn(); }, 8000));
    viewer.portal.client.SetActive(true);
    ASSERT_TRUE(viewer.portal.log.WaitFor(QStringLiteral("Start"), 8000));
    viewer.module.Open(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(viewer.WaitEvent(QStringLiteral("Open hana")));

    // 3 MiB is 3145728 bytes, which is 30 times 102400 plus 73728. The last part is logged as
    // "WriteStop" and not as "Write", hence 30 lines of the one and 73728 in the other.
    const QByteArray big = Pattern(3 * 1024 * 1024);
    WriteFile(src + QStringLiteral("/big.bin"), big);
    viewer.module.Send(QStringLiteral("hana"), src + QStringLiteral("/big.bin"), QString(), nullptr);
    ASSERT_TRUE(waitHost(QStringLiteral("WriteStop vera big.bin [] 73728"), 60000));
    EXPECT_EQ(ReadFile(hostInbox + QStringLiteral("big.bin")), big);
    // 30 whole budgets and the rest.
    EXPECT_EQ(hostEvents.Lines().filter(QStringLiteral("Write vera big.bin [] 102400")).size(), 30);

    // The host sends into the viewer's inbox and lists its folders when asked; the viewer does not.
    WriteFile(dir.path() + QStringLiteral("/host-files/h.txt"), "from host");
    host.SendFile(QStringLiteral("vera"), dir.path() + QStringLiteral("/host-files/h.txt"));
    ASSERT_TRUE(viewer.WaitEvent(QStringLiteral("WriteStop hana h.txt [] 9")));
    EXPECT_EQ(ReadFile(viewerInbox + QStringLiteral("h.txt")), "from host");
    // The listing comes back with a count of 1, the h.txt written above.
    viewer.module.GetFileList(QStringLiteral("hana"), dir.path() + QStringLiteral("/host-files"), QString(), nullptr);
    ASSERT_TRUE(viewer.WaitEvent(QStringLiteral("List hana ") + dir.path() + QStringLiteral("/host-files 1")));
    // The viewer has no Browse right, so this request must bring no "List" event. The channel is
    // closed and that close awaited before the log is checked, so the check does not run straight
    // after the request.
    host.ListFolder(QStringLiteral("vera"), dir.path());
    viewer.module.Close(QStringLiteral("hana"), nullptr);
    ASSERT_TRUE(waitHost(QStringLiteral("Close vera")));
    EXPECT_TRUE(hostEvents.Lines().filter(QStringLiteral("List")).isEmpty());
    host.LogOut();
}
