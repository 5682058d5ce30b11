// Receiving from a hostile peer: nothing lands outside the inbox, and a file of the same name stays
// as it was until a complete one replaces it.
#include "FileTransferTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString Host = QStringLiteral("hana");

// Codes a text as its byte count and the raw bytes, so "ab" becomes T=2"ab";. Nothing is escaped,
// which lets the tests send backslashes and control characters as they are.
QByteArray Text(const QByteArray &value)
{
    return "T=" + QByteArray::number(value.size()) + "\"" + value + "\";";
}

// A "putfile" announcing item of size, id 0.
QByteArray PutFile(const QByteArray &item, qint64 size, const QByteArray &to = QByteArray())
{
    // RE is the number of fields that follow: id, path, to and size. It has to be changed together
    // with them.
    return "FC=putfile;RE=4;id:I=;path:" + Text(item) + "to:" + Text(to) + "size:L=" + QByteArray::number(size) + ";";
}

// One "file" chunk; ends the file (with its attributes) and the item when last.
QByteArray Chunk(const QByteArray &item, const QByteArray &file, const QByteArray &data, qint64 at, bool last,
                 const QByteArray &to = QByteArray(), bool fileEnds = false)
{
    // Counts the fields as they are added, because RE must match them and stands in front. A last
    // chunk with data and no "to" has file, path, data, at, fattr and stop, so RE=6.
    QByteArray code = "file:" + Text(file) + "path:" + Text(item);
    int fields = 2;
    if (!to.isEmpty())
        code += "to:" + Text(to), ++fields;
    // An empty chunk carries neither data nor position. A position of 0 is written as an empty
    // number.
    if (!data.isEmpty()) {
        code += "data:S=" + QByteArray::number(data.size()) + "\"" + data + "\";at:L=" +
                (at ? QByteArray::number(at) : QByteArray()) + ";";
        fields += 2;
    }
    // Attributes end the file, "stop" ends the whole item. With fileEnds alone, a further file of
    // the same item may follow.
    if (last || fileEnds)
        code += "fattr:I=32;", ++fields;
    if (last)
        code += "stop:B=T;", ++fields;
    return "FC=file;RE=" + QByteArray::number(fields) + ";" + code;
}

// A module with an open channel and an inbox inside a sandbox folder. Everything the tests try to
// reach lies in that sandbox, so comparing its tree shows any stray write.
class FileTransferInbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox = dir.path();
        inbox = sandbox + QStringLiteral("/inbox");
        QDir().mkpath(inbox);
        WriteFile(sandbox + QStringLiteral("/target.txt"), "target");
        QDir().mkpath(sandbox + QStringLiteral("/outside"));
        // Both link targets are relative to the inbox, so they lead one level up: inbox/sub to the
        // outside folder and inbox/y.txt to target.txt.
        ASSERT_EQ(::symlink("../outside", QFile::encodeName(inbox + QStringLiteral("/sub")).constData()), 0);
        ASSERT_EQ(::symlink("../target.txt", QFile::encodeName(inbox + QStringLiteral("/y.txt")).constData()), 0);
        LogFileEvents(viewer, log);
        viewer.FileInboxPath = inbox + QStringLiteral("/");
        viewer.SetClient(&client);
        // Calling the handler directly opens the channel as if the gateway had reported it. What
        // that sends and logs is then thrown away, so each test sees only its own messages.
        viewer.HandleJoinedUsersGroup(nullptr, QStringLiteral("file"), Host);
        client.TakeSent();
        log.Take();
        // Taken after the links and folders are made, so later comparisons show only what the test
        // itself added.
        before = Tree(sandbox);
    }

    // Plays a message from the host. The parsed value is kept in a variable because the function
    // info handed on is obtained from it.
    void Feed(const QByteArray &code)
    {
        const auto value = TRmtValue::FromCode(code);
        ASSERT_TRUE(value && value->GetFunctionInfo()) << code.constData();
        viewer.HandleDataReceived(nullptr, Host, value->GetFunctionInfo());
    }

    QTemporaryDir dir;
    QString sandbox, inbox;
    QStringList before;
    RecordingPortalClient client{QStringLiteral("vera")};
    TRmtPFileTransfer viewer;
    EventLines log;
};

} // namespace

TEST_F(FileTransferInbox, NamesThatLeaveTheInboxAreRefusedWithAnError)
{
    // These cover steps to the parent at the start and inside a path, a drive letter, absolute
    // paths with either separator, the planted link "sub" with either separator, an empty path
    // part and a control character.
    const QByteArray names[] = {"..\\x", "C:\\x", "/etc/x", "a\\..\\..\\x", "\\x", "sub\\x", "sub/x", "a\\\\x", "x\x01"};
    for (const QByteArray &name : names) {
        // The announced item has a valid name, so it is accepted with "pfile"; the refusal must
        // come from the file name in the chunk. Each round therefore gives exactly two answers.
        Feed(PutFile("item", 4));
        Feed(Chunk("item", name, "evil", 0, true));
        const QStringList sent = client.TakeSent();
        ASSERT_EQ(sent.size(), 2) << name.constData();
        EXPECT_EQ(sent[0], QStringLiteral("user hana FC=pfile;RE=2;id:I=;path:T=4\"item\";"));
        EXPECT_EQ(sent[1], QStringLiteral("user hana FC=error;RE=2;file:") + QString::fromLatin1(Text(name)) +
                               QStringLiteral("msg:T=18\"Invalid file name!\";"))
            << name.constData();
    }
    EXPECT_EQ(Tree(sandbox), before);
    EXPECT_EQ(ReadFile(sandbox + QStringLiteral("/target.txt")), "target");
    EXPECT_TRUE(Tree(sandbox + QStringLiteral("/outside")).isEmpty());
}

TEST_F(FileTransferInbox, AFileGrowsAsideAndReplacesItsNamesakeOnlyWhenComplete)
{
    // The namesake must keep its old content between the two chunks. The second chunk's position,
    // 3, is the number of bytes already received, and its "stop" triggers the replacement.
    WriteFile(inbox + QStringLiteral("/keep.txt"), "old");
    Feed(PutFile("keep.txt", 6));
    Feed(Chunk("keep.txt", "keep.txt", "abc", 0, false));
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/keep.txt")), "old");
    Feed(Chunk("keep.txt", "keep.txt", "def", 3, true));
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/keep.txt")), "abcdef");

    // A link planted in the inbox is replaced, never written through.
    Feed(PutFile("y.txt", 3));
    Feed(Chunk("y.txt", "y.txt", "new", 0, true));
    EXPECT_EQ(ReadFile(sandbox + QStringLiteral("/target.txt")), "target");
    EXPECT_FALSE(QFileInfo(inbox + QStringLiteral("/y.txt")).isSymLink());
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/y.txt")), "new");

    // Folders of an item are made below the inbox; an empty file is created empty.
    Feed(PutFile("dir", 3));
    // This chunk ends its file but not the item, so the empty file can follow under the same
    // announcement. The announced 3 bytes are all in z.txt, and the backslashes become folders.
    Feed(Chunk("dir", "dir\\deep\\z.txt", "zzz", 0, false, QByteArray(), true));
    Feed(Chunk("dir", "dir\\empty", QByteArray(), 0, true));
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/dir/deep/z.txt")), "zzz");
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/dir/empty")), "");
    EXPECT_EQ(client.TakeSent().filter(QStringLiteral("error")), QStringList());
    const QStringList events = log.Take();
    EXPECT_TRUE(events.contains(QStringLiteral("WriteStart hana keep.txt [] 6")));
    EXPECT_TRUE(events.contains(QStringLiteral("Write hana keep.txt [] 3")));
    EXPECT_TRUE(events.contains(QStringLiteral("WriteStop hana keep.txt [] 3")));
    // No name with ".part" may remain once the items are complete.
    EXPECT_FALSE(Tree(inbox).join(' ').contains(QStringLiteral(".part")));
}

TEST_F(FileTransferInbox, BytesPastWhatArrivedOrWasAnnouncedAndCancelsLeaveNothing)
{
    WriteFile(inbox + QStringLiteral("/a.txt"), "old");
    // "at" past the bytes received so far.
    Feed(PutFile("a.txt", 100));
    // Five bytes have arrived, so the next chunk may start at 5. It claims 10 and is refused,
    // although the file would still be well below the announced 100.
    Feed(Chunk("a.txt", "a.txt", "12345", 0, false));
    Feed(Chunk("a.txt", "a.txt", "67890", 10, true));
    // More than the announced size.
    Feed(PutFile("b.txt", 4));
    Feed(Chunk("b.txt", "b.txt", "123456789", 0, true));
    // A file without an announcement.
    Feed(Chunk("c.txt", "c.txt", "123", 0, true));
    // One refusal for each of the three cases: the gap, the nine bytes against four announced, and
    // the missing announcement.
    EXPECT_EQ(client.TakeSent().filter(QStringLiteral("Invalid file name!")).size(), 3);
    // Cancelled and closed transfers remove what they began.
    Feed(PutFile("d.txt", 10));
    Feed(Chunk("d.txt", "d.txt", "12345", 0, false));
    // The sender's own "abort" ends d.txt half way; e.txt is ended below by the host leaving the
    // group.
    Feed("FC=filecmd;RE=4;c:S=5\"abort\";file:T=5\"d.txt\";to:T=;size:L=10;");
    Feed(PutFile("e.txt", 10));
    Feed(Chunk("e.txt", "e.txt", "12345", 0, false));
    viewer.HandleLeftUsersGroup(nullptr, QStringLiteral("file"), Host);

    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/a.txt")), "old");
    // Only a.txt was added after the tree was recorded, so it alone is expected on top, and it
    // still holds the old content.
    QStringList expected = before;
    expected << QStringLiteral("inbox/a.txt");
    expected.sort();
    EXPECT_EQ(Tree(sandbox), expected);
}

TEST_F(FileTransferInbox, DestinationsNeedTheRightAnExistingFolderAndAnInbox)
{
    const QByteArray elsewhere = QFile::encodeName(sandbox + QStringLiteral("/outside"));
    // Without the upload-anywhere right "to" is ignored: the inbox receives.
    Feed(PutFile("t.txt", 1, elsewhere));
    Feed(Chunk("t.txt", "t.txt", "1", 0, true, elsewhere));
    EXPECT_EQ(ReadFile(inbox + QStringLiteral("/t.txt")), "1");
    // The same kind of transfer now lands in the named folder, and the events show that folder in
    // brackets where the inbox gives an empty pair.
    viewer.SetRight(TRmtFileRight::UploadAnywhere, false, true);
    Feed(PutFile("u.txt", 1, elsewhere));
    Feed(Chunk("u.txt", "u.txt", "2", 0, true, elsewhere));
    EXPECT_EQ(ReadFile(sandbox + QStringLiteral("/outside/u.txt")), "2");
    EXPECT_TRUE(log.Take().contains(QStringLiteral("WriteStop hana u.txt [") + QString::fromLatin1(elsewhere) + "] 1"));
    // The missing folder is not created. The refusal comes with the announcement already, and its
    // "file" field holds the destination, not v.txt.
    Feed(PutFile("v.txt", 1, elsewhere + "/none"));
    EXPECT_EQ(client.TakeSent().last(),
              QStringLiteral("user hana FC=error;RE=2;file:") + QString::fromLatin1(Text(elsewhere + "/none")) +
                  "msg:T=18\"Invalid file name!\";");

    // No inbox, nothing received.
    viewer.FileInboxPath.clear();
    Feed(PutFile("w.txt", 1));
    EXPECT_EQ(client.TakeSent(), QStringList({"user hana FC=error;RE=2;file:T=5\"w.txt\";msg:T=16\"No inbox folder!\";"}));
    // A chunk sent in spite of the refusal must not be written. The root folder is checked as
    // well, since an empty inbox path in front of a name would point there.
    Feed(Chunk("w.txt", "w.txt", "1", 0, true));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/w.txt")));
    EXPECT_FALSE(QFile::exists(inbox + QStringLiteral("/w.txt")));
}
