// The message box's back-up and restore against the test service, with the transfer layer's own
// threads: the file server keeps the upload, the web server hands it back behind its account.
#include "HistoryBackupLoopback.h"
#include "history/HistoryBackupFile.h"

#include <QLabel>
#include <QProgressBar>

TEST_F(HistoryBackupLoopback, ABackUpThenARestoreGiveTheSameHistory)
{
    // An id with "." and "@" names the files; the live file stays the one the store opened.
    UserInfo->UserID = QStringLiteral("kim.lee@org");
    const QByteArray before = Dump(live);
    form->MImg_UploadClick();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    ASSERT_EQ(files->Uploads().size(), 1);
    EXPECT_EQ(files->Uploads()[0].Folder, QByteArray("history\\"));
    EXPECT_EQ(files->Uploads()[0].Name, QByteArray("kim.lee@org_.enc1"));
    EXPECT_EQ(form->Pb_FileProgress->value(), 100);
    EXPECT_TRUE(form->Pnl_Bottom->isHidden());

    // Changes after the back-up go with the restore.
    History()->DeleteInNotify(QStringLiteral("N1"), QStringLiteral("1001"), true);
    // Proves that the deletion changed the rows; otherwise the comparison after the restore would
    // pass without a restore.
    ASSERT_NE(Dump(live), before);
    form->MImg_DownloadClick();
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
    // The id is percent-encoded in the request, "@" as %40 while "." stays, yet it has to reach
    // the file stored under the plain name.
    EXPECT_TRUE(web->RequestLines().contains("GET /orlin/history/kim.lee%40org_.enc1 HTTP/1.1"))
        << web->RequestLines().join('\n').toStdString();
    EXPECT_EQ(History()->DatabasePath(), live);
    EXPECT_TRUE(History()->IsOpen());
    // Rows are compared, not bytes, since a restored database may hold the same rows in a
    // different layout.
    EXPECT_EQ(Dump(live), before);
    EXPECT_FALSE(QFile::exists(HistoryBackupFile::RestoreCopyPath(live)));
    EXPECT_EQ(form->Lbl_totalPercent->text(), QStringLiteral("100%"));
    // The box was shown again from the restored file.
    QList<TNotifyHistory> shown;
    TNoteFilter all;
    all.StartDate = QStringLiteral("2000-01-01");
    all.EndDate = QStringLiteral("2100-01-01");
    EXPECT_TRUE(History()->ListInNotify(all, shown));
    // The four notices of SetUp, N1 among them again although it was deleted after the back-up.
    EXPECT_EQ(shown.size(), 4);
}

// Runs each case on the same fixture, one after another, so the stored file and the server's state
// carry over. The first case needs an empty server folder, and the refusal comes last because
// nothing lifts it again.
TEST_F(HistoryBackupLoopback, FailuresLeaveTheLiveFileAndTellTheUser)
{
    // Bytes this time, not rows: a failed transfer may not rewrite the live file even with equal
    // content.
    const QByteArray before = ReadAll(live);
    struct Case
    {
        const char *name;
        std::function<void(HistoryBackupLoopback &)> arrange;
        bool upload;
        QString caption;
    };
    const Case cases[] = {
        {"nothing backed up", [](HistoryBackupLoopback &) {}, false, QStringLiteral("파일 다운로드")},
        {"another password",
         [](HistoryBackupLoopback &f) {
             // Nothing has been uploaded yet at this point, so the history folder may not exist.
             QDir().mkpath(QFileInfo(f.Stored()).absolutePath());
             bool failed = true;
             QString result;
             TDmFileEncrypt().EncryptFile(1, QStringLiteral("someone else"), f.live, f.Stored(), failed, result);
             ASSERT_FALSE(failed) << result.toStdString();
         },
         false, QString()}, // the cipher has no check of its own: the restored file's check refuses it
        {"truncated",
         [](HistoryBackupLoopback &f) {
             // Removes the file of the case before, so that the one cut in half below can only
             // come from this upload.
             QFile::remove(f.Stored());
             f.form->MImg_UploadClick();
             ASSERT_TRUE(f.Idle());
             QFile file(f.Stored());
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         false, QString()},
        {"upload refused", [](HistoryBackupLoopback &f) { f.files->Refuse(); }, true, QStringLiteral("파일 업로드")},
    };
    for (const Case &c : cases) {
        c.arrange(*this);
        // Cleared after arrange, which may run a transfer itself, so the first caption belongs to
        // the click under test.
        captions.clear();
        notices.clear();
        if (c.upload)
            form->MImg_UploadClick();
        else
            form->MImg_DownloadClick();
        ASSERT_TRUE(Idle()) << c.name;
        // The end of the transfer does not prove that the user was told, so the message gets a
        // wait of its own.
        ASSERT_TRUE(spinUntil([&] { return !captions.isEmpty(); }, 5000)) << c.name;
        // An empty caption in the table means that some message has to appear, whatever its title.
        if (!c.caption.isEmpty())
            EXPECT_EQ(captions.first(), c.caption) << c.name << notices.join('|').toStdString();
        EXPECT_EQ(ReadAll(live), before) << c.name;
        EXPECT_TRUE(History()->IsOpen()) << c.name;
        EXPECT_FALSE(QFile::exists(HistoryBackupFile::RestoreCopyPath(live))) << c.name;
        if (c.upload)
            EXPECT_LT(form->Pb_FileProgress->value(), 100) << c.name;
    }
}

TEST_F(HistoryBackupLoopback, ACancelDuringTheDownloadReturnsToIdle)
{
    // A long body sent slowly keeps the download running long enough for the cancel to fall in the
    // middle of it.
    web->SetSlowFile(QStringLiteral("/orlin/history/") + UserInfo->UserID + "_.enc1", QByteArray(400000, 'x'), 4000,
                     20);
    const QByteArray before = ReadAll(live);
    form->MImg_DownloadClick();
    // A gauge above 0 shows that the download is under way, so the cancel does not merely stop a
    // request that has yet to begin.
    ASSERT_TRUE(spinUntil([&] { return form->Pb_FileProgress->value() > 0; }, 10000));
    form->MImg_FileCancelClick();
    // Checked without waiting: the cancel has to be complete when the click handler returns.
    EXPECT_FALSE(form->TransferRunning());
    EXPECT_TRUE(form->Pnl_Bottom->isHidden());
    EXPECT_TRUE(History()->IsOpen());
    EXPECT_EQ(ReadAll(live), before);
    // The condition is never true, so this waits out the 100 ms and gives a late message from the
    // cancelled transfer time to show up in notices.
    spinUntil([] { return false; }, 100);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('|').toStdString();
}
