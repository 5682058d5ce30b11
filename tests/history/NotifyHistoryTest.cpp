// Notifications in the history: the stored bytes of every column, the read and protect marks,
// and one row per code and type.

#include "history/DmHistory.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The using-declarations make GetTable callable from the fixture and take over the base class's
// constructors, so the tests can read the table with SQL of their own while saving goes through
// the ordinary methods.
class TestHistory : public TDmHistory
{
public:
    using TDmHistory::GetTable;
    using TDmHistory::TDmHistory;
};

class NotifyHistoryTest : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so a test starts logged on, with a temporary
    // folder of its own.
    void SetUp() override { history.Logon(); }

    // The stored bytes of a column as hexadecimal digits, per row in code order.
    QStringList Hex(const QByteArray &column)
    {
        QStringList values;
        // The column name is joined into the SQL because a name cannot be bound as a parameter, so
        // pass literals here. hex() makes the closing zero byte visible, which a text read could
        // drop.
        auto rows = history.GetTable("select hex(" + column + ") as V from NOTIFY7 order by FCode, FNotifyType");
        for (; !rows.Eof(); rows.Next())
            values << QString::fromLatin1(rows.FieldAsString("V"));
        return values;
    }

    // Must stay declared before history: members are initialised in order and history's
    // constructor reads data.path(). Destruction runs the other way round, so the store goes
    // before its folder is removed.
    QTemporaryDir data;
    TestHistory history{[] { return QStringLiteral("demo01"); },
                        {data.path() + QStringLiteral("/"), data.path() + QStringLiteral("/")}};
};

TEST_F(NotifyHistoryTest, EveryColumnIsStoredInTheKoreanCodePageWithItsZeroByte)
{
    TNotifyHistory notice;
    notice.Code = QStringLiteral("C1");
    notice.NotifyType = QStringLiteral("1001");
    notice.NotifyName = QString::fromUtf8("전자우편");
    notice.SenderID = QStringLiteral("org.lee");
    notice.SenderName = QString::fromUtf8("나");
    notice.Title = QString::fromUtf8("가A");
    notice.SendDate = QStringLiteral("2026-04-01 09:30:00");
    notice.RecvDate = QStringLiteral("2026-04-01 09:31:00");
    notice.Info3 = QStringLiteral("i");
    notice.LinkURL = QStringLiteral("https://x/");
    history.SaveInNotify(notice);

    // An empty field is one zero byte, "00", and not NULL, for which hex() would give an empty
    // string. The title "가A" is B0 A1 for the Korean character, 41 for the letter, then 00.
    const std::pair<const char *, const char *> expected[] = {
        {"FCode", "433100"},
        {"FNotifyType", "3130303100"},
        {"FNotifyName", "C0FCC0DABFECC6ED00"},
        {"FSenderID", "6F72672E6C656500"},
        {"FSenderName", "B3AA00"},
        {"FTitle", "B0A14100"},
        {"FContents", "00"},
        {"FSendDate", "323032362D30342D30312030393A33303A303000"},
        {"FRecvDate", "323032362D30342D30312030393A33313A303000"},
        {"FProtect", "00"}, // not protected: an empty text
        {"FUnRead", "00"},  // unread: an empty text
        {"FInfo1", "00"},
        {"FInfo3", "6900"},
        {"FLinkURL", "68747470733A2F2F782F00"},
    };
    // Comparing with a list of one value also checks that the save wrote exactly one row.
    for (const auto &[column, hex] : expected)
        EXPECT_EQ(Hex(column), QStringList{QLatin1String(hex)}) << column;
}

TEST_F(NotifyHistoryTest, ASecondSaveOfTheSameCodeAndTypeReplacesItsRow)
{
    TNotifyHistory notice;
    notice.Code = QStringLiteral("C1");
    notice.NotifyType = QStringLiteral("1001");
    notice.RecvDate = QStringLiteral("2026-04-01 09:31:00");
    history.SaveInNotify(notice);
    notice.NotifyType = QStringLiteral("1012"); // same code, other type: a row of its own
    history.SaveInNotify(notice);

    // Back to the first key, C1 with 1001, while the row for 1012 must stay as it was saved.
    notice.NotifyType = QStringLiteral("1001");
    notice.Title = QStringLiteral("again");
    notice.UnRead = false;
    notice.Protect = true;
    history.SaveInNotify(notice);

    // Two values prove that the third save added no row. Hex sorts by type, so 1001 comes first
    // and shows the replaced values: "again" as 616761696E00 and both marks as "1", 3100.
    EXPECT_EQ(Hex("FNotifyType"), (QStringList{QStringLiteral("3130303100"), QStringLiteral("3130313200")}));
    EXPECT_EQ(Hex("FTitle"), (QStringList{QStringLiteral("616761696E00"), QStringLiteral("00")}));
    EXPECT_EQ(Hex("FUnRead"), (QStringList{QStringLiteral("3100"), QStringLiteral("00")}));
    EXPECT_EQ(Hex("FProtect"), (QStringList{QStringLiteral("3100"), QStringLiteral("00")}));
}

TEST_F(NotifyHistoryTest, AClosedStoreKeepsNothingAndFailsQuietly)
{
    history.Logout();
    TNotifyHistory notice;
    notice.Code = QStringLiteral("C1");
    notice.NotifyType = QStringLiteral("1001");
    history.SaveInNotify(notice); // logged, no exception
    history.Logon();
    // The table has to exist before the count means anything: an empty list then says that no row
    // was kept, not that the select failed.
    ASSERT_TRUE(history.CreateDBandTableInNotify());
    EXPECT_TRUE(Hex("FCode").isEmpty());
}

} // namespace
