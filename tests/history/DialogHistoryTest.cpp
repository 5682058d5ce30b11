// Chat dialogs in the history: the auto-save setting, lines and members, staged dialogs, the
// viewer's pages, the enciphered summary and the dialog list.

#include "NoteFixture.h"
#include "core/EncryptClass.h"

namespace {

// Stores chat lines through the inherited Line and checks them from two sides: raw SQL through
// Rows shows what the tables hold, while ListInDialog and ViewInDialog show what a reader gets.
// Line's first argument chooses between the permanent tables (false) and the staging tables
// (true), and dialogAutoSave decides which of the two is accepted. Tests that do not set
// dialogAutoSave rely on the fixture's starting value, under which direct saves succeed. Staged
// lines reach the permanent tables through SaveInDialogFromTempAndDeleteTemp.
class DialogHistoryTest : public NoteFixture
{
public:
    // Flattens each listed dialog to "session members|summary", so one string comparison covers
    // selection, member order and deciphered text. A failed listing is reported here, but the test
    // goes on with whatever was returned.
    QStringList Dialogs(const TNoteFilter &filter, bool recentOnly = false)
    {
        QList<TDialogHistory> items;
        EXPECT_TRUE(history.ListInDialog(filter, recentOnly, items));
        QStringList lines;
        for (const TDialogHistory &d : items)
            lines << QString::fromLatin1(d.SessionCode + ' ' + d.SenderID + '|') + d.Contents();
        return lines;
    }
    // value(0) gives an empty string when the query returns no row, so a failed query cannot pass
    // for a count of "0".
    QString Count(const char *table) { return Rows(QByteArray("select count(*) from ") + table).value(0); }
};

// Kind -1 with an empty word means no search; the cases below use 0 for member names and 1 for
// line text. The word is read as UTF-8 because it may be Korean, the buddy as Latin-1.
TNoteFilter March(int kind = -1, const char *word = "", const char *buddy = "")
{
    return {QString::fromLatin1(buddy), QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01"), kind,
            QString::fromUtf8(word)};
}

TEST_F(DialogHistoryTest, TheSettingChoosesTheSaveAndTheMove)
{
    // Each setting gets its own session code, so rows left by one case cannot change the counts of
    // the next. 1 stores at once and leaves nothing to move, 2 stores nothing, and 3 stages first,
    // so its stored count of 1 comes from the move.
    const struct
    {
        int setting;
        const char *session;
        bool saved, staged, moved;
        const char *stored, *left;
    } cases[] = {
        {1, "D1", true, false, false, "1", "0"},
        {2, "D2", false, false, false, "0", "0"},
        {3, "D3", false, true, true, "1", "0"},
    };
    for (const auto &c : cases) {
        dialogAutoSave = c.setting;
        EXPECT_EQ(Line(false, c.session, "a", "L1", "a"), c.saved) << c.setting;
        EXPECT_EQ(Line(true, c.session, "a", "L2", "a"), c.staged) << c.setting;
        EXPECT_EQ(history.ExistInDialogTemp(QString::fromLatin1(c.session)), c.staged) << c.setting;
        EXPECT_EQ(history.SaveInDialogFromTempAndDeleteTemp(QString::fromLatin1(c.session)), c.moved) << c.setting;
        // Stored texts end in a zero byte, so the literal must carry one too: D1 becomes
        // X'443100'. Without the 00 the comparison would find no rows and the counts of 0 would
        // prove nothing.
        const QByteArray session = "CAST(X'" + QByteArray(c.session).toHex() + "00' AS TEXT)";
        EXPECT_EQ(Rows("select count(*) from DIALOG7_CONTENTS where FSessionCode = " + session).value(0),
                  QString::fromLatin1(c.stored))
            << c.setting;
        EXPECT_EQ(Rows("select count(*) from DIALOG7TEMP_CONTENTS where FSessionCode = " + session).value(0),
                  QString::fromLatin1(c.left))
            << c.setting;
    }
}

TEST_F(DialogHistoryTest, TheViewerPagesTenLinesInStoredOrderAndSkipMovesOnlyOnSuccess)
{
    // Odd lines come from a and even ones from b, so a packet's sender also shows that the right
    // line was read.
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(
            Line(false, "D1", i % 2 ? "a" : "b", QByteArray("L%1").replace("%1", QByteArray::number(i)), "a b"));
    ASSERT_TRUE(Line(false, "D1", "a", "L3", "a b")); // stored again: moves to the end

    int skip = 0;
    QStringList pages;
    for (int page = 0; page < 4; ++page) {
        QStringList infos;
        QList<THistoryPacketData> lines;
        const int count = history.ViewInDialog(QStringLiteral("D1"), skip, infos, lines);
        QStringList packets;
        for (const auto &line : lines)
            packets << QString::fromLatin1(line.ContentsType + ':' + line.SenderID + ':' + line.Packet.mid(11));
        // Each page is recorded as count, skip after the call, and 1 when both lists have the same
        // length.
        pages << QStringLiteral("%1 %2 %3").arg(count).arg(skip).arg(infos.size() == lines.size());
        // L3 is missing between L2 and L4 because storing it again moved it behind L25. The total
        // stays 25, so the pages hold 10, 10 and 5 lines.
        if (page == 0)
            EXPECT_EQ(packets.mid(0, 3), (QStringList{"P:a:L1", "P:b:L2", "P:b:L4"}));
        if (page == 2)
            EXPECT_EQ(packets.last(), QStringLiteral("P:a:L3"));
    }
    // A successful read moves skip by a full ten even if it returns fewer lines: the page of 5
    // takes it from 20 to 30 and the empty one from 30 to 40. The end must therefore be told by
    // the count.
    EXPECT_EQ(pages, (QStringList{"10 10 1", "10 20 1", "5 30 1", "0 40 1"}));

    history.Logout();
    QStringList infos;
    QList<THistoryPacketData> lines;
    // A closed store also returns 0, as the end of the dialog does; skip tells them apart, since
    // only the successful empty read advanced it.
    EXPECT_EQ(history.ViewInDialog(QStringLiteral("D1"), skip, infos, lines), 0);
    EXPECT_EQ(skip, 40); // unchanged after the error
}

TEST_F(DialogHistoryTest, TheFirstLineFixesTheDialogAndEveryNewMemberIsAdded)
{
    ASSERT_TRUE(Line(false, "D1", "a", "L1", "a b", "2024-03-05 10:00:00"));
    ASSERT_TRUE(Line(false, "D1", "b", "L2", "a b c", "2024-03-05 10:01:00"));
    ASSERT_TRUE(Line(false, "D1", "x", "L3", "x a", "2024-03-05 10:02:00")); // x stands before a recorded member
    // c arrives with the second line and x with the third, while a and b are named repeatedly and
    // still have one row each.
    EXPECT_EQ(Rows("select " + Plain("FSenderID") + " from DIALOG7_MEMBERINFO order by 1"),
              (QStringList{"a", "b", "c", "x"}));
    EXPECT_EQ(Rows("select " + Plain("FStartDate") + " from DIALOG7"), QStringList{"2024-03-05 10:00:00"});

    // The summary is enciphered with method 3 under key index 0, given here explicitly.
    const QByteArray stored = Rows("select " + Plain("FContents") + " from DIALOG7").value(0).toLatin1();
    int keyIndex = 0;
    EXPECT_EQ(TEncryptClass::CryptText(stored, keyIndex, 3, false, false), QByteArray("first L1"));
    // Deciphering with another key index must not give the text, which shows that the index really
    // takes part.
    keyIndex = 1;
    EXPECT_NE(TEncryptClass::CryptText(stored, keyIndex, 3, false, false), QByteArray("first L1"));
    EXPECT_EQ(Dialogs(March()), QStringList{"D1 b a c x|first L1"});

    // A row written by hand the same way lists as its plain text.
    keyIndex = 0;
    // The summary is converted to CP949 before it is enciphered, and its line break comes back as
    // a space in the list.
    history.ExecSQL(
        "insert into DIALOG7 (FSessionCode, FContents, FStartDate) values (:S, :C, :D)",
        {QByteArray("D9"),
         TEncryptClass::CryptText(Cp949::fromUnicode(QStringLiteral("손으로\r\n쓴 줄")), keyIndex, 3, true, true),
         QByteArray("2024-03-09 09:00:00")});
    history.ExecSQL("insert into DIALOG7_MEMBERINFO (FSessionCode, FSenderID, FSenderName) values (:S, :I, :N)",
                    {QByteArray("D9"), QByteArray("m"), QByteArray("M")});
    // The list runs from the newest start date, so D9 of 9 March precedes D1 of 5 March.
    EXPECT_EQ(Dialogs(March()).value(0), QStringLiteral("D9 m|손으로 쓴 줄"));
}

TEST_F(DialogHistoryTest, APartlyStoredStagedDialogMovesOnlyItsMissingLinesAndMembers)
{
    // L1 goes straight to the permanent tables and is then staged again below, so the move meets
    // one line it already has and one, L2, that it lacks.
    ASSERT_TRUE(Line(false, "D1", "a", "L1", "a"));
    dialogAutoSave = 3; // the setting changed during the dialog
    ASSERT_TRUE(Line(true, "D1", "a", "L1", "a"));
    ASSERT_TRUE(Line(true, "D1", "b", "L2", "a b"));
    ASSERT_TRUE(history.SaveInDialogFromTempAndDeleteTemp(QStringLiteral("D1")));
    EXPECT_EQ(Rows("select " + Plain("FUniqueCode") + " from DIALOG7_CONTENTS order by rowid"),
              (QStringList{"L1", "L2"}));
    EXPECT_EQ(
        Rows("select " + Plain("FUniqueCode") + ", " + Plain("FContentsType") + " from DIALOG7_PACKET order by rowid"),
        (QStringList{"L1|P", "L2|P"}));
    EXPECT_EQ(Rows("select " + Plain("FSenderID") + " from DIALOG7_MEMBERINFO order by 1"), (QStringList{"a", "b"}));
    // The four counts are added, so the sum is 0 only if each staging table was emptied.
    EXPECT_EQ(Rows("select (select count(*) from DIALOG7TEMP) + (select count(*) from DIALOG7TEMP_CONTENTS) + (select "
                   "count(*) from DIALOG7TEMP_PACKET) + (select count(*) from DIALOG7TEMP_MEMBERINFO)"),
              QStringList{"0"});
    EXPECT_EQ(Count("DIALOG7"), QStringLiteral("1"));
}

TEST_F(DialogHistoryTest, ProtectionRefusesDeletionUntilAllowed)
{
    ASSERT_TRUE(Line(false, "D1", "a", "L1", "a"));
    EXPECT_EQ(history.ProtectInDialog(QStringLiteral("D1")), 1);
    // -1 reports the refusal; the packet count after it shows that no line was removed. Passing
    // true as the second argument deletes despite the protection.
    EXPECT_EQ(history.DeleteInDialog(QStringLiteral("D1"), false), -1);
    EXPECT_EQ(Count("DIALOG7_PACKET"), QStringLiteral("1"));
    EXPECT_EQ(history.DeleteInDialog(QStringLiteral("D1"), true), 1);
    EXPECT_EQ(Rows("select (select count(*) from DIALOG7) + (select count(*) from DIALOG7_CONTENTS) + (select "
                   "count(*) from DIALOG7_PACKET) + (select count(*) from DIALOG7_MEMBERINFO)"),
              QStringList{"0"});
    EXPECT_EQ(history.ProtectInDialog(QStringLiteral("D1")), 0); // no longer stored
}

TEST_F(DialogHistoryTest, TheListKeepsWholeDialogsForABuddyAndMatchingMembersForANameSearch)
{
    ASSERT_TRUE(Line(false, "D1", "a", "L1", "a b", "2024-03-05 10:00:00"));
    ASSERT_TRUE(Line(false, "D2", "b", "L2", "b c", "2024-03-06 10:00:00"));
    ASSERT_TRUE(Line(false, "D0", "a", "L0", "a", "2024-02-06 10:00:00")); // before the range

    // A buddy filter selects dialogs and keeps their full member list, so c yields "c b". A name
    // search also narrows the members shown, so B yields just b in both dialogs. D0 stays out in
    // the last case too, although its search word is ignored.
    const struct
    {
        const char *name;
        TNoteFilter filter;
        bool recentOnly;
        QStringList expected;
    } cases[] = {
        {"all in the range", March(), false, {"D2 c b|first L2", "D1 b a|first L1"}},
        {"buddy: whole dialogs", March(-1, "", "c"), false, {"D2 c b|first L2"}},
        {"member name search", March(0, "B"), false, {"D2 b|first L2", "D1 b|first L1"}},
        {"line text search", March(1, "L1 안녕"), false, {"D1 b a|first L1"}},
        {"an unknown search kind", March(2, "a"), false, {}},
        {"recent only ignores the search", March(1, "none"), true, {"D2 c b|first L2", "D1 b a|first L1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Dialogs(c.filter, c.recentOnly), c.expected) << c.name;
}

} // namespace
