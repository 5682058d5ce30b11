// The send-file and receive-file windows end to end over the hub: a folder with a memo, direct
// and relayed; a cancel from either side and a send again; a side that gives up; the drive
// check, resume and the close after completion; the receiver's presence and the user going
// offline; a hostile file list.
#include "FileWindowsFixture.h"
#include "transfer/EncryptThread.h"
#include "transfer/TransferFileTree.h"
#include "transfer/TransferMeter.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

// Drives a send window of kim and a receive window of lee through whole transfers and checks
// status texts, stored history rows and the files on disk. The usual path is List to make the
// source files, OpenSend, PressSend, a wait for RecvReady, StartReceive with a target folder, and
// a wait for Completed. Some tests leave that path early by a cancel, a close or a refusal, and
// others replace the send window with a bare controller to offer a list of their own. Windows can
// delete themselves, so they are held in QPointer and a null pointer means the window is gone.
// RecvReady must hold before StartReceive is called, as the file list is in the receive window by
// then.
QList<ListedEntry> Folder(int files)
{
    // The folder comes before its files and counts as an entry, so Folder(249) gives 250. File i
    // has i * 37 bytes: f000.txt is empty and f248.txt has 9176, which puts an empty file and many
    // sizes in one transfer.
    QList<ListedEntry> entries{{QStringLiteral("box"), QByteArray(), true}};
    for (int i = 0; i < files; ++i)
        entries.append({QStringLiteral("box/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), RandomBytes(i * 37, i)});
    return entries;
}

} // namespace

// The parameter tells whether the data goes through the relay.
class FileWindowsCourse : public FileWindowsTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(FileWindowsCourse, AFolderOf250EntriesWithAMemoArrivesIdentical)
{
    const bool relayed = GetParam();
    // With neither side able to listen no direct connection can be made, which leaves the relay;
    // ViaRelay confirms the route at the end.
    kim.CanListen = lee.CanListen = !relayed;
    const QList<ListedEntry> entries = Folder(249);
    List(entries, false);
    const QString memo = QStringLiteral("회의 자료입니다");
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/box")}, &memo);
    // The window has no controller until sending is pressed, so adding files and a memo opens no
    // session.
    EXPECT_EQ(send->Controller(), nullptr);
    EXPECT_TRUE(
        send->findChild<QLabel *>(QStringLiteral("Lbl_FileInfo"))->text().startsWith(QStringLiteral("파일: 250개, ")));
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    EXPECT_EQ(recv->findChild<QTextEdit *>(QStringLiteral("MREdt_Contents"))->toPlainText(), memo);
    EXPECT_EQ(recv->Tree()->Count(), 250);
    EXPECT_TRUE(recv->findChild<QLabel *>(QStringLiteral("Lbl_FileInfo"))
                    ->text()
                    .startsWith(QStringLiteral("파일: 250개, Total Size : ")));
    EXPECT_EQ(recv->StatusText(), QStringLiteral("[연결됨] 파일 받기를 할 수 있습니다."));
    EXPECT_TRUE(recv->MImg_Recv->isEnabled());
    ASSERT_TRUE(recv->StartReceive(dst()));
    // The send window closes itself after a completed transfer, so its null pointer is part of the
    // success. The receive window stays open, as its close box was not ticked.
    ASSERT_TRUE(WaitUntil([&] { return !send && recv->Completed(); }, 30000)) << qPrintable(recv->StatusText());
    EXPECT_EQ(recv->Controller()->ViaRelay(), relayed);
    for (const ListedEntry &e : entries)
        if (!e.Folder)
            ASSERT_EQ(ReadFile(dst() + QLatin1Char('/') + e.Name), e.Bytes) << qPrintable(e.Name);
    EXPECT_EQ(recv->StatusText(), QStringLiteral("파일 수신이 완료되었습니다."));
    EXPECT_FALSE(recv->MImg_Recv->isVisible());
    EXPECT_EQ(recv->Meter()->StateImage(), 6);
    const QStringList sent = HistoryRows(kim, "SaveInSendFile");
    const QStringList received = HistoryRows(lee, "SaveInRecvFile");
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(received.size(), 1);
    // The rows count the folder as well as the 249 files, the same 250 that both windows show.
    EXPECT_TRUE(sent[0].endsWith(QStringLiteral(" kim lee S 250"))) << qPrintable(sent[0]);
    EXPECT_TRUE(received[0].endsWith(QStringLiteral(" S 250"))) << qPrintable(received[0]);
    SaveScreenshot(*recv, relayed ? QStringLiteral("recv-file-relayed.png") : QStringLiteral("recv-file-tree.png"));
}

INSTANTIATE_TEST_SUITE_P(DirectAndRelayed, FileWindowsCourse, ::testing::Values(false, true));

TEST_F(FileWindowsTest, ACancelFromEitherSideIsStoredAndSendingAgainCancelsTheOldSessionFirst)
{
    List({{QStringLiteral("a.bin"), RandomBytes(300000, 1)}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    // The memo still showed its placeholder: the session got an empty memo.
    const QByteArrayList smf = Lines(kim, "SMF");
    ASSERT_EQ(smf.size(), 1);
    EXPECT_EQ(smf[0].trimmed().split(' ').size(), 2) << smf[0].constData();
    // Kept now because the window takes a new session code when it sends again.
    const QByteArray oldSession = send->SessionCode();

    // The receiver closes before receiving: the sender may send again.
    lee.RecvWindow->close();
    ASSERT_TRUE(WaitUntil([&] { return send->StickyError(); }, 10000));
    EXPECT_EQ(send->StatusText(), QStringLiteral("[재전송 가능] 상대방이 파일 수신을 취소했습니다."));
    EXPECT_EQ(send->Meter()->StateImage(), 7);
    ASSERT_TRUE(WaitUntil([&] { return !HistoryRows(kim, "SaveInSendFile").isEmpty(); }, 5000));
    // The sender's row lists the one file it offered, although the receiver took nothing. The
    // receiver's own row, checked at the end, counts what arrived and so says 0.
    EXPECT_TRUE(HistoryRows(kim, "SaveInSendFile")[0].contains(QStringLiteral(" C 1")))
        << qPrintable(HistoryRows(kim, "SaveInSendFile")[0]);
    EXPECT_TRUE(send->MImg_Send->isEnabled());

    // Drops the calls of the first attempt, so that index 0 below is the first SendLAU of the
    // second one.
    kim.Calls.clear();
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    const QStringList laus = kim.CallsOf(QStringLiteral("SendLAU"));
    ASSERT_GE(laus.size(), 2);
    // The order matters here: the old session is cancelled with kind 3 before the call for the new
    // one goes out.
    EXPECT_EQ(laus[0], QStringLiteral("SendLAU 3 ") + QString::fromUtf8(oldSession));
    EXPECT_TRUE(laus[1].startsWith(QStringLiteral("SendLAU 2 "))) << qPrintable(laus[1]);
    EXPECT_NE(send->SessionCode(), oldSession);

    // Now the sender closes: the receiver shows the cancel and keeps its window.
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    send->close();
    ASSERT_TRUE(WaitUntil([&] { return recv && recv->StatusText().startsWith(QStringLiteral("[실패]")); }, 10000));
    EXPECT_EQ(recv->StatusText(), QStringLiteral("[실패] 상대방이 파일 전송을 취소했습니다."));
    EXPECT_FALSE(recv->MImg_Recv->isEnabled());
    EXPECT_EQ(recv->Meter()->StateImage(), 7);
    ASSERT_TRUE(WaitUntil([&] { return !HistoryRows(lee, "SaveInRecvFile").isEmpty(); }, 5000));
    // Nothing was received: the row lists no file.
    const QStringList rows = HistoryRows(lee, "SaveInRecvFile");
    // The last row is taken because lee has already closed one receive window in this test, which
    // may have stored a row of its own.
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral(" C 0"))) << qPrintable(rows.last());
}

TEST_F(FileWindowsTest, TheDriveIsCheckedAPartialFileContinuesAndTheWindowClosesWhenAsked)
{
    const QByteArray body = RandomBytes(400000, 9);
    List({{QStringLiteral("big.bin"), body}}, false);
    // The first 150000 of the 400000 bytes are already in the target folder, ready to be continued
    // once Chk_Append is ticked.
    WriteFile(dst() + QStringLiteral("/big.bin"), body.left(150000));
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/big.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_EQ(recv->TotalSize(), body.size());

    // An unreadable drive and a full one are refused with different boxes. Both refusals return
    // false and leave the window usable, so StartReceive can be called again on the same session.
    lee.DiskReadable = false;
    EXPECT_FALSE(recv->StartReceive(dst()));
    lee.DiskReadable = true;
    // One byte short of the listed total: 399999 free for 400000 is refused, while exactly 400000
    // is accepted further down.
    lee.FreeSpace = body.size() - 1;
    EXPECT_FALSE(recv->StartReceive(dst()));
    EXPECT_EQ(lee.Boxes, QStringList({QStringLiteral("해당 드라이브의 용량을 구하지 못했습니다. 다시 선택해주세요."),
                                      QStringLiteral("해당 드라이브의 용량이 부족합니다. 다시 선택해주세요.")}));
    const QByteArray logs = AllLogs();
    EXPECT_TRUE(logs.contains("GetDriveSize Failed - Drive: "));
    EXPECT_TRUE(logs.contains("DriveSize Insufficiency - Drive: "));
    EXPECT_TRUE(logs.contains(", FAttachFileSizeTotal: 400000"));

    lee.FreeSpace = body.size();
    recv->Chk_Append->setChecked(true);
    recv->Chb_FileFormClose->setChecked(true);
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    // Completion starts the close timer because the close box is ticked; its 50 ms come from
    // CloseDelayMs in the window's context.
    EXPECT_TRUE(recv->Tm_Close->isActive());
    EXPECT_EQ(recv->Tm_Close->interval(), 50);
    // Continued, not written beside it.
    EXPECT_EQ(FilesUnder(dst()), QStringList({QStringLiteral("big.bin")}));
    EXPECT_EQ(ReadFile(dst() + QStringLiteral("/big.bin")), body);
    // The pointer turns null when the timer has closed and deleted the window.
    ASSERT_TRUE(WaitUntil([&] { return !recv; }, 2000));
}

// The folder button shows the file where it arrived: beside a file of the person's of the listed
// size (other bytes) that a resume checked and left, or under its name in an empty folder.
class FileWindowsFolderButton : public FileWindowsTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(FileWindowsFolderButton, ShowsTheFileWhereItArrived)
{
    const bool fileThere = GetParam();
    const QByteArray body = RandomBytes(300000, 12);
    List({{QStringLiteral("own.bin"), body}}, false);
    // The file already there has the same 300000 bytes in length but other contents, so its size
    // alone does not tell it apart. It is kept, and the received file goes beside it as
    // own(1).bin.
    if (fileThere)
        WriteFile(dst() + QStringLiteral("/own.bin"), RandomBytes(body.size(), 13));
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/own.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    recv->Chk_Append->setChecked(true);
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv && recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    // The folder button has to follow the name really used on disk, not the listed one: own(1).bin
    // beside the existing file, own.bin in the empty folder.
    const QString arrived = dst() + (fileThere ? QStringLiteral("/own(1).bin") : QStringLiteral("/own.bin"));
    ASSERT_EQ(ReadFile(arrived), body);
    recv->MImg_OpenFolder->click();
    ASSERT_FALSE(lee.Shown.isEmpty());
    EXPECT_EQ(lee.Shown.last(), arrived);
}

INSTANTIATE_TEST_SUITE_P(Receive, FileWindowsFolderButton, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "BesideAFile" : "UnderItsName"); });

TEST_F(FileWindowsTest, TheReceiverGoingOfflineStopsTheInputsAndTheUserGoingOfflineClosesEveryWindow)
{
    List({{QStringLiteral("a.bin"), RandomBytes(1000, 2)}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a.bin")});
    PressSend(send);
    // Waits for the sender's transfer thread too, so that the change of status meets a session
    // that is fully set up.
    ASSERT_TRUE(WaitUntil([&] { return RecvReady() && send->Controller()->Thread(); }, 20000));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;

    TBuddyStatus status;
    status.SetId("lee");
    status.SetStatusCode("OFF");
    // The status is handed straight to the send window and matched by the id lee, the receiver
    // added in OpenSend. Going offline disables sending and adding files; coming back online
    // enables both again in the same window.
    send->ChangeBuddyStatus(status);
    EXPECT_EQ(send->StatusText(), QStringLiteral("[실패] 상대방이 오프라인이 되었습니다."));
    EXPECT_EQ(send->Meter()->StateImage(), 8);
    EXPECT_FALSE(send->MImg_Send->isEnabled());
    EXPECT_FALSE(send->MImg_AddFile->isEnabled());
    status.SetStatusCode("ONL");
    send->ChangeBuddyStatus(status);
    EXPECT_EQ(send->StatusText(), QStringLiteral("[재전송 가능] 상대방이 온라인이 되었습니다."));
    EXPECT_EQ(send->Meter()->StateImage(), 15);
    EXPECT_TRUE(send->MImg_Send->isEnabled());
    EXPECT_TRUE(send->MImg_AddFile->isEnabled());

    // UserInfo points at kim.User for the whole process, so the broadcast reaches lee's receive
    // window as well as the send window.
    kim.User.StatusCode = "OFF";
    TFormBase::BroadcastMyStatus();
    // Deferred deletions wait for an event loop, so they are delivered by hand here; otherwise
    // both pointers could still be set at the checks below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(send);
    EXPECT_FALSE(recv);
}

TEST_F(FileWindowsTest, AnEncryptedSendMakesItsCopiesFirstAndTwoFilesOfOneNameKeepTheirOwn)
{
    // Two files share a name but differ in folder, size and bytes. Encrypted copies named by file
    // name alone would overwrite each other.
    const QList<ListedEntry> entries = {{QStringLiteral("a"), QByteArray(), true},
                                        {QStringLiteral("a/same.bin"), RandomBytes(70000, 3)},
                                        {QStringLiteral("b"), QByteArray(), true},
                                        {QStringLiteral("b/same.bin"), RandomBytes(90000, 4)}};
    List(entries, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a"), src() + QStringLiteral("/b")});
    send->SetEncrypt(true);
    send->SetTempFolder(path(QStringLiteral("sendtmp")));
    PressSend(send);
    // The copies are made on a worker before the file session opens.
    EXPECT_EQ(send->StatusText(), QStringLiteral("암호화 중입니다."));
    EXPECT_EQ(send->Controller(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return send->Controller() != nullptr; }, 10000));
    // PressSend found no controller yet, because the copies were still being made, and so tracked
    // a null one. The hub is given the real controller now.
    TrackSend(send);
    // The copy's path is derived from the full source path, which keeps the two same.bin apart in
    // one temporary folder.
    for (const QString &name : {QStringLiteral("/a/same.bin"), QStringLiteral("/b/same.bin")})
        EXPECT_TRUE(QFileInfo::exists(EncryptedCopyPath(send->TempFolder(), src() + name))) << qPrintable(name);
    // MKF carries the encryption flag and a fresh password, not the window key.
    const QByteArrayList mkf = Lines(kim, "MKF");
    ASSERT_EQ(mkf.size(), 1);
    const QByteArrayList fields = mkf[0].trimmed().split(' ');
    // The four parts are the command, the window key, the encryption flag and the password, at
    // indexes 0 to 3.
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[2], QByteArray("1"));
    EXPECT_EQ(fields[3], send->Password().toUtf8());
    EXPECT_NE(fields[3], fields[1]);
    EXPECT_EQ(fields[3].size(), 20);

    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    // The comparison is with the plain source bytes, so it also shows that the receiver decrypted
    // both files and put each in its own folder.
    for (const ListedEntry &e : entries)
        if (!e.Folder)
            EXPECT_EQ(ReadFile(dst() + QLatin1Char('/') + e.Name), e.Bytes) << qPrintable(e.Name);
}

// Pictures for a person to look at (only with ORLIN_SCREENSHOT_DIR): the send window while the
// data flows.
TEST_F(FileWindowsTest, PictureOfTheSendWindowMidTransfer)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    // The video makes up 80000000 of 80500000 bytes, which keeps the transfer going long enough to
    // be caught part of the way.
    List({{QStringLiteral("docs"), QByteArray(), true},
          {QStringLiteral("docs/report.pdf"), RandomBytes(300000, 5)},
          {QStringLiteral("docs/slides.pptx"), RandomBytes(200000, 6)},
          {QStringLiteral("video.mp4"), RandomBytes(80000000, 7)}},
         false);
    const QString memo = QStringLiteral("자료 보내드립니다.");
    QPointer<TFrm_SendFile> send =
        OpenSend({src() + QStringLiteral("/docs"), src() + QStringLiteral("/video.mp4")}, &memo);
    send->show();
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    ASSERT_TRUE(lee.RecvWindow->StartReceive(dst()));
    // A send window that has already closed ends the wait at once, and the check after it then
    // fails without using up the full minute.
    ASSERT_TRUE(WaitUntil([&] { return !send || send->Meter()->gageTotal->value() >= 70; }, 60000));
    ASSERT_TRUE(send);
    // The meter's timer handlers are called directly, so the picture does not depend on when the
    // timers would next fire.
    send->Meter()->Tm_GetBPSTimer();
    send->Meter()->Tm_ScopeTimer();
    QDir().mkpath(folder);
    EXPECT_TRUE(send->grab().save(QDir(folder).filePath(QStringLiteral("send-file-mid-transfer.png"))));
}

TEST_F(FileWindowsTest, AReceiverClosedMidTransferStoresARowOfWhatArrived)
{
    // The second file is large (a hole on the sending side): the window is closed while it flows.
    List({{QStringLiteral("a.txt"), "first"}, {QStringLiteral("big.bin"), "end", false, qint64(1) << 30}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a.txt"), src() + QStringLiteral("/big.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    // Pins big.bin to node 1, since the wait below reads that node's progress.
    ASSERT_EQ(recv->Tree()->Node(1).Info.FileName, "big.bin");
    ASSERT_TRUE(recv->StartReceive(dst()));
    // The first bytes of the second file show that a.txt is done and big.bin is under way. With 1
    // GiB to send there is ample time to close the window before it ends.
    ASSERT_TRUE(WaitUntil([&] { return recv->Tree()->Node(1).BytesDone > 0; }, 20000));
    recv->close();
    // No wait here: the row has to be stored by the time close returns.
    ASSERT_EQ(lee.History.Received.size(), 1);
    const TFileSave &row = lee.History.Received.first();
    // A close during the data is stored as F, unlike the C of a cancel before receiving. The row
    // lists a.txt alone, as big.bin was still incomplete.
    EXPECT_EQ(row.State, QStringLiteral("F"));
    ASSERT_EQ(row.Files.size(), 1);
    EXPECT_EQ(row.Files.first().FileName, "a.txt");
}

TEST_F(FileWindowsTest, AFileThatFailsItsCrcEndsTheTransferAsFailedWithTheBox)
{
    // The byte is flipped inside the relay, so the data must go that way; a direct connection
    // would deliver it intact and the test would check nothing.
    kim.CanListen = lee.CanListen = false;
    relay->FlipByteInDataRecord(2);
    const QByteArray body = RandomBytes(400000, 8);
    List({{QStringLiteral("flip.bin"), body}}, false);
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/flip.bin")});
    PressSend(send);
    ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000)) << qPrintable(send->StatusText());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return !HistoryRows(lee, "SaveInRecvFile").isEmpty(); }, 20000));
    // The file stays a part, never under its name, and the row lists nothing as arrived.
    EXPECT_TRUE(HistoryRows(lee, "SaveInRecvFile")[0].endsWith(QStringLiteral(" F 0")))
        << qPrintable(HistoryRows(lee, "SaveInRecvFile")[0]);
    // The part's name is built from the target path and the listed size, so the test asks PartPath
    // for it instead of spelling it out.
    EXPECT_EQ(FilesUnder(dst()),
              QStringList{QFileInfo(TFileRecvTransferThread::PartPath(dst() + "/flip.bin", body.size())).fileName()});
    EXPECT_TRUE(lee.CallsOf(QStringLiteral("PostShowMessage")).join('\n').contains(QStringLiteral("파일 CRC")));
}

// Lets a test choose the sender's list entry by entry, with names, indexes and sizes that a send
// window would not produce from real files.
class FileWindowsHostileList : public FileWindowsTest
{
protected:
    // One entry of a sender's list, pointing at a real file or folder on its side.
    TFileTransferInfo Entry(qint64 index, const QByteArray &name, const QString &file, const QByteArray &type = {})
    {
        TFileTransferInfo e;
        e.Index = index;
        e.ParentIndex = -1;
        e.Type = type;
        e.FileName = name;
        e.Path = src() + QLatin1Char('/') + file;
        // Both source files hold four bytes, "good" and "evil", so 4 is their true size; a folder
        // is listed with 0.
        e.Size = e.TransferSize = type == "D" ? 0 : 4;
        return e;
    }
    // A sender without a window (it lists what it likes) offers entries; returns once the
    // receiver is ready.
    void Offer(const QList<TFileTransferInfo> &entries)
    {
        List({{QStringLiteral("good.txt"), "good"},
              {QStringLiteral("evil.bin"), "evil"},
              {QStringLiteral("dir"), QByteArray(), true}},
             false);
        sendController = std::make_unique<FileSendController>(kim, "lee");
        // There is no send window, so the side's messages fall back to the plain hub handling,
        // which needs this pointer to find the controller.
        kim.Send = sendController.get();
        sendController->SetEntries(entries);
        sendController->Start(HubServerAddress, "W-KEY-9", QString(), 0, QByteArray());
        // A failed ASSERT leaves this helper but not the test that called it, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(WaitUntil([&] { return RecvReady(); }, 20000));
    }
    // "../x", "/etc/x" and "a/b" beside one good file.
    void OfferHostileList()
    {
        // The good file comes last, at node 3, so the transfer has to get past three refused names
        // before it reaches a file it may store.
        Offer({Entry(0, "../x", "evil.bin"), Entry(1, "/etc/x", "evil.bin"), Entry(2, "a/b", "evil.bin"),
               Entry(3, "good.txt", "good.txt")});
    }
    // The names of the files a stored row lists.
    static QByteArrayList StoredNames(const TFileSave &row)
    {
        QByteArrayList names;
        for (const TFileTransferInfo &file : row.Files)
            names << file.FileName;
        return names;
    }
};

TEST_F(FileWindowsHostileList, AHostileListEndsWithTheGoodFileAndTheRestShownAsSkipped)
{
    ASSERT_NO_FATAL_FAILURE(OfferHostileList());
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    // Refused entries still appear in the tree, where they are later marked as skipped.
    ASSERT_EQ(recv->Tree()->Count(), 4);
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    EXPECT_EQ(FilesUnder(dst()), QStringList{QStringLiteral("good.txt")});
    EXPECT_EQ(ReadFile(dst() + QStringLiteral("/good.txt")), "good");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x"))));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TTransferFileTree::ProgressText(recv->Tree()->Node(i)), QStringLiteral("건너뜀")) << i;
    EXPECT_EQ(recv->Tree()->Node(3).BytesDone, 4);
    EXPECT_EQ(recv->StatusText(), QStringLiteral("파일 수신이 끝났으나 받지 못한 항목이 3개 있습니다."));
    const QStringList boxes = lee.CallsOf(QStringLiteral("PostShowMessage"));
    // The three refused names share one box instead of raising one each.
    ASSERT_EQ(boxes.size(), 1);
    for (const char *name : {"../x (허용되지 않는 이름)", "/etc/x", "a/b"})
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(name))) << qPrintable(boxes[0]);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("받지 못한 항목이 3개 있습니다.")));
    ASSERT_EQ(lee.History.Received.size(), 1);
    const TFileSave &row = lee.History.Received.first();
    // The transfer is stored as S although entries were skipped; the notice at the front of the
    // title and the contents is what tells the reader so.
    EXPECT_EQ(row.State, QStringLiteral("S"));
    EXPECT_TRUE(row.Contents.startsWith(QStringLiteral("[받지 못한 항목 3개] ../x"))) << qPrintable(row.Contents);
    EXPECT_TRUE(row.Title.startsWith(QStringLiteral("[받지 못한 항목 3개]"))) << qPrintable(row.Title);
    // The row's file list holds what arrived, never the skipped names as received files.
    EXPECT_EQ(StoredNames(row), QByteArrayList{"good.txt"});
}

TEST_F(FileWindowsHostileList, ASendCancelledBeforeTheFolderWasChosenStoresARowListingNothingThatNeverArrived)
{
    ASSERT_NO_FATAL_FAILURE(OfferHostileList());
    // StartReceive has not been called, so no target folder is known. The row must still be
    // stored, as C and with an empty file list.
    sendController->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return !lee.History.Received.isEmpty(); }, 5000));
    const TFileSave &row = lee.History.Received.first();
    EXPECT_EQ(row.State, QStringLiteral("C"));
    EXPECT_EQ(StoredNames(row), QByteArrayList{});
}

// A list that gives a second entry an index it already gave: the history keys a transfer's files
// by their index, so the repeat is refused and named, and the row keeps what arrived.
struct RepeatedIndexCase
{
    const char *Name;
    const char *Repeat; // the second entry with index 0: a file or a folder of that name
    bool Folder;
};

class FileWindowsRepeatedIndex : public FileWindowsHostileList, public ::testing::WithParamInterface<RepeatedIndexCase>
{};

TEST_P(FileWindowsRepeatedIndex, IsRefusedAndNamedAndTheTransferIsStored)
{
    const RepeatedIndexCase &c = GetParam();
    // Both entries carry index 0. Repeat serves as the offered name and as the source path, so the
    // second entry points at something that really exists and is refused for its index alone.
    ASSERT_NO_FATAL_FAILURE(Offer(
        {Entry(0, "good.txt", "good.txt"), Entry(0, c.Repeat, QString::fromUtf8(c.Repeat), c.Folder ? "D" : "")}));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    ASSERT_TRUE(recv->StartReceive(dst()));
    ASSERT_TRUE(WaitUntil([&] { return recv->Completed(); }, 20000)) << qPrintable(recv->StatusText());
    EXPECT_EQ(FilesUnder(dst()), QStringList{QStringLiteral("good.txt")});
    // An empty folder made from the repeated entry would hold no file to list, so it is looked for
    // by name.
    EXPECT_FALSE(QFileInfo::exists(dst() + QStringLiteral("/dir")));
    EXPECT_EQ(recv->StatusText(), QStringLiteral("파일 수신이 끝났으나 받지 못한 항목이 1개 있습니다."));
    const QStringList boxes = lee.CallsOf(QStringLiteral("PostShowMessage"));
    ASSERT_EQ(boxes.size(), 1);
    // A repeated index is reported with the same reason text as a name that is not allowed.
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.Repeat) + QStringLiteral(" (허용되지 않는 이름)")))
        << qPrintable(boxes[0]);
    ASSERT_EQ(lee.History.Received.size(), 1);
    EXPECT_EQ(StoredNames(lee.History.Received.first()), QByteArrayList{"good.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWindowsRepeatedIndex,
                         ::testing::Values(RepeatedIndexCase{"ASecondFile", "evil.bin", false},
                                           RepeatedIndexCase{"AFolderAfterAFile", "dir", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A listing whose total would overflow, or that hides a huge file behind a negative size, is
// larger than any drive: it is refused at the drive check, before the transfer waits for anything.
struct ListingSizeCase
{
    const char *Name;
    qint64 First, Second;
};

class FileWindowsListingBeyondTheDrive : public FileWindowsHostileList,
                                         public ::testing::WithParamInterface<ListingSizeCase>
{};

TEST_P(FileWindowsListingBeyondTheDrive, IsRefusedBeforeAnyWait)
{
    const ListingSizeCase &c = GetParam();
    QList<TFileTransferInfo> entries{Entry(0, "good.txt", "good.txt"), Entry(1, "evil.bin", "evil.bin")};
    // Only the listed sizes are changed; the files on the sender's side still have four bytes.
    entries[0].Size = entries[0].TransferSize = c.First;
    entries[1].Size = entries[1].TransferSize = c.Second;
    ASSERT_NO_FATAL_FAILURE(Offer(entries));
    QPointer<TFrm_RecvFile> recv = lee.RecvWindow;
    EXPECT_FALSE(recv->StartReceive(dst()));
    EXPECT_EQ(lee.Boxes, QStringList{QStringLiteral("해당 드라이브의 용량이 부족합니다. 다시 선택해주세요.")});
    // The refusal comes before the receive thread is started, so nothing is left waiting for data.
    EXPECT_FALSE(recv->Controller()->Thread()->isRunning());
}

// The drive of the fixture has 1 TiB free.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileWindowsListingBeyondTheDrive,
    ::testing::Values(ListingSizeCase{"ATotalPastTheTopOfTheRange", qint64(1) << 62, qint64(1) << 62},
                      ListingSizeCase{"ANegativeSizeBesideAHugeOne", (qint64(1) << 40) + 1, -(qint64(1) << 40) - 1}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FileWindowsTest, EitherWindowThatGaveUpOnAStepTellsThePeerOnce)
{
    // Counts the calls that match in full, so a cancel of another session or a SendLAU of another
    // kind is not included.
    auto cancels = [](const WindowSide &side, const QByteArray &session) {
        return side.CallsOf(QStringLiteral("SendLAU")).count(QStringLiteral("SendLAU 3 ") + QString::fromUtf8(session));
    };
    // The receiver never answers the invitation: the sender gives up twice, sending again after
    // the first time and closing after the second.
    List({{QStringLiteral("a.bin"), RandomBytes(1000, 3)}}, false);
    // The invitation is not passed on to lee, so kim's session stops at Invited with no answer to
    // come.
    lee.Deliver = false;
    QPointer<TFrm_SendFile> send = OpenSend({src() + QStringLiteral("/a.bin")});
    auto giveUp = [&] {
        PressSend(send);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return send->Controller() &&
                       send->Controller()->CurrentStatus() == FileTransferController::Status::Invited;
            },
            20000));
        // The lambda returns a value, so it cannot use ASSERT; this check keeps a missing
        // controller from being dereferenced below.
        if (!send->Controller())
            return QByteArray();
        // Shortened only once the invitation is out, so the earlier steps keep their 20 seconds
        // and do not time out on a slow machine.
        send->Controller()->SetStepTimeoutMs(300);
        EXPECT_TRUE(WaitUntil([&] { return send->StickyError(); }, 5000));
        EXPECT_EQ(send->StatusText(), QStringLiteral("[재전송 가능] 상대방이 응답하지 않습니다."));
        return send->SessionCode();
    };
    // Giving up already cancels the session. Sending again and closing also cancel an open
    // session, so the later counts make sure neither repeats a cancel that has been sent.
    const QByteArray first = giveUp();
    EXPECT_EQ(cancels(kim, first), 1);
    const QByteArray second = giveUp();
    ASSERT_NE(second, first);
    send->close();
    EXPECT_EQ(cancels(kim, first), 1) << "sending again";
    EXPECT_EQ(cancels(kim, second), 1) << "closing";

    // A receive window whose file session never answers gives up, then is closed.
    QPointer<TFrm_RecvFile> recv = new TFrm_RecvFile(nullptr, "GIVEN-UP", lee.Context());
    recv->SetSender(Person("kim"));
    // This window is built by hand for a session the hub does not know, so entering it gets no
    // answer and the short time-out ends it.
    recv->Controller()->SetStepTimeoutMs(300);
    recv->EnterFileSession(HubServerAddress);
    ASSERT_TRUE(WaitUntil([&] { return recv->StickyError(); }, 5000)) << qPrintable(recv->StatusText());
    EXPECT_EQ(cancels(lee, "GIVEN-UP"), 1);
    recv->close();
    EXPECT_EQ(cancels(lee, "GIVEN-UP"), 1);
}

TEST_F(FileWindowsTest, ReceiveWindowsOpenAtOneHeightWithTheSenderBelowTheCaption)
{
    QList<int> heights;
    // The windows open one after another, since a stored size can show its effect only on a window
    // opened later.
    for (int i = 0; i < 10; ++i) {
        QPointer<TFrm_RecvFile> window = new TFrm_RecvFile(nullptr, "H" + QByteArray::number(i), lee.Context());
        window->SetSender(Person("kim"));
        window->show();
        Serve(5);
        heights << window->height();
        const QWidget *captionRow = window->findChild<QWidget *>(QStringLiteral("Img_FORM_BG_LEFTTOP"));
        ASSERT_TRUE(captionRow);
        // Both positions are in the window's own coordinates, and the sender's panel must start
        // strictly below the last row of the caption.
        EXPECT_GT(window->Pnl_SendID->mapTo(window.data(), QPoint(0, 0)).y(), captionRow->geometry().bottom());
        // A transfer grows the window by its progress area; the stored size does not keep it.
        window->ShowScope();
        Serve(5);
        EXPECT_GT(window->height(), heights.last());
        window->close();
        // The next window opens after this one is gone, so whatever closing stores is in place by
        // then.
        ASSERT_TRUE(WaitUntil([&] { return !window; }));
    }
    // If the height with the progress area were stored, the windows would open taller from the
    // second one on.
    EXPECT_EQ(heights, QList<int>(10, heights.first()));
}
