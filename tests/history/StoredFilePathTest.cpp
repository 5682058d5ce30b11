// The history keeps every local path of a transfer so that it reads back exactly, whatever
// characters its folders and its name hold; an earlier version, reading the column as code page
// 949 text up to its zero byte, still finds the file's name at its end. Rows an earlier version
// wrote (a bare name, a path in the code page) read as they did.

#include "NoteFixture.h"
#include "fakes/QStringPrinter.h"
#include "history/HistoryRecords.h"

namespace {

class StoredFilePathTest : public NoteFixture
{
public:
    // A sent transfer of one file at path (empty: an entry without one, which keeps the name).
    bool Store(const char *session, const QString &path, const QByteArray &name = "plan.xlsx")
    {
        TFileSave t;
        t.SessionCode = QString::fromLatin1(session);
        t.UniqueCode = QStringLiteral("U1");
        t.SenderID = QStringLiteral("org.me");
        t.RecvID = QStringLiteral("org.kim");
        t.State = QStringLiteral("S");
        t.SendDate = QStringLiteral("2024-03-05 10:00:00");
        TFileTransferInfo file;
        file.ParentIndex = -1;
        file.Type = "F";
        file.FileName = name;
        file.Path = path;
        file.Size = 40;
        t.Files = {file};
        return history.SaveInSendFile(t);
    }
    QString ReadBack(const char *session)
    {
        QList<TFileTransferInfo> files;
        QString memo;
        history.ViewInSendFile(QStringLiteral("org.me"), QString::fromLatin1(session), QStringLiteral("U1"), files,
                               memo);
        return files.size() == 1 ? files[0].Path : QStringLiteral("<%1 entries>").arg(files.size());
    }
    // The column's bytes, all of them.
    QByteArray Stored(const char *session)
    {
        return QByteArray::fromHex(
            Rows("select hex(FFilePath) from SENDFILE7_INFO where FSessionCode = '" + QByteArray(session) + "'||x'00'")
                .value(0)
                .toLatin1());
    }
    // What an earlier version shows as the entry's name: the text up to its zero byte, after its
    // last separator.
    static QString EarlierName(const QByteArray &stored)
    {
        const QString text =
            Cp949::toUnicode(stored.left(stored.indexOf('\0') < 0 ? stored.size() : stored.indexOf('\0')));
        return text.mid(qMax(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\'))) + 1);
    }
    QStringList Found(const QString &word)
    {
        QList<TFileHistory> items;
        EXPECT_TRUE(history.ListInSendFile(
            {QString(), QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01"), 2, word}, items));
        QStringList sessions;
        for (const TFileHistory &item : items)
            sessions << QString::fromLatin1(item.SessionCode);
        sessions.sort();
        return sessions;
    }
};

TEST_F(StoredFilePathTest, EveryPathReadsBackExactlyAndAnEarlierVersionReadsItsName)
{
    const struct
    {
        QString path;
        QString earlierName; // what an earlier version shows
        bool asItIs;         // stored as the code page's text, as an earlier version stored it
    } cases[] = {
        {QStringLiteral("/home/kim/Q1-Q2/plan.xlsx"), QStringLiteral("plan.xlsx"), true},
        {QStringLiteral("/home/김/받은 파일/보고서 (1).hwp"), QStringLiteral("보고서 (1).hwp"), true},
        {QStringLiteral("/home/kim/a&#x2013;b/R&D?.txt"), QStringLiteral("R&D?.txt"), true},
        {QStringLiteral("/home/kim/Q1–Q2/plan.xlsx"), QStringLiteral("plan.xlsx"), false},
        {QStringLiteral("/home/kim/Q1–Q2/Q3–Q4.xlsx"), QStringLiteral("Q3&#x2013;Q4.xlsx"), false},
        {QStringLiteral("/home/kim/Café/über—draft.txt"), QStringLiteral("&#xFC;ber&#x2014;draft.txt"), false},
        {QStringLiteral("/home/kim/📁 자료/😀.png"), QStringLiteral("&#x1F600;.png"), false},
        // The escape's own characters on a path that must be escaped: each reads back as written.
        {QStringLiteral("/home/kim/é/a&#x2013;b&c;&#x;&#x110000;&#xZZ;&&#x26;.txt"),
         QStringLiteral("a&#x26;#x2013;b&#x26;c;&#x26;#x;&#x26;#x110000;&#x26;#xZZ;&#x26;&#x26;#x26;.txt"), false},
        {QStringLiteral("/home/kim/–/") + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00),
         QStringLiteral("&#xD800;x&#xDC00;"), false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray session = "S" + QByteArray::number(++n);
        ASSERT_TRUE(Store(session, c.path));
        EXPECT_EQ(ReadBack(session), c.path);
        const QByteArray stored = Stored(session);
        if (c.asItIs)
            EXPECT_EQ(stored, Cp949::fromUnicode(c.path));
        EXPECT_EQ(EarlierName(stored), c.earlierName);
        // Code page 949 text throughout, so an earlier version reads it as text.
        const QByteArray text = stored.left(stored.indexOf('\0') < 0 ? stored.size() : stored.indexOf('\0'));
        EXPECT_EQ(Cp949::fromUnicode(Cp949::toUnicode(text)), text);
    }
}

TEST_F(StoredFilePathTest, RowsAnEarlierVersionWroteReadAsTheyDid)
{
    // A bare name, and paths in the code page, one with the escape's characters in it.
    const QByteArray rows[] = {"plan.xlsx", Cp949::fromUnicode(QStringLiteral("/home/김/자료/plan.xlsx")),
                               "/home/kim/a&#x2013;b/plan&#x26;.xlsx", "/home/kim/R&D/plan.xlsx"};
    int n = 0;
    for (const QByteArray &row : rows) {
        SCOPED_TRACE(row.toStdString());
        const QByteArray session = "E" + QByteArray::number(++n);
        // Stored as an earlier version stored it: the text without a zero byte.
        ASSERT_TRUE(Store(session, QString()));
        history.ExecSQL("update SENDFILE7_INFO set FFilePath = :Path where FSessionCode = :Session",
                        {HistoryQuery::AsRawText(row), session});
        ASSERT_EQ(Stored(session), row);
        EXPECT_EQ(ReadBack(session), Cp949::toUnicode(row));
    }
}

// A search by file finds a name whatever characters it holds, by the characters it holds, and
// not by the folders; a path stored with the escape's characters is found by what it says.
TEST_F(StoredFilePathTest, AFileSearchFindsANameOfAnyCharactersByItsName)
{
    ASSERT_TRUE(Store("P1", QStringLiteral("/home/kim/Q1–Q2/Q3–Q4 plan.xlsx")));
    ASSERT_TRUE(Store("P2", QStringLiteral("/home/kim/Café/R&D über 😀.txt")));
    ASSERT_TRUE(Store("P3", QStringLiteral("/home/kim/docs/a&#x2013;b.txt")));
    ASSERT_TRUE(Store("P4", QStringLiteral("/home/kim/docs/plan.xlsx")));
    const struct
    {
        QString word;
        QStringList found;
    } searches[] = {
        {QStringLiteral("Q3–Q4"), {QStringLiteral("P1")}},
        {QStringLiteral("Q1–Q2"), {}}, // a folder
        {QStringLiteral("–"), {QStringLiteral("P1")}},
        {QStringLiteral("R&D ü"), {QStringLiteral("P2")}},
        {QStringLiteral("😀"), {QStringLiteral("P2")}},
        {QStringLiteral("Café"), {}}, // a folder
        {QStringLiteral("&#x2013;"), {QStringLiteral("P3")}},
        {QStringLiteral("&#x"), {QStringLiteral("P3")}},
        {QStringLiteral("plan"), {QStringLiteral("P1"), QStringLiteral("P4")}},
    };
    for (const auto &search : searches)
        EXPECT_EQ(Found(search.word), search.found) << search.word.toStdString();
}

} // namespace
