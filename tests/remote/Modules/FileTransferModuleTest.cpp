// The file transfer module against a recording portal client: the send queue and its budgets,
// cancelling, and what a hostile peer can and cannot make it write.
#include "FileTransferTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString Host = QStringLiteral("hana");
const QString Viewer = QStringLiteral("vera");

// Hands a coded message to the module as if the named user had sent it, so one helper can play the
// viewer's peer as well as the host's.
void Feed(TRmtPFileTransfer &module, const QString &from, const QByteArray &code)
{
    const auto value = TRmtValue::FromCode(code);
    ASSERT_TRUE(value && value->GetFunctionInfo()) << code.constData();
    module.HandleDataReceived(nullptr, from, value->GetFunctionInfo());
}

// "file size" of a sent "file" message, with " stop" when it ends the item.
QString Chunk(const QString &entry)
{
    // A recorded entry reads "user hana FC=...", so the code begins at the third word; spaces
    // inside it are kept. The result is short enough to compare, for example "big.bin 45200 stop".
    const QString code = entry.section(QLatin1Char(' '), 2, -1);
    const auto value = TRmtValue::FromCode(code.toLatin1());
    TRmtFunctionInfo *call = value ? value->GetFunctionInfo() : nullptr;
    // Any other message comes back as a text that no expected chunk equals, so a stray message
    // fails the comparison and shows itself in the output.
    if (!call || call->FunctionName != QStringLiteral("file"))
        return QStringLiteral("not a chunk: ") + entry;
    QString text = QStringLiteral("%1 %2").arg(call->GetText(QStringLiteral("file"))).arg(call->GetString(QStringLiteral("data")).size());
    if (call->GetBoolean(QStringLiteral("stop")))
        text += QStringLiteral(" stop");
    return text;
}

// A viewer whose channel to the host is already open. The recording client keeps what would be
// sent, and time passes only through DoSendCycle, so each test controls how far a transfer gets.
class FileTransferModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        src = dir.path() + QStringLiteral("/src");
        LogFileEvents(viewer, viewerLog);
        viewer.SetClient(&viewerClient);
        viewer.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Host);
        // With nothing waiting to be sent, opening the channel must send no message.
        ASSERT_EQ(viewerClient.TakeSent(), QStringList());
        viewerLog.Take();
    }

    // Runs send cycles, one list of chunks per cycle that sent any.
    QList<QStringList> Cycles(int count)
    {
        // Cycles that sent nothing are left out, so an index into the result counts sending cycles
        // and not calls.
        QList<QStringList> cycles;
        for (int i = 0; i < count; ++i) {
            viewerClient.DoSendCycle(nullptr);
            QStringList chunks;
            for (const QString &entry : viewerClient.TakeSent())
                chunks << Chunk(entry);
            if (!chunks.isEmpty())
                cycles << chunks;
        }
        return cycles;
    }

    QTemporaryDir dir;
    QString src;
    RecordingPortalClient viewerClient{Viewer};
    TRmtPFileTransfer viewer;
    EventLines viewerLog;
};

} // namespace

TEST_F(FileTransferModule, TheLastStartedItemGoesFirstWithinBothBudgets)
{
    // Three files of 20000 bytes make one item of 60000, since a folder is sent as a single item.
    // The big file is 250000 bytes.
    for (int i = 1; i <= 3; ++i)
        WriteFile(src + QStringLiteral("/small/f%1").arg(i), Pattern(20000));
    WriteFile(src + QStringLiteral("/big.bin"), Pattern(250000));
    viewer.Send(Host, src + QStringLiteral("/small"), QString(), nullptr);
    // The path is split at the backslash too: the item is named big.bin, and the events later show
    // the folder with that same closing separator. Ids count up from 0 in the order of the Send
    // calls.
    viewer.Send(Host, src + QStringLiteral("\\big.bin"), QStringLiteral("C:\\dest"), nullptr);
    EXPECT_EQ(viewerClient.TakeSent(),
              QStringList({"user hana FC=putfile;RE=4;id:I=;path:T=5\"small\";to:T=;size:L=60000;",
                           "user hana FC=putfile;RE=4;id:I=1;path:T=7\"big.bin\";to:T=7\"C:\\dest\";size:L=250000;"}));
    // A "pfile" that names another item, or an id never given, starts nothing.
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=;path:T=7\"big.bin\";");
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=7;path:T=5\"small\";");
    EXPECT_EQ(viewer.ActiveSends(), 0);
    // Sending starts with the peer's "pfile", not with Send. The big file is answered last, and so
    // it goes first.
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=;path:T=5\"small\";");
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=1;path:T=7\"big.bin\";");
    ASSERT_EQ(viewer.ActiveSends(), 2);

    // 250000 is two times 102400 plus 45200. The third cycle adds one small file to those 45200
    // bytes, 65200 together, and the fourth sends the other two, 40000. Six calls but four results
    // show that the queue then runs dry.
    const QList<QStringList> cycles = Cycles(6);
    ASSERT_EQ(cycles.size(), 4) << cycles.size();
    // A large file takes the whole budget; once it ends, small files share a cycle until more
    // than half the budget less the minimum was read.
    EXPECT_EQ(cycles[0], QStringList({"big.bin 102400"}));
    EXPECT_EQ(cycles[1], QStringList({"big.bin 102400"}));
    EXPECT_EQ(cycles[2].first(), QStringLiteral("big.bin 45200 stop"));
    ASSERT_EQ(cycles[2].size(), 2);
    // Only the size is checked, so the test does not depend on the order in which the folder's
    // files are read.
    EXPECT_TRUE(cycles[2][1].endsWith(QStringLiteral(" 20000"))) << cycles[2][1].toStdString();
    EXPECT_EQ(cycles[3].size(), 2);
    EXPECT_TRUE(cycles[3].last().endsWith(QStringLiteral(" 20000 stop"))) << cycles[3].last().toStdString();
    EXPECT_EQ(viewer.ActiveSends(), 0);

    const QStringList events = viewerLog.Take();
    EXPECT_EQ(events.filter(QStringLiteral("ReadStart")),
              QStringList({"ReadStart hana small [" + src + "/] 60000", "ReadStart hana big.bin [" + src + "\\] 250000"}));
    // One stop for each item; the three files inside "small" do not log their own.
    EXPECT_EQ(events.filter(QStringLiteral("ReadStop")).size(), 2);
    // One progress update per cycle that sent, the last in the cycle after the end.
    EXPECT_EQ(events.filter(QStringLiteral("ReadUpdate")).size(), 4);
}

TEST_F(FileTransferModule, EmptyFoldersAndEmptyFilesEndAtOnceAndCancelsReportTheWholeSize)
{
    QDir().mkpath(src + QStringLiteral("/empty"));
    WriteFile(src + QStringLiteral("/zero"), QByteArray());
    WriteFile(src + QStringLiteral("/big.bin"), Pattern(250000));
    // The three sends get the ids 0, 1 and 2, which the "pfile" answers below must repeat together
    // with the name.
    viewer.Send(Host, src + QStringLiteral("/empty"), QString(), nullptr);
    viewer.Send(Host, src + QStringLiteral("/zero"), QString(), nullptr);
    viewer.Send(Host, src + QStringLiteral("/big.bin"), QString(), nullptr);
    viewerClient.TakeSent();
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=;path:T=5\"empty\";");
    viewerClient.DoSendCycle(nullptr);
    // An empty folder has no file to name, so a single message with the item's path and "stop"
    // ends it.
    EXPECT_EQ(viewerClient.TakeSent(), QStringList({"user hana FC=file;RE=2;path:T=5\"empty\";stop:B=T;"}));
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=1;path:T=4\"zero\";");
    viewerClient.DoSendCycle(nullptr);
    const QStringList zero = viewerClient.TakeSent();
    ASSERT_EQ(zero.size(), 1);
    // The age is the time at which the file was written just now, so only the parts around it are
    // compared. Neither data nor position is sent, which leaves five fields.
    EXPECT_TRUE(zero[0].startsWith(QStringLiteral("user hana FC=file;RE=5;file:T=4\"zero\";path:T=4\"zero\";fage:D=")))
        << zero[0].toStdString();
    EXPECT_TRUE(zero[0].endsWith(QStringLiteral(";fattr:I=32;stop:B=T;"))) << zero[0].toStdString();

    // One cycle sends the first part, so the cancel below meets a transfer that is already
    // running.
    Feed(viewer, Host, "FC=pfile;RE=2;id:I=2;path:T=7\"big.bin\";");
    viewerClient.DoSendCycle(nullptr);
    viewerClient.TakeSent();
    viewerLog.Take();
    // The destination given here differs from the empty one passed to Send; the transfer ends all
    // the same, and the text is passed on in the "abort". The size reported is the item's full
    // 250000, not what is left after the first part.
    viewer.CancelSend(Host, src + QStringLiteral("/big.bin"), QStringLiteral("to"), nullptr);
    EXPECT_EQ(viewerClient.TakeSent(), QStringList({"user hana FC=filecmd;RE=4;c:S=5\"abort\";file:T=7\"big.bin\";"
                                                    "to:T=2\"to\";size:L=250000;"}));
    EXPECT_EQ(viewerLog.Take(), QStringList({"ReadCancel hana big.bin [" + src + "/] 250000"}));
    EXPECT_EQ(viewer.ActiveSends(), 0);
    // Further cycles must not send anything more of the cancelled item.
    viewerClient.DoSendCycle(nullptr);
    viewerClient.DoSendCycle(nullptr);
    EXPECT_EQ(viewerClient.TakeSent(), QStringList());
    viewerLog.Take();

    // The peer's "cancel" is answered with "abort"; its "abort" reaches the receiving events.
    Feed(viewer, Host, "FC=filecmd;RE=3;c:S=6\"cancel\";file:T=4\"none\";to:T=;");
    EXPECT_EQ(viewerClient.TakeSent(),
              QStringList({"user hana FC=filecmd;RE=4;c:S=5\"abort\";file:T=4\"none\";to:T=;size:L=;"}));
    // The 77 in the event comes straight from the message, since nothing named "x" is being
    // received.
    Feed(viewer, Host, "FC=filecmd;RE=4;c:S=5\"abort\";file:T=1\"x\";to:T=3\"C:\\\";size:L=77;");
    EXPECT_EQ(viewerLog.Take(), QStringList({"WriteCancel hana x [] 77"}));
}

TEST_F(FileTransferModule, ChannelsOpenOnlyWithRightsAndTheViewerAnswersNoFetchOrList)
{
    // Pending sends ask for the channel each time and go out once it opens.
    RecordingPortalClient client{Viewer};
    // A module of its own, because the fixture's channel is open already and this test needs one
    // that is still closed.
    TRmtPFileTransfer module;
    EventLines log;
    LogFileEvents(module, log);
    module.SetClient(&client);
    module.SetRight(TRmtFileRight::Browse, false, false);
    module.SetRight(TRmtFileRight::Browse, true, false);
    WriteFile(src + QStringLiteral("/x.txt"), "0123456789");
    // Each Send over a closed channel repeats the request "files" and keeps its item waiting. When
    // the join is reported, both announcements go out, hence two messages.
    module.Send(Host, src + QStringLiteral("/x.txt"), QString(), nullptr);
    module.Send(Host, src + QStringLiteral("/x.txt"), QString(), nullptr);
    EXPECT_EQ(client.TakeSent(), QStringList({"user hana FC=files;RE=0;", "user hana FC=files;RE=0;"}));
    module.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Host);
    EXPECT_EQ(client.TakeSent().size(), 2);
    EXPECT_EQ(log.Take().first(), QStringLiteral("Open hana"));

    // The viewer neither hands files out on request nor lists its folders; "error" only counts
    // over an open channel.
    Feed(module, Host, "FC=getfile;RE=2;file:T=11\"/etc/passwd\";to:T=;");
    Feed(module, Host, "FC=filecmd;RE=2;c:S=4\"list\";file:T=1\"/\";");
    // The sender has no channel, so its message is dropped without an event. The same message from
    // the host is logged below.
    Feed(module, QStringLiteral("mallory"), "FC=error;RE=2;file:T=1\"x\";msg:T=3\"bad\";");
    EXPECT_EQ(client.TakeSent(), QStringList());
    EXPECT_EQ(log.Take(), QStringList());
    Feed(module, Host, "FC=error;RE=2;file:T=1\"x\";msg:T=3\"bad\";");
    EXPECT_EQ(log.Take(), QStringList({"Error x bad"}));

    // A host without a query handler refuses; with rights off it refuses as well.
    RecordingPortalClient hostClient{Host};
    TRmtPFileTransfer host;
    host.BeTheHost = true;
    host.SetClient(&hostClient);
    // Without a handler for the access question the request is left unanswered; the host does not
    // add the viewer to the group.
    Feed(host, Viewer, "FC=files;RE=0;");
    EXPECT_EQ(hostClient.TakeSent(), QStringList());
    host.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
    Feed(host, Viewer, "FC=files;RE=0;");
    EXPECT_EQ(hostClient.TakeSent(), QStringList({"add file vera"}));
    // Adding the viewer is only a request to the gateway. This call stands for the gateway's
    // report that the viewer has joined, after which the host serves its requests.
    host.HandleUserJoinedMyGroup(nullptr, QStringLiteral("file"), Viewer);
    WriteFile(src + QStringLiteral("/y.txt"), "abc");
    // The length counts the bytes of the encoded folder plus the 6 of "/y.txt". The host answers
    // the fetch with an ordinary announcement and passes the requested destination on.
    Feed(host, Viewer, "FC=getfile;RE=2;file:T=" + QByteArray::number(QFile::encodeName(src).size() + 6) + "\"" +
                           QFile::encodeName(src) + "/y.txt\";to:T=3\"C:\\\";");
    EXPECT_EQ(hostClient.TakeSent(), QStringList({"user vera FC=putfile;RE=4;id:I=;path:T=5\"y.txt\";to:T=3\"C:\\\";size:L=3;"}));
    host.Close(Viewer, nullptr);
    EXPECT_EQ(hostClient.TakeSent(), QStringList({"remove file vera"}));
}

// Follows rights from SetRight to the stored keys, from received parameters back into the module,
// and on to the file commands they refuse.
TEST_F(FileTransferModule, RightsAreStoredUnderTheirKeysAndLoadedBackFromTwoFieldsOn)
{
    RecordingPortalClient client{Viewer};
    TRmtPFileTransfer module;
    module.SetClient(&client);
    // With this switched on, a change of a right is also sent as a "store" message.
    module.GwStoreParams = true;
    // The key tells both the form and the direction: a right taken away is stored with "No" in
    // front, one of the super form carries "Super", and the value is true in both cases.
    module.SetRight(TRmtFileRight::Browse, false, false);
    module.SetRight(TRmtFileRight::UploadAnywhere, true, true);
    module.SetRight(TRmtFileRight::FolderDelete, false, false); // unchanged: not stored
    EXPECT_EQ(client.TakeSent(), QStringList({"store NoBrowseFiles B=T;", "store SuperUploadAnywhere B=T;"}));

    TRmtValue single;
    // A record with a single field is ignored, so FileDelete stays off although the field grants
    // it.
    single.NewRecord()->SetBoolean(QStringLiteral("FileDelete"), true);
    module.HandleParams(nullptr, &single);
    EXPECT_FALSE(module.GetRight(TRmtFileRight::FileDelete, false));
    TRmtValue two;
    // With two fields the record is applied. Keys match regardless of case, and
    // "NoSuperDownloadFiles" set to true switches the super form of Download off.
    two.NewRecord()->SetBoolean(QStringLiteral("filedelete"), true);
    two.GetRecord()->SetBoolean(QStringLiteral("NoSuperDownloadFiles"), true);
    module.HandleParams(nullptr, &two);
    EXPECT_TRUE(module.GetRight(TRmtFileRight::FileDelete, false));
    EXPECT_FALSE(module.GetRight(TRmtFileRight::Download, true));
    // Rights loaded from parameters are not stored again, although storing is switched on.
    EXPECT_EQ(client.TakeSent(), QStringList());

    // Refused file commands are answered with their texts.
    module.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Host);
    module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
    module.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Host);
    client.TakeSent();
    WriteFile(src + QStringLiteral("/f"), "x");
    const QByteArray folder = QFile::encodeName(src);
    const QByteArray file = folder + "/f";
    const auto text = [](const QByteArray &value) { return "T=" + QByteArray::number(value.size()) + "\"" + value + "\";"; };
    // Whether a path is a folder or a file decides which right is asked for: deleting the folder
    // is refused while deleting the file inside it is allowed.
    Feed(module, Host, "FC=filecmd;RE=2;c:S=3\"del\";file:" + text(folder));
    Feed(module, Host, "FC=filecmd;RE=3;c:S=3\"mov\";file:" + text(file) + "new:" + text(file + "2"));
    Feed(module, Host, "FC=filecmd;RE=3;c:S=3\"ren\";file:" + text(folder) + "new:" + text(folder + "2"));
    Feed(module, Host, "FC=filecmd;RE=2;c:S=2\"md\";dir:" + text(folder + "/new"));
    Feed(module, Host, "FC=filecmd;RE=2;c:S=3\"del\";file:" + text(file));
    const QStringList sent = client.TakeSent();
    // Five commands give four answers, in the order sent; the delete that succeeds sends none.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_TRUE(sent[0].endsWith("msg:T=27\"Delete folders not allowed!\";"));
    EXPECT_TRUE(sent[1].endsWith("msg:T=23\"Move files not allowed!\";"));
    EXPECT_TRUE(sent[2].endsWith("msg:T=27\"Rename folders not allowed!\";"));
    EXPECT_TRUE(sent[3].endsWith("msg:T=27\"Create folders not allowed!\";"));
    // File delete was granted above.
    EXPECT_FALSE(QFile::exists(src + QStringLiteral("/f")));
    // The refused delete and rename must both have left the folder in place.
    EXPECT_TRUE(QFileInfo(src).isDir());
}
