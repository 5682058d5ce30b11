// A note, chat line or file transfer the store answered true for survives a kill at any moment,
// whole; none is left in part. The test binary runs itself as the writer and kills it with SIGKILL.

#include "NoteFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cstdio>

namespace {

// Starts a second copy of the test binary that saves notes, chat lines and file transfers in a
// loop, and kills it at a random moment, three times over one folder. The copy prints a line only
// after the store has answered true, so the parent learns from the pipe what was promised. The
// parent then reads the database directly: what was printed must be there, and what is there must
// have all its parts. The two processes share two environment variables, the printed lines and one
// counting rule, so codes or counts changed in the writer must be changed in the queries too.
const char *WriterDirVariable = "ORLIN_NOTE_WRITER_DIR";
const char *WriterRoundVariable = "ORLIN_NOTE_WRITER_ROUND";

// The recipients of note i: one to three.
int RecipientCount(int i)
{
    // The count follows from the number alone (0, 1, 2, 3 give 1, 2, 3, 1), so the checks can work
    // out how many rows a note needs without the writer reporting it.
    return 1 + i % 3;
}

// Only run by NoteCrashTest below, as its own process.
TEST(NoteCrashWriter, DISABLED_StoresNotesUntilKilled)
{
    const QString dir = qEnvironmentVariable(WriterDirVariable);
    // Running disabled tests by hand leaves the variable unset; stopping here keeps the store from
    // being opened under "/".
    ASSERT_FALSE(dir.isEmpty());
    // The round becomes part of each session code, so the three writers never reuse a key in the
    // file they share.
    const int round = qEnvironmentVariableIntValue(WriterRoundVariable);
    // The user id decides the file name: the parent later opens history/WRITER.db under this
    // folder.
    TDmHistory history([] { return QStringLiteral("writer"); }, {dir + QStringLiteral("/"), QString()});
    history.Logon();
    ASSERT_TRUE(history.IsOpen());
    // In CP949 one repeat takes 5 bytes (two Hangul of 2 bytes and a space), so 60 repeats take
    // 300 and the closing zero byte makes 301, the length the note query asks for. Change the text
    // and that number must change with it.
    const QString body = QStringLiteral("본문 ").repeated(60);
    // The limit is only a backstop: the parent waits for at most 64 notes before it kills this
    // process.
    for (int i = 0; i < 100000; ++i) {
        TMsgPacketData data;
        data.SenderID = "org.kim";
        data.SessionCode = "S" + QByteArray::number(round);
        data.UniqueCode = "N" + QByteArray::number(i);
        data.Packet = "MES " + data.UniqueCode + ' ' + QByteArray(200, 'p');
        TRcvUserInfoList recipients;
        for (int r = 0; r < RecipientCount(i); ++r)
            recipients.append({QStringLiteral("r%1").arg(r), QStringLiteral("수신%1").arg(r), QStringLiteral("R")});
        if (history.SaveInRecvMSG(data, recipients, QStringLiteral("제목 %1").arg(i),
                                  QStringLiteral("2024-03-05 10:00:00"), QStringLiteral("김철수"),
                                  QStringLiteral("F:0,V:0,U:0"), body)) {
            std::printf("KEY %d %d\n", round, i);
            // Output to a pipe is buffered, so without the flush the parent would see nothing for
            // a long while and the kill would destroy lines for saves already answered. Once
            // flushed, a line stays readable after the process is dead.
            std::fflush(stdout);
        }
        const QString line = QStringLiteral("N%1").arg(i);
        if (history.SaveInDialog(QStringLiteral("C%1").arg(round), QStringLiteral("org.kim"), QStringLiteral("P"),
                                 "DLG " + QByteArray(200, 'd'), line, QStringLiteral("김철수 님의 말"),
                                 QStringLiteral("첫 줄"), QStringLiteral("2024-03-05 10:00:00"), recipients, body)) {
            std::printf("LINE %d %d\n", round, i);
            std::fflush(stdout);
        }
        TFileSave transfer;
        transfer.SessionCode = QStringLiteral("F%1").arg(round);
        transfer.UniqueCode = line;
        transfer.SenderID = QStringLiteral("org.me");
        transfer.RecvID = QStringLiteral("org.kim");
        transfer.Title = transfer.Contents = body.left(20);
        transfer.State = QStringLiteral("S");
        // Files follow the same rule as recipients, so a transfer's expected file count can also
        // be told from its number.
        for (int f = 0; f < RecipientCount(i); ++f)
            transfer.Files.append({f, 0, "F", "file" + QByteArray::number(f), 1000, 0});
        if (history.SaveInSendFile(transfer)) {
            std::printf("FILE %d %d\n", round, i);
            std::fflush(stdout);
        }
    }
}

TEST(NoteCrashTest, EveryAnsweredSaveSurvivesAKillWholeAndNothingIsLeftInPart)
{
    // One folder serves all rounds, so the second and third writers must open a file that a killed
    // process left behind.
    QTemporaryDir dir;
    QSet<QPair<int, int>> printed, printedLines, printedFiles;
    for (int round = 0; round < 3; ++round) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(WriterDirVariable), dir.path());
        environment.insert(QString::fromLatin1(WriterRoundVariable), QString::number(round));
        writer.setProcessEnvironment(environment);
        // The filter keeps the copy from running the parent test and starting further copies; the
        // second flag is needed because the writer's name begins with DISABLED_.
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NoteCrashWriter.*"),
                                                               QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(writer.waitForStarted());
        // Kill at a random moment once the writer has stored a random number of notes.
        const int wanted = 5 + int(QRandomGenerator::global()->bounded(60));
        QByteArray output;
        // A writer that ends early also ends the loop, and the count check after the kill then
        // fails and shows its output.
        while (output.count("KEY") < wanted && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(5000);
            output += writer.readAllStandardOutput();
        }
        // Up to 20 ms more lets the kill fall inside any of the three kinds of save, not just
        // after a printed note.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        writer.kill(); // SIGKILL
        ASSERT_TRUE(writer.waitForFinished(5000));
        // Lines flushed just before the kill may still be in the pipe; leaving them unread would
        // make answered saves look unanswered.
        output += writer.readAllStandardOutput();
        ASSERT_GE(output.count("KEY"), wanted) << output.constData();
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // The output also holds the test framework's own lines; the part count and the first
            // word together sort them out.
            if (parts.size() != 3)
                continue;
            const QPair<int, int> key{parts[1].toInt(), parts[2].toInt()};
            if (parts[0] == "KEY")
                printed.insert(key);
            else if (parts[0] == "LINE")
                printedLines.insert(key);
            else if (parts[0] == "FILE")
                printedFiles.insert(key);
        }
    }

    platform::SqliteDb db(dir.path() + QStringLiteral("/history/WRITER.db"));
    auto check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.columnText(0), QStringLiteral("ok"));

    // Every stored note, printed or not (the kill may fall between commit and print), is whole.
    auto notes = db.prepare(
        "select substr(A.FSessionCode, 2, length(A.FSessionCode) - 1), substr(A.FUniqueCode, 2, "
        "length(A.FUniqueCode) - 1), (select count(*) from RECVMSG7_PACKET P where P.FSenderID = A.FSenderID and "
        "P.FSessionCode = A.FSessionCode and P.FUniqueCode = A.FUniqueCode and length(CAST(P.FContents AS BLOB)) = "
        "301), (select "
        "count(*) from RECVMSG7_RECVINFO B where B.FSenderID = A.FSenderID and B.FSessionCode = A.FSessionCode and "
        "B.FUniqueCode = A.FUniqueCode) from RECVMSG7 A");
    QSet<QPair<int, int>> stored;
    while (notes.step()) {
        // The query drops the leading letter and the closing zero byte: length() stops at the
        // zero, so "N17" plus zero has length 3 and the 2 characters from position 2 give 17.
        const int round = notes.columnInt(0), i = notes.columnInt(1);
        stored.insert({round, i});
        // Only a packet row with the full 301 bytes is counted, so a missing or shortened text
        // gives 0.
        EXPECT_EQ(notes.columnInt(2), 1) << round << ' ' << i;
        EXPECT_EQ(notes.columnInt(3), RecipientCount(i)) << round << ' ' << i;
    }
    for (const auto &key : printed)
        EXPECT_TRUE(stored.contains(key)) << key.first << ' ' << key.second;
    EXPECT_LE(stored.size(), printed.size() + 3); // at most one answered-but-unprinted note per kill

    // No packet or recipient row without its note.
    auto orphans = db.prepare(
        "select (select count(*) from RECVMSG7_PACKET P where not exists (select 1 from RECVMSG7 A where "
        "A.FSenderID = P.FSenderID and A.FSessionCode = P.FSessionCode and A.FUniqueCode = P.FUniqueCode)) + (select "
        "count(*) from RECVMSG7_RECVINFO B where not exists (select 1 from RECVMSG7 A where A.FSenderID = B.FSenderID "
        "and A.FSessionCode = B.FSessionCode and A.FUniqueCode = B.FUniqueCode))");
    ASSERT_TRUE(orphans.step());
    // The two orphan counts are added, and neither can be negative, so 0 means both are 0.
    EXPECT_EQ(orphans.columnInt(0), 0);

    // Chat lines: contents and packet rows together, with the line's members.
    auto lines = db.prepare(
        "select substr(C.FSessionCode, 2, length(C.FSessionCode) - 1), substr(C.FUniqueCode, 2, length(C.FUniqueCode) "
        "- 1), (select count(*) from DIALOG7_PACKET P where P.FSessionCode = C.FSessionCode and P.FSenderID = "
        "C.FSenderID and P.FUniqueCode = C.FUniqueCode), (select count(*) from DIALOG7_MEMBERINFO M where "
        "M.FSessionCode = C.FSessionCode) from DIALOG7_CONTENTS C");
    QSet<QPair<int, int>> storedLines;
    while (lines.step()) {
        const int round = lines.columnInt(0), i = lines.columnInt(1);
        storedLines.insert({round, i});
        EXPECT_EQ(lines.columnInt(2), 1) << round << ' ' << i;
        EXPECT_GE(lines.columnInt(3), RecipientCount(i)) << round << ' ' << i;
    }
    for (const auto &key : printedLines)
        EXPECT_TRUE(storedLines.contains(key)) << key.first << ' ' << key.second;
    auto packetsWithoutLine = db.prepare("select count(*) from DIALOG7_PACKET P where not exists (select 1 from "
                                         "DIALOG7_CONTENTS C where C.FSessionCode = P.FSessionCode and C.FSenderID = "
                                         "P.FSenderID and C.FUniqueCode = P.FUniqueCode)");
    ASSERT_TRUE(packetsWithoutLine.step());
    // The loop above starts from the contents rows and cannot see a packet whose line is missing;
    // this looks from the other side.
    EXPECT_EQ(packetsWithoutLine.columnInt(0), 0);

    // Transfers: the row, its memo and every file entry together.
    auto transfers = db.prepare(
        "select substr(T.FSessionCode, 2, length(T.FSessionCode) - 1), substr(T.FUniqueCode, 2, length(T.FUniqueCode) "
        "- 1), (select count(*) from SENDFILE7_CONTENTS M where M.FSessionCode = T.FSessionCode and M.FUniqueCode = "
        "T.FUniqueCode), (select count(*) from SENDFILE7_INFO F where F.FSessionCode = T.FSessionCode and "
        "F.FUniqueCode = T.FUniqueCode) from SENDFILE7 T");
    QSet<QPair<int, int>> storedFiles;
    while (transfers.step()) {
        const int round = transfers.columnInt(0), i = transfers.columnInt(1);
        storedFiles.insert({round, i});
        EXPECT_EQ(transfers.columnInt(2), 1) << round << ' ' << i;
        // An exact count works here because file entries carry the transfer's own code as well as
        // its session.
        EXPECT_EQ(transfers.columnInt(3), RecipientCount(i)) << round << ' ' << i;
    }
    for (const auto &key : printedFiles)
        EXPECT_TRUE(storedFiles.contains(key)) << key.first << ' ' << key.second;
    auto filesWithoutTransfer = db.prepare("select count(*) from SENDFILE7_INFO F where not exists (select 1 from "
                                           "SENDFILE7 T where T.FSessionCode = F.FSessionCode and T.FUniqueCode = "
                                           "F.FUniqueCode)");
    ASSERT_TRUE(filesWithoutTransfer.step());
    EXPECT_EQ(filesWithoutTransfer.columnInt(0), 0);
}

} // namespace
