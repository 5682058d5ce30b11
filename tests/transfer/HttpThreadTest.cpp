// Downloads against the test service's web server, and the hidden download.

#include "transfer/HttpThread.h"
#include "TransferFixture.h"
#include "fakes/FileSizeLimit.h"
#include "fakes/LoopbackAddress.h"
#include "testserver/WebServer.h"
#include "transfer/HiddenDownload.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {

using testserver::WebServer;
using Thread = THttpThread;

// The fixture's server listens on this address and url() builds from it, so requests reach the
// server the test started.
const QString Address = orlin::test::Loopback(140);

// The port is written out here, while the fixture's server takes WebServer::DefaultPort. The two
// must agree or no request arrives.
QString url(const QString &path)
{
    // Both values go in through one arg call, which substitutes in a single pass. Percent
    // sequences in a path, such as the %25 in /orlin/get=1%252/a.txt, therefore stay literal and
    // are not taken for place markers.
    return QStringLiteral("http://%1:6935%2").arg(Address, path);
}

// Fixture for one download run at a time. A test puts files on the server, makes a thread, queues
// URL and local path pairs with AddFile and calls Run. It then compares four traces: the final
// state, the messages recorded by owner, the texts collected in errors, and the files on disk.
class Download : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // The host list outlives a single test, and one test below ends with it empty, so it is
        // set again here. Without this entry the requests would go out with no account and be
        // answered with 401.
        AccountHosts::SetServiceHosts({url(QStringLiteral("/orlin/"))});
        server.SetAccount(web.User, web.Password);
        // A fatal failure in SetUp keeps the test body from running, so no test waits for a server
        // that is not listening.
        ASSERT_TRUE(server.Listen()) << server.Error().toStdString();
    }

    // An empty password stands for the server's own one, so a test names a password just when it
    // wants to be refused.
    std::unique_ptr<THttpDownloadThread> MakeThread(bool uniqueName = false, const QString &password = QString())
    {
        auto thread =
            std::make_unique<THttpDownloadThread>(&owner, web.User, password.isEmpty() ? web.Password : password,
                                                  QString(), QString(), QString(), 80, false, 6935, uniqueName);
        // The password matches the one the .ENC1 test encrypts with. The folder lies below
        // data/temp, which the decryption tests expect to find empty afterwards.
        thread->SetDecryptInfo(QStringLiteral("CODE9"), path(QStringLiteral("data/temp/attach/recv")));
        // Set before Resume, so an error in the first request is caught too. The handler may run
        // on the download thread while the test reads the list, hence the lock. It captures the
        // fixture, which outlives the thread because each test holds its thread as a local.
        thread->OnException = [this](Thread *, const QString &message, int) {
            QMutexLocker lock(&errorsLock);
            errors.append(message);
        };
        return thread;
    }

    // Starts the thread, waits for its end and returns the state it posted. The owner must hold no
    // state message from an earlier run: the wait would end at once and the count would be two.
    // Tests that run several threads therefore clear owner.Messages first.
    qintptr Run(THttpDownloadThread &thread)
    {
        thread.Resume();
        // The message is awaited before the join because QThread::wait blocks the calling thread
        // without serving its events.
        EXPECT_TRUE(WaitUntil([&] { return !owner.Of(Thread::WM_HTTP_STATE).isEmpty(); }, 10000));
        thread.wait();
        // Messages still queued after the join get their turn here, so a second state message
        // would show up in the count below.
        Serve(30);
        const auto states = owner.WParams(Thread::WM_HTTP_STATE);
        EXPECT_EQ(states.size(), 1);
        // Gives -1 when no state arrived, so the caller's comparison fails instead of reading past
        // the end of an empty list.
        return states.value(0, -1);
    }
    // Returns a copy taken under the lock, so callers can index it without holding the mutex.
    QStringList Errors()
    {
        QMutexLocker lock(&errorsLock);
        return errors;
    }

    WebServer server{{Address, WebServer::DefaultPort}};
    // Guards errors, which the exception handler fills and the test reads or clears.
    QMutex errorsLock;
    // Grows across the runs of one test. A test that counts errors for each run has to clear it in
    // between.
    QStringList errors;
};

// The queue is worked in order and the first failure ends it: three.txt exists on the server, yet
// it is never requested.
TEST_F(Download, StopsAtTheFirstMissingFileAndKeepsWhatArrivedBefore)
{
    server.SetFile(QStringLiteral("/orlin/attach/one.txt"), "first file");
    server.SetFile(QStringLiteral("/orlin/attach/three.txt"), "third file");
    auto thread = MakeThread();
    for (const char *name : {"one.txt", "two.txt", "three.txt"})
        thread->AddFile(url(QStringLiteral("/orlin/attach/") + QLatin1String(name)),
                        path(QStringLiteral("recv/") + QLatin1String(name)));
    EXPECT_EQ(Run(*thread), Thread::stStopped);

    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/one.txt"))), QByteArray("first file"));
    // The 404 leaves no empty two.txt behind.
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList{"one.txt"});
    EXPECT_EQ(server.Requests(), (QStringList{"/orlin/attach/one.txt", "/orlin/attach/two.txt"}));
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("404"))) << Errors()[0].toStdString();
    // One message for each file that was begun: one.txt and the missing two.txt have theirs,
    // three.txt has none.
    EXPECT_EQ(owner.Of(Thread::WM_HTTP_FILE).size(), 2);
    for (const auto &m : owner.Messages)
        EXPECT_EQ(m.LParam, 1); // the download thread's kind
}

// The account goes to the deployment's own hosts only: a host that came from a redirect or another
// organisation's resolver is asked without it (and this server then refuses).
TEST_F(Download, TheAccountGoesOnlyToTheDeploymentsHosts)
{
    server.SetFile(QStringLiteral("/orlin/attach/one.txt"), "first file");
    // A service host may be given as a full URL or as host and port, and both forms match the
    // server. The third case lists other hosts and the fourth lists none, so the request goes out
    // without the account and the run stops.
    const struct
    {
        QStringList hosts;
        qintptr state;
    } cases[] = {
        {{url(QStringLiteral("/orlin/"))}, Thread::stDone},
        {{Address + QStringLiteral(":6935")}, Thread::stDone},
        {{QStringLiteral("http://127.0.0.141:6935/"), QStringLiteral("other.example")}, Thread::stStopped},
        {{}, Thread::stStopped},
    };
    for (const auto &c : cases) {
        AccountHosts::SetServiceHosts(c.hosts);
        // Run counts state messages, so those of the previous case have to go.
        owner.Messages.clear();
        auto thread = MakeThread();
        thread->AddFile(url(QStringLiteral("/orlin/attach/one.txt")), path(QStringLiteral("recv/one.txt")));
        EXPECT_EQ(Run(*thread), c.state) << c.hosts.join(QLatin1Char(' ')).toStdString();
        // Removed so that a later case does not start with the file an earlier one fetched.
        QFile::remove(path(QStringLiteral("recv/one.txt")));
    }
    // The last text belongs to the empty host list, the final case to be refused.
    EXPECT_TRUE(Errors().last().contains(QStringLiteral("401"))) << Errors().last().toStdString();
}

// A file received into an owner-only folder (the folder of files opened from the message box)
// is readable by its owner alone; elsewhere the usual mode stays.
TEST_F(Download, AFileInAnOwnerOnlyFolderIsTheOwnersAlone)
{
    server.SetFile(QStringLiteral("/orlin/attach/one.txt"), "first file");
    // The read bits of everyone but the owner. A file with mode 0600 has none of them, one with
    // 0644 has both.
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::ReadOther;
    for (const bool ownerOnly : {true, false}) {
        const QString folder = path(ownerOnly ? QStringLiteral("open") : QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The shared folder keeps the mode mkpath gave it. That case relies on a umask that leaves
        // group or others a read bit.
        if (ownerOnly)
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        auto thread = MakeThread();
        thread->AddFile(url(QStringLiteral("/orlin/attach/one.txt")), folder + QStringLiteral("/one.txt"));
        owner.Messages.clear();
        ASSERT_EQ(Run(*thread), Thread::stDone);
        const QFile::Permissions mode = QFileInfo(folder + QStringLiteral("/one.txt")).permissions();
        // For the owner-only folder the masked mode must be zero, for the shared one nonzero,
        // which is why the expectation is the negated flag.
        EXPECT_EQ(bool(mode & others), !ownerOnly) << std::hex << int(mode);
    }
}

TEST_F(Download, AnEnc1UrlInAnyCaseIsDecryptedIntoPlaceWithNothingLeftBehind)
{
    const QByteArray plain = Pattern(20000);
    WriteFile(path(QStringLiteral("plain")), plain);
    // Starts as true, so an encryption that never sets the flag fails the assertion below.
    bool failed = true;
    QString result;
    encrypt.EncryptFile(1, QStringLiteral("CODE9"), path(QStringLiteral("plain")), path(QStringLiteral("up.enc1")),
                        failed, result);
    ASSERT_FALSE(failed);
    // The stored name ends in upper-case .ENC1, so the suffix must be matched without regard to
    // case.
    server.SetFile(QStringLiteral("/orlin/attach/kim_CODE9(0).ENC1"), ReadFile(path(QStringLiteral("up.enc1"))));
    // A local name ending in .enc1 does not make a plain URL encrypted.
    server.SetFile(QStringLiteral("/orlin/attach/plain.bin"), "as is");

    auto thread = MakeThread();
    // The URL decides about decryption, not the local name: doc.pdf is decrypted, while kept.enc1
    // is stored exactly as the server sent it.
    thread->AddFile(url(QStringLiteral("/orlin/attach/kim_CODE9(0).ENC1")), path(QStringLiteral("recv/doc.pdf")));
    thread->AddFile(url(QStringLiteral("/orlin/attach/plain.bin")), path(QStringLiteral("recv/kept.enc1")));
    EXPECT_EQ(Run(*thread), Thread::stDone);

    // Comparing inside EXPECT_TRUE keeps 20000 bytes of binary data out of a failure message.
    EXPECT_TRUE(ReadFile(path(QStringLiteral("recv/doc.pdf"))) == plain);
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/kept.enc1"))), QByteArray("as is"));
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), (QStringList{"doc.pdf", "kept.enc1"}));
    // The encrypted copy must be gone from the temporary folder once the plain file is in place.
    EXPECT_EQ(FilesUnder(path(QStringLiteral("data/temp"))), QStringList());
    // The whole sequence counts, order included. A decryption that fails gives 1, 2 instead, as
    // the next test shows.
    EXPECT_EQ(owner.WParams(Thread::WM_HTTP_DECRYPT), (QList<qintptr>{1, 3, 0}));
}

TEST_F(Download, AFailedDecryptionReportsItsTextAndLeavesNoFile)
{
    // The transfer itself succeeds. Five bytes that are no valid encrypted file make the
    // decryption fail, so this failure comes after the HTTP part.
    server.SetFile(QStringLiteral("/orlin/attach/x_Y(0).enc1"), "short");
    auto thread = MakeThread();
    thread->AddFile(url(QStringLiteral("/orlin/attach/x_Y(0).enc1")), path(QStringLiteral("recv/x.txt")));
    EXPECT_EQ(Run(*thread), Thread::stStopped);
    EXPECT_EQ(owner.WParams(Thread::WM_HTTP_DECRYPT), (QList<qintptr>{1, 2}));
    const auto error = owner.Of(Thread::WM_HTTP_ERROR);
    ASSERT_EQ(error.size(), 1);
    // The text names the path the caller asked for, not the temporary file that was being read.
    EXPECT_EQ(error[0].Payload.toString(), QStringLiteral("Stream read error : ") + path(QStringLiteral("recv/x.txt")));
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList());
    EXPECT_EQ(FilesUnder(path(QStringLiteral("data/temp"))), QStringList());
}

// The server knows the decoded path, so %25 in the URL must be decoded exactly once: 1%252 becomes
// 1%2. Local paths must not be decoded at all, or x=1%61%25.txt would turn into x=1a%.txt.
TEST_F(Download, EqualsAndPercentSurviveTheQueueAndUniqueNamesKeepExistingFiles)
{
    server.SetFile(QStringLiteral("/orlin/get=1%2/a.txt"), "new a");
    // Occupies the first local name, so the unique-name option has to move the new file to
    // a(1).txt.
    WriteFile(path(QStringLiteral("recv/a.txt")), "old a");
    auto thread = MakeThread(true);
    thread->AddFile(url(QStringLiteral("/orlin/get=1%252/a.txt")), path(QStringLiteral("recv/a.txt")));
    thread->AddFile(url(QStringLiteral("/orlin/get=1%252/a.txt")), path(QStringLiteral("recv/x=1%61%25.txt")));
    EXPECT_EQ(Run(*thread), Thread::stDone);

    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/a.txt"))), QByteArray("old a"));
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/a(1).txt"))), QByteArray("new a"));
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/x=1%61%25.txt"))), QByteArray("new a"));
    const auto files = owner.Of(Thread::WM_HTTP_FILE);
    ASSERT_EQ(files.size(), 2);
    // The payload pairs the requested path with the path really written. The owner needs the
    // second one to find the file after a rename.
    EXPECT_EQ(files[0].Payload.toStringList(),
              (QStringList{path(QStringLiteral("recv/a.txt")), path(QStringLiteral("recv/a(1).txt"))}));
    EXPECT_EQ(server.Requests(), (QStringList{"/orlin/get=1%2/a.txt", "/orlin/get=1%2/a.txt"}));
}

// A download that cannot be written whole (a full disk, a file-size limit) is reported with its
// reason and the file of that name stays as it was.
TEST_F(Download, AFileThatCannotBeWrittenWholeIsReportedAndTheOldOneStays)
{
    // The body is twice the limit of 4096 set below, so the write fails partway and not at the
    // start.
    server.SetFile(QStringLiteral("/orlin/attach/big.txt"), QByteArray(8192, 'b'));
    WriteFile(path(QStringLiteral("recv/big.txt")), "old big");
    auto thread = MakeThread();
    thread->AddFile(url(QStringLiteral("/orlin/attach/big.txt")), path(QStringLiteral("recv/big.txt")));
    {
        // The limit is set after the old file and the thread are prepared, and its scope ends
        // before the checks, so it covers just the run.
        ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isActive());
        EXPECT_EQ(Run(*thread), Thread::stStopped);
    }
    ASSERT_EQ(Errors().size(), 1);
    // This is the system's own text for EFBIG, the error a write past the file-size limit returns.
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("File too large"))) << Errors()[0].toStdString();
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/big.txt"))), QByteArray("old big"));
    // No partial file may stay beside the old one.
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList{"big.txt"});
}

// A body kept in memory writes nothing, so a file-size limit far below it cannot stop it; one
// past the bound ends the run with a reason and hands nothing over.
TEST_F(Download, AKeptBodyComesInItsMessageWithinItsBoundAndWritesNothing)
{
    const QByteArray body = Pattern(8192);
    server.SetFile(QStringLiteral("/orlin/xml/T.zip"), body);
    // The bound is inclusive: 8192 bytes fit a bound of 8192, while 8191 is one byte short and
    // stops the run.
    for (const qint64 bound : {qint64(8192), qint64(8191)}) {
        SCOPED_TRACE(bound);
        owner.Messages.clear();
        {
            // Each pass checks its own errors, so the list starts empty. The lock is taken as
            // everywhere else the list is touched.
            QMutexLocker lock(&errorsLock);
            errors.clear();
        }
        auto thread = MakeThread();
        thread->KeepInMemory(bound);
        thread->AddFile(url(QStringLiteral("/orlin/xml/T.zip")), path(QStringLiteral("recv/T.zip")));
        qintptr state = -1;
        {
            // The limit is an eighth of the body, so writing the body to a file, even a temporary
            // one, would fail the first case.
            ScopedFileSizeLimit limit(1024);
            ASSERT_TRUE(limit.isActive());
            state = Run(*thread);
        }
        EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList());
        const QList<PostedMessage> kept = owner.Of(Thread::WM_HTTP_BODY);
        if (bound >= body.size()) {
            EXPECT_EQ(state, Thread::stDone);
            ASSERT_EQ(kept.size(), 1);
            // The local path is never created here. It travels with the body and tells the owner
            // which queued file the bytes belong to.
            EXPECT_EQ(kept[0].Payload.toList(), QVariantList({path(QStringLiteral("recv/T.zip")), body}));
            EXPECT_EQ(Errors(), QStringList());
        } else {
            EXPECT_EQ(state, Thread::stStopped);
            EXPECT_TRUE(kept.isEmpty());
            ASSERT_EQ(Errors().size(), 1);
            EXPECT_TRUE(Errors()[0].startsWith(QStringLiteral("body larger than 8191 bytes")))
                << Errors()[0].toStdString();
        }
    }
}

TEST_F(Download, ATerminationBetweenFilesEndsInStateOneWithAReason)
{
    server.SetFile(QStringLiteral("/orlin/attach/one.txt"), "first file");
    auto thread = MakeThread();
    // The interruption is requested when the first transfer ends, so it takes effect before the
    // second file. The finished one.txt stays, because the request does not undo completed work.
    thread->OnWorkEnd = [](Thread *sender, int) {
        sender->requestInterruption();
    };
    thread->AddFile(url(QStringLiteral("/orlin/attach/one.txt")), path(QStringLiteral("recv/one.txt")));
    thread->AddFile(url(QStringLiteral("/orlin/attach/one.txt")), path(QStringLiteral("recv/two.txt")));
    EXPECT_EQ(Run(*thread), Thread::stStopped);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Download terminated")});
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList{"one.txt"});
}

// The server's host is on the service list, so the account really is sent and the 401 comes from
// the wrong password. The error text must not repeat that password, and the body of the refusal
// must not end up as kim.jpg.
TEST_F(Download, WrongCredentialsEndInStateOne)
{
    server.SetFile(QStringLiteral("/orlin/picture/kim.jpg"), "jpeg");
    auto thread = MakeThread(false, QStringLiteral("not-the-password"));
    thread->AddFile(url(QStringLiteral("/orlin/picture/kim.jpg")), path(QStringLiteral("pic/kim.jpg")));
    EXPECT_EQ(Run(*thread), Thread::stStopped);
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains(QStringLiteral("401"))) << Errors()[0].toStdString();
    EXPECT_FALSE(Errors()[0].contains(QStringLiteral("not-the-password")));
    EXPECT_EQ(FilesUnder(path(QStringLiteral("pic"))), QStringList());
}

TEST_F(Download, ACancelDuringASlowBodyEndsAtOnceAndLeavesNoPartialFile)
{
    server.SetSlowFile(QStringLiteral("/orlin/attach/slow.bin"), Pattern(100000), 1000, 50);
    auto thread = MakeThread();
    // Written by the thread's callback and polled by the test, hence atomic. The callback holds a
    // reference to it, so the thread has to be joined before this variable goes out of scope.
    std::atomic<qint64> received{0};
    thread->OnWork = [&](Thread *, int, qint64 count) {
        received = count;
    };
    thread->AddFile(url(QStringLiteral("/orlin/attach/slow.bin")), path(QStringLiteral("recv/slow.bin")));
    thread->Resume();
    // Waits until part of the body has arrived, so the cancel hits a transfer in progress and not
    // the connection setup.
    ASSERT_TRUE(WaitUntil([&] { return received > 0; }, 5000));
    QElapsedTimer timer;
    timer.start();
    thread->SetState(Thread::stStopped);
    thread->wait();
    // The timer spans the cancel and the join. A thread that noticed the cancel only after the
    // rest of the slow body would exceed the second.
    EXPECT_LT(timer.elapsed(), 1000);
    // The join delivers no messages, so the state message is picked up here.
    Serve(30);
    EXPECT_EQ(owner.WParams(Thread::WM_HTTP_STATE), QList<qintptr>{Thread::stStopped});
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Operation canceled")});
    EXPECT_EQ(FilesUnder(path(QStringLiteral("recv"))), QStringList());
}

// The owner of a run may be deleted while its thread still posts (a cancelled organisation chart
// fetch drops its relay): the messages find it gone on the main thread and go nowhere.
TEST_F(Download, AnOwnerDeletedWhileTheThreadPostsGetsNothingAndNothingBreaks)
{
    server.SetSlowFile(QStringLiteral("/orlin/attach/slow.bin"), Pattern(40000), 1000, 5);
    // A separate owner, because this one is destroyed in the middle of the run while the fixture's
    // owner has to live on.
    auto relay = std::make_unique<RecordingOwner>();
    THttpDownloadThread thread(relay.get(), web.User, web.Password, QString(), QString(), QString(), 80, false, 6935,
                               false);
    std::atomic<qint64> received{0};
    thread.OnWork = [&](Thread *, int, qint64 count) {
        received = count;
    };
    thread.AddFile(url(QStringLiteral("/orlin/attach/slow.bin")), path(QStringLiteral("recv/slow.bin")));
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&] { return received > 0; }, 5000));
    relay.reset(); // the thread goes on posting file, progress and state messages
    // Run cannot be used here: it waits for a state message, and no owner is left to record one.
    EXPECT_TRUE(WaitUntil([&] { return thread.isFinished(); }, 10000));
    thread.wait();
    // Messages posted to the deleted owner get their turn here, which is where a dangling receiver
    // would show.
    Serve(50);
    // Losing the owner is no cancel: the download goes on and the file arrives complete.
    EXPECT_EQ(ReadFile(path(QStringLiteral("recv/slow.bin"))).size(), 40000);
}

TEST(DownloadProxy, OnlyAReadConfigurationWithoutAutoDetectAndWithAPortSeparatorSetsAProxy)
{
    // A proxy is used when the configuration was read, auto-detection is off and the text holds a
    // colon. Without a colon, proxyhost is dropped altogether. With a port that is no number,
    // proxyhost:x keeps the host and falls back to port 80.
    const struct
    {
        bool read, autoDetect;
        const char *proxy;
        bool use;
        const char *host;
        int port;
    } cases[] = {
        {true, false, "proxyhost:8080", true, "proxyhost", 8080}, {true, false, "proxyhost", false, "", 80},
        {true, false, "proxyhost:x", true, "proxyhost", 80},      {true, true, "proxyhost:8080", false, "", 80},
        {false, false, "proxyhost:8080", false, "", 80},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proxy);
        TCommonClass::TProxyConfig config;
        config.AutoDetect = c.autoDetect;
        config.Proxy = QString::fromLatin1(c.proxy);
        const auto p = THttpDownloadThread::ProxyFrom(c.read, config);
        EXPECT_EQ(p.UseProxy, c.use);
        EXPECT_EQ(p.Host, QString::fromLatin1(c.host));
        EXPECT_EQ(p.Port, c.port);
    }
}

TEST_F(Download, TheHiddenDownloadCallsOnDoneExactlyOnce)
{
    server.SetFile(QStringLiteral("/orlin/picture/kim.jpg"), "jpeg");
    // The server has no lee.jpg, so the second case takes the failure path.
    const struct
    {
        QString path;
        bool success;
    } cases[] = {{QStringLiteral("/orlin/picture/kim.jpg"), true}, {QStringLiteral("/orlin/picture/lee.jpg"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QList<std::tuple<bool, QString, QString, QString>> done;
        const QString local = path(QStringLiteral("data/temp/picture/pic.jpg"));
        // The test never deletes the form. It deletes itself when done, and the QPointer then
        // turns null, which is what the wait below looks for.
        QPointer<TFrm_HiddenDownload> form = new TFrm_HiddenDownload(
            &owner,
            [&](bool success, const QString &localPath, const QString &, const QString &extra1, const QString &extra2) {
                done.append({success, localPath, extra1, extra2});
            },
            local, url(c.path), QStringLiteral("kim"), QStringLiteral("tag"));
        form->ShowNoActivate();
        ASSERT_TRUE(WaitUntil([&] { return form.isNull(); }, 10000));
        // A second callback arriving late would be counted by the next check.
        Serve(30);
        ASSERT_EQ(done.size(), 1);
        // The local path and both extra strings come back unchanged on failure too, so the caller
        // can tell which request failed.
        EXPECT_EQ(done[0], std::make_tuple(c.success, local, QStringLiteral("kim"), QStringLiteral("tag")));
        EXPECT_EQ(ReadFile(local), c.success ? QByteArray("jpeg") : QByteArray("(missing)"));
        // Both cases share one local path. A file left from the first would hide a missing file in
        // the second.
        QFile::remove(local);
    }
}

} // namespace
