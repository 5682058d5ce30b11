// The unread received notes the main window counts: note sessions, not notes, also notes stored
// without recipient rows.

#include "core/Cp949.h"
#include "history/DmHistory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Adds received notes step by step and compares the unread count and the top sender's name after
// each. AddNote writes rows directly with the exposed ExecSQL, which lets a test leave out the
// recipient row or store a note that is not kept. SetUp must have logged on and created the tables
// first, because both queries give their empty values on a closed store.
class UnreadHistory : public TDmHistory
{
public:
    using TDmHistory::ExecSQL;
    using TDmHistory::TDmHistory;
};

class DmHistoryUnreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        history.Logon();
        ASSERT_TRUE(history.IsOpen());
        ASSERT_TRUE(history.CreateDBandTableInRecvMSG());
    }

    // A received note; unread when read is empty, kept unless regDate is 0.
    void AddNote(const char *session, const char *unique, const QString &sender, const char *read, int regDate,
                 bool withRecipient)
    {
        history.ExecSQL("insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FSenderName, FUnRead, FRegDate) "
                        "values (:SID, :SC, :UC, :SN, :UR, :RD)",
                        {QByteArray("org.kim"), QByteArray(session), QByteArray(unique), Cp949::fromUnicode(sender),
                         QByteArray(read), regDate});
        // The recipient row repeats the note's three key values, which tie it to the note.
        if (withRecipient)
            history.ExecSQL("insert into RECVMSG7_RECVINFO (FSenderID, FSessionCode, FUniqueCode, FRecvID, FRecvName) "
                            "values (:SID, :SC, :UC, :RID, :RN)",
                            {QByteArray("org.kim"), QByteArray(session), QByteArray(unique), QByteArray("org.me"),
                             QByteArray("me")});
    }
    QString TopSender()
    {
        // Starts with a visible value, so a call that leaves its argument untouched fails the
        // checks for an empty name.
        QString name = QStringLiteral("stale");
        history.GetSenderNameTopUnreadMSG(name);
        return name;
    }

    // Declared before the store, so the folder outlives the open database file.
    QTemporaryDir data;
    UnreadHistory history{[] { return QStringLiteral("me"); }, {data.path() + QStringLiteral("/"), QString()}};
};

TEST_F(DmHistoryUnreadTest, DistinctNoteSessionsOfUnreadNotesCount)
{
    EXPECT_EQ(history.GetCountUnreadMSG(), 0);
    EXPECT_TRUE(TopSender().isEmpty());

    // The steps build on each other and count is the running total: s1 counts once for two notes,
    // the read s2 adds nothing, and s3 and s4 add one each.
    struct Step
    {
        const char *what;
        const char *session, *unique, *read;
        int regDate;
        bool withRecipient;
        int count;
    } steps[] = {
        {"first unread note", "s1", "u1", "", 1, true, 1},
        {"second note of the same session", "s1", "u2", "", 1, true, 1},
        {"a read note", "s2", "u1", "1", 1, true, 1},
        {"a note without recipient row (as the unread box lists it)", "s3", "u1", "", 1, false, 2},
        {"an unread note that is not kept", "s4", "u1", "", 0, true, 3},
    };
    for (const Step &s : steps) {
        AddNote(s.session, s.unique, QStringLiteral("김철수"), s.read, s.regDate, s.withRecipient);
        EXPECT_EQ(history.GetCountUnreadMSG(), s.count) << s.what;
        EXPECT_EQ(TopSender(), QStringLiteral("김철수")) << s.what;
    }

    history.Logout();
    // Three unread sessions are still in the file, so 0 here comes from the closed store.
    EXPECT_EQ(history.GetCountUnreadMSG(), 0) << "closed: the failure value";
    EXPECT_TRUE(TopSender().isEmpty());
}

} // namespace
