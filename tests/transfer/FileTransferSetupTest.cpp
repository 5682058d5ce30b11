// The set-up course between two controllers: the file session's pages on the test message
// server, the direct path either way round, the relay when neither side can listen, a cancel,
// a silent peer and a stranger's commands.
#include "SetupHubFixture.h"

namespace {

using Status = FileTransferController::Status;

// The folder entry comes first and counts as an entry, so Folder(249) lists 250. Each file's
// content is its number times 7, so f248.txt holds "1736" and files exchanged by mistake would be
// noticed.
QList<ListedEntry> Folder(int files)
{
    QList<ListedEntry> entries{{QStringLiteral("box"), QByteArray(), true}};
    for (int i = 0; i < files; ++i)
        entries.append({QStringLiteral("box/f%1.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i * 7)});
    return entries;
}

// The numbers of a page line: "SLF <session> last count next ..." or "RLF <session> start".
QByteArrayList Fields(const QByteArray &line, int from, int count)
{
    // Index 2 is the first number after the keyword and the session. A line that is too short
    // gives fewer fields, so the comparison fails without reading past the end.
    return line.trimmed().split(' ').mid(from, count);
}

} // namespace

TEST_F(SetupHubTest, ListPagesOf250EntriesThenADirectTransfer)
{
    // Sends 250 entries from kim to lee in pages of 100. The list passes through the message
    // server first, and then the files move between the two controllers.
    RunCourse(Folder(249));
    ASSERT_EQ(sendController->CurrentStatus(), Status::Completed) << qPrintable(sendController->ErrorText());
    ASSERT_EQ(recvController->CurrentStatus(), Status::Completed) << qPrintable(recvController->ErrorText());
    const QByteArrayList slf = Lines(kim, "SLF");
    ASSERT_EQ(slf.size(), 3);
    EXPECT_EQ(Fields(slf[0], 2, 3), (QByteArrayList{"99", "100", "100"}));
    EXPECT_EQ(Fields(slf[1], 2, 3), (QByteArrayList{"99", "100", "200"}));
    // The last page holds 50 entries, numbered 49 at its end, yet its next value still rises by a
    // whole page to 300. A page with fewer than 100 entries ends the list, so no fourth request
    // follows.
    EXPECT_EQ(Fields(slf[2], 2, 3), (QByteArrayList{"49", "50", "300"}));
    const QByteArrayList rlf = Lines(lee, "RLF");
    ASSERT_EQ(rlf.size(), 3);
    EXPECT_EQ(Fields(rlf[0], 2, 1), QByteArrayList{"0"});
    EXPECT_EQ(Fields(rlf[1], 2, 1), QByteArrayList{"100"});
    EXPECT_EQ(Fields(rlf[2], 2, 1), QByteArrayList{"200"});
    EXPECT_EQ(Lines(kim, "SMF").size(), 1);
    EXPECT_EQ(Lines(kim, "EXF").size(), 1);
    EXPECT_EQ(recvController->Memo(), QStringLiteral("메모"));
    EXPECT_EQ(ReadFile(dst() + "/box/f248.txt"), QByteArray::number(248 * 7));
    // 249 and not 250, because the folder entry is not a file.
    EXPECT_EQ(FilesUnder(dst()).size(), 249);
    // An RGS asks for a relay, which a direct transfer must not do.
    EXPECT_FALSE(kim.CallsOf(QStringLiteral("SendRGS")).size());
}

TEST_F(SetupHubTest, ExactlyOneFullPageAsksOnceMoreAndEndsOn21)
{
    // 99 files and their folder are exactly 100 entries. A full page does not tell whether more
    // follow, so the receiver asks again from 100; the answer 21 then means the end of the list
    // and not a failure.
    RunCourse(Folder(99));
    ASSERT_EQ(recvController->CurrentStatus(), Status::Completed) << qPrintable(recvController->ErrorText());
    const QByteArrayList rlf = Lines(lee, "RLF");
    ASSERT_EQ(rlf.size(), 2);
    EXPECT_EQ(Fields(rlf[1], 2, 1), QByteArrayList{"100"});
    EXPECT_TRUE(lee.CallsOf(QStringLiteral("ReceiveRLF")).last().startsWith(QStringLiteral("ReceiveRLF 21 ")));
    EXPECT_EQ(recvController->Entries().size(), 100);
}

TEST_F(SetupHubTest, WhoeverCanListenIsConnectedTo)
{
    // The receiver cannot listen: IPI 4, the sender listens, the receiver connects.
    lee.CanListen = false;
    RunCourse({{"a.bin", RandomBytes(300000, 1)}});
    ASSERT_EQ(recvController->CurrentStatus(), Status::Completed) << qPrintable(recvController->ErrorText());
    // The first word after the call's name is the IPI code: the receiver reports 4, and the sender
    // answers with 2 once it is the one listening.
    EXPECT_EQ(lee.CallsOf(QStringLiteral("SendIPI")).first().section(' ', 1, 1), QStringLiteral("4"));
    EXPECT_EQ(kim.CallsOf(QStringLiteral("SendIPI")).first().section(' ', 1, 1), QStringLiteral("2"));
    // The comparison relies on RandomBytes giving the same bytes again for the same size and
    // second argument.
    EXPECT_EQ(ReadFile(dst() + "/a.bin"), RandomBytes(300000, 1));
    EXPECT_TRUE(kim.CallsOf(QStringLiteral("SendRGS")).isEmpty());
}

TEST_F(SetupHubTest, NeitherCanListenSoBothJoinTheRelay)
{
    lee.CanListen = false;
    kim.CanListen = false;
    RunCourse({{"r.bin", RandomBytes(700000, 2)}});
    ASSERT_EQ(recvController->CurrentStatus(), Status::Completed) << qPrintable(recvController->ErrorText());
    // Only the sender asks for a relay, and only once. It then sends CGS 10 and later CGS 11,
    // while the receiver answers with a CGS 10 of its own.
    EXPECT_EQ(kim.CallsOf(QStringLiteral("SendRGS")).size(), 1);
    const QStringList cgs = kim.CallsOf(QStringLiteral("SendCGS"));
    ASSERT_EQ(cgs.size(), 2);
    EXPECT_TRUE(cgs[0].startsWith(QStringLiteral("SendCGS 10 lee 3")));
    EXPECT_TRUE(cgs[1].startsWith(QStringLiteral("SendCGS 11 lee 3")));
    EXPECT_TRUE(lee.CallsOf(QStringLiteral("SendCGS")).first().startsWith(QStringLiteral("SendCGS 10 kim 3")));
    EXPECT_EQ(ReadFile(dst() + "/r.bin"), RandomBytes(700000, 2));
}

TEST_F(SetupHubTest, NoRelayServerEndsBothInError)
{
    lee.CanListen = false;
    kim.CanListen = false;
    // The relay request is refused with code 20. The sender passes that code on in its first CGS,
    // so the receiver ends in the error status as well.
    kim.RelayCode = "20";
    RunCourse({{"r.bin", "x"}});
    EXPECT_EQ(sendController->CurrentStatus(), Status::Error);
    EXPECT_EQ(recvController->CurrentStatus(), Status::Error);
    EXPECT_TRUE(kim.CallsOf(QStringLiteral("SendCGS")).first().startsWith(QStringLiteral("SendCGS 20")));
}

TEST_F(SetupHubTest, ACancelMidwayReachesThePeer)
{
    // The sender cancels once the receiver listens.
    kim.OnInvitation = nullptr;
    List({{"c.bin", "x"}}, false);
    sendController = std::make_unique<FileSendController>(kim, "lee");
    // Set before Start, so that answers for kim find the controller from the first message on.
    kim.Send = sendController.get();
    sendController->AddPaths({src() + "/c.bin"});
    lee.CanListen = true;
    sendController->Start(HubServerAddress, "W-KEY-2", QString(), 0, QByteArray());
    // recvController can still be null while this waits, so the pointer is tested before it is
    // used.
    ASSERT_TRUE(WaitUntil([&] { return recvController && recvController->ListComplete(); }, 10000));
    sendController->Cancel();
    // The receiver learns of the cancel through a message, so its status has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return recvController->CurrentStatus() == Status::Cancelled; }));
    EXPECT_EQ(sendController->CurrentStatus(), Status::Cancelled);
    EXPECT_TRUE(Lines(kim, "SMF").isEmpty()) << "an empty memo sends no SMF";
}

TEST_F(SetupHubTest, ASilentPeerEndsInTheErrorStatus)
{
    lee.Deliver = false; // the receiver's answers never arrive
    List({{"s.bin", "x"}}, false);
    sendController = std::make_unique<FileSendController>(kim, "lee");
    kim.Send = sendController.get();
    sendController->AddPaths({src() + "/s.bin"});
    sendController->Start(HubServerAddress, "W-KEY-3", QString(), 0, QByteArray());
    // The file session runs at its own pace; only the wait for the invitation's answer is cut short.
    ASSERT_TRUE(WaitUntil([&] { return sendController->CurrentStatus() == Status::Invited; }, 20000));
    // Shortened only after the status Invited is reached. Set earlier, 300 ms would also apply to
    // the file session and could end the course in the wrong step.
    sendController->SetStepTimeoutMs(300);
    ASSERT_TRUE(WaitUntil([&] { return sendController->CurrentStatus() == Status::Error; }, 5000));
    const QStringList lau = kim.CallsOf(QStringLiteral("SendLAU"));
    ASSERT_EQ(lau.size(), 2) << "it was waiting for the invitation's answer";
    EXPECT_TRUE(lau[0].startsWith(QStringLiteral("SendLAU 2 "))) << qPrintable(lau[0]);
    EXPECT_TRUE(lau[1].startsWith(QStringLiteral("SendLAU 3 "))) << "giving up cancels at the receiver";
}

TEST_F(SetupHubTest, AThirdUsersCommandsAreIgnored)
{
    recvController = std::make_unique<FileRecvController>(lee, "S1", "kim");
    lee.Recv = recvController.get();
    sendController = std::make_unique<FileSendController>(kim, "lee");
    // lee's controller expects kim and kim's expects lee. The commands are well formed and differ
    // from genuine ones in the sender's name, so ignoring them must rest on that name.
    recvController->ReceiveIPI("park", "2", "127.0.0.99", "", "6990");
    recvController->ReceiveCGS("park", "10", HubServerAddress.toUtf8(), "5");
    recvController->ReceiveLAU("park", "3");
    sendController->ReceiveCSP("park", "2");
    sendController->ReceiveIPI("park", "5", "", "", "");
    // Gives a wrongly triggered reply time to show up; checking at once could miss it.
    Serve(50);
    EXPECT_EQ(recvController->CurrentStatus(), Status::Idle);
    EXPECT_EQ(sendController->CurrentStatus(), Status::Idle);
    EXPECT_TRUE(lee.Calls.filter(QStringLiteral("Send")).isEmpty());
    EXPECT_TRUE(kim.Calls.filter(QStringLiteral("Send")).isEmpty());
    // A relay number that is no number ends the relay path with CGS 21.
    recvController->ReceiveCGS("kim", "10", HubServerAddress.toUtf8(), "x7");
    EXPECT_EQ(recvController->CurrentStatus(), Status::Error);
    EXPECT_TRUE(lee.CallsOf(QStringLiteral("SendCGS")).first().startsWith(QStringLiteral("SendCGS 21")));
}

TEST(FileTargetPathsTest, OnlySafeNamesInsideTheFolder)
{
    auto entry = [](qint64 index, qint64 parent, const char *type, const char *name) {
        TFileTransferInfo e;
        e.Index = index;
        e.ParentIndex = parent;
        e.Type = type;
        e.FileName = name;
        return e;
    };
    // Each index equals the position in the list, so results can be looked up by number. Entries 9
    // and 10 have harmless names but lie under the refused entries 5 and 2, which makes them
    // refused too.
    const QList<TFileTransferInfo> entries = {
        entry(0, -1, "D", "dir"),
        entry(1, 0, "", "ok.txt"),
        entry(2, -1, "", "..\\x"),
        entry(3, -1, "", "/etc/x"),
        entry(4, -1, "", "a/b"),
        entry(5, -1, "", ".."),
        entry(6, -1, "", ""),
        entry(7, -1, "", "."),
        entry(8, -1, "", "tab\there"),
        entry(9, 5, "", "orphan"),
        entry(10, 2, "", "under-bad"),
        entry(11, -1, "", "a\x7f"),
        entry(12, -1, "", "12:30 notes.txt"),
    };
    const auto out = FileRecvController::TargetPaths(entries, QStringLiteral("/tmp/recv"));
    EXPECT_EQ(out[0].Path, QStringLiteral("/tmp/recv/dir"));
    EXPECT_EQ(out[1].Path, QStringLiteral("/tmp/recv/dir/ok.txt"));
    // A colon is an ordinary character of a name here.
    EXPECT_EQ(out[12].Path, QStringLiteral("/tmp/recv/12:30 notes.txt"));
    // A refused entry stays in the result with an empty path. Dropping it would shift all later
    // positions, and the caller has to check for the empty path before writing.
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(out[i].Path.isEmpty()) << i;
}
