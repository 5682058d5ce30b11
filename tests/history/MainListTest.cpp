// The main window's compact lists (the newest 200 entries) and the unread received notes.

#include "NoteFixture.h"

namespace {

using Note = NoteFixture::Note;

// Saves notes, chat lines and a notification through the fixture, then checks what the compact
// lists and the unread queries give back. The tests change one Note between saves, so a field not
// set again keeps its value from the save before, and the expected keys depend on that order.
// Unread() turns the parallel lists of the unread query into one text that a test can compare at
// once.
class MainListTest : public NoteFixture
{
public:
    QString Unread()
    {
        QStringList senders, sessions, uniques, dates, protects;
        history.GetListUnreadMSG(senders, sessions, uniques, dates, protects);
        QStringList entries;
        // An entry reads like "S1/U1/2024-03-05 10:00:00". value() gives an empty text past the
        // end, so a list that is too short shows as a gap in the entry instead of stopping the
        // test.
        for (qsizetype i = 0; i < uniques.size(); ++i)
            entries << sessions.value(i) + QLatin1Char('/') + uniques.value(i) + QLatin1Char('/') + dates.value(i);
        // Sorted, so the tests don't depend on the order in which the notes are returned.
        entries.sort();
        // Senders and protects are not part of the entries, so their lengths are checked here.
        EXPECT_TRUE(senders.size() == uniques.size() && protects.size() == uniques.size());
        return entries.join(QLatin1Char(' '));
    }
};

TEST_F(MainListTest, TheReceivedListHoldsTheNewest200NotesOnceEach)
{
    for (int i = 0; i < 250; ++i) {
        Note n;
        // Kept in a variable of its own, because n.unique is given a pointer into it that must
        // hold until Receive is done. The same goes for the date below.
        const QByteArray unique = "U" + QByteArray::number(1000 + i);
        n.unique = unique.constData();
        // The newest note has three recipients; a list with one entry per recipient would show it
        // three times.
        n.recipients = i == 249 ? "org.me:R org.b:F org.c:H" : "org.me:R";
        n.title = QStringLiteral("제목\r\n%1").arg(i);
        // One minute apart, so the dates rise with i: note 249 is 14940 seconds after midnight, at
        // 04:09:00.
        const QByteArray date =
            QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(60 * i).toString("yyyy-MM-dd hh:mm:ss").toLatin1();
        n.date = date.constData();
        ASSERT_TRUE(Receive(n));
    }
    QList<TMsgHistory> items;
    ASSERT_TRUE(history.ListInRecvMSG_Main({}, items));
    // Of U1000 to U1249 the newest 200 remain, so the last one is 1249 - 199 = U1050.
    ASSERT_EQ(items.size(), 200);
    EXPECT_EQ(items.first().UniqueCode, QByteArray("U1249"));
    EXPECT_EQ(items.first().RefRecvID, QByteArray("org.b"));
    // The line break in the saved title comes back as a single blank.
    EXPECT_EQ(items.first().Texts({}).Title, QStringLiteral("제목 249"));
    EXPECT_EQ(items.last().UniqueCode, QByteArray("U1050"));

    // items still holds the 200 notes from above, so this also shows that the call clears the list
    // it is given.
    ASSERT_TRUE(history.ListInRecvMSG_Main({QStringLiteral("org.nobody"), {}, {}, -1, {}}, items));
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(MainListTest, UnreadNotesAreCountedAndListedOncePerNoteAlsoWhenNotKeptOrWithoutRecipients)
{
    EXPECT_EQ(history.GetCountUnreadMSG(), 0);
    Note n;
    n.date = "2024-03-05 10:00:00";
    ASSERT_TRUE(Receive(n)); // S1/U1
    n.unique = "U2";
    n.date = "2024-03-05 11:00:00";
    ASSERT_TRUE(Receive(n)); // S1/U2: same session
    autoSave = 2;
    n.session = "S2";
    n.unique = "U1";
    ASSERT_TRUE(Receive(n)); // not kept
    autoSave = 1;
    n.session = "S3";
    n.recipients = "";
    ASSERT_TRUE(Receive(n)); // without recipient rows
    n.session = "S4";
    n.recipients = "org.me:R";
    ASSERT_TRUE(Receive(n));
    // Reading S4/U1 takes it out of the unread notes, which leaves four of the five saved.
    ASSERT_TRUE(history.ReadInRecvMSG("org.kim", "S4", "U1"));

    EXPECT_EQ(history.GetCountUnreadMSG(), 3);
    EXPECT_EQ(Unread(), QStringLiteral("S1/U1/2024-03-05 10:00:00 S1/U2/2024-03-05 11:00:00 S2/U1/2024-03-05 "
                                       "11:00:00 S3/U1/2024-03-05 11:00:00"));
    // The unread box lacks the read S4/U1 and the S2/U1 that was not kept. The compact list lacks
    // just S2/U1, as a note stays there after it is read.
    QList<TMsgHistory> unreadBox, compact;
    ASSERT_TRUE(history.ListInUnreadMSG({}, unreadBox));
    ASSERT_TRUE(history.ListInRecvMSG_Main({}, compact));
    EXPECT_EQ(unreadBox.size(), 3); // the not-kept note is hidden from the boxes
    EXPECT_EQ(compact.size(), 4);
}

TEST_F(MainListTest, TheSentListShowsUndeliveredNotesAndTheBuddysNotesOnly)
{
    Note n;
    n.sender = "org.me";
    n.recipients = "org.a:R org.b:R";
    ASSERT_TRUE(Send(n)); // never confirmed
    n.session = "S2";
    n.recipients = "org.c:R";
    ASSERT_TRUE(Send(n));
    // Confirms S2 alone, so the two entries below show that S1 is listed without a confirmation.
    history.DoneInSendMSG(QStringLiteral("S2"));
    QList<TMsgHistory> items;
    ASSERT_TRUE(history.ListInSendMSG_Main({}, items));
    // Three recipients in two notes give two entries, one per note.
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0].Status.isEmpty()); // no status in the compact list
    ASSERT_TRUE(history.ListInSendMSG_Main({QStringLiteral("org.b"), {}, {}, -1, {}}, items));
    ASSERT_EQ(items.size(), 1);
    // With the buddy as filter the entry names org.b alone, though the note also went to org.a.
    EXPECT_EQ(items[0].SessionCode + ' ' + items[0].RecvID, QByteArray("S1 org.b"));
}

// The filter picks dialogs by a participant but must not trim them: D2 still names c and d beside
// b, and D3, which b is not part of, drops out.
TEST_F(MainListTest, TheDialogListForABuddyKeepsWholeDialogs)
{
    ASSERT_TRUE(Line(false, "D1", "a", "L1", "a b", "2024-03-05 10:00:00"));
    ASSERT_TRUE(Line(false, "D2", "b", "L2", "b c d", "2024-03-06 10:00:00"));
    ASSERT_TRUE(Line(false, "D3", "x", "L3", "x", "2024-03-07 10:00:00"));
    QList<TDialogHistory> items;
    ASSERT_TRUE(history.ListInDialog_Main({QStringLiteral("b"), {}, {}, -1, {}}, items));
    QStringList lines;
    for (const auto &d : items)
        lines << QString::fromLatin1(d.SessionCode + ' ' + d.SenderID + '|') + d.Contents();
    // The newest dialog comes first, and the participants stand in the reverse of the order they
    // were saved in: "b c d" gives "d c b".
    EXPECT_EQ(lines, (QStringList{"D2 d c b|first L2", "D1 b a|first L1"}));
    ASSERT_TRUE(history.ListInDialog_Main({}, items));
    EXPECT_EQ(items.size(), 3);
}

TEST_F(MainListTest, TheNotificationListShowsTheWholeTitle)
{
    TNotifyHistory notice;
    notice.Code = QStringLiteral("N1");
    notice.NotifyType = QStringLiteral("1001");
    notice.Title = QStringLiteral("[메일] 제 목: 안내\r\n드립니다");
    notice.RecvDate = QStringLiteral("2024-03-05 10:00:00");
    history.SaveInNotify(notice);
    QList<TNotifyHistory> items;
    ASSERT_TRUE(history.ListInNotify_Main(items));
    ASSERT_EQ(items.size(), 1);
    // The title keeps its leading bracketed part, and its line break becomes one blank.
    EXPECT_EQ(NotifyText::SubItems(items[0], false).value(2), QStringLiteral("[메일] 제 목: 안내 드립니다"));
}

} // namespace
