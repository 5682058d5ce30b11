// The file transfer UI link: batch counters on both sides, the computed speed and times on an
// injected tick clock, its refusals, and a link closed while the module is calling it.
#include "FileTransferTestSupport.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Modules/RmtPFileTransferUI.h"

#include <gtest/gtest.h>

namespace {

// Runs the step and returns the message of the ERmtError it throws, or "no error" when it returns
// normally. Exceptions of other types aren't caught here and surface as a failure of the calling
// test.
QString ErrorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const ERmtError &e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(FileTransferUI, SendingCountersFollowABatchAndTimesComeFromTheTickClock)
{
    TRmtPFileTransferUI ui;
    quint32 now = 1000;
    // The lambda captures now by reference, so assigning to it moves the clock. Ticks count
    // milliseconds: going from 1000 to 3000 reads as 2 seconds further down.
    ui.TickCount = [&] { return now; };
    QStringList firsts;
    // The handler has to see the flag while it is still set for the first item; once the starts
    // are done it reads false.
    ui.OnSendStart = [&](TRmtPFileTransferUI *u) { firsts << (u->Send_FirstTime ? "first" : "next"); };

    EXPECT_EQ(ui.Send_TotalTime(), QStringLiteral("00:00:00"));
    ui.Call_ReadStart(nullptr, QStringLiteral("a"), QStringLiteral("/src/"), 300000);
    ui.Call_ReadStart(nullptr, QStringLiteral("b"), QStringLiteral("/src/"), 100000);
    ui.Call_ReadStart(nullptr, QStringLiteral("a"), QStringLiteral("/src/"), 100);
    EXPECT_EQ(firsts, QStringList({"first", "next", "next"}));
    EXPECT_FALSE(ui.Send_FirstTime);
    EXPECT_EQ(ui.Send_FileCount, 3);
    // The total sums the announced sizes, 300000 + 100000 + 100, and the repeated name "a" adds to
    // it like a new item.
    EXPECT_EQ(ui.Send_BytesTotal, 400100);
    EXPECT_EQ(ui.Send_StartTime, 1000u);
    now = 3000;
    // Nothing confirmed yet: no remaining time.
    EXPECT_EQ(ui.Send_ETA(), QString());
    ui.Call_Read(nullptr, QStringLiteral("a"), QStringLiteral("/src/"), 100000);
    EXPECT_EQ(ui.Send_FileOut, 100000);
    // Both announcements of "a" share one entry, so its size is 300000 + 100 and not just the
    // latest 100.
    EXPECT_EQ(ui.Send_FileSize, 300100);
    ui.Call_ReadUpdate(nullptr);
    // 100000 bytes in 2 s: 400 kbit/s, 300100 bytes left at 50000 bytes/s.
    EXPECT_EQ(ui.Send_KBit(), 400);
    EXPECT_EQ(ui.Send_ETA(), QStringLiteral("00:00:06"));
    EXPECT_EQ(ui.Send_TotalTime(), QStringLiteral("00:00:02"));
    // "a" counts twice: its totals are corrected only when both ended.
    ui.Call_ReadStop(nullptr, QStringLiteral("a"), QStringLiteral("/src/"), 0);
    EXPECT_EQ(ui.Send_BytesTotal, 400100);
    // With the second stop "a" is finished: 300100 bytes were announced and 100000 were read, so
    // the total drops by 200100, from 400100 to 200000.
    ui.Call_ReadStop(nullptr, QStringLiteral("a"), QStringLiteral("/src/"), 0);
    EXPECT_EQ(ui.Send_BytesTotal, 200000);
    // Cancelling the last item brings the count to 0 but leaves the total standing. The batch is
    // cleared by the next Call_ReadUpdate, which is why the start time and total are checked as 0
    // only after it.
    ui.Call_ReadCancel(nullptr, QStringLiteral("b"), QStringLiteral("/src/"), 100000);
    EXPECT_EQ(ui.Send_FileCount, 0);
    EXPECT_EQ(ui.Send_BytesTotal, 200000);
    ui.Call_ReadUpdate(nullptr);
    EXPECT_EQ(ui.Send_StartTime, 0u);
    EXPECT_EQ(ui.Send_BytesTotal, 0);
}

TEST(FileTransferUI, ReceivingNeedsAnAnnouncedItemAndANameAndEndsWithTheLastItem)
{
    TRmtPFileTransferUI ui;
    ui.TickCount = [] { return quint32(50); };
    int stops = 0;
    ui.OnRecvStop = [&](TRmtPFileTransferUI *) { ++stops; };
    // A write without a name is refused before anything is counted, so the completed bytes stay 0.
    EXPECT_EQ(ErrorOf([&] { ui.Call_Write(nullptr, QString(), QString(), 5); }), QStringLiteral("Folder undefined"));
    EXPECT_EQ(ui.Recv_BytesComplete, 0);
    EXPECT_EQ(ErrorOf([&] { ui.Call_Write(nullptr, QStringLiteral("x"), QString(), 5); }),
              QStringLiteral("File \"x\" not initialized for upload."));
    // An item of size 0 still counts as one of the batch, and its stop brings the count from 2 to
    // 1.
    ui.Call_WriteStart(nullptr, QStringLiteral("zero"), QStringLiteral("C:\\to"), 0);
    EXPECT_EQ(ui.Recv_ToFolder, QStringLiteral("C:\\to"));
    ui.Call_WriteStart(nullptr, QStringLiteral("y"), QString(), 10);
    ui.Call_WriteStop(nullptr, QStringLiteral("zero"), QString(), 0);
    EXPECT_EQ(ui.Recv_FileCount, 1);
    ui.Call_Write(nullptr, QStringLiteral("y"), QString(), 4);
    EXPECT_EQ(ui.Recv_FileIn, 4);
    // The 6 bytes given with the stop complete the 10 announced for "y", after the 4 already
    // written. Unlike the sending side, this side clears its counters in the stop itself, without
    // an update call.
    ui.Call_WriteStop(nullptr, QStringLiteral("y"), QString(), 6);
    EXPECT_EQ(stops, 2);
    // The batch ended with its last item.
    EXPECT_EQ(ui.Recv_StartTime, 0u);
    EXPECT_EQ(ui.Recv_BytesComplete, 0);
}

TEST(FileTransferUI, OpenCountsAndALinkClosedDuringACallLogsOutAfterIt)
{
    RecordingPortalClient client{QStringLiteral("vera")};
    TRmtPFileTransfer module;
    module.SetClient(&client);
    TRmtPFileTransferUI ui;
    QStringList events;
    ui.OnOpen = [&](TRmtPFileTransferUI *) { events << "open"; };
    ui.OnClose = [&](TRmtPFileTransferUI *) { events << "close"; };
    ui.OnLogOut = [&](TRmtPFileTransferUI *) { events << "logout"; };
    // The name must come first because the module finds a link by its user name, as the HoldUI
    // calls below do. For the same reason the name can't be cleared while the link stands.
    EXPECT_EQ(ErrorOf([&] { ui.SetModule(&module); }), QStringLiteral("Set \"UserName\" before linking to RmtPFileTransfer"));
    ui.SetUserName(QStringLiteral("hana"));
    ui.SetModule(&module);
    EXPECT_EQ(ErrorOf([&] { ui.SetUserName(QString()); }),
              QStringLiteral("Can not clear \"UserName\" while linked to RmtPFileTransfer"));
    // Opens are counted: two opens raise one "open" event, and the link stays active until the
    // second close, which raises the one "close".
    ui.Call_Open(nullptr);
    ui.Call_Open(nullptr);
    ui.Call_Close(nullptr);
    EXPECT_TRUE(ui.Active());
    ui.Call_Close(nullptr);
    EXPECT_EQ(events, QStringList({"open", "close"}));

    // The module holds the link while it calls it; closing then waits for the release.
    ASSERT_EQ(module.HoldUI(QStringLiteral("hana")), &ui);
    // False means the close is pending. The leave message has already gone out and HoldUI no
    // longer finds the link, but "logout" comes only when ReleaseUI gives back the earlier hold.
    EXPECT_FALSE(ui.UnlinkAndClose(nullptr));
    EXPECT_EQ(client.TakeSent(), QStringList({"leave file hana"}));
    EXPECT_EQ(module.HoldUI(QStringLiteral("hana")), nullptr);
    module.ReleaseUI(&ui);
    EXPECT_EQ(events.last(), QStringLiteral("logout"));
    EXPECT_TRUE(ui.UnlinkAndClose(nullptr));

    // A second link for the same user takes the place of the first.
    TRmtPFileTransferUI first, second;
    first.SetUserName(QStringLiteral("chul"));
    second.SetUserName(QStringLiteral("chul"));
    first.SetModule(&module);
    second.SetModule(&module);
    EXPECT_EQ(first.Module(), nullptr);
    EXPECT_EQ(module.HoldUI(QStringLiteral("chul")), &second);
    // Each successful HoldUI needs its ReleaseUI, or a later close of this link would stay
    // pending.
    module.ReleaseUI(&second);
}
