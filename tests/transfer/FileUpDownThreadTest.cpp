// Uploads against the test service's file server.

#include "transfer/FileUpDownThread.h"
#include "TransferFixture.h"
#include "testserver/FileServer.h"
#include "transfer/FileUpDownRecord.h"
#include "fakes/LoopbackAddress.h"

#include <QMutex>

namespace {

using testserver::FileServer;
using Thread = TFileUpDownThread;

// Runs the upload thread against a file server that the fixture starts on Address, and checks what
// both ends saw. MakeThread wires the thread's callbacks to one ordered list of events; Run
// resumes the thread, waits for its state message to reach owner and returns that state. A test
// then compares the events, the messages owner collected and the uploads the server lists.
// Handlers, queued files and time-outs are set before the thread is resumed, and a test that runs
// several threads clears events and messages between the runs.
const QString Address = orlin::test::Loopback(141);
// The fixture starts no server on this address, which gives the refused connection among the
// failure cases.
const QString NobodyThere = orlin::test::Loopback(149);

class Upload : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // Uploads land under the server folder, so attach\big.bin is read back later as
        // server/attach/big.bin. The login is the same one MakeThread hands to the thread, so a
        // correct upload leaves no refused login behind.
        server = std::make_unique<FileServer>(FileServer::Options{
            Address, FileServer::DefaultPort, path(QStringLiteral("server")), files.User, files.Password});
        ASSERT_TRUE(server->Listen()) << server->Error().toStdString();
    }

    std::unique_ptr<TFileUpDownUploadThread> MakeThread(const QString &host = Address)
    {
        auto thread = std::make_unique<TFileUpDownUploadThread>(&owner, files.User, files.Password, host,
                                                                FileServer::DefaultPort);
        // The handlers write into the fixture, so the thread must have ended before the fixture
        // goes. A test may replace a handler after this, and that kind of event is then no longer
        // recorded.
        thread->OnUploadBegin = [this](Thread *, qint64 size) {
            Record(QStringLiteral("begin %1").arg(size));
        };
        thread->OnProgress = [this](Thread *, qint64 sent) {
            Record(QStringLiteral("%1").arg(sent));
        };
        thread->OnUploadEnd = [this](Thread *) {
            Record(QStringLiteral("end"));
        };
        thread->OnAnswer = [this](Thread *, const QByteArray &answer) {
            Record(QStringLiteral("answer ") + QString::fromLatin1(TFileUpDownRecord::FromBytes(answer).Text100));
        };
        thread->OnException = [this](Thread *, const QString &message, int) {
            Record(QStringLiteral("error ") + message);
        };
        return thread;
    }

    // Runs the thread to its state message; the final state, after checking it came once.
    qintptr Run(TFileUpDownUploadThread &thread)
    {
        thread.Resume();
        EXPECT_TRUE(WaitUntil([&] { return !owner.Of(Thread::WM_FILEUPDOWN_STATE).isEmpty(); }, 15000));
        // The state message can arrive before the thread has fully ended, so it is joined first.
        // Serve then gives a surplus state message time to come in; without it the count of one
        // below could pass too early.
        thread.wait();
        Serve(30);
        const auto states = owner.WParams(Thread::WM_FILEUPDOWN_STATE);
        EXPECT_EQ(states.size(), 1);
        // Without a state message this yields -1, so the caller's comparison fails as well instead
        // of reading from an empty list.
        return states.value(0, -1);
    }

    void Record(const QString &event)
    {
        QMutexLocker lock(&eventsLock);
        events.append(event);
    }
    void ClearEvents()
    {
        QMutexLocker lock(&eventsLock);
        events.clear();
    }
    QStringList Events()
    {
        // A test may poll this while its upload is still running, so the list is copied under the
        // same lock that Record takes.
        QMutexLocker lock(&eventsLock);
        return events;
    }

    std::unique_ptr<FileServer> server;
    QMutex eventsLock;
    QStringList events;
};

TEST_F(Upload, SendsPiecesOf4096AndEachFileWholeThenReportsAllDone)
{
    // Three full pieces and one byte: 12288 + 1 = 12289, so the progress runs 4096, 8192, 12288,
    // 12289. The empty file has no piece to send but still reports begin, a progress of 0, end and
    // its answer.
    const QByteArray big = Pattern(4096 * 3 + 1);
    WriteFile(path(QStringLiteral("big.bin")), big);
    WriteFile(path(QStringLiteral("empty.txt")), QByteArray());
    auto thread = MakeThread();
    thread->AddFile(QStringLiteral("attach\\big.bin"), path(QStringLiteral("big.bin")));
    thread->AddFile(QStringLiteral("picture\\empty.txt"), path(QStringLiteral("empty.txt")));
    EXPECT_EQ(Run(*thread), Thread::stDone);

    EXPECT_EQ(Events(), (QStringList{"begin 12289", "4096", "8192", "12288", "12289", "end", "answer attach\\big.bin",
                                     "begin 0", "0", "end", "answer picture\\empty.txt"}));
    const auto uploads = server->Uploads();
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].Size, 12289u);
    EXPECT_TRUE(ReadFile(path(QStringLiteral("server/attach/big.bin"))) == big);
    EXPECT_EQ(ReadFile(path(QStringLiteral("server/picture/empty.txt"))), QByteArray());
    EXPECT_EQ(server->RefusedLogins(), 0);
    for (const auto &m : owner.Messages)
        EXPECT_EQ(m.LParam, 0); // the upload thread's kind
}

TEST_F(Upload, AnAnswerSplitOverTwoWritesOrAfterAForeignCommandStillEndsTheFile)
{
    WriteFile(path(QStringLiteral("a.txt")), "hello");
    for (const auto mode : {FileServer::AnswerMode::Split, FileServer::AnswerMode::ForeignFirst}) {
        SCOPED_TRACE(int(mode));
        owner.Messages.clear();
        server->SetAnswerMode(mode);
        auto thread = MakeThread();
        thread->AddFile(QStringLiteral("attach\\a.txt"), path(QStringLiteral("a.txt")));
        thread->AddFile(QStringLiteral("attach\\b.txt"), path(QStringLiteral("a.txt")));
        EXPECT_EQ(Run(*thread), Thread::stDone);
        EXPECT_EQ(Events().filter(QStringLiteral("answer attach\\")).size(), 2);
        ClearEvents();
    }
    // The server keeps its list over both modes: two modes with two files make four uploads.
    EXPECT_EQ(server->Uploads().size(), 4);
}

TEST_F(Upload, AnEncryptedUploadStoresTheEnc1FormAndLeavesNoCopy)
{
    const QByteArray plain = Pattern(10000);
    WriteFile(path(QStringLiteral("doc.pdf")), plain);
    auto thread = MakeThread();
    thread->SetEncryptInfo(1, QStringLiteral("CODE1"), path(QStringLiteral("data/temp/attach/send")));
    thread->AddFile(QStringLiteral("attach\\kim_CODE1(0).enc1"), path(QStringLiteral("doc.pdf")));
    EXPECT_EQ(Run(*thread), Thread::stDone);

    const QString stored = path(QStringLiteral("server/attach/kim_CODE1(0).enc1"));
    // The stored form is 24 bytes longer than the plain file, here 10024 for 10000.
    EXPECT_EQ(ReadFile(stored).size(), plain.size() + 24);
    // Starts as true, so a decryption that leaves it untouched fails the test. The password is
    // taken from the stored file's name, which carries CODE1.
    bool failed = true;
    QString result;
    encrypt.DecryptFile(1, TDmFileEncrypt::GetPasswordFromFileName(stored), stored, path(QStringLiteral("back")),
                        failed, result);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(ReadFile(path(QStringLiteral("back"))) == plain);
    EXPECT_EQ(owner.WParams(Thread::WM_FILEUPDOWN_ENCRYPT), (QList<qintptr>{1, 3, 0}));
    EXPECT_EQ(FilesUnder(path(QStringLiteral("data/temp"))), QStringList());
}

TEST_F(Upload, EveryFailureEndsInStateOneWithItsReason)
{
    WriteFile(path(QStringLiteral("a.txt")), "hello");
    const QString missing = path(QStringLiteral("gone.txt"));
    const struct
    {
        const char *what;
        QString host;
        FileServer::AnswerMode mode;
        QString localPath;
        QString error;
    } cases[] = {
        {"refused connection", NobodyThere, FileServer::AnswerMode::Whole, path("a.txt"), "error Connection refused"},
        {"server closes instead of answering", Address, FileServer::AnswerMode::CloseInstead, path("a.txt"),
         "error Connection closed by the server"},
        {"missing local file", Address, FileServer::AnswerMode::Whole, missing, "error Not Exists File : " + missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        owner.Messages.clear();
        ClearEvents();
        server->SetAnswerMode(c.mode);
        auto thread = MakeThread(c.host);
        thread->AddFile(QStringLiteral("attach\\a.txt"), c.localPath);
        // The second file exists and could be sent, so its absence from the server shows that the
        // first failure ended the queue.
        thread->AddFile(QStringLiteral("attach\\never.txt"), path(QStringLiteral("a.txt")));
        EXPECT_EQ(Run(*thread), Thread::stStopped);
        EXPECT_EQ(Events().filter(QStringLiteral("error ")), QStringList{c.error});
    }
    // Checked after the loop because the server's list spans the three cases.
    for (const auto &u : server->Uploads())
        EXPECT_NE(u.Name, QByteArray("never.txt"));
}

// A file server that takes the file and never answers: the upload fails after its time-out
// instead of waiting for ever, and no later file goes.
TEST_F(Upload, AnAnswerThatNeverComesFailsTheUploadAfterItsTimeOut)
{
    WriteFile(path(QStringLiteral("a.txt")), "hello");
    server->SetAnswerMode(FileServer::AnswerMode::Silent);
    auto thread = MakeThread();
    thread->SetAnswerTimeout(300);
    thread->AddFile(QStringLiteral("attach\\a.txt"), path(QStringLiteral("a.txt")));
    thread->AddFile(QStringLiteral("attach\\never.txt"), path(QStringLiteral("a.txt")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Run(*thread), Thread::stStopped);
    // Far above the 300 ms set here, to allow for a slow machine, yet below the 15 seconds Run
    // would wait.
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_EQ(Events().filter(QStringLiteral("error ")),
              QStringList{QStringLiteral("error Socket timeout: no answer from the file server")});
    for (const auto &u : server->Uploads())
        EXPECT_NE(u.Name, QByteArray("never.txt"));
}

TEST_F(Upload, AnErrorWhileHandlingTheAnswerIsReportedAndTheNextFileStillGoes)
{
    WriteFile(path(QStringLiteral("a.txt")), "hello");
    auto thread = MakeThread();
    // This replaces the recording handler, so no answer events appear. The exception comes back
    // through OnException once for each of the two files, and the final state is still done.
    thread->OnAnswer = [](Thread *, const QByteArray &) {
        throw std::runtime_error("owner could not store the path");
    };
    thread->AddFile(QStringLiteral("attach\\a.txt"), path(QStringLiteral("a.txt")));
    thread->AddFile(QStringLiteral("attach\\b.txt"), path(QStringLiteral("a.txt")));
    EXPECT_EQ(Run(*thread), Thread::stDone);
    EXPECT_EQ(Events().filter(QStringLiteral("error ")),
              QStringList(2, QStringLiteral("error owner could not store the path")));
    EXPECT_EQ(server->Uploads().size(), 2);
}

TEST_F(Upload, ATerminationBetweenFilesEndsInStateOneWithAReason)
{
    WriteFile(path(QStringLiteral("a.txt")), "hello");
    auto thread = MakeThread();
    // The end of a file is reported before its answer, so the interruption is already requested
    // when the first file finishes. The second file must not start.
    thread->OnUploadEnd = [](Thread *sender) {
        sender->requestInterruption();
    };
    thread->AddFile(QStringLiteral("attach\\a.txt"), path(QStringLiteral("a.txt")));
    thread->AddFile(QStringLiteral("attach\\b.txt"), path(QStringLiteral("a.txt")));
    EXPECT_EQ(Run(*thread), Thread::stStopped);
    EXPECT_EQ(Events().filter(QStringLiteral("error ")), QStringList{"error Upload terminated"});
    EXPECT_EQ(server->Uploads().size(), 1);
}

TEST_F(Upload, ACancelFromTheOwnersThreadPostsStateOneAtOnceAndSendsNoMore)
{
    // 32 MiB in pieces of 4096 bytes is 8192 pieces, so the upload is still under way when the
    // first progress event is seen and the cancel arrives.
    WriteFile(path(QStringLiteral("large.bin")), Pattern(32 << 20));
    auto thread = MakeThread();
    thread->AddFile(QStringLiteral("attach\\large.bin"), path(QStringLiteral("large.bin")));
    thread->AddFile(QStringLiteral("attach\\next.bin"), path(QStringLiteral("large.bin")));
    thread->Resume();
    ASSERT_TRUE(WaitUntil([&] { return Events().contains(QStringLiteral("4096")); }, 5000));
    thread->SetState(Thread::stStopped);
    EXPECT_EQ(owner.WParams(Thread::WM_FILEUPDOWN_STATE).size(), 0); // posted, not yet handled
    Serve(1);
    EXPECT_EQ(owner.WParams(Thread::WM_FILEUPDOWN_STATE), QList<qintptr>{Thread::stStopped});
    QElapsedTimer timer;
    timer.start();
    thread->wait();
    // The cancel has to break into the running file: the thread ends within a second. The state
    // posted by SetState must stay the one state message, so the thread's own end adds none.
    EXPECT_LT(timer.elapsed(), 1000);
    Serve(30);
    EXPECT_EQ(owner.WParams(Thread::WM_FILEUPDOWN_STATE).size(), 1);
    // The cut-off file is not listed as an upload, and the second one was not begun.
    EXPECT_TRUE(server->Uploads().isEmpty());
}

} // namespace
