// The shared library as a host sees it: loaded with dlopen, used through Convra.h only.

#include "converter/Convra.h"

#include "V7Fixture.h"
#include "history/HistorySchema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

// Counts references but never deletes itself, so a test can keep it on its stack. It must outlive
// the library object that holds it, which is why the tests release that object before the owner
// leaves scope.
class RecordingOwner final : public IConvra_owner
{
public:
    std::int32_t QueryInterface(const ConvraGUID *iid, void **object) override
    {
        *object = *iid == IID_IConvra_owner || *iid == IID_IConvraUnknown ? this : nullptr;
        return *object ? Convra_S_OK : Convra_E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs; }
    std::uint32_t Release() override
    {
        // Counted apart from refs, because a matched AddRef and Release leaves refs unchanged and
        // would go unseen there.
        ++releases;
        return --refs;
    }
    std::int32_t Translate(const char *text, char *buffer) override
    {
        // The id is recorded before the callback runs, so it is kept even when the callback
        // throws. With no callback set the result is 0, which leaves the id as it is.
        translated << text;
        return translate ? translate(text, buffer) : 0;
    }
    void StepProgress(std::int32_t total, std::int32_t step) override { steps.push_back({total, step}); }
    void RowProgress(std::int32_t rowCount, std::int32_t rowNo) override { rows.push_back({rowCount, rowNo}); }

    // Starts at 1 for the reference the test itself holds, so 2 means that one other holder
    // exists.
    std::uint32_t refs = 1; // the host's own
    int releases = 0;
    std::function<std::int32_t(const char *, char *)> translate;
    QByteArrayList translated;
    std::vector<std::pair<int, int>> steps, rows;
};

int ThreadCount()
{
    // Linux keeps one directory per running thread of the process here, so the number of entries
    // is the thread count.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class ConvraLibraryTest : public ::testing::Test
{
protected:
    // Opens the library and writes an old history with one row in each of three tables. The sender
    // "kim" stands in two of them, which the translation tests rely on. A failed ASSERT here skips
    // the test body, but TearDown still runs.
    void SetUp() override
    {
        const QByteArray path = (QCoreApplication::applicationDirPath() + "/libConvra.so").toLocal8Bit();
        // RTLD_NOW resolves the library's functions at load, so a missing symbol fails here with a
        // dlerror text and not in the middle of a test. RTLD_LOCAL keeps its symbols out of the
        // lookup for libraries loaded later.
        library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        create = reinterpret_cast<Convra_create_fn>(dlsym(library, "Convra_create"));
        ASSERT_NE(create, nullptr);

        platform::SqliteDb db(QFile::decodeName(oldPath));
        CreateV7Tables(db);
        InsertRow(db, "RECVMSG7", {"kim", "S1", "U1", "t", "", "", "김", "", "", "", "", "2009-01-01 00:00:00"});
        InsertRow(db, "RECVMSG7_PACKET", {"kim", "S1", "U1", V7Note().Frame(), ""});
        InsertRow(db, "USERINFO", {"me", "2009-01-01 00:00:00"});
    }
    void TearDown() override
    {
        // Objects made by create run code inside the library, so a test must release them before
        // this point. The pointer is null when SetUp failed to load the library.
        if (library)
            dlclose(library);
    }

    // Returns the first column of the first row, where SetUp put "kim" in the old tables. It reads
    // new.db, so a conversion into newPath must have succeeded before the call.
    QByteArray StoredSender(const char *table = "RECVMSG7")
    {
        platform::SqliteDb db(QFile::decodeName(newPath), platform::SqliteDb::OpenMode::ReadOnly);
        return TableRows(db, table).at(0).at(0);
    }

    void *library = nullptr;
    Convra_create_fn create = nullptr;
    // Must stay declared before the two paths, whose initialisers use it. GoogleTest builds a new
    // fixture object for each test, so no test sees another's files.
    QTemporaryDir dir;
    QByteArray oldPath = QFile::encodeName(dir.filePath("old.db"));
    QByteArray newPath = QFile::encodeName(dir.filePath("new.db"));
};

} // namespace

// A null owner is a valid argument: the conversion runs and the sender ids stay as they were.
TEST_F(ConvraLibraryTest, WithoutOwnerConvertsWithoutTranslation)
{
    IConvra *convra = nullptr;
    create(nullptr, &convra);
    ASSERT_NE(convra, nullptr);
    // Taken after create and compared after Convert, so it shows that the conversion leaves no
    // thread running behind the host's back.
    const int threads = ThreadCount();
    // The target does not exist yet, and this counts as not converted. The same call gives 1 once
    // Convert has succeeded.
    EXPECT_EQ(convra->IsConverted(newPath.constData()), 0);
    ASSERT_EQ(convra->Convert(oldPath.constData(), newPath.constData()), 1) << convra->LastError();
    EXPECT_STREQ(convra->LastError(), "");
    EXPECT_EQ(convra->IsConverted(newPath.constData()), 1);
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(StoredSender(), "kim");
    EXPECT_EQ(StoredSender("RECVMSG7_PACKET"), "kim");
    EXPECT_EQ(convra->Release(), 0u);
}

TEST_F(ConvraLibraryTest, OwnerTranslatesAndHearsProgress)
{
    RecordingOwner owner;
    owner.translate = [](const char *text, char *buffer) {
        // snprintf cuts at the buffer size and always writes the zero byte, so this callback keeps
        // to the buffer whatever the length of the id.
        std::snprintf(buffer, IConvra_owner::TranslateBufferSize, "new.%s", text);
        return 1;
    };
    IConvra *convra = nullptr;
    create(&owner, &convra);
    ASSERT_EQ(convra->Convert(oldPath.constData(), newPath.constData()), 1) << convra->LastError();
    EXPECT_EQ(StoredSender(), "new.kim");
    // One call for the row in RECVMSG7 and one for the row in RECVMSG7_PACKET: the same id is
    // asked for again, not remembered between tables. The "me" in USERINFO is not offered for
    // translation.
    EXPECT_EQ(owner.translated, (QByteArrayList{"kim", "kim"}));
    // Steps are counted over all the copied tables, 18 of them, although just three hold a row
    // here.
    ASSERT_EQ(owner.steps.size(), 18u);
    EXPECT_EQ(owner.steps.back(), std::make_pair(18, 18));
    // One report for each of the three rows SetUp wrote: each table has one row, so each report is
    // row 1 of 1.
    EXPECT_EQ(owner.rows, (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}));
    convra->Release();
}

// Covers what a callback may leave in the buffer: an empty text, a text it disowns with result 0,
// a full buffer without an end, and a text above the limit.
TEST_F(ConvraLibraryTest, TranslateBufferIsReadSafely)
{
    const struct
    {
        const char *what;
        std::function<std::int32_t(const char *, char *)> translate;
        // The sender expected in new.db. An unterminated buffer counts as no translation and keeps
        // "kim", while a terminated text that is too long is cut to TranslateMaxLength. The last
        // case fills all but the final byte, so it relies on that byte being zero before the
        // callback runs.
        QByteArray stored;
    } cases[] = {
        {"only a zero byte", [](const char *, char *buffer) { return buffer[0] = 0, 1; }, ""},
        {"result 0 keeps the id", [](const char *, char *buffer) { return std::strcpy(buffer, "x"), 0; }, "kim"},
        {"no zero byte anywhere",
         [](const char *, char *buffer) { return std::memset(buffer, 'x', IConvra_owner::TranslateBufferSize), 1; },
         "kim"},
        {"longer than the limit",
         [](const char *, char *buffer) { return std::memset(buffer, 'y', IConvra_owner::TranslateBufferSize - 1), 1; },
         QByteArray(IConvra_owner::TranslateMaxLength, 'y')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the result of the case before, so that the first row read by StoredSender belongs
        // to this case. On the first round there is nothing to remove, and the result is ignored.
        QFile::remove(QFile::decodeName(newPath));
        RecordingOwner owner;
        owner.translate = c.translate;
        IConvra *convra = nullptr;
        create(&owner, &convra);
        ASSERT_EQ(convra->Convert(oldPath.constData(), newPath.constData()), 1) << convra->LastError();
        EXPECT_EQ(StoredSender(), c.stored);
        convra->Release();
    }
}

TEST_F(ConvraLibraryTest, ReferencesAndTheOwnersLifetime)
{
    RecordingOwner owner;
    IConvra *convra = nullptr;
    create(&owner, &convra);
    // The host's own reference plus one that the library took in create.
    EXPECT_EQ(owner.refs, 2u);

    void *unknown = nullptr;
    ASSERT_EQ(convra->QueryInterface(&IID_IConvraUnknown, &unknown), Convra_S_OK);
    // Asking for the base interface gives back the same address, so a host can compare pointers to
    // tell whether two references mean one object.
    EXPECT_EQ(unknown, static_cast<void *>(convra));
    // QueryInterface added a reference, so one is still left after this Release.
    EXPECT_EQ(static_cast<IConvra *>(unknown)->Release(), 1u);
    // Starts as a non-null value, so the check for nullptr below proves that a refused request
    // clears the variable.
    void *other = reinterpret_cast<void *>(1);
    EXPECT_EQ(convra->QueryInterface(&IID_IConvra_owner, &other), Convra_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Creating into a variable that holds an object releases that object.
    IConvra *held = convra;
    // Copying the pointer adds no reference. Without this call create would drop the only one, and
    // convra would be left pointing at a destroyed object.
    held->AddRef();
    create(nullptr, &held);
    EXPECT_NE(held, convra);
    held->Release();

    // The object behind convra outlived the loss of held's reference, so its owner has not been
    // let go yet. The final Release below does that exactly once.
    EXPECT_EQ(owner.releases, 0);
    EXPECT_EQ(convra->Release(), 0u);
    EXPECT_EQ(owner.releases, 1);
    EXPECT_EQ(owner.refs, 1u);
}

// Errors reach the host as result 0 with a text in LastError: a missing source, a null path, a
// file that is no database and an exception from the host's own callback.
TEST_F(ConvraLibraryTest, FailuresComeBackAsResultAndText)
{
    IConvra *convra = nullptr;
    create(nullptr, &convra);
    const QByteArray missing = QFile::encodeName(dir.filePath("none.db"));
    EXPECT_EQ(convra->Convert(missing.constData(), newPath.constData()), 0);
    EXPECT_NE(std::string(convra->LastError()).find(missing.toStdString()), std::string::npos);
    // A failed conversion must not leave an empty database behind, or a later look for the file
    // would find one.
    EXPECT_FALSE(QFile::exists(QFile::decodeName(newPath)));

    EXPECT_EQ(convra->Convert(nullptr, newPath.constData()), 0);
    EXPECT_STRNE(convra->LastError(), "");

    QFile garbage(dir.filePath("garbage.db"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 4096 bytes of 'g' lack the header SQLite expects. IsConverted gives 0 as it does for a
    // missing file, so the text in LastError is what tells the host about the failure.
    garbage.write(QByteArray(4096, 'g'));
    garbage.close();
    EXPECT_EQ(convra->IsConverted(QFile::encodeName(garbage.fileName()).constData()), 0);
    EXPECT_STRNE(convra->LastError(), "");

    // An owner that throws does not take the host down through the library.
    RecordingOwner throwing;
    // The return type has to be spelt out: a body that only throws is deduced as void and would
    // not fit the callback's type.
    throwing.translate = [](const char *, char *) -> std::int32_t {
        throw std::runtime_error("host failed");
    };
    IConvra *second = nullptr;
    create(&throwing, &second);
    EXPECT_EQ(second->Convert(oldPath.constData(), newPath.constData()), 0);
    // The text of the exception's what() comes through unchanged, and the target file is absent
    // although the failure struck during the conversion.
    EXPECT_STREQ(second->LastError(), "host failed");
    EXPECT_FALSE(QFile::exists(QFile::decodeName(newPath)));
    second->Release();
    convra->Release();
}

namespace {

// Every file of a folder with a digest of its bytes.
std::map<QString, QByteArray> FolderDigests(const QString &path)
{
    std::map<QString, QByteArray> digests;
    for (const QFileInfo &file : QDir(path).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(file.filePath());
        // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in a
        // function returning void.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        digests[file.fileName()] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    return digests;
}

} // namespace

TEST_F(ConvraLibraryTest, OnlyAnOldHistoryIsTakenAndARefusalChangesNoFile)
{
    IConvra *convra = nullptr;
    create(nullptr, &convra);
    // A history converted already, another program's database, and a target that exists.
    const QByteArray converted = QFile::encodeName(dir.filePath("converted.db"));
    // Made by a real conversion, so it carries whatever mark the library itself writes.
    ASSERT_EQ(convra->Convert(oldPath.constData(), converted.constData()), 1) << convra->LastError();
    const QByteArray foreign = QFile::encodeName(dir.filePath("notes.db"));
    const QByteArray existing = QFile::encodeName(dir.filePath("existing.db"));
    const QByteArray emptyOld = QFile::encodeName(dir.filePath("empty-old.db"));
    {
        platform::SqliteDb db(QFile::decodeName(foreign));
        db.exec("create table NOTEDATA (UID text, Code text); insert into NOTEDATA values ('kim', 'A1')");
        platform::SqliteDb target(QFile::decodeName(existing));
        target.exec("create table KEPT (Value text); insert into KEPT values ('as it was')");
        platform::SqliteDb empty(QFile::decodeName(emptyOld));
        CreateV7Tables(empty);
    }
    // Other names of the same files: a conversion through one would read the rows it writes.
    const QByteArray oldLink = QFile::encodeName(dir.filePath("old-link.db"));
    const QByteArray emptyOldLink = QFile::encodeName(dir.filePath("empty-old-link.db"));
    // Hard links give one file two equal names, so comparing paths, even resolved ones, cannot
    // show that source and target are the same.
    ASSERT_EQ(::link(oldPath.constData(), oldLink.constData()), 0);
    ASSERT_EQ(::link(emptyOld.constData(), emptyOldLink.constData()), 0);

    struct Case
    {
        QByteArray source, target;
        const char *reason;
    };
    // The expected reason also fixes the order of the checks. The pair existing and existing has
    // no history tables either, yet must be refused as the same file, so identity comes before
    // content. The empty history with its link shows that the refusal does not depend on there
    // being rows.
    const Case cases[] = {
        {converted, newPath, "carries the version mark"},     {converted, existing, "carries the version mark"},
        {foreign, newPath, "has none of the history tables"}, {foreign, existing, "has none of the history tables"},
        {existing, existing, "is the new database itself"},   {oldPath, oldLink, "is the new database itself"},
        {oldLink, oldPath, "is the new database itself"},     {emptyOld, emptyOldLink, "is the new database itself"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString() + " -> " + c.target.toStdString());
        // Taken afresh for each pair. Since new.db is not in the map, creating it during a refused
        // conversion would fail the comparison as well.
        const auto before = FolderDigests(dir.path());
        EXPECT_EQ(convra->Convert(c.source.constData(), c.target.constData()), 0);
        EXPECT_NE(std::string(convra->LastError()).find(c.reason), std::string::npos) << convra->LastError();
        EXPECT_EQ(FolderDigests(dir.path()), before);
    }

    // The old history itself then goes into the same targets whole.
    platform::SqliteDb old(QFile::decodeName(oldPath), platform::SqliteDb::OpenMode::ReadOnly);
    // One target does not exist yet and the other holds a foreign table, KEPT: a database with
    // other tables in it is accepted as a target.
    for (const QByteArray &target : {newPath, existing}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_EQ(convra->Convert(oldPath.constData(), target.constData()), 1) << convra->LastError();
        EXPECT_EQ(convra->IsConverted(target.constData()), 1);
        platform::SqliteDb db(QFile::decodeName(target), platform::SqliteDb::OpenMode::ReadOnly);
        for (const char *table : {"RECVMSG7", "RECVMSG7_PACKET", "USERINFO"})
            EXPECT_EQ(TableRows(db, table).size(), TableRows(old, table).size()) << table;
        // With no owner there is no translation, so these rows must match in full. For
        // RECVMSG7_PACKET just the number of rows is compared.
        EXPECT_EQ(TableRows(db, "RECVMSG7"), TableRows(old, "RECVMSG7"));
        EXPECT_EQ(TableRows(db, "USERINFO"), TableRows(old, "USERINFO"));
    }
    EXPECT_EQ(convra->Release(), 0u);
}

TEST_F(ConvraLibraryTest, TheOldHistorySpeltAsAFolderIsStillTheNewDatabaseItself)
{
    IConvra *convra = nullptr;
    create(nullptr, &convra);
    // The spare copy lies outside the tested folder, so it neither enters the digests nor can be
    // reached through the names under test.
    QTemporaryDir aside;
    const QString pristine = aside.filePath(QStringLiteral("old.db"));
    ASSERT_TRUE(QFile::copy(QFile::decodeName(oldPath), pristine));
    const QByteArray hardLink = QFile::encodeName(dir.filePath("h.db"));
    const QString workingFolder = QDir::currentPath();
    // Set up before the change of folder, so an ASSERT that returns early still restores it. The
    // guard runs before the temporary folders are removed, so the process is not left standing in
    // a deleted one.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });
    // Needed for the relative name "./old.db/" in the list below.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    // Names the file system refuses for a file, but which the database opens as the file.
    for (const QByteArray &target :
         {oldPath + "/", oldPath + "/.", oldPath + "//", QByteArray("./old.db/"), hardLink + "/"}) {
        SCOPED_TRACE(target.toStdString());
        // Both names are rebuilt each round, so damage from one spelling cannot carry over to the
        // next. The link comes after the copy because the copy is a new file, and an older link
        // would still point at the previous one.
        QFile::remove(QFile::decodeName(oldPath));
        QFile::remove(QFile::decodeName(hardLink));
        ASSERT_TRUE(QFile::copy(pristine, QFile::decodeName(oldPath)));
        ASSERT_EQ(::link(oldPath.constData(), hardLink.constData()), 0);
        const auto before = FolderDigests(dir.path());
        EXPECT_EQ(convra->Convert(oldPath.constData(), target.constData()), 0);
        EXPECT_NE(std::string(convra->LastError()).find("is the new database itself"), std::string::npos)
            << convra->LastError();
        EXPECT_EQ(FolderDigests(dir.path()), before);
    }
    EXPECT_EQ(convra->Release(), 0u);
}

namespace {

// A row by its column names in capitals, as a reader of the history asks for it (standard strings
// for a readable failure).
using NamedRow = std::map<std::string, std::string>;

// Upper-case keys make a row comparable across tables whose columns differ in order or letter
// case. A null becomes "<null>", so it cannot pass for an empty text.
std::vector<NamedRow> RowsByName(platform::SqliteDb &db, const QByteArray &table)
{
    std::vector<NamedRow> rows;
    auto query = db.prepare("select * from " + table + " order by rowid");
    while (query.step()) {
        NamedRow row;
        for (int i = 0; i < query.columnCount(); ++i)
            row[query.columnName(i).toUpper().toStdString()] =
                query.columnIsNull(i) ? "<null>" : query.columnBlob(i).toStdString();
        rows.push_back(row);
    }
    return rows;
}

// The eighteen tables a conversion copies, the same number as the steps
// OwnerTranslatesAndHearsProgress expects.
const QByteArrayList CopiedTables = {"DIALOG7",           "DIALOG7_CONTENTS",  "DIALOG7_MEMBERINFO",
                                     "DIALOG7_PACKET",    "RECVFILE7",         "RECVFILE7_CONTENTS",
                                     "RECVFILE7_INFO",    "RECVMSG7",          "RECVMSG7_PACKET",
                                     "RECVMSG7_RECVINFO", "SENDFILE7",         "SENDFILE7_CONTENTS",
                                     "SENDFILE7_INFO",    "SENDMSG7",          "SENDMSG7_CONFIRM",
                                     "SENDMSG7_PACKET",   "SENDMSG7_RECVINFO", "USERINFO"};

// Can be run again on a database that already has the tables; the second layout below depends on
// that to get its dropped columns back.
void StoreTables(platform::SqliteDb &db)
{
    for (const HistorySchema::Group group : HistorySchema::AllGroups)
        HistorySchema::EnsureGroup(db, group);
}

QByteArray SwappedCase(QByteArray name)
{
    for (char &c : name)
        c = std::isupper(uchar(c)) ? char(std::tolower(uchar(c))) : char(std::toupper(uchar(c)));
    return name;
}

// The table made again with its columns in reverse order and every name in the other letter case,
// keys, null rules and defaults kept: spelling and order change nothing SQLite does.
void Reordered(platform::SqliteDb &db, const QByteArray &table)
{
    QByteArrayList columns;
    // Key columns by their place in the key, counted from 1, with 0 for a column outside it. The
    // map sorts by that place, so a key over several columns keeps its order although the columns
    // are reversed.
    std::map<int, QByteArray> key;
    auto info = db.prepare("select name, type, \"notnull\", dflt_value, pk from pragma_table_info(?1) order by cid");
    info.bindText(1, table);
    while (info.step()) {
        const QByteArray name = SwappedCase(info.columnBlob(0));
        QByteArray column = name + ' ' + info.columnBlob(1);
        if (info.columnInt(2))
            column += " not null";
        if (!info.columnIsNull(3))
            column += " default " + info.columnBlob(3);
        // Putting each column in front reverses them: A, B, C come out as c, b, a.
        columns.prepend(column);
        if (info.columnInt(4))
            key[info.columnInt(4)] = name;
    }
    QByteArrayList keyColumns;
    for (const auto &[order, name] : key)
        keyColumns << name;
    // The key clause has to follow the column definitions, so it is added at the end, and a table
    // without a key gets none.
    if (!keyColumns.isEmpty())
        columns << "primary key (" + keyColumns.join(", ") + ")";
    db.exec("drop table " + table);
    db.exec("create table " + SwappedCase(table) + " (" + columns.join(", ") + ")");
}

// A way to prepare the target before the conversion. The name becomes part of the test's name, so
// it must be unique and made of letters, digits or underscores.
struct TargetLayout
{
    const char *name;
    std::function<void(platform::SqliteDb &)> make;
};

const TargetLayout TargetLayouts[] = {
    {"StoresOwn", StoreTables},
    // The store's upgrade adds the columns an earlier release lacked at the end of the table.
    {"EarlierReleaseBroughtUpToDate",
     [](platform::SqliteDb &db) {
         // Makes the full tables first, since the columns can be taken away only from tables that
         // exist. The second call then restores all three.
         StoreTables(db);
         db.exec("alter table RECVMSG7 drop column FImportant");
         db.exec("alter table SENDMSG7 drop column REV_CANCEL");
         db.exec("alter table SENDMSG7 drop column FImportant");
         StoreTables(db);
     }},
    // As a restored file may be: the restore check takes it.
    {"ReorderedInOtherLetterCase",
     [](platform::SqliteDb &db) {
         StoreTables(db);
         for (const QByteArray &table : CopiedTables)
             Reordered(db, table);
     }},
};

// Takes WithParamInterface and not TestWithParam, which would bring in the Test base a second time
// beside the one from ConvraLibraryTest. SetUp still writes old.db, but this suite uses files of
// its own.
class ConvraIntoExistingHistory : public ConvraLibraryTest, public ::testing::WithParamInterface<TargetLayout>
{};

} // namespace

// Guards against copying by position: the target's columns may stand in another order than the
// source's, and each value must still reach the column of its own name.
TEST_P(ConvraIntoExistingHistory, EveryCopiedFieldLandsInItsNamedColumn)
{
    const QString source = dir.filePath(QStringLiteral("v7.db"));
    const QString target = dir.filePath(QStringLiteral("history.db"));
    {
        // One row in each copied table, each field a text of its own: a field in another's column shows.
        platform::SqliteDb old(source);
        CreateV7Tables(old);
        for (const HistorySchema::Group group : HistorySchema::AllGroups)
            for (const HistorySchema::TableDef &table : HistorySchema::Tables(group))
                if (CopiedTables.contains(table.name) && !HistorySchema::ExistTable(old, table.name))
                    old.exec(table.statements[0]);
        for (const QByteArray &table : CopiedTables) {
            auto info = old.prepare("select name from pragma_table_info(?1) order by cid");
            info.bindText(1, table);
            std::vector<QByteArray> values;
            while (info.step())
                values.push_back(table + '.' + info.columnBlob(0));
            InsertRow(old, table.constData(), values);
        }
        platform::SqliteDb history(target);
        GetParam().make(history);
    }

    RecordingOwner owner;
    owner.translate = [](const char *text, char *buffer) {
        std::snprintf(buffer, IConvra_owner::TranslateBufferSize, "new.%s", text);
        return 1;
    };
    IConvra *convra = nullptr;
    create(&owner, &convra);
    ASSERT_EQ(convra->Convert(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()), 1)
        << convra->LastError();
    convra->Release();

    platform::SqliteDb old(source, platform::SqliteDb::OpenMode::ReadOnly);
    platform::SqliteDb converted(target, platform::SqliteDb::OpenMode::ReadOnly);
    for (const QByteArray &table : CopiedTables) {
        SCOPED_TRACE(table.toStdString());
        const std::vector<NamedRow> rows = RowsByName(converted, table);
        ASSERT_EQ(rows.size(), 1u);
        // Starts from the target's columns, all empty, and is then filled from the old row. An old
        // column missing in the target adds a key that rows[0] lacks, so a lost field fails too.
        NamedRow want;
        for (const auto &[column, value] : rows[0])
            want[column] = ""; // a column the old table lacks starts empty
        // Hides the path of the same name from here on: these are the old table's rows.
        const std::vector<NamedRow> source = RowsByName(old, table);
        ASSERT_EQ(source.size(), 1u);
        for (const auto &[column, value] : source[0]) {
            // The two columns that go through the owner. The value is translated whole, so the id
            // "RECVMSG7.X" is expected as "new.RECVMSG7.X". The names are in capitals because
            // RowsByName makes them so.
            if (column == "FSENDERID" || column == "FRECVID")
                want[column] = "new." + value;
            else if (column == "FIMPORTANT" || column == "REV_CANCEL")
                want[column] = "";
            else
                want[column] = value;
        }
        EXPECT_EQ(rows[0], want);
    }
}

// Runs the test once for each layout and uses the layout's name as the suffix in place of a
// number, so a failure says which kind of target it struck.
INSTANTIATE_TEST_SUITE_P(Targets, ConvraIntoExistingHistory, ::testing::ValuesIn(TargetLayouts),
                         [](const auto &info) { return std::string(info.param.name); });
