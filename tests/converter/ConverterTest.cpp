// Converting an old history database into the messenger's layout.

#include "converter/Converter.h"

#include "V7Fixture.h"
#include "history/DmHistory.h"
#include "protocol/uMsgPacket.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// The user id columns of each table, as the conversion must translate them.
const std::map<QByteArray, QByteArrayList> TranslatedColumns = {
    {"DIALOG7", {}},
    {"DIALOG7_PACKET", {"FSenderID"}},
    {"RECVMSG7", {"FSenderID"}},
    {"RECVMSG7_PACKET", {"FSenderID"}},
    {"RECVMSG7_RECVINFO", {"FSenderID", "FRecvID"}},
    {"SENDFILE7_INFO", {"FSenderID", "FRecvID"}},
    {"SENDMSG7", {"FSenderID"}},
    {"SENDMSG7_PACKET", {"FSenderID"}},
    {"USERINFO", {}},
};

// Stands in for the id translation with a prefix that is easy to spot: "kim" becomes "new.kim".
QByteArray Translated(const QByteArray &id)
{
    return "new." + id;
}

// Each test starts with a small old database at oldPath and no file at newPath. The seeded rows
// mix packets that can be converted with texts that must be kept, and the counts expected in the
// tests follow from them.
class ConverterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Local to SetUp, so the connection is gone before a test lets the converter open the
        // file.
        platform::SqliteDb db(oldPath);
        CreateV7Tables(db);
        InsertRow(db, "DIALOG7", {"D1", "dialog text", "2009-01-01", "", "2009-01-01 00:00:00"});
        InsertRow(db, "DIALOG7_PACKET", {"D1", "kim", "U1", "P", note.Frame(), "c1"});
        // Begins like a packet but is a file line. It must be copied as it is and not be counted
        // as unreadable.
        InsertRow(db, "DIALOG7_PACKET", {"D1", "kim", "U2", "F", "MES file transfer line, kept", "c2"});
        InsertRow(db, "RECVMSG7",
                  {"kim", "S1", "U1", "title", "2009-03-01", "", "김철수", "F:0", "", "Y", "1", "2009-03-01 10:20:30"});
        InsertRow(db, "RECVMSG7_PACKET", {"kim", "S1", "U1", note.Frame(), "contents"});
        InsertRow(db, "RECVMSG7_RECVINFO", {"kim", "S1", "U1", "lee", "이영희", "R"});
        InsertRow(db, "RECVMSG7_RECVINFO", {"kim", "S1", "U1", "park", "박민수", "R"});
        InsertRow(db, "SENDFILE7_INFO", {"me", "lee", "S9", "U9", "0", "0", "C:\\a.txt", "123", "F"});
        InsertRow(db, "SENDMSG7", {"me", "S2", "U2", "sent", "2009-03-02", "", "", "나", "", "2009-03-02 00:00:00"});
        // A text without the packet mark in a packet column; this too is copied without being
        // counted as unreadable.
        InsertRow(db, "SENDMSG7_PACKET", {"me", "S2", "U2", "plain text, not a packet", ""});
        InsertRow(db, "USERINFO", {"me", "2009-01-01 00:00:00"});
    }

    // Returns a converter whose callbacks write into the fixture's steps, rows and log. They
    // capture the fixture and not the converter, so returning it by value leaves them valid.
    TConverter Recording()
    {
        TConverter converter;
        converter.OnTranslate = Translated;
        converter.OnStep = [this](TConverter *, int total, int step) {
            steps.push_back({total, step});
        };
        converter.OnRow = [this](TConverter *, qint64 count, qint64 no) {
            rows.push_back({count, no});
        };
        converter.OnLog = [this](const QString &line) {
            log << line;
        };
        return converter;
    }

    // A history database as the messenger itself makes it, every table group created.
    QString MessengerDatabase()
    {
        TDmHistory history([] { return QStringLiteral("org.me"); }, {dir.path() + "/messenger/", {}});
        history.Logon();
        EXPECT_TRUE(history.CreateDBandTableInRecvMSG() && history.CreateDBandTableInSendMSG() &&
                    history.CreateDBandTableInSendMSGConfirm() && history.QRY_CREATE_TABLENAME_INSTRUCTION() &&
                    history.CreateDBandTableInDialog() && history.CreateDBandTableInDialogTemp() &&
                    history.CreateDBandTableInRecvFile() && history.CreateDBandTableInSendFile() &&
                    history.CreateDBandTableInNotify());
        // The path is asked for while logged on, and the file is handed out only after Logout.
        const QString path = history.DatabasePath();
        history.Logout();
        return path;
    }

    QTemporaryDir dir;
    QString oldPath = dir.filePath("old.db");
    QString newPath = dir.filePath("new.db");
    V7Note note;
    std::vector<std::pair<int, int>> steps;
    std::vector<std::pair<qint64, qint64>> rows;
    QStringList log;
};

QByteArrayList Columns(platform::SqliteDb &db, const QByteArray &table)
{
    auto query = db.prepare("select name from pragma_table_info(?1) order by cid");
    query.bindText(1, table);
    QByteArrayList columns;
    while (query.step())
        columns << query.columnBlob(0);
    return columns;
}

// Lists every table and index with its SQL text, sorted so that the order of creation does not
// matter. INFORMATION8 is left out because it is the conversion's own mark and a database made by
// the messenger lacks it.
std::vector<QByteArrayList> Schema(const QString &path)
{
    platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
    std::vector<QByteArrayList> objects;
    auto query = db.prepare("select type, name, tbl_name, sql from sqlite_master "
                            "where upper(tbl_name) <> 'INFORMATION8' order by type, name");
    while (query.step())
        objects.push_back({query.columnBlob(0), query.columnBlob(1), query.columnBlob(2), query.columnBlob(3)});
    return objects;
}

} // namespace

TEST_F(ConverterTest, ConvertsIntoAMissingFileWithTheMessengersSchema)
{
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);

    // Compares the SQL text itself, so even a difference in spelling between the two ways of
    // creating the tables fails.
    EXPECT_EQ(Schema(newPath), Schema(MessengerDatabase()));
    platform::SqliteDb db(newPath, platform::SqliteDb::OpenMode::ReadOnly);
    auto pragma = db.prepare("select page_size from pragma_page_size");
    ASSERT_TRUE(pragma.step());
    EXPECT_EQ(pragma.columnInt(0), 1024);
    auto encoding = db.prepare("pragma encoding");
    ASSERT_TRUE(encoding.step());
    EXPECT_EQ(encoding.columnBlob(0), "UTF-8");
    EXPECT_EQ(TableRows(db, "INFORMATION8"), (std::vector<QByteArrayList>{{"8.0"}}));
    EXPECT_TRUE(converter.IsConverted(newPath));
}

TEST_F(ConverterTest, RowsArriveWithOnlyIdsTranslatedAndPacketsRewritten)
{
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);
    platform::SqliteDb oldDb(oldPath, platform::SqliteDb::OpenMode::ReadOnly);
    platform::SqliteDb newDb(newPath, platform::SqliteDb::OpenMode::ReadOnly);

    for (const auto &[table, translated] : TranslatedColumns) {
        SCOPED_TRACE(table.toStdString());
        const QByteArrayList oldColumns = Columns(oldDb, table);
        const QByteArrayList newColumns = Columns(newDb, table);
        const qsizetype packet = newColumns.indexOf("FPacket");
        const auto oldRows = TableRows(oldDb, table);
        const auto newRows = TableRows(newDb, table);
        // Must stop on a mismatch, since the loop below uses the same index for both row lists.
        ASSERT_EQ(newRows.size(), oldRows.size());
        for (size_t i = 0; i < oldRows.size(); ++i) {
            QByteArrayList want;
            for (const QByteArray &column : newColumns) {
                // Columns are matched by name, as the two layouts may differ in order and number.
                // A column the old table lacks is expected to be empty.
                const qsizetype at = oldColumns.indexOf(column);
                QByteArray value = at >= 0 ? oldRows[i][at] : QByteArray();
                if (translated.contains(column))
                    value = Translated(value);
                // These two columns are expected to be empty whatever the old row held.
                if (column == "FImportant" || column == "REV_CANCEL")
                    value.clear();
                want << value;
            }
            // Rewritten packets are read back in their own test.
            if (packet >= 0 && want[packet] == note.Frame()) {
                // The packet must have changed; the new value is then taken over into the expected
                // row, so that the comparison below still covers the other columns.
                EXPECT_NE(newRows[i][packet], want[packet]);
                want[packet] = newRows[i][packet];
            }
            EXPECT_EQ(newRows[i], want);
        }
    }
    // The file line of a dialog and a text that is no packet stay as they were.
    EXPECT_EQ(TableRows(newDb, "DIALOG7_PACKET")[1][4], "MES file transfer line, kept");
    EXPECT_EQ(TableRows(newDb, "SENDMSG7_PACKET")[0][3], "plain text, not a packet");
    // The two are the copies of note.Frame() in DIALOG7_PACKET and RECVMSG7_PACKET. The file line
    // and the plain text count neither here nor as unreadable.
    EXPECT_EQ(converter.ConvertedPackets(), 2);
    EXPECT_EQ(converter.UnreadablePackets(), 0);
}

TEST_F(ConverterTest, NewPacketsReadBackThroughTheMessengersReader)
{
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);
    platform::SqliteDb db(newPath, platform::SqliteDb::OpenMode::ReadOnly);
    const QByteArray stored = TableRows(db, "RECVMSG7_PACKET")[0][3];
    // Makes sure that the rewritten packet is read below and not the old frame, carried over.
    ASSERT_NE(stored, note.Frame());

    const TMsgPacketRecv r(stored, true);
    ASSERT_EQ(r.Frame, stored); // one whole frame
    EXPECT_EQ(r.Packet.ChunkIndex, 0);
    EXPECT_EQ(r.Packet.ChunkCount, 1);
    EXPECT_EQ(r.Packet.MessageKind, note.kind);
    EXPECT_EQ(r.Packet.UniqueCode, note.unique);
    EXPECT_EQ(r.Packet.SessionCode, note.session);
    // Ids inside the packet keep their old form; only the id columns of the tables are translated.
    EXPECT_EQ(r.Packet.SenderID, note.sender);
    EXPECT_EQ(r.Packet.CipherType, note.cipherType);
    EXPECT_TRUE(r.Packet.ReserveDate.isEmpty());
    // The name keeps the character the code page lacks.
    const QByteArray nameToken = stored.left(stored.indexOf("\r\n")).split(' ')[8];
    // The name is taken from the raw token of the first line and unpacked in two layers, DecodeDOP
    // and then Base64, before it is read as UTF-8.
    EXPECT_EQ(QString::fromUtf8(TEncryptClass::Base64Text(DecodeDOP(nameToken), false)), note.senderName);

    const TMsgHeader &h = r.Header;
    EXPECT_EQ(h.Title, note.title);
    EXPECT_EQ(h.MessageType, QStringLiteral("TEXT"));
    EXPECT_EQ(h.ContentType, QStringLiteral("RTF"));
    EXPECT_EQ(h.Date, QString::fromLatin1(note.date));
    EXPECT_EQ(h.FormSize, QString::fromLatin1(note.formSize));
    EXPECT_EQ(h.ConfirmMSG, QStringLiteral("1"));
    EXPECT_EQ(h.PlainMessage, note.plain);
    // Each entry of a list is preceded by a blank, which explains the leading one. The ids are the
    // old ones here as well, without the "new." prefix.
    EXPECT_EQ(h.RecvID, " lee park");
    // A blank inside a name is written as %20, because a plain blank separates the entries.
    EXPECT_EQ(h.RecvName, " " + QStringLiteral("이영희").toUtf8() + " " + QStringLiteral("박%20민수").toUtf8());
    EXPECT_TRUE(h.RefRecvID.isEmpty()); // ids and names did not pair up
    // The blank in front of the list entry has to be trimmed off before decoding.
    EXPECT_EQ(QString::fromUtf8(DecodeDOP(h.Attach.trimmed())), QStringLiteral("보고서.doc"));
    EXPECT_EQ(DecodeDOP(h.AttachServer.trimmed()), "srv1");
    EXPECT_EQ(DecodeDOP(h.AttachInfoEx.trimmed()), "1024");
    EXPECT_EQ(h.Font.Name, QStringLiteral("굴림체"));
    EXPECT_EQ(h.Font.Style, FontItalic | FontStrikeOut);
    EXPECT_EQ(h.Font.Color, 0x00112233);
    EXPECT_EQ(h.Font.Size, 11);
    EXPECT_EQ(r.BodyText, note.body);
}

// Checks the progress callbacks: steps count from 1 to the total, and rows are reported as the
// table's row count and the number of the row.
TEST_F(ConverterTest, ReportsEveryStepAndRow)
{
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);
    ASSERT_EQ(steps.size(), 18u); // also for the tables the old file lacks
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(steps[size_t(i)], std::make_pair(18, i + 1));
    // In table order: one dialog, its two packets, one received note, its packet, its two
    // recipients, then one row each for the sent file, the sent note, its packet and the user.
    // Tables without rows report nothing, so 18 steps give 11 entries.
    const std::vector<std::pair<qint64, qint64>> expected = {{1, 1}, {2, 1}, {2, 2}, {1, 1}, {1, 1}, {2, 1},
                                                             {2, 2}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(rows, expected);
}

TEST_F(ConverterTest, SecondConversionOnlyRewritesTheMark)
{
    // The first run has no callbacks, so whatever is recorded below comes from the second.
    TConverter().Convert(oldPath, newPath);
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(rows.empty());
    platform::SqliteDb db(newPath, platform::SqliteDb::OpenMode::ReadOnly);
    EXPECT_EQ(TableRows(db, "RECVMSG7").size(), 1u);
    // Still a single row: the second run must not add another mark beside the first.
    EXPECT_EQ(TableRows(db, "INFORMATION8"), (std::vector<QByteArrayList>{{"8.0"}}));
    EXPECT_TRUE(converter.IsConverted(newPath));
}

TEST_F(ConverterTest, IsConvertedOnlyForAMarkedDatabase)
{
    EXPECT_FALSE(TConverter().IsConverted(dir.filePath("missing.db")));
    EXPECT_FALSE(TConverter().IsConverted(MessengerDatabase()));
    EXPECT_FALSE(TConverter().IsConverted(oldPath));
    {
        platform::SqliteDb db(newPath);
        // Having the mark table is not enough; with version 7.0 in it the database does not count
        // as converted.
        db.exec("CREATE TABLE INFORMATION8(FVersion TEXT); INSERT INTO INFORMATION8 VALUES('7.0')");
    }
    EXPECT_FALSE(TConverter().IsConverted(newPath));
}

TEST_F(ConverterTest, MissingOldDatabaseIsAnErrorAndMarksNothing)
{
    const QString missing = dir.filePath("nothing.db");
    try {
        TConverter().Convert(missing, newPath);
        FAIL() << "no error";
    } catch (const ConvertError &error) {
        // The message has to name the path of the file that was not found.
        EXPECT_NE(std::string(error.what()).find(missing.toStdString()), std::string::npos);
    }
    // The failure must come before the target is created, so no empty database is left behind.
    EXPECT_FALSE(QFile::exists(newPath));

    const QString messenger = MessengerDatabase();
    // The same with a target that already exists: it stays, but must not be marked as converted.
    EXPECT_THROW(TConverter().Convert(missing, messenger), ConvertError);
    EXPECT_FALSE(TConverter().IsConverted(messenger));
}

TEST_F(ConverterTest, FailingConversionLeavesTheTargetAsItWasAndCanBeRetried)
{
    {
        platform::SqliteDb db(oldPath);
        // The old tables have no keys: a duplicate there clashes with the new layout's key.
        InsertRow(db, "RECVMSG7_RECVINFO", {"kim", "S1", "U1", "lee", "이영희", "R"});
    }
    const QString existing = MessengerDatabase();
    {
        platform::SqliteDb db(existing);
        // A row the target had before the conversion; it must survive the failure.
        InsertRow(db, "DIALOG7", {"D0", "kept", "", "", "2008-01-01 00:00:00"});
    }
    // Opens its own connection at each call, so it sees what is stored in the file at that moment.
    const auto dialogs = [](const QString &path) {
        platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
        return TableRows(db, "DIALOG7");
    };
    const auto before = dialogs(existing);

    for (const QString &target : {newPath, existing}) {
        SCOPED_TRACE(target.toStdString());
        const bool existed = QFile::exists(target);
        EXPECT_THROW(TConverter().Convert(oldPath, target), platform::SqliteError);
        // A target that did not exist must be gone again, and one that did must still be there.
        EXPECT_EQ(QFile::exists(target), existed);
        if (existed) {
            EXPECT_EQ(dialogs(target), before);
            platform::SqliteDb db(target, platform::SqliteDb::OpenMode::ReadOnly);
            // Received notes are copied before the failing table, so an empty table here shows
            // that the finished part was undone too.
            EXPECT_TRUE(TableRows(db, "RECVMSG7").empty());
            EXPECT_FALSE(TConverter().IsConverted(target));
        }
    }

    {
        platform::SqliteDb db(oldPath);
        // The duplicate was inserted last and so has the highest rowid; the rows for lee and park
        // remain.
        db.exec("delete from RECVMSG7_RECVINFO where rowid = (select max(rowid) from RECVMSG7_RECVINFO)");
    }
    for (const QString &target : {newPath, existing}) {
        TConverter().Convert(oldPath, target);
        EXPECT_TRUE(TConverter().IsConverted(target));
        platform::SqliteDb db(target, platform::SqliteDb::OpenMode::ReadOnly);
        // Exactly two recipients: the failed attempt left no rows behind that would clash with or
        // add to the second.
        EXPECT_EQ(TableRows(db, "RECVMSG7_RECVINFO").size(), 2u);
    }
}

TEST_F(ConverterTest, UnreadablePacketsAreKeptCountedAndLogged)
{
    QByteArray lowerCase = note.Frame();
    lowerCase.replace(0, 3, "mes");
    QByteArray outsideTable = note.Frame();
    // If the frame did not contain this token, nothing would be replaced, the row would convert,
    // and the counts below would fail.
    outsideTable.replace(" 17 ", " 500 ");
    {
        platform::SqliteDb db(oldPath);
        // These follow the readable packet from SetUp, so they are rows 2 to 4 of the table; the
        // first log line therefore names row 2.
        InsertRow(db, "RECVMSG7_PACKET", {"kim", "S1", "U2", lowerCase, ""});
        InsertRow(db, "RECVMSG7_PACKET", {"kim", "S1", "U3", outsideTable, ""});
        InsertRow(db, "RECVMSG7_PACKET", {"kim", "S1", "U4", "MES garbage", ""});
    }
    TConverter converter = Recording();
    converter.Convert(oldPath, newPath);
    EXPECT_EQ(converter.UnreadablePackets(), 3);
    // The three bad packets do not stop the conversion: the two readable ones from SetUp are still
    // rewritten.
    EXPECT_EQ(converter.ConvertedPackets(), 2);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("TConverter.ConvertPacket > RECVMSG7_PACKET row 2")));
    platform::SqliteDb db(newPath, platform::SqliteDb::OpenMode::ReadOnly);
    const auto stored = TableRows(db, "RECVMSG7_PACKET");
    // Index 0 is the readable packet; the others must be stored byte for byte as they were.
    EXPECT_EQ(stored[1][3], lowerCase);
    EXPECT_EQ(stored[2][3], outsideTable);
    EXPECT_EQ(stored[3][3], "MES garbage");
}
