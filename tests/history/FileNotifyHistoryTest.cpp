// File transfers and notifications in the history: 64-bit sizes and indexes, the path stored
// without its zero byte, the enciphered title, deletion by session, the buddy filter, the shown
// notification title and the notification marks.

#include "NoteFixture.h"
#include "core/EncryptClass.h"
#include "history/HistoryRecords.h"

namespace {

class FileNotifyHistoryTest : public NoteFixture
{
public:
    static TFileSave Transfer(const char *session, const char *sender, const char *recipient, const char *memo = "메모")
    {
        TFileSave t;
        t.SessionCode = QString::fromLatin1(session);
        t.UniqueCode = QStringLiteral("U1");
        t.SenderID = QString::fromLatin1(sender);
        t.SenderName = QStringLiteral("보낸이");
        t.RecvID = QString::fromLatin1(recipient);
        t.RecvName = QStringLiteral("받는이");
        t.Title = QStringLiteral("제목 ") + QString::fromUtf8(memo);
        t.Contents = QString::fromUtf8(memo);
        t.State = QStringLiteral("S");
        t.SendDate = QStringLiteral("2024-03-05 10:00:00");
        t.TotalFileSize = 5LL << 30; // 5 GiB
        // File names are local text (code page 949), as the transfer records hold them.
        t.Files = {{1, 0, "D", "folder", 0, 0},
                   {(1LL << 31) + 7, 1, "", Cp949::fromUnicode(QStringLiteral("folder/큰 파일.iso")), 5LL << 30, 0}};
        return t;
    }
    QStringList Files(bool sent, const TNoteFilter &filter)
    {
        QList<TFileHistory> items;
        EXPECT_TRUE(sent ? history.ListInSendFile(filter, items) : history.ListInRecvFile(filter, items));
        QStringList lines;
        for (const TFileHistory &f : items)
            lines << QString::fromLatin1(f.Kind + ' ' + f.SessionCode + ' ' + f.SenderID + '>' + f.RecvID + ' ' +
                                         f.State + '|') +
                         f.Title();
        return lines;
    }
    QStringList Notifications(const TNoteFilter &filter)
    {
        QList<TNotifyHistory> items;
        EXPECT_TRUE(history.ListInNotify(filter, items));
        QStringList lines;
        for (const TNotifyHistory &n : items)
            lines << n.Code + QLatin1Char('|') + NotifyText::SubItems(n, true).value(2);
        return lines;
    }
};

TNoteFilter March(int kind = -1, const char *word = "", const char *buddy = "")
{
    return {QString::fromLatin1(buddy), QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01"), kind,
            QString::fromUtf8(word)};
}

TEST_F(FileNotifyHistoryTest, ATransferKeepsItsLargeSizesAndIndexesAndItsPathWithoutZeroByte)
{
    ASSERT_TRUE(history.SaveInSendFile(Transfer("F1", "org.me", "org.kim")));
    EXPECT_EQ(Rows("select FTotalFileSize, typeof(FTotalFileSize) from SENDFILE7"), QStringList{"5368709120|integer"});
    EXPECT_EQ(Rows("select FFileIndex, FPFileIndex, FFileSize, hex(FFilePath), hex(FFileType), hex(FSenderID) from "
                   "SENDFILE7_INFO order by FFileIndex"),
              (QStringList{"1|0|0|666F6C646572|4400|6F72672E6D6500",
                           "2147483655|1|5368709120|666F6C6465722FC5AB20C6C4C0CF2E69736F|4600|6F72672E6D6500"}));

    QList<TFileTransferInfo> files;
    QString memo;
    history.ViewInSendFile(QStringLiteral("org.me"), QStringLiteral("F1"), QStringLiteral("U1"), files, memo);
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[1].Index, (1LL << 31) + 7);
    EXPECT_EQ(files[1].ParentIndex, 1);
    EXPECT_EQ(files[1].Size, 5LL << 30);
    EXPECT_EQ(files[1].Type, QByteArray("F")); // stored for the empty type
    EXPECT_EQ(Cp949::toUnicode(files[1].FileName), QStringLiteral("folder/큰 파일.iso"));
    EXPECT_EQ(memo, QStringLiteral("메모"));

    EXPECT_EQ(Rows("select hex(FSenderName) from SENDFILE7"), QStringList{"BAB8B3BDC0CC00"}); // with its zero byte

    // Both titles decipher with method 3 under key index 0 given explicitly.
    ASSERT_TRUE(history.SaveInRecvFile(Transfer("F2", "org.kim", "org.me", "받은")));
    for (const char *table : {"SENDFILE7", "RECVFILE7"}) {
        int keyIndex = 0;
        const QByteArray title = Rows("select " + Plain("FTitle") + " from " + table).value(0).toLatin1();
        EXPECT_EQ(Cp949::toUnicode(TEncryptClass::CryptText(title, keyIndex, 3, false, false)),
                  QString::fromUtf8(table[0] == 'S' ? "제목 메모" : "제목 받은"));
    }
}

TEST_F(FileNotifyHistoryTest, SavingAgainReplacesTheTransferAndDeletionTakesTheWholeSession)
{
    ASSERT_TRUE(history.SaveInSendFile(Transfer("F1", "org.me", "org.kim")));
    TFileSave again = Transfer("F1", "org.me", "org.kim");
    again.Files.resize(1);
    again.Contents = QStringLiteral("새 메모");
    ASSERT_TRUE(history.SaveInSendFile(again));
    EXPECT_EQ(Rows("select (select count(*) from SENDFILE7), (select count(*) from SENDFILE7_CONTENTS), (select "
                   "count(*) from SENDFILE7_INFO)"),
              QStringList{"1|1|1"});

    TFileSave other = Transfer("F1", "org.me", "org.lee");
    other.UniqueCode = QStringLiteral("U2");
    ASSERT_TRUE(history.SaveInSendFile(other));
    ASSERT_TRUE(history.SaveInRecvFile(Transfer("F1", "org.kim", "org.me")));
    ASSERT_TRUE(history.DeleteInSendFile(QStringLiteral("F1")));
    EXPECT_EQ(Rows("select (select count(*) from SENDFILE7) + (select count(*) from SENDFILE7_CONTENTS) + (select "
                   "count(*) from SENDFILE7_INFO), (select count(*) from RECVFILE7_INFO)"),
              QStringList{"0|2"});
}

TEST_F(FileNotifyHistoryTest, TheTransferListsFilterByTheOtherPartyAndSearchPathsAndMemos)
{
    ASSERT_TRUE(history.SaveInSendFile(Transfer("F1", "org.me", "org.kim", "첫째")));
    ASSERT_TRUE(history.SaveInRecvFile(Transfer("F2", "org.kim", "org.me", "둘째")));
    ASSERT_TRUE(history.SaveInRecvFile(Transfer("F3", "org.lee", "org.me", "셋째")));

    // A hand-written row enciphered the same way lists as its plain title.
    int keyIndex = 0;
    history.ExecSQL(
        "insert into RECVFILE7 (FSenderID, FRecvID, FSessionCode, FUniqueCode, FTitle, FSendDate, "
        "FSenderName, FRecvName) values (:S, :R, :C, :U, :T, :D, :SN, :RN)",
        {QByteArray("org.park"), QByteArray("org.me"), QByteArray("F4"), QByteArray("U1"),
         TEncryptClass::CryptText(Cp949::fromUnicode(QStringLiteral("손\r\n제목")), keyIndex, 3, true, true),
         QByteArray("2024-03-04 10:00:00"), QByteArray("P"), QByteArray("M")});

    const QString F1 = QStringLiteral("1 F1 org.me>org.kim S|제목 첫째"),
                  F2 = QStringLiteral("2 F2 org.kim>org.me S|제목 둘째"),
                  F3 = QStringLiteral("2 F3 org.lee>org.me S|제목 셋째"),
                  F4 = QStringLiteral("2 F4 org.park>org.me S|손 제목");
    EXPECT_EQ(Files(true, March(-1, "", "org.kim")), QStringList{F1});
    EXPECT_EQ(Files(false, March(-1, "", "org.kim")), QStringList{F2}); // what that buddy sent
    EXPECT_EQ(Files(false, March()), (QStringList{F3, F2, F4}));
    EXPECT_EQ(Files(false, March(2, "큰 파일")), (QStringList{F3, F2}));
    EXPECT_EQ(Files(false, March(3, "셋째")), QStringList{F3});
    EXPECT_EQ(Files(false, March(2, "제목")), QStringList{}); // titles are enciphered: only paths are searched
    EXPECT_EQ(Files(false, March(0, "보낸이")), (QStringList{F3, F2}));
    EXPECT_EQ(Files(false, March(4, "x")), QStringList{});
}

// A transfer is stored with where each file is on this computer; a search by file looks at the
// names alone, not at the folders the files are in (the person's home, the download folder), and
// still finds a row of an earlier version, which kept the bare name.
TEST_F(FileNotifyHistoryTest, AFileSearchLooksAtTheNamesNotTheFoldersTheyAreIn)
{
    TFileSave arrived = Transfer("P1", "org.kim", "org.me", "새 보고서");
    arrived.Files = {{0, -1, "D", "자료", 0, 0}, {1, 0, "F", "report(1).xlsx", 40, 0}};
    arrived.Files[0].Path = QStringLiteral("/home/kim/받은 파일/자료");
    arrived.Files[1].Path = QStringLiteral("/home/kim/받은 파일/자료/report(1).xlsx");
    ASSERT_TRUE(history.SaveInRecvFile(arrived));
    TFileSave earlier = Transfer("P2", "org.lee", "org.me", "옛 기록");
    earlier.Files = {{0, -1, "F", "kim.txt", 3, 0}}; // a row of an earlier version: the name alone
    ASSERT_TRUE(history.SaveInRecvFile(earlier));

    const QString P1 = QStringLiteral("2 P1 org.kim>org.me S|제목 새 보고서"),
                  P2 = QStringLiteral("2 P2 org.lee>org.me S|제목 옛 기록");
    const struct
    {
        const char *word;
        QStringList found;
    } searches[] = {
        {"report(1)", {P1}}, // the name the file arrived under
        {"자료", {P1}},      // the folder sent, by its own entry
        {"받은 파일", {}},   // the folder it arrived in
        {"home", {}},        // the person's home
        {"kim", {P2}},       // a name, not the home of the person named so
        {"", {P2, P1}},      // no word: every transfer
    };
    for (const auto &search : searches)
        EXPECT_EQ(Files(false, March(2, search.word)), search.found) << search.word;
}

// A server may hand out a code it handed out before. Two transfers of that code from one sender
// are two rows, each with its own files; and a search by file lists only the one that holds it.
class TransfersOfOneCode : public FileNotifyHistoryTest
{
public:
    static TFileSave Of(const char *unique, const char *memo, const QList<TFileTransferInfo> &files)
    {
        TFileSave t = Transfer("FS1", "org.kim", "org.me", memo);
        t.UniqueCode = QString::fromLatin1(unique);
        t.Files = files;
        return t;
    }
    // Each listed transfer as its unique code and the files it reads back with, a folder's
    // entries under it.
    QStringList Listed(bool sent, const TNoteFilter &filter)
    {
        QList<TFileHistory> items;
        EXPECT_TRUE(sent ? history.ListInSendFile(filter, items) : history.ListInRecvFile(filter, items));
        QStringList lines;
        for (const TFileHistory &f : items) {
            QList<TFileTransferInfo> files;
            QString memo;
            const auto view = sent ? &TDmHistory::ViewInSendFile : &TDmHistory::ViewInRecvFile;
            (history.*view)(Cp949::toUnicode(f.SenderID), Cp949::toUnicode(f.SessionCode),
                            Cp949::toUnicode(f.UniqueCode), files, memo);
            QHash<qint64, QString> names;
            QStringList tree;
            for (const TFileTransferInfo &file : files) {
                const QString name = names.value(file.ParentIndex, QString()) + Cp949::toUnicode(file.FileName);
                names.insert(file.Index, name + QLatin1Char('/'));
                tree << name;
            }
            lines << QString::fromLatin1(f.SessionCode + ' ' + f.UniqueCode + ' ') + memo + QLatin1Char(' ') +
                         tree.join(QLatin1Char(','));
        }
        return lines;
    }
};

TEST_F(TransfersOfOneCode, ASecondReceivedTransferOfTheCodeIsStoredAsItsOwnRow)
{
    // The same shape twice: the second transfer's indexes are those the first one holds.
    ASSERT_TRUE(history.SaveInRecvFile(Of("U1", "첫째", {{0, -1, "D", "docs", 0, 0}, {1, 0, "F", "a.txt", 3, 0}})));
    ASSERT_TRUE(history.SaveInRecvFile(Of("U2", "둘째", {{0, -1, "D", "pics", 0, 0}, {1, 0, "F", "b.png", 4, 0}})));
    const QString first = QStringLiteral("FS1 U1 첫째 docs,docs/a.txt"),
                  second = QStringLiteral("FS1 U2 둘째 pics,pics/b.png");
    EXPECT_EQ(Listed(false, March()), (QStringList{second, first}));
    EXPECT_EQ(Listed(false, March(2, "a.txt")), QStringList{first});
    EXPECT_EQ(Listed(false, March(2, "b.png")), QStringList{second});
    // The earlier transfer keeps its rows as they were; storing the later one again replaces it.
    EXPECT_EQ(Rows("select FFileIndex, FPFileIndex from RECVFILE7_INFO where FUniqueCode like 'U1%' order by 1"),
              (QStringList{"0|-1", "1|0"}));
    ASSERT_TRUE(history.SaveInRecvFile(Of("U2", "둘째", {{0, -1, "F", "c.txt", 5, 0}})));
    EXPECT_EQ(Listed(false, March()), (QStringList{QStringLiteral("FS1 U2 둘째 c.txt"), first}));
}

TEST_F(TransfersOfOneCode, AFileSearchListsOnlyTheTransfersThatHoldTheFile)
{
    // Sent transfers of one code, and a received one of another sender with that code.
    TFileSave sentA = Of("U1", "첫째", {{0, -1, "F", "a.txt", 3, 0}});
    TFileSave sentB = Of("U2", "둘째", {{0, -1, "F", "b.txt", 3, 0}});
    for (TFileSave *sent : {&sentA, &sentB}) {
        sent->SenderID = QStringLiteral("org.me");
        sent->RecvID = QStringLiteral("org.kim");
        ASSERT_TRUE(history.SaveInSendFile(*sent));
    }
    TFileSave received = Of("U3", "셋째", {{0, -1, "F", "b.txt", 3, 0}});
    received.SenderID = QStringLiteral("org.lee");
    ASSERT_TRUE(history.SaveInRecvFile(received));
    ASSERT_TRUE(history.SaveInRecvFile(Of("U4", "넷째", {{0, -1, "F", "a.txt", 3, 0}})));

    const QString A = QStringLiteral("FS1 U1 첫째 a.txt"), B = QStringLiteral("FS1 U2 둘째 b.txt"),
                  lee = QStringLiteral("FS1 U3 셋째 b.txt"), kim = QStringLiteral("FS1 U4 넷째 a.txt");
    const struct
    {
        bool sent;
        const char *word;
        QStringList found;
    } searches[] = {
        {true, "a.txt", {A}},    {true, "b.txt", {B}},    {true, ".txt", {B, A}}, // the control
        {false, "a.txt", {kim}}, {false, "b.txt", {lee}}, {false, "c.txt", {}},
    };
    for (const auto &search : searches)
        EXPECT_EQ(Listed(search.sent, March(2, search.word)), search.found) << search.sent << search.word;
}

TEST_F(FileNotifyHistoryTest, NotificationsShowTheTitleProperAndKeepTheirMarks)
{
    const struct
    {
        const char *code, *title, *shown;
        bool unread, protect;
    } notices[] = {
        {"N1", "회의 안내", "회의 안내", true, false},
        {"N2", "[전자결재] 제 목: 예산\r\n승인", "예산 승인", false, false},
        {"N3", "[메일] 제 목: 제 목: 두 번", "제 목: 두 번", true, true},
    };
    int minute = 0;
    for (const auto &n : notices) {
        TNotifyHistory notice;
        notice.Code = QString::fromLatin1(n.code);
        notice.NotifyType = QStringLiteral("1001");
        notice.NotifyName = QStringLiteral("메일");
        notice.SenderName = QStringLiteral("관리자");
        notice.Title = QString::fromUtf8(n.title);
        notice.RecvDate = QStringLiteral("2024-03-05 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0'));
        notice.UnRead = n.unread;
        notice.Protect = n.protect;
        history.SaveInNotify(notice);
    }
    EXPECT_EQ(Notifications(March()), (QStringList{QStringLiteral("N3|제 목: 두 번"), QStringLiteral("N2|예산 승인"),
                                                   QStringLiteral("N1|회의 안내")}));
    EXPECT_EQ(Notifications(March(2, "예산")), QStringList{QStringLiteral("N2|예산 승인")});
    EXPECT_EQ(Notifications(March(3, "")), QStringList{});

    QList<TNotifyHistory> all;
    ASSERT_TRUE(history.ListInNotify(March(), all));
    EXPECT_EQ(all[1].UnRead, false);                                       // saved as read, stays read
    EXPECT_EQ(all[0].Title, QStringLiteral("[메일] 제 목: 제 목: 두 번")); // the record keeps the whole title

    history.ReadInNotify(QStringLiteral("N1"), QStringLiteral("1001"));
    history.ReadInNotify(QStringLiteral("N9"), QStringLiteral("1001")); // missing: nothing changes
    EXPECT_EQ(Rows("select " + Plain("FCode") + ", hex(FUnRead) from NOTIFY7 order by 1"),
              (QStringList{"N1|31", "N2|3100", "N3|00"}));

    EXPECT_EQ(history.DeleteInNotify(QStringLiteral("N3"), QStringLiteral("1001"), false), -1);
    EXPECT_EQ(history.DeleteInNotify(QStringLiteral("N3"), QStringLiteral("1001"), true), 1);
    EXPECT_EQ(Rows("select count(*) from NOTIFY7"), QStringList{"2"});
}

} // namespace
