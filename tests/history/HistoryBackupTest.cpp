// The history back-up and restore: the consistent copy, the check and the replacement of the
// live file, and the message box driving scripted transfers (questions, progress, steps, errors,
// cancel and closing).
#include "MessageBoxWindowFixture.h"
#include "core/MButtonImage.h"
#include "fakes/EventLoopWait.h"
#include "history/HistoryBackupFile.h"
#include "history/HistoryBackupServices.h"
#include "history/HistorySchema.h"
#include "platform/SqliteDb.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace {

using namespace HistoryTransferMessage;

// Gives an empty array when the file can't be opened, not a failure. The tests take the live
// file's bytes before a step and compare them after it, so one changed byte is enough to fail
// them.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number becomes the code, and each use has a range of its own: 0 to 2 in SetUp, from 100 in
// OtherDatabase, from 1000 and from 50000 in the snapshot test. No code is therefore saved twice
// into one live database.
TNotifyHistory Notice(int n)
{
    TNotifyHistory notice;
    notice.Code = QStringLiteral("N%1").arg(n);
    notice.NotifyType = QStringLiteral("1001");
    notice.NotifyName = QStringLiteral("메일");
    notice.Title = QStringLiteral("알림 %1").arg(n);
    notice.RecvDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return notice;
}

// Counts over a read-only connection of its own, so it also works on copies that no history object
// has opened. An empty table gives 0; -1 means the query returned no row.
int CountNotices(const QString &path)
{
    platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
    auto count = db.prepare("select count(*) from NOTIFY7");
    return count.step() ? count.columnInt(0) : -1;
}

// A transfer the test drives: it records what it is given and, like the real threads, answers
// a stop with its state message.
struct ScriptedTransfer : HistoryTransfer
{
    // The log belongs to the ScriptedBackup that makes the transfer and must outlive it, since
    // even the destructor writes there.
    ScriptedTransfer(QObject *owner, qintptr kind, HistoryTransferEvents events, QStringList *log)
        : Owner(owner)
        , Kind(kind)
        , Events(std::move(events))
        , Log(log)
    {}
    // Shows in the log when the window lets go of the transfer, and whether that came before or
    // after the state report.
    ~ScriptedTransfer() override { *Log << QStringLiteral("freed"); }
    // Pairs lie flat in one list, remote name at even positions and local path at odd ones, so the
    // count is half the size: one file gives two entries and a count of 1.
    void AddFile(const QString &remote, const QString &local) override { Files << remote << local; }
    int GetFileCount() const override { return int(Files.size() / 2); }
    void Resume() override { *Log << QStringLiteral("Resume"); }
    void SetState(int state) override
    {
        *Log << QStringLiteral("SetState %1").arg(state);
        // The report comes a little later, as from a worker.
        QTimer::singleShot(30, QCoreApplication::instance(), [owner = QPointer<QObject>(Owner), kind = Kind, state] {
            // By now the transfer may be freed, so the lambda holds copies of the kind and state,
            // not this. The owner sits in a QPointer, which turns null if the window is destroyed
            // during the 30 ms.
            platform::PostMessage(owner, kind == UploadKind ? UploadState : DownloadState, state, kind);
        });
    }
    QObject *Owner;
    qintptr Kind;
    HistoryTransferEvents Events;
    QStringList *Log;
    QStringList Files;
};

// Stands in for the services behind the window. Each Create call logs its arguments and hands the
// transfer over to the caller, while a plain pointer stays here for the test to fire events
// through. That pointer doesn't become null when the window frees the transfer, so a test that
// starts another one clears it first.
struct ScriptedBackup : HistoryBackupServices
{
    QString FileServerHost() override { return Host; }
    std::unique_ptr<HistoryTransfer> CreateUpload(QObject *owner, const QString &host, quint8 type,
                                                  const QString &password, const QString &folder,
                                                  HistoryTransferEvents events) override
    {
        Log << QStringLiteral("CreateUpload %1 %2 %3").arg(host).arg(type).arg(password);
        UploadFolder = folder;
        auto transfer = std::make_unique<ScriptedTransfer>(owner, UploadKind, std::move(events), &Log);
        // Taken before the return, because ownership leaves with the unique_ptr.
        Upload = transfer.get();
        return transfer;
    }
    std::unique_ptr<HistoryTransfer> CreateDownload(QObject *owner, const QString &password, const QString &folder,
                                                    HistoryTransferEvents events) override
    {
        Log << QStringLiteral("CreateDownload %1").arg(password);
        DownloadFolder = folder;
        auto transfer = std::make_unique<ScriptedTransfer>(owner, DownloadKind, std::move(events), &Log);
        Download = transfer.get();
        return transfer;
    }
    // Caption and text become one string split by a bar, so a test can compare the whole message
    // at once.
    void PostShowMessage(const QString &caption, const QString &text) override { Messages << caption + "|" + text; }
    void HistoryReplaced() override { Log << QStringLiteral("HistoryReplaced"); }

    QString Host = QStringLiteral("127.1.59.1");
    // Services and transfers write to the same log, so the order between, say, a stop and the
    // freeing of the transfer can be read from it.
    QStringList Log, Messages;
    QString UploadFolder, DownloadFolder;
    ScriptedTransfer *Upload = nullptr, *Download = nullptr;
};

// Opens the message box over a live history of three notices, with the scripted services in place
// of real transfers. A test starts a transfer through the buttons, then plays the worker's part
// with Post, Begin and Work.
class HistoryBackup : public MessageBoxWindowFixture
{
public:
    void SetUp() override
    {
        // The base goes first: the lines below use the services, user and history it provides. The
        // scripted services and the notices are in place before the box opens.
        MessageBoxWindowFixture::SetUp();
        services->BackupServices = &backup;
        // The restore builds its download address from this base by adding the file name to it.
        user->FilePathInfo.History = QStringLiteral("http://127.1.59.1:6935/orlin/history/");
        // These three notices are what the tests count later to tell the original database from a
        // restored one.
        for (int n = 0; n < 3; ++n)
            history.SaveInNotify(Notice(n));
        form = Open();
        ASSERT_NE(form, nullptr);
        live = history.DatabasePath();
    }

    // Sends a message as a worker would and handles the queue before returning, so a test can
    // check the window on the next line.
    void Post(quint32 msg, qintptr wParam, qintptr lParam, const QVariant &payload = {})
    {
        platform::PostMessage(form, msg, wParam, lParam, payload);
        QCoreApplication::processEvents();
    }
    // Events come from a worker and reach the window queued.
    void Begin(ScriptedTransfer *t, qint64 total)
    {
        t->Events.OnWorkBegin(total);
        QCoreApplication::processEvents();
    }
    void Work(ScriptedTransfer *t, qint64 done)
    {
        t->Events.OnWork(done);
        QCoreApplication::processEvents();
    }
    // isHidden tells whether the panel itself was hidden, whatever the state of its parents;
    // isVisible would also be false if the window were not shown.
    bool Running() const { return !form->Pnl_Bottom->isHidden(); }
    bool ButtonsEnabled() const { return form->MImg_Upload->isEnabled() && form->MImg_Download->isEnabled(); }

    // Answers yes to the question, clicks, and waits for the worker's check to lead to
    // CreateUpload. Returns null after 10 seconds without one. backup.Upload must be null
    // beforehand, or the wait ends at once with the pointer of an earlier transfer.
    ScriptedTransfer *StartUpload()
    {
        services->Answers = {true};
        form->MImg_UploadClick();
        WaitUntil([&] { return backup.Upload != nullptr; }, 10000);
        return backup.Upload;
    }
    // The same for a restore: backup.Download must be null before the call, and a null result
    // means that no download was created in time.
    ScriptedTransfer *StartDownload()
    {
        services->Answers = {true};
        form->MImg_DownloadClick();
        WaitUntil([&] { return backup.Download != nullptr; }, 10000);
        return backup.Download;
    }
    // A database of its own with count notices, as a restore would bring it.
    QString OtherDatabase(int count)
    {
        const QString path = data.filePath(QStringLiteral("other.db"));
        // A second history in its own folder, so filling it doesn't touch the live one.
        TDmHistory other([] { return QStringLiteral("org.me"); }, {data.filePath(QStringLiteral("o/")), QString()});
        other.Logon();
        for (int n = 0; n < count; ++n)
            other.SaveInNotify(Notice(100 + n));
        // The path is read while logged on, and the file is copied only after Logout, when this
        // history no longer has it open.
        const QString file = other.DatabasePath();
        other.Logout();
        // QFile::copy refuses to overwrite, so without this a second call in one test would return
        // the file of the first.
        QFile::remove(path);
        QFile::copy(file, path);
        return path;
    }

    ScriptedBackup backup;
    TFrm_History *form = nullptr;
    QString live;
};

} // namespace

// Percentages that end in a half go to the even neighbour: 15 of 1000 is 1.5 and gives 2, 25 of
// 1000 is 2.5 and also gives 2, 35 of 1000 is 3.5 and gives 4. A total of zero gives 0 instead of
// a division by zero, and the last case needs 64-bit sizes.
TEST(HistoryBackupFile, PercentRoundsHalvesToEven)
{
    struct Case
    {
        qint64 done, total;
        int percent;
    };
    const Case cases[] = {{5, 1000, 0},  {15, 1000, 2},
                          {25, 1000, 2}, {35, 1000, 4},
                          {6, 1000, 1},  {1, 3, 33},
                          {2, 3, 67},    {1000, 1000, 100},
                          {0, 0, 0},     {qint64(3) << 31, qint64(6) << 31, 50}}; // past 2 GiB
    for (const Case &c : cases)
        EXPECT_EQ(TFrm_History::FilePercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// A copy taken while notes keep being saved is whole: it passes the check, holds every note
// saved before it began and needs no log of its own.
TEST_F(HistoryBackup, ASnapshotWhileNotesAreSavedIsConsistent)
{
    // One transaction around the 20000 saves means one commit instead of 20000. It is committed
    // before the count below, so the copy must hold all of these notices.
    history.BeginTrans();
    for (int n = 0; n < 20000; ++n)
        history.SaveInNotify(Notice(1000 + n));
    history.CommitTrans();
    const QString snapshot = data.filePath(QStringLiteral("snap.db"));
    const int before = CountNotices(live);
    // The worker sets this last, and the loop below reads it while the worker runs, hence the
    // atomic. ok and reason are plain variables and may be read only after worker->wait().
    std::atomic<bool> done{false};
    bool ok = false;
    QString reason;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The empty function is the cancel check: nothing asks this copy to stop.
        ok = HistoryBackupFile::Snapshot(live, snapshot, {}, reason);
        done = true;
    }));
    worker->start();
    int saved = 0;
    while (!done) {
        history.SaveInNotify(Notice(50000 + saved++));
        QCoreApplication::processEvents();
    }
    worker->wait();
    ASSERT_TRUE(ok) << reason.toStdString();
    // Without at least one save during the copy, the test would say nothing about copying under
    // writes.
    EXPECT_GT(saved, 0);
    EXPECT_TRUE(HistoryBackupFile::Verify(snapshot, reason)) << reason.toStdString();
    const int copied = CountNotices(snapshot);
    // Notices saved during the copy may or may not be in it, so the count has a range: with 20003
    // before and 10 saved meanwhile, anything from 20003 to 20013 is right.
    EXPECT_GE(copied, before);
    EXPECT_LE(copied, before + saved);
    // Bytes 18 and 19 of an SQLite header are the write and read versions: 1 stands for a rollback
    // journal, 2 for a write-ahead log. With 1 in both, the single file is complete without a -wal
    // beside it.
    const QByteArray header = ReadAll(snapshot).left(20);
    EXPECT_EQ(header.at(18), 1);
    EXPECT_EQ(header.at(19), 1);
    EXPECT_FALSE(QFile::exists(snapshot + QStringLiteral("-wal")));

    // A cancelled copy leaves nothing behind.
    EXPECT_FALSE(HistoryBackupFile::Snapshot(
        live, snapshot, [] { return true; }, reason));
    // The file of the first copy was still at this path, so the cancelled run has to remove that
    // too.
    EXPECT_FALSE(QFile::exists(snapshot));
}

// The work folder takes the copy when a file can be made there; otherwise a folder of the
// system's temporary folder that only this user can open, gone with its holder. With neither,
// the reason names both folders.
TEST(HistoryBackupFile, TheCopyGoesToTheWorkFolderOrAnOwnerOnlyTemporaryFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A plain file where a folder would have to be made: no file goes below it, whoever asks. A
    // temporary folder named below it does not exist, which the system answers with no folder.
    const QString blocker = root.filePath(QStringLiteral("file"));
    // The file must really exist on disk: it is what makes creating a folder below its path fail.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString work = root.filePath(QStringLiteral("data/temp/history"));
    const QString blockedWork = blocker + QStringLiteral("/temp/history");
    const QString temp = root.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // Qt takes the temporary folder from TMPDIR on Unix. The variable belongs to the whole
    // process, so the old value is put back at the end for the tests that follow.
    const QByteArray previousTemp = qgetenv("TMPDIR");
    struct Case
    {
        const char *name;
        QString work, temp;
        bool inWork, inTemp;
    };
    const Case cases[] = {{"work folder", work, temp, true, false},
                          {"temporary folder", blockedWork, temp, false, true},
                          {"neither", blockedWork, blocker + QStringLiteral("/tmp"), false, false}};
    for (const Case &c : cases) {
        qputenv("TMPDIR", QFile::encodeName(c.temp));
        // Declared inside the loop, so each case starts without a holder and a non-null one can
        // come only from this call.
        std::shared_ptr<QTemporaryDir> temporary;
        QString reason;
        const QString folder = HistoryBackupFile::WritableWorkFolder(c.work, temporary, reason);
        // These three checks together pin down the choice. The work folder comes back as given and
        // without a holder, the temporary one lies below TMPDIR and has a holder, and with neither
        // there is no holder.
        EXPECT_EQ(folder == work, c.inWork) << c.name;
        EXPECT_EQ(folder.startsWith(temp + QLatin1Char('/')), c.inTemp) << c.name << folder.toStdString();
        EXPECT_EQ(temporary != nullptr, c.inTemp) << c.name;
        if (c.inTemp) {
            const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther | QFileDevice::ExeOther;
            EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions()) << c.name;
            // A file left inside makes the folder non-empty, so its removal below has to be
            // recursive.
            QFile(folder + QStringLiteral("/left.snapshot")).open(QIODevice::WriteOnly);
            // The holder owns the folder: the caller must keep it for as long as the copy is
            // needed, because releasing it deletes the folder with its contents.
            temporary.reset();
            EXPECT_FALSE(QFileInfo::exists(folder)) << c.name;
        }
        if (!c.inWork && !c.inTemp) {
            EXPECT_TRUE(folder.isEmpty()) << c.name;
            EXPECT_TRUE(reason.startsWith(QStringLiteral("백업할 사본을 만들 수 있는 폴더가 없습니다.")))
                << reason.toStdString();
            EXPECT_TRUE(reason.contains(QDir::toNativeSeparators(c.work))) << reason.toStdString();
            EXPECT_TRUE(reason.contains(QStringLiteral("시스템 임시 폴더를 찾을 수 없습니다.")))
                << reason.toStdString();
            // With no temporary folder the path is empty, and a name appended to it after a slash
            // would land in the root. Nothing may have been made there.
            EXPECT_TRUE(QDir(QStringLiteral("/")).entryList({QStringLiteral("orlin-backup-*")}).isEmpty());
        }
    }
    // An unset and an empty TMPDIR both read as empty, and both end up unset. The loop uses
    // EXPECT, not ASSERT, so a failed case doesn't return before this point.
    if (previousTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previousTemp);
}

// Each leftover file is tried alone. Replace must give its reason and leave the live file as it
// was, then succeed with the same arguments once both files are gone, which shows that they were
// the cause of the refusal.
TEST_F(HistoryBackup, ReplaceRefusesWhileAJournalOrLogLiesBesideTheLiveFile)
{
    const QString other = OtherDatabase(1);
    const QByteArray before = ReadAll(live);
    // What a program killed in a write leaves: it would be played into the file put in its place.
    for (const char *suffix : {"-journal", "-wal"}) {
        const QString beside = live + QLatin1String(suffix);
        {
            // The inner block closes the file, so its text is on disk before Replace looks.
            QFile file(beside);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("left by a killed program");
        }
        QString reason;
        EXPECT_FALSE(HistoryBackupFile::Replace(live, other, reason)) << suffix;
        EXPECT_TRUE(reason.contains(QStringLiteral("반영하지 못한 기록"))) << reason.toStdString();
        EXPECT_EQ(ReadAll(live), before);
        // Removed so that the next suffix is tested alone and the last Replace finds neither file.
        QFile::remove(beside);
    }
    QString reason;
    EXPECT_TRUE(HistoryBackupFile::Replace(live, other, reason)) << reason.toStdString();
}

TEST_F(HistoryBackup, NoStartsNothing)
{
    // One answer for each click, in that order.
    services->Answers = {false, false};
    form->MImg_UploadClick();
    form->MImg_DownloadClick();
    // A start would reach the log only later, by way of a worker, so the log is not checked right
    // after the clicks.
    Serve(50);
    EXPECT_TRUE(backup.Log.isEmpty()) << backup.Log.join(',').toStdString();
    EXPECT_FALSE(Running());
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(services->Calls.filter(QStringLiteral("AskQuestion")),
              (QStringList{QStringLiteral("AskQuestion 기존 업로드된 데이터는 삭제 됩니다. 업로드 하시겠습니까?"),
                           QStringLiteral("AskQuestion 기존 데이터는 삭제 됩니다. 다운로드 하시겠습니까?")}));
}

TEST_F(HistoryBackup, ABackUpUploadsTheCopyWithItsNameAndFillsTheGauge)
{
    // The dot and the @ show how the name is built: here the id goes into the remote name
    // unchanged, while the restore has to encode it for an address.
    user->UserID = QStringLiteral("kim.lee@org");
    const QByteArray before = ReadAll(live);
    ScriptedTransfer *upload = StartUpload();
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(backup.Log.first(), QStringLiteral("CreateUpload 127.1.59.1 1 kim.lee@org"));
    ASSERT_EQ(upload->Files.size(), 2);
    EXPECT_EQ(upload->Files[0], QStringLiteral("history\\kim.lee@org_.enc1"));
    // The path handed to the transfer is that of a snapshot, not the live file, so the history can
    // stay in use during the upload.
    const QString copy = upload->Files[1];
    EXPECT_NE(copy, live);
    EXPECT_EQ(CountNotices(copy), 3);
    EXPECT_TRUE(backup.UploadFolder.endsWith(QStringLiteral("temp/history")));
    EXPECT_TRUE(Running());
    EXPECT_FALSE(form->MImg_Upload->isEnabled());
    EXPECT_FALSE(form->MImg_Download->isEnabled());
    EXPECT_TRUE(form->TransferRunning());

    Post(UploadStep, 1, UploadKind);
    EXPECT_EQ(form->Pnl_FileProgress_Info->text(), QStringLiteral("파일 암호화 중"));
    EXPECT_FALSE(form->Pnl_FileProgress_Info->isHidden());
    Post(UploadStep, 1, DownloadKind); // another kind's message
    Post(UploadStep, 3, UploadKind);
    EXPECT_EQ(form->Pnl_FileProgress_Info->text(), QStringLiteral("파일 암호화 완료"));
    Begin(upload, 1000);
    EXPECT_TRUE(form->Pnl_FileProgress_Info->isHidden());
    // 15 of 1000 is 1.5 percent, which rounds to 2.
    Work(upload, 15);
    EXPECT_EQ(form->Pb_FileProgress->value(), 2);
    EXPECT_TRUE(form->Lbl_totalPercent->text().isEmpty()) << "the back-up leaves the label alone";

    // State 2 without an earlier error counts as success: the gauge jumps from 2 to 100 although
    // only 15 of 1000 bytes were reported, the transfer is freed and the snapshot is deleted.
    Post(UploadState, 2, UploadKind);
    EXPECT_EQ(form->Pb_FileProgress->value(), 100);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_EQ(backup.Log.last(), QStringLiteral("freed"));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(ReadAll(live), before);
    // A step report after the end changes nothing.
    Post(UploadStep, 1, UploadKind);
    EXPECT_TRUE(form->Pnl_FileProgress_Info->isHidden());
    EXPECT_TRUE(backup.Messages.isEmpty()) << backup.Messages.join(',').toStdString();
}

// Each case moves the gauge to 40, reports an error and then ends the transfer. The first ends
// with state 2, the same as a success, so it is the earlier error that must keep the gauge from
// going to 100.
TEST_F(HistoryBackup, FailedBackUpsTellTheUserAndNeverFillTheGauge)
{
    struct Case
    {
        const char *name;
        std::function<void(HistoryBackup &, ScriptedTransfer *)> fail;
        qintptr state;
        QString message;
    };
    const Case cases[] = {
        {"refused upload",
         [](HistoryBackup &, ScriptedTransfer *t) { t->Events.OnException(QStringLiteral("Connection refused")); }, 2,
         QStringLiteral("파일 업로드|파일 업로드 에러\r\n\r\n- Connection refused")},
        {"encryption",
         [](HistoryBackup &f, ScriptedTransfer *) {
             f.Post(UploadStep, 2, UploadKind);
             f.Post(UploadError, 0, UploadKind, QStringLiteral("disk full"));
         },
         1, QStringLiteral("파일 암호화|파일 암호화 실패\r\n\r\n실패 이유 : disk full")},
    };
    for (const Case &c : cases) {
        // StartUpload waits for this to become non-null; the pointer left from the previous case
        // would end the wait at once and name a freed transfer.
        backup.Upload = nullptr;
        backup.Messages.clear();
        ScriptedTransfer *upload = StartUpload();
        ASSERT_NE(upload, nullptr) << c.name;
        Begin(upload, 100);
        Work(upload, 40);
        c.fail(*this, upload);
        // The error has to be handled before the state message, as the end of the transfer is
        // judged by it.
        QCoreApplication::processEvents();
        Post(UploadState, c.state, UploadKind);
        EXPECT_EQ(form->Pb_FileProgress->value(), 40) << c.name;
        EXPECT_FALSE(Running()) << c.name;
        // Exactly one message: the end report must not add a second one to the error already
        // shown.
        EXPECT_EQ(backup.Messages, QStringList{c.message}) << c.name;
    }

    // Without a file server nothing starts and the user is told.
    backup.Host.clear();
    backup.Messages.clear();
    backup.Upload = nullptr;
    services->Answers = {true};
    form->MImg_UploadClick();
    // The check runs on a worker: wait for its message rather than a fixed pause.
    EXPECT_TRUE(WaitUntil([&] { return !backup.Messages.isEmpty(); }, 10000));
    // The missing address is found before any transfer is created.
    EXPECT_EQ(backup.Upload, nullptr);
    EXPECT_EQ(backup.Messages,
              QStringList{QStringLiteral("파일 업로드|파일 업로드 에러\r\n\r\n- 파일 서버 주소가 없습니다.")});
    EXPECT_TRUE(ButtonsEnabled());
}

TEST_F(HistoryBackup, ClosingTheBoxWaitsForTheUploadsEndReport)
{
    ASSERT_NE(StartUpload(), nullptr);
    // Drops the entries of the start, so the log holds just what closing causes.
    backup.Log.clear();
    // The scripted report comes 30 ms after the stop, so close can pass the check below only by
    // handling events until the report is in.
    form->close();
    // The stop was asked, its report handled (the thread freed) before the window went.
    EXPECT_EQ(backup.Log, (QStringList{QStringLiteral("SetState 1"), QStringLiteral("freed")}));
    EXPECT_TRUE(WaitUntil([] { return !TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()); }));
}

TEST_F(HistoryBackup, ARestoreReplacesTheDatabaseAndShowsTheBoxAgain)
{
    user->UserID = QStringLiteral("kim.lee@org");
    ScriptedTransfer *download = StartDownload();
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(backup.Log.first(), QStringLiteral("CreateDownload kim.lee@org"));
    ASSERT_EQ(download->Files.size(), 2);
    // The @ of the id becomes %40 here, as it is part of a web address.
    EXPECT_EQ(download->Files[0], QStringLiteral("http://127.1.59.1:6935/orlin/history/kim.lee%40org_.enc1"));
    const QString copy = download->Files[1];
    EXPECT_EQ(copy, HistoryBackupFile::RestoreCopyPath(live));
    EXPECT_TRUE(backup.DownloadFolder.endsWith(QStringLiteral("temp/history/db")));
    EXPECT_FALSE(ButtonsEnabled());

    Begin(download, 1000);
    // 0.5, 1.5 and 2.5 percent show as 0, 2 and 2. Unlike the back-up, a restore also writes the
    // percentage into the label.
    for (const auto &[done, label] : {std::pair{5, "0%"}, {15, "2%"}, {25, "2%"}}) {
        Work(download, done);
        EXPECT_EQ(form->Lbl_totalPercent->text(), QLatin1String(label));
    }
    Post(DownloadStep, 1, DownloadKind);
    EXPECT_EQ(form->Pnl_FileProgress_Info->text(), QStringLiteral("파일 복호화 중"));
    // The scripted transfer writes no file, so the test puts the decrypted database in place
    // itself. It must be there before state 2, which tells the window to check it and swap it in.
    ASSERT_TRUE(QFile::copy(OtherDatabase(5), copy));
    Post(DownloadState, 2, DownloadKind);
    // The replacement goes on after the state message is handled, so the results can be checked
    // only once TransferRunning turns false.
    ASSERT_TRUE(WaitUntil([&] { return !form->TransferRunning(); }, 10000));
    EXPECT_TRUE(backup.Messages.isEmpty()) << backup.Messages.join(',').toStdString();
    EXPECT_TRUE(history.IsOpen());
    EXPECT_EQ(history.DatabasePath(), live);
    EXPECT_EQ(CountNotices(live), 5);
    // The replaced database is kept beside the live one, still with the three notices of SetUp.
    EXPECT_EQ(CountNotices(HistoryBackupFile::PreviousCopyPath(live)), 3);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(backup.Log.contains(QStringLiteral("HistoryReplaced")));
    EXPECT_FALSE(Running());
    // The box shows the restored notices.
    ChooseBox(form, 401);
    WaitLoaded(form);
    EXPECT_EQ(form->NotifyModel()->Count(), 5);
}

// The first two cases fail during the transfer. The others report success with state 2 but bring a
// file that must be refused, so the live file's protection rests on the check made before the
// swap.
TEST_F(HistoryBackup, AFailedRestoreLeavesTheLiveFileAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(HistoryBackup &, const QString &copy)> arrive;
        qintptr state;
        QString message; // empty: any download error
    };
    const Case cases[] = {
        {"not found",
         [](HistoryBackup &f, const QString &) {
             f.backup.Download->Events.OnException(QStringLiteral("HTTP 404 Not Found"));
         },
         1, QStringLiteral("파일 다운로드|파일 다운로드 에러\r\n\r\n- HTTP 404 Not Found")},
        {"another password",
         [](HistoryBackup &f, const QString &) {
             f.Post(DownloadStep, 2, DownloadKind);
             f.Post(DownloadError, 0, DownloadKind, QStringLiteral("bad padding"));
         },
         1, QStringLiteral("파일 복호화|파일 복호화 실패\r\n\r\n실패 이유 : bad padding")},
        {"truncated",
         [](HistoryBackup &f, const QString &copy) {
             QFile::copy(f.OtherDatabase(400), copy);
             QFile file(copy);
             // Half the file keeps a valid start but lacks pages that the database refers to, so
             // looking at the header alone would not be enough.
             file.resize(file.size() / 2);
         },
         2,
         {}},
        {"not a database",
         [](HistoryBackup &, const QString &copy) {
             QFile file(copy);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(8192, 'x'));
         },
         2,
         {}},
        {"a trigger that drops every notice saved",
         [](HistoryBackup &f, const QString &copy) {
             QFile::copy(f.OtherDatabase(4), copy);
             platform::SqliteDb db(copy, platform::SqliteDb::OpenMode::ReadWrite);
             // The file is still a sound database with the right tables; just its schema gives it
             // away. Once restored, each new notice would empty the whole table.
             db.exec("create trigger KEEPNONE after insert on NOTIFY7 begin delete from NOTIFY7; end");
         },
         2,
         QStringLiteral("파일 다운로드|파일 다운로드 에러\r\n\r\n- the restored file holds what the history does not "
                        "make itself: trigger KEEPNONE is not part of the history")},
        {"a note table that keeps one note of each sender",
         [](HistoryBackup &f, const QString &copy) {
             QFile::copy(f.OtherDatabase(4), copy);
             platform::SqliteDb db(copy, platform::SqliteDb::OpenMode::ReadWrite);
             QString table = QString::fromLatin1(HistorySchema::Tables(HistorySchema::Group::RecvMsg)[0].statements[0]);
             // Matches the two closing brackets at the end of the statement and puts a constraint
             // between them. SQLite reads the empty comments as spaces, so the clause works
             // although a search for the plain words would miss it. With it, a second note from
             // the same sender is dropped without an error.
             table.replace(QRegularExpression(QStringLiteral("\\)\\s*\\)\\s*$")),
                           QStringLiteral("),UNIQUE(FSenderID)ON/**/CONFLICT/**/IGNORE)"));
             db.exec("drop table RECVMSG7");
             db.exec(table.toUtf8());
         },
         2,
         QStringLiteral("파일 다운로드|파일 다운로드 에러\r\n\r\n- the restored file holds what the history does not "
                        "make itself: table RECVMSG7 declares unique")},
        {"a file in UTF-16",
         [](HistoryBackup &, const QString &copy) {
             platform::SqliteDb db(copy);
             db.exec("PRAGMA encoding='UTF-16le'");
             HistorySchema::EnsureGroup(db, HistorySchema::Group::UserInfo);
         },
         2,
         QStringLiteral("파일 다운로드|파일 다운로드 에러\r\n\r\n- the restored file keeps its texts in UTF-16le, not "
                        "in UTF-8")},
    };
    for (const Case &c : cases) {
        backup.Download = nullptr;
        backup.Messages.clear();
        // Read anew for each case, just before the restore starts, so the comparison covers this
        // attempt alone.
        const QByteArray before = ReadAll(live);
        ScriptedTransfer *download = StartDownload();
        ASSERT_NE(download, nullptr) << c.name;
        const QString copy = download->Files.value(1);
        // The error or the file has to be in place before the state message below, which makes the
        // window act on it.
        c.arrive(*this, copy);
        QCoreApplication::processEvents();
        Post(DownloadState, c.state, DownloadKind);
        ASSERT_TRUE(WaitUntil([&] { return !form->TransferRunning(); }, 10000)) << c.name;
        EXPECT_EQ(ReadAll(live), before) << c.name;
        EXPECT_TRUE(history.IsOpen()) << c.name;
        EXPECT_EQ(CountNotices(live), 3) << c.name;
        // A leftover would also block the next case, whose QFile::copy doesn't overwrite.
        EXPECT_FALSE(QFile::exists(copy)) << c.name;
        // ASSERT, because the lines below read the first message and must not run on an empty
        // list.
        ASSERT_EQ(backup.Messages.size(), 1) << c.name << backup.Messages.join(',').toStdString();
        if (c.message.isEmpty())
            EXPECT_TRUE(backup.Messages[0].startsWith(QStringLiteral("파일 다운로드|파일 다운로드 에러\r\n\r\n- ")))
                << c.name;
        else
            EXPECT_EQ(backup.Messages[0], c.message) << c.name;
        EXPECT_FALSE(Running()) << c.name;
    }
}

TEST_F(HistoryBackup, CancellingADownloadReturnsToIdleWithTheStoreOpen)
{
    ScriptedTransfer *download = StartDownload();
    ASSERT_NE(download, nullptr);
    Begin(download, 1000);
    Work(download, 300);
    // Keeps just what the cancel causes in the log.
    backup.Log.clear();
    form->MImg_FileCancelClick();
    // Both entries are there as soon as the click returns, so the click itself waits for the end
    // report that comes 30 ms after the stop.
    EXPECT_EQ(backup.Log, (QStringList{QStringLiteral("SetState 1"), QStringLiteral("freed")}));
    EXPECT_FALSE(Running());
    EXPECT_TRUE(ButtonsEnabled());
    EXPECT_TRUE(history.IsOpen());
    EXPECT_EQ(CountNotices(live), 3);
    // The transfer ends with state 1, as some failed restores do, but no error came before it, so
    // the user is told nothing.
    EXPECT_TRUE(backup.Messages.isEmpty());
}
