// Every database of the programs (the settings store, the messenger's history, Memvo's note
// store) over what a file system does to a write-ahead log's index: a database an earlier version
// left in WAL mode, its "-shm" cut to nothing, cut in half or made unwritable before the open, the
// same done to whatever index the running store has, and a full ext4 disk with 1 KiB blocks. A
// mapped index that the file system cannot back is SIGBUS, so each store runs in a child process:
// it must end on its own, with every row committed before, during and by the earlier run kept.
#include "EarlierWalFile.h"
#include "fakes/QStringPrinter.h"
#include "fakes/SmallFileSystem.h"
#include "history/DmHistory.h"
#include "notes/NoteStore.h"
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One program's database, reached only through that program's own store.
struct TStore
{
    const char *name;
    QString (*file)(const QString &root);
    // Stores tag; false when the store refused it.
    bool (*write)(const QString &root, const QString &tag);
    QStringList (*read)(const QString &root);
    // Kept in WAL mode with its index in the program's own memory (one program holds it): the log
    // is folded in at its close and an index file beside it is never read or mapped.
    bool keepsLog = false;
};

const QString User = QStringLiteral("org.kim");

QString RegistryFile(const QString &root)
{
    return root + QStringLiteral("/HKCU.db");
}

bool RegistryWrite(const QString &root, const QString &tag)
{
    platform::setRegistryFolder(root);
    try {
        platform::Registry registry;
        if (!registry.openKey(QStringLiteral("\\Software\\Tavin Messenger\\Tags"), true))
            return false;
        registry.writeString(tag, tag);
        return true;
    } catch (const platform::RegistryError &) {
        return false;
    }
}

QStringList RegistryRead(const QString &root)
{
    platform::setRegistryFolder(root);
    try {
        platform::Registry registry;
        if (!registry.openKeyReadOnly(QStringLiteral("\\Software\\Tavin Messenger\\Tags")))
            return {};
        QStringList tags = registry.valueNames();
        tags.sort();
        return tags;
    } catch (const platform::RegistryError &) {
        return {};
    }
}

class TTagHistory : public TDmHistory
{
public:
    explicit TTagHistory(const QString &root)
        : TDmHistory([] { return User; }, {root + QLatin1Char('/'), QString()})
    {
        Logon();
    }
    ~TTagHistory() override { Logout(false); }
    using TDmHistory::GetTable;
};

QString HistoryFile(const QString &root)
{
    return root + QStringLiteral("/history/ORG.KIM.db");
}

bool HistoryWrite(const QString &root, const QString &tag)
{
    TTagHistory history(root);
    return history.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.lee"), QStringLiteral("P"),
                                "DLG packet " + tag.toLatin1(), tag, QStringLiteral("org.lee"), QStringLiteral("first"),
                                QStringLiteral("2024-03-05 10:00:00"),
                                {{User, QStringLiteral("KIM"), QStringLiteral("R")}}, QStringLiteral("text ") + tag) &&
           history.PendingCount() == 0;
}

QStringList HistoryRead(const QString &root)
{
    TTagHistory history(root);
    QStringList tags;
    try {
        const auto rows = history.GetTable("select FUniqueCode from DIALOG7_CONTENTS order by 1");
        for (int row = 0; row < rows.RowCount(); ++row)
            tags << QString::fromUtf8(rows.Value(row, "FUniqueCode"));
    } catch (const std::exception &) {
    }
    return tags;
}

QString NotesFile(const QString &root)
{
    return root + QStringLiteral("/notes.db");
}

bool NotesWrite(const QString &root, const QString &tag)
{
    memvo::TDm_History store;
    if (!store.OpenDatabase(NotesFile(root)))
        return false;
    memvo::TNoteInfo info;
    info.Title = tag;
    info.Contents = tag;
    return store.SaveNote(User, tag, false, info) == memvo::TDm_History::Inserted;
}

QStringList NotesRead(const QString &root)
{
    memvo::TDm_History store;
    QStringList tags;
    if (store.OpenDatabase(NotesFile(root)))
        for (const memvo::TNoteListItem &item : store.LoadList(User))
            tags << item.Code;
    tags.sort();
    return tags;
}

const TStore Stores[] = {
    {"Settings", RegistryFile, RegistryWrite, RegistryRead},
    {"History", HistoryFile, HistoryWrite, HistoryRead, true},
    {"Notes", NotesFile, NotesWrite, NotesRead},
};

struct TCase
{
    const TStore *store;
    IndexFault fault;
};

std::string CaseText(const TCase &c)
{
    static const char *faults[] = {"Intact", "CutToNothing", "CutInHalf", "Unwritable"};
    return std::string(c.store->name) + faults[int(c.fault)];
}

void PrintTo(const TCase &c, std::ostream *out)
{
    *out << CaseText(c);
}

std::vector<TCase> AllCases()
{
    std::vector<TCase> cases;
    for (const TStore &store : Stores)
        for (IndexFault fault :
             {IndexFault::None, IndexFault::CutToNothing, IndexFault::CutInHalf, IndexFault::Unwritable})
            cases.push_back({&store, fault});
    return cases;
}

class StoreIndexFaults : public testing::TestWithParam<TCase>
{
protected:
    void TearDown() override
    {
        RepairIndex(file);
        platform::setRegistryFolder(QString());
    }
    QTemporaryDir dir;
    QString file;
};

TEST_P(StoreIndexFaults, NoStoreDiesAndAnEarlierLogIsFoldedInWithEveryRow)
{
    const TCase c = GetParam();
    const QString root = dir.path();
    file = c.store->file(root);
    ASSERT_EQ(InChild([&] { return c.store->write(root, QStringLiteral("A")) ? 0 : 1; }), 0);
    ASSERT_TRUE(LeaveEarlierWalRun(file));
    ASSERT_TRUE(BreakIndex(file, c.fault));

    // The program's run: the same fault comes to whatever index it keeps while it writes.
    const int run = InChild([&] {
        if (!c.store->write(root, QStringLiteral("B")))
            return 1;
        if (!BreakIndex(file, c.fault))
            return 2;
        return c.store->write(root, QStringLiteral("C")) ? 0 : 3;
    });
    EXPECT_EQ(run, 0) << (run > 128 ? "killed by signal " + std::to_string(run - 128) : "exit code");
    RepairIndex(file);

    EXPECT_EQ(c.store->read(root), (QStringList{"A", "B", "C"}));
    // Converted (a rollback journal, no index left to map), or kept in WAL mode by its one
    // program; either way the log is folded in.
    EXPECT_EQ(InWalMode(file), c.store->keepsLog);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")) && c.fault != IndexFault::Unwritable &&
                 !c.store->keepsLog);
    EXPECT_EQ(RawRows(file, "select x from earlier"), QStringList{"kept in the log"});
}

INSTANTIATE_TEST_SUITE_P(EveryDatabase, StoreIndexFaults, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<TCase> &info) { return CaseText(info.param); });

// A full ext4 disk with 1 KiB blocks, where a file's blocks and a mapped file's pages do not line
// up: the store of an earlier WAL run is opened, read and written there, then again once there is
// room. Full to the last block, or with a few blocks left: SQLite makes a fresh index by writing a
// byte into each of its pages, which then fits, while the rest of each page does not.
struct TFullCase
{
    const TStore *store;
    int leaveBytes;
};

void PrintTo(const TFullCase &c, std::ostream *out)
{
    *out << c.store->name << ' ' << c.leaveBytes;
}

class StoreOnFullSmallBlocks : public testing::TestWithParam<TFullCase>
{
protected:
    void TearDown() override { platform::setRegistryFolder(QString()); }
};

TEST_P(StoreOnFullSmallBlocks, ReadsWithoutDyingAndKeepsEveryRowUntilThereIsRoom)
{
    const TStore &store = *GetParam().store;
    SmallFileSystem disk(4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    const QString root = disk.path() + QStringLiteral("/data");
    ASSERT_TRUE(QDir().mkpath(root));
    const QString file = store.file(root);
    ASSERT_EQ(InChild([&] { return store.write(root, QStringLiteral("A")) ? 0 : 1; }), 0);
    ASSERT_TRUE(LeaveEarlierWalRun(file));
    ASSERT_TRUE(QFile::remove(file + QStringLiteral("-shm")));
    ASSERT_TRUE(disk.fill(GetParam().leaveBytes));

    // A refused write is the store's to report; the program lives and reads what is there.
    const int run = InChild([&] {
        store.write(root, QStringLiteral("B"));
        return store.read(root).contains(QStringLiteral("A")) ? 0 : 1;
    });
    EXPECT_EQ(run, 0) << (run > 128 ? "killed by signal " + std::to_string(run - 128) : "exit code");

    disk.release();
    EXPECT_EQ(InChild([&] { return store.write(root, QStringLiteral("C")) ? 0 : 1; }), 0);
    const QStringList rows = store.read(root);
    EXPECT_TRUE(rows.contains(QStringLiteral("A")) && rows.contains(QStringLiteral("C")))
        << rows.join(u',').toStdString();
    EXPECT_EQ(InWalMode(file), store.keepsLog);
    EXPECT_EQ(RawRows(file, "select x from earlier"), QStringList{"kept in the log"});
}

INSTANTIATE_TEST_SUITE_P(EveryDatabase, StoreOnFullSmallBlocks,
                         testing::Values(TFullCase{&Stores[0], 0}, TFullCase{&Stores[0], 16384},
                                         TFullCase{&Stores[1], 0}, TFullCase{&Stores[1], 16384},
                                         TFullCase{&Stores[2], 0}, TFullCase{&Stores[2], 16384}),
                         [](const testing::TestParamInfo<TFullCase> &info) {
                             return std::string(info.param.store->name) +
                                    (info.param.leaveBytes ? "BlocksLeft" : "ToTheLastBlock");
                         });

} // namespace
