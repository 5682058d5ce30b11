// The note boxes: which notes each box lists for a filter, how rows group into notes, sent-note
// statuses and searches on the stored bytes.

#include "NoteFixture.h"
#include "history/NoteLists.h"
#include "protocol/RmcPacket.h"

namespace {

using Note = NoteFixture::Note;
using Box = NoteLists::Box;

// Notes of March 2024 (and one of February), newest last:
//   SELF  titled "A가", sent by me to me and received by me, read (sent 03-04 10:00:00, received 10:00:05)
//   R1    from org.kim to me (R), org.b (F), org.c (H); title "Ab"; read; protected
//   S1    sent to org.a and org.b; title "ab"; delivered; protected (recipients are stored, and come
//         back, last to first)
//   R2    from org.lee "이영희"; title "100%_done"; body "plain"; unread
//   R3    from org.kim, stored while notes were not kept; unread: in no box
//   R4    from org.kim, not kept at first, then marked important; unread
//   R5    from org.park without recipient rows (an earlier release's file); read; title "고객 문의"
//   S2    never delivered; important
//   S3    delivered, reserved for 03-20; instruction note
//   S4    delivered, reserved for 03-01 (passed)
//   S5    delivered, reserved for 03-20, reservation cancelled
//   R6    of 02-01 from org.kim; instruction note; unread
class NoteListTest : public NoteFixture
{
public:
    void SetUp() override
    {
        NoteFixture::SetUp();
        userId = QStringLiteral("org.me");
        Note self;
        self.sender = "org.me";
        self.session = "SELF";
        self.recipients = "org.me:R";
        self.date = "2024-03-04 10:00:00";
        ASSERT_TRUE(Send(self));
        self.date = "2024-03-04 10:00:05";
        ASSERT_TRUE(Receive(self));
        ASSERT_TRUE(history.ReadInRecvMSG("org.me", "SELF", "U1"));

        ASSERT_TRUE(Receive(Make("org.kim", "R1", "org.me:R org.b:F org.c:H", "Ab", "2024-03-05 10:00:00")));
        ASSERT_TRUE(history.ReadInRecvMSG("org.kim", "R1", "U1"));
        ASSERT_EQ(history.ProtectInRecvMsg("org.kim", "U1", "R1"), 1);
        ASSERT_TRUE(Send(Make("org.me", "S1", "org.a:R org.b:R", "ab", "2024-03-05 11:00:00")));
        history.DoneInSendMSG(QStringLiteral("S1"));
        ASSERT_EQ(history.ProtectInSendMsg("org.me", "U1", "S1"), 1);
        Note r2 = Make("org.lee", "R2", "org.me:R", "100%_done", "2024-03-06 10:00:00");
        r2.senderName = QStringLiteral("이영희");
        r2.contents = QStringLiteral("plain");
        ASSERT_TRUE(Receive(r2));
        autoSave = 2;
        ASSERT_TRUE(Receive(Make("org.kim", "R3", "org.me:R", "hidden", "2024-03-07 10:00:00")));
        ASSERT_TRUE(Receive(Make("org.kim", "R4", "org.me:R", "kept later", "2024-03-07 11:00:00")));
        ASSERT_EQ(history.ImportantInRecvMsg("org.kim", "U1", "R4"), 1);
        autoSave = 1;
        ASSERT_TRUE(Receive(Make("org.park", "R5", "", "고객 문의", "2024-03-08 10:00:00")));
        ASSERT_TRUE(history.ReadInRecvMSG("org.park", "R5", "U1"));
        ASSERT_TRUE(Send(Make("org.me", "S2", "org.a:R", "failed", "2024-03-08 11:00:00")));
        ASSERT_EQ(history.ImportantInSendMsg("org.me", "U1", "S2"), 1);
        Note s3 = Make("org.me", "S3", "org.a:R", "ahead", "2024-03-09 10:00:00", "2024-03-20 09:00:00");
        s3.instruction = true;
        ASSERT_TRUE(Send(s3));
        ASSERT_TRUE(Send(Make("org.me", "S4", "org.a:R", "passed", "2024-03-09 11:00:00", "2024-03-01 09:00:00")));
        ASSERT_TRUE(Send(Make("org.me", "S5", "org.a:R", "cancelled", "2024-03-09 12:00:00", "2024-03-20 09:00:00")));
        for (const char *session : {"S3", "S4", "S5"})
            history.DoneInSendMSG(QString::fromLatin1(session));
        TRMCPacketRecv answer{QByteArrayView()};
        answer.Items = {{"S5", "10"}};
        ASSERT_TRUE(history.UpdateInSendMSG(answer));
        Note r6 = Make("org.kim", "R6", "org.me:R", "old order", "2024-02-01 10:00:00");
        r6.instruction = true;
        ASSERT_TRUE(Receive(r6));
    }

    static Note Make(const char *sender, const char *session, const char *recipients, const char *title,
                     const char *date, const char *reserved = "")
    {
        Note n;
        n.sender = sender;
        n.session = session;
        n.recipients = recipients;
        n.title = QString::fromUtf8(title);
        n.date = date;
        n.reserved = reserved;
        return n;
    }

    // "<kind> <session> R=.. F=.. H=.." and the status of a sent note.
    static QString Summary(const TMsgHistory &note)
    {
        QString line = QString::fromLatin1(note.Kind + ' ' + note.SessionCode + " R=" + note.RecvID +
                                           " F=" + note.RefRecvID + " H=" + note.HrefRecvID);
        if (!note.Status.isEmpty())
            line += QLatin1Char(' ') + note.Status;
        return line;
    }

    QStringList List(Box box, const TNoteFilter &filter, platform::SqliteDb *reader = nullptr)
    {
        QList<TMsgHistory> items;
        bool ok = false;
        switch (box) {
        case Box::All:
            ok = reader ? history.ListInMSGAll(filter, items, *reader) : history.ListInMSGAll(filter, items);
            break;
        case Box::Recv:
            ok = reader ? history.ListInRecvMSG(filter, items, *reader) : history.ListInRecvMSG(filter, items);
            break;
        case Box::Send:
            ok = reader ? history.ListInSendMSG(filter, items, *reader) : history.ListInSendMSG(filter, items);
            break;
        case Box::Unread:
            ok = reader ? history.ListInUnreadMSG(filter, items, *reader) : history.ListInUnreadMSG(filter, items);
            break;
        case Box::Protect:
            ok = reader ? history.ListInProtectMSG(filter, items, *reader) : history.ListInProtectMSG(filter, items);
            break;
        case Box::Instruction:
            ok = reader ? history.ListInInstructionMSG(filter, items, *reader)
                        : history.ListInInstructionMSG(filter, items);
            break;
        case Box::Important:
            ok =
                reader ? history.ListInImportantMSG(filter, items, *reader) : history.ListInImportantMSG(filter, items);
            break;
        }
        EXPECT_TRUE(ok);
        QStringList lines;
        for (const TMsgHistory &note : items)
            lines << Summary(note);
        return lines;
    }
};

TNoteFilter March(int kind = -1, const char *word = "", const char *buddy = "")
{
    return {QString::fromLatin1(buddy), QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01"), kind,
            QString::fromUtf8(word)};
}

const QString R1 = QStringLiteral("2 R1 R=org.me F=org.b H=org.c");
const QString R2 = QStringLiteral("2 R2 R=org.me F= H=");
const QString R4 = QStringLiteral("2 R4 R=org.me F= H=");
const QString R5 = QStringLiteral("2 R5 R= F= H=");
const QString R6 = QStringLiteral("2 R6 R=org.me F= H=");
const QString RSelf = QStringLiteral("2 SELF R=org.me F= H=");
const QString S1 = QStringLiteral("1 S1 R=org.b org.a F= H=");
const QString S2 = QStringLiteral("1 S2 R=org.a F= H=");
const QString S3 = QStringLiteral("1 S3 R=org.a F= H=");
const QString S4 = QStringLiteral("1 S4 R=org.a F= H=");
const QString S5 = QStringLiteral("1 S5 R=org.a F= H=");
const QString SSelf = QStringLiteral("1 SELF R=org.me F= H=");

struct ListCase
{
    const char *name;
    Box box;
    TNoteFilter filter;
    QStringList expected;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class NoteListCases : public NoteListTest, public ::testing::WithParamInterface<ListCase>
{};

TEST_P(NoteListCases, ListsTheNotesOfTheBox)
{
    const ListCase &c = GetParam();
    EXPECT_EQ(List(c.box, c.filter).join(QLatin1Char('\n')).toStdString(),
              c.expected.join(QLatin1Char('\n')).toStdString());
}

const ListCase Cases[] = {
    // A note to oneself is listed twice; R3 is not kept and R6 lies before the range.
    {"AllNotesNewestFirst", Box::All, March(), {S5, S4, S3, S2, R5, R4, R2, S1, R1, RSelf, SSelf}},
    {"ReceivedNotesGroupRecipientsByType", Box::Recv, March(), {R5, R4, R2, R1, RSelf}},
    {"SentNotesCarryTheirStatus",
     Box::Send,
     March(),
     {S5 + " 예약취소", S4 + " 발송완료", S3 + " 예약", S2 + " 발송실패", S1 + " 발송완료", SSelf + " 발송실패"}},
    {"UnreadIgnoresTheDates", Box::Unread, March(), {R4, R2, R6}},
    {"ProtectedIgnoresTheDates", Box::Protect, TNoteFilter{}, {S1, R1}},
    {"ImportantShowsANoteThatWasNotKept", Box::Important, TNoteFilter{}, {S2, R4}},
    {"InstructionNotesInTheirRange",
     Box::Instruction,
     TNoteFilter{{}, QStringLiteral("2024-02-01"), QStringLiteral("2024-04-01"), -1, {}},
     {S3, R6}},
    // The buddy filter keeps only the matching recipient rows of a sent note.
    {"BuddyFilterOnSentAndReceivedNotes", Box::All, March(-1, "", "org.b"), {QStringLiteral("1 S1 R=org.b F= H=")}},
    {"BuddyFilterOnReceivedNotesIsTheSender", Box::Recv, March(-1, "", "org.kim"), {R4, R1}},
    {"ASearchIgnoresTheBuddy", Box::All, March(2, "b", "org.zzz"), {S1, R1}},
    {"TitleSearchIsExactInLetterCase", Box::All, March(2, "A"), {R1, RSelf, SSelf}}, // not S1's "ab"
    {"HexOfAbContains16ButNoByteIs16", Box::All, March(2, "16"), {}},
    {"PercentIsALiteralCharacter", Box::All, March(2, "%"), {R2}},
    {"UnderscoreIsALiteralCharacter", Box::All, March(2, "_d"), {R2}},
    {"KoreanTitleWord", Box::Recv, March(2, "문의"), {R5}},
    {"KoreanBodyWord", Box::Recv, March(3, "본문"), {R5, R4, R1, RSelf}},
    {"SenderNameSearch", Box::All, March(0, "이영희"), {R2}},
    // A recipient search keeps only the matching recipients and needs a recipient row.
    {"RecipientNameSearch",
     Box::All,
     March(1, "B"),
     {QStringLiteral("1 S1 R=org.b F= H="), QStringLiteral("2 R1 R= F=org.b H=")}},
    {"AnEmptyWordMatchesEveryRow", Box::Recv, March(2, ""), {R5, R4, R2, R1, RSelf}},
    {"AnUnknownSearchKindListsNothing", Box::All, March(4, "b"), {}},
};

// Read in pages handed over at every note that begins: the pages together list the same notes,
// no note split between two pages, and only the last page may be short of the size asked.
TEST_P(NoteListCases, PagesTogetherListTheSameNotes)
{
    const ListCase &c = GetParam();
    platform::SqliteDb reader(history.DatabasePath(), platform::SqliteDb::OpenMode::ReadOnly);
    QList<TMsgHistory> items;
    QStringList lines;
    QList<qsizetype> pageSizes;
    qsizetype asked = 1;
    NoteLists::Read(reader, NoteLists::Build(c.box, c.filter), c.box == Box::Send, now, items, -1, asked,
                    [&](QList<TMsgHistory> &page) {
                        EXPECT_GE(page.size(), asked);
                        pageSizes << page.size();
                        for (const TMsgHistory &note : page)
                            lines << Summary(note);
                        page.clear();
                        return asked = asked == 1 ? 2 : 1;
                    });
    for (const TMsgHistory &note : items)
        lines << Summary(note);
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), c.expected.join(QLatin1Char('\n')).toStdString());
    if (c.expected.size() > 2)
        EXPECT_FALSE(pageSizes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Boxes, NoteListCases, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Long lists: the store's notes of March and more received from org.lee, each with three
// recipient rows, and the all-notes box read in pages of 7.
class LongNoteListTest : public NoteListTest
{
public:
    // count notes on a day of March, sessions prefix0, prefix1, ...
    void ReceiveMany(int count, const char *prefix, const char *day, const QByteArray &title)
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray session = prefix + QByteArray::number(i);
            const QByteArray date = "2024-03-" + QByteArray(day) + ' ' + QByteArray::number(10 + i / 60) + ':' +
                                    QByteArray::number(i % 60).rightJustified(2, '0') + ":00";
            ASSERT_TRUE(Receive(
                Make("org.lee", session.constData(), "org.me:R org.b:F org.c:R", title.constData(), date.constData())));
        }
    }
    QStringList Paged(platform::SqliteDb &reader)
    {
        QList<TMsgHistory> items;
        QStringList paged;
        NoteLists::Read(reader, NoteLists::Build(Box::All, March()), false, now, items, -1, 7,
                        [&](QList<TMsgHistory> &page) {
                            for (const TMsgHistory &note : page)
                                paged << Summary(note);
                            return qsizetype(7);
                        });
        for (const TMsgHistory &note : items)
            paged << Summary(note);
        return paged;
    }
};

// A list long enough that its records are made on a thread of their own while the statement
// steps on: read in pages it lists the same notes, with the same recipients, as read whole.
TEST_F(LongNoteListTest, ALongListReadInPagesListsTheSameNotes)
{
    ReceiveMany(400, "L", "10", "long");
    const QStringList whole = List(Box::All, March());
    ASSERT_EQ(whole.size(), 411);
    ASSERT_EQ(whole.first(), QStringLiteral("2 L399 R=org.c org.me F=org.b H=")); // stored last to first

    platform::SqliteDb reader(history.DatabasePath(), platform::SqliteDb::OpenMode::ReadOnly);
    EXPECT_EQ(Paged(reader).join(QLatin1Char('\n')).toStdString(), whole.join(QLatin1Char('\n')).toStdString());
}

// A reader kept open after a long read: the notes stored after it (the file grew meanwhile) are
// listed by the reader's next read.
TEST_F(LongNoteListTest, AReaderKeptOpenThroughALongReadListsTheNotesStoredSince)
{
    ReceiveMany(400, "L", "10", "long");
    platform::SqliteDb reader(history.DatabasePath(), platform::SqliteDb::OpenMode::ReadOnly);
    ASSERT_EQ(Paged(reader).size(), 411);

    ReceiveMany(300, "M", "11", QByteArray(2000, 'x'));
    EXPECT_EQ(Paged(reader), List(Box::All, March()));
    ReceiveMany(100, "N", "12", "stored later");
    const QStringList whole = List(Box::All, March());
    ASSERT_EQ(whole.size(), 811);
    EXPECT_EQ(Paged(reader), whole);
}

// The recipients' caption lists the "R" and "F" recipients in the order their rows came,
// whichever type came first and however many there are; "H" and unknown types are left out.
TEST(NoteRecipientCaption, ListsShownRecipientsInRowOrder)
{
    const struct
    {
        const char *rows; // id:type ...
        const char *caption;
    } cases[] = {
        {"", ""},
        {"a:R", "a/A"},
        {"a:F", "a/A"},
        {"a:H b:X", ""},
        {"a:F b:R", "a/A b/B"},
        {"a:R b:H c:F d:R", "a/A c/C d/D"},
        {"a:F b:F c:R", "a/A b/B c/C"},
    };
    const HistoryDisplayName caption = [](const QByteArray &id, const QByteArray &name) {
        return QString::fromLatin1(id + '/' + name);
    };
    for (const auto &c : cases) {
        TMsgHistory note;
        for (const QByteArray &row : QByteArray(c.rows).split(' ')) {
            const QByteArrayList parts = row.split(':');
            if (parts.size() == 2)
                note.AddRecipient(parts[0], parts[0].toUpper(), parts[1]);
        }
        EXPECT_EQ(note.Texts(caption).RecvCaption, QString::fromLatin1(c.caption)) << c.rows;
    }
}

TEST_F(NoteListTest, ARowShowsItsTextsOnlyWhenDrawn)
{
    Note n = Make("org.kim", "T1", "org.x:R org.y:F org.z:H", "줄\r\n바꿈", "2024-03-05 09:00:00");
    ASSERT_TRUE(Receive(n));
    QList<TMsgHistory> items;
    ASSERT_TRUE(history.ListInRecvMSG(March(-1, "", "org.kim"), items));
    ASSERT_EQ(Summary(items.value(2)), QStringLiteral("2 T1 R=org.x F=org.y H=org.z"));

    int calls = 0;
    const HistoryDisplayName caption = [&](const QByteArray &id, const QByteArray &name) {
        ++calls;
        return QString::fromLatin1(id) + QLatin1Char('/') + Cp949::toUnicode(name);
    };
    const TMsgHistoryTexts &texts = items[2].Texts(caption);
    EXPECT_EQ(texts.Caption, QStringLiteral(" >"));
    EXPECT_EQ(texts.SubItems.mid(0, 4),
              (QStringList{QStringLiteral("org.kim/김철수"), QString(), QString(), QStringLiteral("줄 바꿈")}));
    EXPECT_TRUE(texts.SubItems.value(4).contains(QStringLiteral(" 오전 9:"))) << texts.SubItems.value(4).toStdString();
    EXPECT_EQ(texts.RecvCaption, QStringLiteral("org.y/ORG.Y org.x/ORG.X")); // row order; hidden copies left out
    EXPECT_EQ(calls, 3);
    items[2].Texts(caption);
    EXPECT_EQ(calls, 3); // made once

    QList<TMsgHistory> sent;
    ASSERT_TRUE(history.ListInSendMSG(March(), sent));
    EXPECT_EQ(sent[0].Texts(caption).SubItems.value(5), QStringLiteral("예약취소"));
    EXPECT_EQ(sent[0].RevCancel, QByteArray("Y"));
    EXPECT_EQ(sent[0].ReserveTime, QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
}

TEST_F(NoteListTest, AReaderOfItsOwnListsWhatTheStoreDoes)
{
    platform::SqliteDb reader(history.DatabasePath(), platform::SqliteDb::OpenMode::ReadWrite);
    EXPECT_EQ(List(Box::All, March(), &reader), List(Box::All, March()));
    EXPECT_EQ(List(Box::Instruction, March(2, "a"), &reader), (QStringList{S3}));
}

} // namespace
