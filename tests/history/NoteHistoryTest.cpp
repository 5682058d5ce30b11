// Storing, marking, deleting and cancelling notes, checked on the stored bytes.

#include "NoteFixture.h"
#include "protocol/RmcPacket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <functional>
#include <thread>

namespace {

using Note = NoteFixture::Note;

// A stored text without its zero byte.
QByteArray P(const char *column)
{
    // SQLite's length() of a text stops before the first zero byte, so cutting to that length
    // turns a stored "U1" plus zero into plain "U1". Checks that care about the zero byte itself
    // use hex() instead.
    return NoteFixture::Plain(column);
}

// The overload follows the type the store's method returns, so a method changed from a number to a
// bool shows up as "true" where "1" is expected.
QString Answer(int value)
{
    return QString::number(value);
}

// Wrap literals in QString before passing them to Answer: a bare const char pointer converts to
// bool ahead of QString, and would land here and print "true".
QString Answer(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Answer(const QString &text)
{
    // An empty text is shown as two quotes, so in a failure message it differs from a missing
    // answer.
    return text.isEmpty() ? QStringLiteral("''") : text;
}

// One row of the table test: the operations to run on a fresh store, the answers they must give,
// and queries whose rows show what the operations left in the file. New behaviour is usually
// covered by adding a row, with no new test body.
struct NoteCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    // Runs the operations and gives their answers in order.
    std::function<QStringList(NoteFixture &)> act;
    QStringList answers;
    // Queries on the file afterwards and the rows each returns, columns joined with "|".
    std::vector<std::pair<QByteArray, QStringList>> checks;
};

// GoogleTest finds this by its name and argument type; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const NoteCase &c, std::ostream *os)
{
    *os << c.name;
}

// The store comes from the fixture and is built anew for each case, so cases may reuse the same
// sender, session and note codes.
class NoteHistoryCases : public NoteFixture, public ::testing::WithParamInterface<NoteCase>
{};

TEST_P(NoteHistoryCases, AnswersAndStoredRows)
{
    const NoteCase &c = GetParam();
    // The operations must run before the queries. Both checks are non-fatal, so a wrong answer
    // still lets the stored rows be shown. The queries go through the store's own connection, so a
    // case has to leave the store signed in.
    EXPECT_EQ(c.act(*this), c.answers);
    for (const auto &[query, rows] : c.checks)
        EXPECT_EQ(Rows(query), rows) << query.constData();
}

// Gives one row in the order notes, packets, recipients, instruction marks, so a received
// instruction note with one recipient reads "1|1|1|1". It must stand above the table, which copies
// it while being initialised.
const QByteArray CountNoteRows = "select (select count(*) from RECVMSG7), (select count(*) from RECVMSG7_PACKET), "
                                 "(select count(*) from RECVMSG7_RECVINFO), (select count(*) from INSTRUCTION7)";

// Expected rows show the stored form: texts are CP949 and end in a zero byte, and recipients come
// out last to first because they were inserted that way.
const NoteCase Cases[] = {
    {"AReceivedNoteIsStoredByteForByteWithItsZeroBytes",
     [](NoteFixture &t) {
         // The default title "A가" becomes 41, B0A1 and the closing 00. The empty reservation date
         // still has its zero byte and reads 00, while the three marks nobody has set yet have no
         // bytes at all.
         Note n;
         n.recipients = "a:R - b:F c:H a:R"; // "-" has no id; the second a:R repeats the first
         return QStringList{Answer(t.Receive(n))};
     },
     {"true"},
     {{"select hex(FSenderID), hex(FSessionCode), hex(FUniqueCode), hex(FTitle), hex(FRecvDate), hex(FReserved), "
       "hex(FSenderName), hex(FFuncOption), hex(FProtect), hex(FImportant), hex(FUnRead), FRegDate <> 0 from RECVMSG7",
       {"6F72672E6B696D00|533100|553100|41B0A100|323032342D30332D30352031303A30303A303000|00|B1E8C3B6BCF600|"
        "463A302C563A312C553A3000||||1"}},
      {"select hex(FPacket), hex(FContents) from RECVMSG7_PACKET",
       {"4D4553207061636B6574206F6620553100|BABBB9AE20626F647900"}},
      // Walked last to first, the entry without id skipped, the repeated entry stored once.
      {"select hex(FRecvID), hex(FRecvName), hex(FRecvType) from RECVMSG7_RECVINFO order by rowid",
       {"6100|4100|5200", "6300|4300|4800", "6200|4200|4600"}},
      {"select count(*) from INSTRUCTION7", {"0"}}}},

    // Delivered again after a lost acknowledgement: stored already, so the answer is true and
    // nothing changes, neither the text nor the recipients nor the read mark.
    {"ANoteDeliveredAgainCountsAsStoredAndChangesNothing",
     [](NoteFixture &t) {
         Note n;
         n.recipients = "a:R b:R";
         const bool first = t.Receive(n);
         // The read mark is set between the two deliveries so that a second save that replaced the
         // row would be caught by losing it.
         t.history.ReadInRecvMSG(QStringLiteral("org.kim"), QStringLiteral("S1"), QStringLiteral("U1"));
         // Recipients, title and text change but sender, session and note code stay, and those
         // three make it the same note. The expected rows therefore still show a and b, and no c.
         n.recipients = "c:F";
         n.title = QStringLiteral("second");
         n.contents = QStringLiteral("rewritten");
         return QStringList{Answer(first), Answer(t.Receive(n))};
     },
     {"true", "true"},
     {{"select hex(FTitle), FUnRead from RECVMSG7", {"41B0A100|1"}},
      {"select hex(FContents) from RECVMSG7_PACKET", {"BABBB9AE20626F647900"}},
      {"select " + P("FRecvID") + ", " + P("FRecvType") + " from RECVMSG7_RECVINFO order by rowid", {"b|R", "a|R"}}}},

    {"WithAutoSaveTwoAReceivedNoteIsNotKeptAndASentNoteIsNotStored",
     [](NoteFixture &t) {
         // With 2 a received note is still stored, but with FRegDate 0, the sign of a note that is
         // not kept. A sent note is turned down outright.
         t.autoSave = 2;
         const bool received = t.Receive(Note{});
         const bool sent = t.Send(Note{});
         // Confirming a session when nothing was ever sent must not fail or create the table; the
         // sqlite_master query shows SENDMSG7 is still absent.
         t.history.DoneInSendMSG(QStringLiteral("S1"));
         return QStringList{Answer(received), Answer(sent)};
     },
     {"true", "false"},
     {{"select FRegDate from RECVMSG7", {"0"}}, {"select count(*) from sqlite_master where name = 'SENDMSG7'", {"0"}}}},

    {"ASentNoteIsStoredUndeliveredUntilItsSessionIsConfirmed",
     [](NoteFixture &t) {
         Note n;
         n.reserved = "2024-03-11 09:00:00";
         const bool first = t.Send(n);
         n.unique = "U2";
         t.Send(n);
         n.session = "S2";
         n.unique = "U3";
         t.Send(n);
         // FRegDate 1 stands for undelivered. The confirmation goes by session, so it changes U1
         // and U2 together, while U3 in S2 keeps the 1. The packet query spells U1 as X'553100'
         // because a plain 'U1' lacks the stored zero byte and would match nothing.
         t.history.DoneInSendMSG(QStringLiteral("S1"));
         return QStringList{Answer(first)};
     },
     {"true"},
     {{"select " + P("FUniqueCode") +
           ", FRegDate = 1, hex(FReserved), hex(FSenderName), hex(REV_CANCEL) from "
           "SENDMSG7 order by 1",
       {"U1|0|323032342D30332D31312030393A30303A303000|B1E8C3B6BCF600|",
        "U2|0|323032342D30332D31312030393A30303A303000|B1E8C3B6BCF600|",
        "U3|1|323032342D30332D31312030393A30303A303000|B1E8C3B6BCF600|"}},
      {"select " + P("FPacket") + " from SENDMSG7_PACKET where FUniqueCode = CAST(X'553100' AS TEXT)",
       {"MES sent frame of U1"}}}},

    {"InstructionMarksComeFromTheParsedHeaderOnly",
     [](NoteFixture &t) {
         Note n;
         n.instruction = true;
         t.Receive(n); // U1: "R"
         n.unique = "U2";
         t.Send(n); // U2: "S"
         n.unique = "U3";
         // Once sendText is set, the fixture no longer builds a header from this flag, so the two
         // sends below depend on their text alone.
         n.instruction = false;
         n.sendText = "Title: x\r\n\r\nInstructionMSG: 1"; // in the body, not a header line
         t.Send(n);
         n.unique = "U4";
         n.sendText = "InstructionMSG: 1"; // no empty line: no header at all
         t.Send(n);
         return QStringList{};
     },
     {},
     {{"select " + P("FUniqueCode") + ", " + P("FMsgType") + " from INSTRUCTION7 order by 1", {"U1|R", "U2|S"}}}},

    {"ProtectingANotKeptNoteKeepsItAndASecondToggleOnlyClearsTheFlag",
     [](NoteFixture &t) {
         t.autoSave = 2;
         t.Receive(Note{});
         const auto key = [&](auto op) {
             // Mind the argument order: the mark and delete methods take sender, note, session,
             // whereas reading and viewing take sender, session, note. All are strings, so a swap
             // compiles and merely finds no note.
             return Answer((t.history.*op)("org.kim", "U1", "S1"));
         };
         // Elements of a braced list are evaluated left to right, so this switches the flag on,
         // then off. The note stays kept after the second call: FRegDate is still not 0. An answer
         // of 0 means either that the flag is now off or that there was no such note, as with U9.
         return QStringList{key(&TDmHistory::ProtectInRecvMsg), key(&TDmHistory::ProtectInRecvMsg),
                            Answer(t.history.ProtectInRecvMsg("org.kim", "U9", "S1"))};
     },
     {"1", "0", "0"},
     {{"select FRegDate <> 0, hex(FProtect) from RECVMSG7", {"1|00"}}}},

    {"MarkingASentNoteImportantKeepsItsUndeliveredDate",
     [](NoteFixture &t) {
         t.Send(Note{});
         // Protecting a received note that is not kept gives it a date; a mark on a sent note must
         // leave FRegDate at 1, or the note would pass for delivered.
         return QStringList{Answer(t.history.ImportantInSendMsg("org.kim", "U1", "S1")),
                            Answer(t.history.ProtectInSendMsg("org.kim", "U9", "S1"))};
     },
     {"1", "0"},
     {{"select hex(FImportant), FRegDate from SENDMSG7", {"3100|1"}}}},

    {"DeletionIsRefusedForProtectionFirstThenForImportance",
     [](NoteFixture &t) {
         Note n;
         // An instruction note also has a row in INSTRUCTION7, so the counts can show that the
         // deletion reaches all four tables.
         n.instruction = true;
         t.Receive(n);
         t.history.ProtectInRecvMsg("org.kim", "U1", "S1");
         t.history.ImportantInRecvMsg("org.kim", "U1", "S1");
         // The first flag lifts the refusal for protection (-1), the second the one for importance
         // (-2). With both marks set, the answers go from -1 to -2 to 1 as the flags are granted
         // one by one.
         const int protectedNote = t.history.DeleteInRecvMsg("org.kim", "U1", "S1", false, false);
         const int importantNote = t.history.DeleteInRecvMsg("org.kim", "U1", "S1", true, false);
         // Counted before the return statement performs the real deletion, so it proves that the
         // two refusals removed nothing.
         const QStringList kept = t.Rows(CountNoteRows);
         return QStringList{Answer(protectedNote), Answer(importantNote), kept.join(QLatin1Char(',')),
                            Answer(t.history.DeleteInRecvMsg("org.kim", "U1", "S1", true, true))};
     },
     {"-1", "-2", "1|1|1|1", "1"},
     {{CountNoteRows, {"0|0|0|0"}}}},

    {"ARefusedSentDeletionKeepsTheReceipts",
     [](NoteFixture &t) {
         t.Send(Note{});
         // The receipt is in a table of its own, so a deletion that cleared receipts before
         // checking protection would lose it even though it answers -1.
         t.history.SaveInSendMSGConfirm("org.kim", "S1", "a", "2024-03-05 11:00:00");
         t.history.ProtectInSendMsg("org.kim", "U1", "S1");
         return QStringList{Answer(t.history.DeleteInSendMsg("org.kim", "U1", "S1", false, false))};
     },
     {"-1"},
     {{"select " + P("FRecvID") + " from SENDMSG7_CONFIRM", {"a"}}, {"select count(*) from SENDMSG7", {"1"}}}},

    {"ASentDeletionTakesTheReceiptsWithIt",
     [](NoteFixture &t) {
         Note n;
         n.instruction = true;
         t.Send(n);
         t.history.SaveInSendMSGConfirm("org.kim", "S1", "a", "2024-03-05 11:00:00");
         return QStringList{Answer(t.history.DeleteInSendMsg("org.kim", "U1", "S1", false, false))};
     },
     {"1"},
     {{"select (select count(*) from SENDMSG7_CONFIRM), (select count(*) from SENDMSG7), (select count(*) from "
       "SENDMSG7_PACKET), (select count(*) from SENDMSG7_RECVINFO), (select count(*) from INSTRUCTION7)",
       {"0|0|0|0|0"}}}},

    {"AReceiptIsReplacedByTheLatestAndAMissingOneIsEmpty",
     [](NoteFixture &t) {
         // No note is sent first: a receipt is stored by sender, session and recipient whether or
         // not the note is in the file.
         t.history.SaveInSendMSGConfirm("org.kim", "S1", "a", "2024-03-05 11:00:00");
         t.history.SaveInSendMSGConfirm("org.kim", "S1", "a", "2024-03-06 08:00:00");
         // Starting from a value that is not empty shows that the lookup clears its output when
         // there is no receipt, instead of leaving the caller's old text.
         QString a = QStringLiteral("stale"), b = QStringLiteral("stale");
         t.history.GetConfirmDateInSendMSG("org.kim", "S1", "a", a);
         t.history.GetConfirmDateInSendMSG("org.kim", "S1", "b", b);
         return QStringList{Answer(a), Answer(b)};
     },
     {"2024-03-06 08:00:00", "''"},
     {{"select hex(FSendDate), hex(FConfirmDate) from SENDMSG7_CONFIRM",
       {"|323032342D30332D30362030383A30303A303000"}}}},

    {"CancellingASentNoteAlwaysSetsTheMarkUnlessProtectionRefuses",
     [](NoteFixture &t) {
         Note n;
         n.options = "F:0,V:1"; // two items: marked all the same
         t.Send(n);
         n.session = "S2";
         t.Send(n);
         t.history.ProtectInSendMsg("org.kim", "U1", "S2");
         // S1 gets ",C:1" added to its options, and the protected S2 refuses with -1 and stays as
         // it was. S9 has no note and still gives 1, so 1 does not prove that a note was marked.
         return QStringList{Answer(t.history.CancelInSendMsg("S1", true)),
                            Answer(t.history.CancelInSendMsg("S2", false)),
                            Answer(t.history.CancelInSendMsg("S9", true))};
     },
     {"1", "-1", "1"},
     {{"select " + P("FSessionCode") + ", " + P("FFuncOption") + " from SENDMSG7 order by 1",
       {"S1|F:0,V:1,C:1", "S2|F:0,V:1"}}}},

    {"CancellingReceivedNotesMarksEachUnreadNoteWithItsOwnOptions",
     [](NoteFixture &t) {
         Note n;
         n.options = "F:1,V:0,U:0";
         t.Receive(n);
         // Notes of one sender: a key without its sender cancels no note of two.
         n.unique = "U2";
         n.options = "F:2";
         t.Receive(n);
         n.unique = "U3";
         n.options = "F:3,V:3,U:3";
         t.Receive(n);
         // U3 is read before the cancellation and so keeps its options; the call with true touches
         // unread notes only.
         t.history.ReadInRecvMSG("org.kim", "S1", "U3");
         // Cancelling also sets the read mark, as the 31 on U1 and U2 shows. That is why the same
         // call repeated finds nothing unread and answers -1.
         return QStringList{Answer(t.history.CancelInRecvMsg("S1", true)),
                            Answer(t.history.CancelInRecvMsg("S1", true))};
     },
     {"1", "-1"}, // the second finds no unread note
     {{"select " + P("FUniqueCode") + ", " + P("FFuncOption") + ", hex(FUnRead) from RECVMSG7 order by 1",
       {"U1|F:1,V:0,U:0,C:1|31", "U2|F:2,C:1|31", "U3|F:3,V:3,U:3|31"}}}},

    {"ACancellationKeyThatNamesItsSenderCancelsOnlyHisNoteOfTheCode",
     [](NoteFixture &t) {
         Note n;
         t.Receive(n);
         // Both notes share session S1 and differ in sender, so the session code alone fits two
         // people's notes. The sender follows it after a bar, as in "S1|org.lee".
         n.unique = "U2";
         n.sender = "org.lee";
         t.Receive(n);
         // A key without its sender cannot say whose of the two notes was cancelled.
         return QStringList{Answer(t.history.CancelInRecvMsg("S1", true)),
                            Answer(t.history.CancelInRecvMsg("S1|org.lee", true)),
                            Answer(t.history.CancelInRecvMsg("S1|org.lee", true))};
     },
     {"-1", "1", "-1"},
     {{"select " + P("FUniqueCode") + ", " + P("FSenderID") + ", " + P("FFuncOption") +
           ", hex(FUnRead) from RECVMSG7 order by 1",
       {"U1|org.kim|F:0,V:1,U:0|", "U2|org.lee|F:0,V:1,U:0,C:1|31"}}}},

    {"CancellingReceivedNotesWithoutOnlyUnreadIsRefusedByAProtectedNote",
     [](NoteFixture &t) {
         t.Receive(Note{});
         t.history.ProtectInRecvMsg("org.kim", "U1", "S1");
         // With false the protected note blocks the call and stays unread. A session without notes
         // answers 1 here, whereas with true finding no unread note answers -1.
         return QStringList{Answer(t.history.CancelInRecvMsg("S1", false)),
                            Answer(t.history.CancelInRecvMsg("S9", false))};
     },
     {"-1", "1"},
     {{"select " + P("FFuncOption") + ", hex(FUnRead) from RECVMSG7", {"F:0,V:1,U:0|"}}}},

    {"OnlyReservationsTheServerCancelledAreMarked",
     [](NoteFixture &t) {
         Note n;
         t.Send(n);
         n.session = "S2";
         t.Send(n);
         TRMCPacketRecv answer{QByteArrayView()};
         // The items are filled in by hand, so no packet is parsed. Each pairs a session with a
         // result code; only the one with "10" gets REV_CANCEL "Y" (59 and the zero byte), and
         // "20" leaves its note alone.
         answer.Items = {{"S1", "10"}, {"S2", "20"}};
         return QStringList{Answer(t.history.UpdateInSendMSG(answer))};
     },
     {"true"},
     {{"select " + P("FSessionCode") + ", hex(REV_CANCEL) from SENDMSG7 order by 1", {"S1|5900", "S2|"}}}},

    {"TheRecipientsOfASentNoteAreEveryType",
     [](NoteFixture &t) {
         Note n;
         n.recipients = "a:R b:F c:H";
         t.Send(n);
         QString ids, none = QStringLiteral("stale");
         t.history.GetUserIdsFromSendMsg("U1", "S1", ids);
         t.history.GetUserIdsFromSendMsg("U9", "S1", none);
         // Sorted because the test promises which ids come back, not their order.
         QStringList sorted = ids.split(QLatin1Char(','));
         sorted.sort();
         return QStringList{sorted.join(QLatin1Char(',')), Answer(none)};
     },
     {"a,b,c", "''"},
     {}},

    {"ReadingMarksTheLiteralOneAndViewingGivesThePacket",
     [](NoteFixture &t) {
         // FUnRead works against its name: it is empty while the note is unread and holds 1 once
         // it has been read. It is a bare 31 without a zero byte, unlike the important mark, which
         // is stored as 3100.
         t.Receive(Note{});
         QByteArray packet, missing = "stale";
         t.history.ViewInRecvMSG("org.kim", "S1", "U1", packet);
         t.history.ViewInRecvMSG("org.kim", "S1", "U9", missing);
         return QStringList{Answer(t.history.ReadInRecvMSG("org.kim", "S1", "U1")), QString::fromLatin1(packet),
                            Answer(QString::fromLatin1(missing))};
     },
     {"true", "MES packet of U1", "''"},
     {{"select hex(FUnRead) from RECVMSG7", {"31"}}}},
};

// The name function replaces the default running numbers, so one case can be picked with a filter
// by its name.
INSTANTIATE_TEST_SUITE_P(Notes, NoteHistoryCases, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A separate suite for tests that sign out and in, open transactions or bring in another process,
// which do not fit the table's pattern of operations, answers and rows.
class NoteHistoryTest : public NoteFixture
{};

TEST_F(NoteHistoryTest, ALogonPurgesReadNotKeptNotesAndKeepsUnreadAndProtectedOnes)
{
    autoSave = 2;
    Note n;
    for (const char *unique : {"read", "unread", "protected"}) {
        n.unique = unique;
        ASSERT_TRUE(Receive(n));
    }
    ASSERT_TRUE(history.ReadInRecvMSG("org.kim", "S1", "read"));
    // This note is read as well, so only its protection can save it; left unread it would survive
    // anyway and prove nothing.
    ASSERT_TRUE(history.ReadInRecvMSG("org.kim", "S1", "protected"));
    ASSERT_EQ(history.ProtectInRecvMsg("org.kim", "protected", "S1"), 1);
    history.Logout();
    // The purge belongs to the sign-in, so the store has to be closed and opened again before
    // looking.
    history.Logon();
    // Three tables are listed together, so two surviving notes give six rows. A packet or
    // recipient left over from the purged note would add a "read" row.
    EXPECT_EQ(Rows("select " + P("FUniqueCode") + " from RECVMSG7 union all select " + P("FUniqueCode") +
                   " from RECVMSG7_PACKET union all select " + P("FUniqueCode") + " from RECVMSG7_RECVINFO order by 1"),
              (QStringList{"protected", "protected", "protected", "unread", "unread", "unread"}));
}

TEST_F(NoteHistoryTest, ASaveInsideAnOpenTransactionFailsAndStoresNothingUntilItIsCommitted)
{
    history.BeginTrans();
    EXPECT_FALSE(Receive(Note{}));
    EXPECT_FALSE(Send(Note{}));
    // Committed and not rolled back, so that anything the failed saves had written into the open
    // transaction would show in the counts.
    history.CommitTrans();
    EXPECT_EQ(Rows("select (select count(*) from RECVMSG7), (select count(*) from RECVMSG7_RECVINFO), (select "
                   "count(*) from RECVMSG7_PACKET), (select count(*) from SENDMSG7)"),
              QStringList{"0|0|0|0"});
    // The same notes go in now, which shows that the failures left the store usable.
    EXPECT_TRUE(Receive(Note{}));
    EXPECT_TRUE(Send(Note{}));
    EXPECT_EQ(Rows("select (select count(*) from RECVMSG7_RECVINFO), (select count(*) from SENDMSG7_RECVINFO)"),
              QStringList{"1|1"});
}

// How many received notes another process (SQLite's shell) reads in the file; -1 when it is
// refused the file.
int NotesReadByAnotherProcess(const QString &file)
{
    // Needs the sqlite3 program on the search path. Besides the count and -1 there are two more
    // answers: -2 when the shell did not start or finish within ten seconds, and -3 when it failed
    // for another reason than a lock. Tests compare exact values, so these cannot pass for a
    // refusal.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {file, QStringLiteral("select count(*) from RECVMSG7")});
    if (!shell.waitForFinished(10000))
        return -2;
    if (shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0)
        return shell.readAllStandardOutput().trimmed().toInt();
    return shell.readAllStandardError().contains("locked") ? -1 : -3;
}

// The file is the messenger's alone and kept in WAL mode with its index in memory: no index file
// is mapped beside it (one the file system cannot back would kill the program), a commit survives
// a crash, and another process is refused the file until the sign-out has folded the log in.
TEST_F(NoteHistoryTest, TheFileKeepsItsLogWithNoIndexFileBesideItAndIsTheMessengersAlone)
{
    // A save comes first so that there is something in the log; without a write the -wal file need
    // not exist.
    ASSERT_TRUE(Receive(Note{}));
    EXPECT_EQ(Rows("PRAGMA journal_mode"), QStringList{"wal"});
    EXPECT_EQ(Rows("PRAGMA synchronous"), QStringList{"2"}); // FULL
    const QString file = history.DatabasePath();
    EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-shm")));
    EXPECT_EQ(NotesReadByAnotherProcess(file), -1);
    // Closing the last connection folds the log into the main file and removes it. The count of 1
    // afterwards shows that the note moved across and that the lock is gone.
    history.Logout();
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
    EXPECT_EQ(NotesReadByAnotherProcess(file), 1);
}

// A read of the message box's own read-only connection, opened and closed beside the store's,
// leaves the file held: another process is still refused it, in WAL mode and in the rollback
// journal the store keeps for a run when there was no room to change it, and the store goes on
// saving.
TEST_F(NoteHistoryTest, AReadOfTheMessageBoxLeavesTheFileTheMessengersAlone)
{
    // The two note codes of a case must differ: a repeated code counts as already stored and
    // answers true without writing, so it would not show that saving still works.
    struct Case
    {
        const char *mode;
        const char *before, *after; // the notes received before and after the read
    };
    for (const Case &c : {Case{"wal", "W1", "W2"}, Case{"delete", "D1", "D2"}}) {
        // Each mode starts from a newly opened connection, so nothing the previous one did to the
        // locks carries over.
        history.Logout();
        history.Logon();
        history.Database().exec(QByteArray("PRAGMA journal_mode=") + c.mode);
        Note n;
        n.unique = c.before;
        ASSERT_TRUE(Receive(n)) << c.mode;
        {
            // The inner block closes this connection before the other process tries the file. That
            // is the critical moment: under POSIX, closing any descriptor of a file drops the
            // locks the whole process holds on it.
            platform::SqliteDb box(history.DatabasePath(), platform::SqliteDb::OpenMode::ReadOnly);
            box.exec("select count(*) from RECVMSG7");
        }
        EXPECT_EQ(NotesReadByAnotherProcess(history.DatabasePath()), -1) << c.mode;
        n.unique = c.after;
        EXPECT_TRUE(Receive(n)) << c.mode;
    }
}

// Another process holding the file as a second messenger of the same user does (SQLite's shell
// under the same layer, here the first): the sign-in goes on and says so once, a note received
// meanwhile waits in memory, and once the other process has ended it is stored, on the retry
// while signed in, or from what the sign-out kept at the next sign-in.
TEST_F(NoteHistoryTest, WhatWaitsWhileAnotherProcessHoldsTheFileIsStoredOnceItEnds)
{
    const QString file = history.DatabasePath();
    QStringList told;
    history.SetTroubleNotice([&](const QString &text) { told << text; });
    for (const bool signedOut : {false, true}) {
        const char *name = signedOut ? "kept at the sign-out" : "stored on the retry";
        history.Logout();
        // Taken while signed out, since the shell would be refused otherwise. It is 0 in the first
        // round and 1 in the second, which finds the note of the first.
        const int before = NotesReadByAnotherProcess(file);
        QProcess holder;
        holder.start(QStringLiteral("sqlite3"), {QStringLiteral("-vfs"), QStringLiteral("unix-excl"), file});
        // Opening the file takes no lock, so a query is sent to make the shell read. Its input
        // then stays open, which keeps it running and holding the file.
        holder.write("select count(*) from RECVMSG7;\n");
        ASSERT_TRUE(holder.waitForReadyRead(10000)) << name; // it holds the file from its first read
        // Cleared just before the sign-in so that the single notice expected below can only come
        // from it.
        told.clear();
        history.Logon();
        EXPECT_FALSE(history.IsOpen()) << name;
        EXPECT_TRUE(history.WaitsForTheDisk()) << name;
        ASSERT_EQ(told.size(), 1) << name;
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("다른 곳에서 실행 중인 메신저가"))) << name;
        Note n;
        // Different codes for the two rounds, or the second note would count as delivered again
        // and the number of rows would not grow.
        n.unique = signedOut ? "K1" : "R1";
        EXPECT_FALSE(Receive(n)) << name; // acknowledged only once stored
        EXPECT_EQ(history.PendingCount(), 1) << name;
        // Signing out with a note still waiting makes the store write it under its kept folder,
        // which the fixture points at a temporary directory.
        if (signedOut)
            history.Logout();
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(10000)) << name;
        // The short interval lets several retries fit into the five seconds allowed below.
        history.SetRetryInterval(std::chrono::milliseconds(50));
        if (signedOut)
            history.Logon();
        // qWaitFor keeps the event loop running while it waits; a plain sleep would hold up
        // anything the store does through it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return history.IsOpen() && history.PendingCount() == 0; }, 5000)) << name;
        history.Logout();
        // Exactly one more row, counted by another process after the sign-out: the note reached
        // the file, and was not stored twice.
        EXPECT_EQ(NotesReadByAnotherProcess(file), before + 1) << name;
        history.Logon();
    }
}

TEST_F(NoteHistoryTest, AClosedStoreAnswersFailureValuesWithoutRaising)
{
    history.Logout();
    EXPECT_FALSE(Receive(Note{}));
    EXPECT_FALSE(history.ReadInRecvMSG("org.kim", "S1", "U1"));
    // Both override flags are set, so the 0 cannot come from a refusal, which would be -1 or -2;
    // it means that nothing was done.
    EXPECT_EQ(history.DeleteInSendMsg("org.kim", "U1", "S1", true, true), 0);
    EXPECT_EQ(history.CancelInRecvMsg("S1", true), 0);
    QList<TMsgHistory> items;
    // The list call reports failure through its bool, so a caller can tell a closed store from an
    // empty one.
    EXPECT_FALSE(history.ListInMSGAll({}, items));
}

} // namespace
