// The settings store an earlier version kept in WAL mode, its values committed only into the log,
// met by programs that keep running with it, on a real ext4 disk with 1 KiB blocks: with room, and
// full before the start, where the log cannot be folded in. Each program runs in a process of its
// own and says how many of its values it read, and how soon; the next start judges what the disk
// kept.
#include "fakes/SmallFileSystem.h"
#include "notes/EarlierWalFile.h"
#include "platform/Registry.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

using platform::Registry;

namespace {

const QString UserKey = QStringLiteral("\\Software\\Tavin Messenger\\User\\kim");
// Enough to grow the file by several pages, which is what folding the log in needs room for.
constexpr int EarlierValues = 150;
constexpr int FirstLookEvery = 10;
// A program whose first read takes longer than this has been shut out by the other (allowing for
// a loaded machine running tests in parallel).
constexpr qint64 PromptMs = 6000; // well below the busy timeout a shut-out program waits out

QString earlierName(int i)
{
    return QStringLiteral("setting%1").arg(i);
}

QString earlierText(int i)
{
    return QStringLiteral("값 %1;").arg(i).repeated(40);
}

// How many of the earlier values, each one or every tenth (a program's first look, kept short
// so that it measures the wait for the store and not the reads), the store gives back as they
// were written; -1 when it refused.
int readSettings(Registry &reg, int every = 1)
{
    try {
        if (!reg.openKeyReadOnly(UserKey))
            return 0;
        int same = 0;
        for (int i = 0; i < EarlierValues; i += every)
            same += reg.readString(earlierName(i)) == earlierText(i);
        return same;
    } catch (const platform::RegistryError &) {
        return -1;
    }
}

// What an earlier version's run leaves when it ends without its last close: the file and its key
// from before, and every value committed into the log only.
bool leaveValuesInLog(const QString &folder)
{
    const QString file = folder + QStringLiteral("/HKCU.db");
    const int code = InChild([&] {
        platform::setRegistryFolder(folder);
        Registry reg;
        if (!reg.openKey(UserKey, true))
            return 1;
        // Another connection turns the file to WAL mode; the store's own follows it at its next
        // transaction, and neither closes, so nothing is folded in.
        sqlite3 *raw = nullptr;
        if (sqlite3_open(QFile::encodeName(file).constData(), &raw) != SQLITE_OK ||
            sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 2;
        for (int i = 0; i < EarlierValues; ++i)
            reg.writeString(earlierName(i), earlierText(i));
        return 0;
    });
    return code == 0 && InWalMode(file) && QFileInfo(file + QStringLiteral("-wal")).size() > 0;
}

// Programs started on one store, each in its own process: it reads its settings, says how many
// it read and goes on running, its store open, until released.
class Programs
{
public:
    explicit Programs(const QString &folder)
        : folder_(folder)
    {
        ok_ = ::pipe(gate_) == 0 && ::pipe(release_) == 0 && ::pipe(report_) == 0;
    }
    ~Programs()
    {
        for (int fd : {gate_[0], gate_[1], release_[0], release_[1], report_[0], report_[1]})
            if (fd >= 0)
                ::close(fd);
        for (pid_t child : children_)
            ::waitpid(child, nullptr, 0);
    }
    bool ok() const { return ok_; }

    // The program starts once the gate opens.
    void start()
    {
        const pid_t child = ::fork();
        if (child != 0) {
            children_.push_back(child);
            return;
        }
        ::close(gate_[1]);
        ::close(release_[1]);
        char byte;
        while (::read(gate_[0], &byte, 1) > 0) {
        }
        platform::setRegistryFolder(folder_);
        Registry reg;
        const int read = readSettings(reg, FirstLookEvery);
        (void)!::write(report_[1], &read, sizeof read); // whole: below the pipe's atomic size
        while (::read(release_[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    // Opens the gate (once) and starts the clock for the reports that follow.
    void openGate()
    {
        if (gate_[1] >= 0)
            ::close(gate_[1]);
        gate_[1] = -1;
        clock_.start();
    }
    // The next report: values read (-1 refused, -2 none in time) and when, from the gate.
    std::pair<int, qint64> nextReport()
    {
        pollfd wait{report_[0], POLLIN, 0};
        int read = -2;
        if (::poll(&wait, 1, 30000) == 1)
            (void)!::read(report_[0], &read, sizeof read);
        return {read, clock_.elapsed()};
    }
    void releaseAll()
    {
        ::close(release_[1]);
        release_[1] = -1;
        for (pid_t child : children_)
            ::waitpid(child, nullptr, 0);
        children_.clear();
    }

private:
    QString folder_;
    int gate_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    int report_[2] = {-1, -1};
    bool ok_ = false;
    std::vector<pid_t> children_;
    QElapsedTimer clock_;
};

struct EarlierLogCase
{
    const char *name;
    bool full;    // the disk is full before the programs start
    bool atOnce;  // both start at the same moment; otherwise the second once the first has read
    int trials;
};

void PrintTo(const EarlierLogCase &c, std::ostream *out)
{
    *out << c.name;
}

class RegistryEarlierLog : public testing::TestWithParam<EarlierLogCase>
{
};

TEST_P(RegistryEarlierLog, NoProgramShutsTheOtherOutAndTheNextStartWithRoomConverts)
{
    const EarlierLogCase c = GetParam();
    SmallFileSystem disk(4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();

    for (int trial = 0; trial < c.trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const QString folder = disk.path() + QStringLiteral("/home%1/Tavin Messenger").arg(trial);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(leaveValuesInLog(folder));
        if (c.full)
            ASSERT_TRUE(disk.fill());

        Programs programs(folder);
        ASSERT_TRUE(programs.ok());
        programs.start();
        int reported = 0;
        if (!c.atOnce) {
            programs.openGate();
            const auto [read, ms] = programs.nextReport();
            ASSERT_EQ(read, EarlierValues / FirstLookEvery);
            ++reported;
        }
        programs.start();
        programs.openGate();
        for (int program = reported; program < 2; ++program) {
            const auto [read, ms] = programs.nextReport();
            EXPECT_EQ(read, EarlierValues / FirstLookEvery) << "program " << program;
            EXPECT_LT(ms, PromptMs) << "program " << program;
        }
        programs.releaseAll();

        // The next start: with room the log is folded in, and every value is there.
        disk.release();
        const QString file = folder + QStringLiteral("/HKCU.db");
        EXPECT_EQ(InChild([&] {
                      platform::setRegistryFolder(folder);
                      Registry reg;
                      return readSettings(reg) == EarlierValues ? 0 : 1;
                  }),
                  0);
        EXPECT_FALSE(InWalMode(file));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryEarlierLog,
                         testing::Values(EarlierLogCase{"SecondAfterFirstWithRoom", false, false, 1},
                                         EarlierLogCase{"SecondAfterFirstOnFullDisk", true, false, 1},
                                         EarlierLogCase{"BothAtOnceWithRoom", false, true, 4},
                                         EarlierLogCase{"BothAtOnceOnFullDisk", true, true, 4}),
                         [](const testing::TestParamInfo<EarlierLogCase> &info) { return info.param.name; });

// A program that met the full disk goes on reading the log as it is; once there is room again,
// one of its later accesses converts the store, without a restart.
TEST(RegistryEarlierLogDuringRun, ARunningProgramConvertsOnceRoomComesBack)
{
    SmallFileSystem disk(4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.error().toStdString();
    const QString folder = disk.path() + QStringLiteral("/Tavin Messenger");
    const QString file = folder + QStringLiteral("/HKCU.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(leaveValuesInLog(folder));
    ASSERT_TRUE(disk.fill());

    EXPECT_EQ(InChild([&] {
                  platform::setRegistryFolder(folder);
                  Registry reg;
                  if (readSettings(reg, FirstLookEvery) != EarlierValues / FirstLookEvery || !InWalMode(file))
                      return 1;
                  disk.release();
                  QThread::sleep(6); // past the pause between two tries
                  if (readSettings(reg) != EarlierValues)
                      return 2;
                  return InWalMode(file) ? 3 : 0;
              }),
              0);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
}

} // namespace

namespace {

// Bytes this process has read from files so far, as the kernel counts them.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// An earlier version's store with its values in the log, on a disk with room left for a write
// or two but not for folding the log in.
class WaitingForRoom : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!disk_.isMounted())
            GTEST_SKIP() << disk_.error().toStdString();
        ASSERT_TRUE(QDir().mkpath(folder_));
        ASSERT_TRUE(leaveValuesInLog(folder_));
        ASSERT_TRUE(disk_.fill(LittleRoom));
        log_ = QFileInfo(file_ + QStringLiteral("-wal")).size();
    }

    // Runs body in a program of its own on the store: 0 when it answered so, 99 when the store
    // raised an error body did not expect.
    int inProgram(const std::function<int(Registry &)> &body)
    {
        return InChild([&] {
            platform::setRegistryFolder(folder_);
            try {
                Registry reg;
                return body(reg);
            } catch (const platform::RegistryError &) {
                return 99;
            }
        });
    }

    static constexpr qint64 LittleRoom = 16 * 1024;
    SmallFileSystem disk_{4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks};
    QString folder_ = disk_.path() + QStringLiteral("/Tavin Messenger");
    QString file_ = folder_ + QStringLiteral("/HKCU.db");
    qint64 log_ = 0;
};

// A conversion that fails for want of room gives the disk back what it took: the other writers
// on the home keep the room they had. Nothing of the store is lost: another program reads every
// value, and once there is room the next start converts with all of them.
TEST_F(WaitingForRoom, AFailedConversionLeavesTheDiskAsItFoundIt)
{
    const qint64 freeBefore = disk_.freeBytes();
    ASSERT_GT(freeBefore, 0);
    for (int program = 0; program < 2; ++program) {
        EXPECT_EQ(inProgram([&](Registry &reg) { return readSettings(reg) == EarlierValues ? 0 : 1; }), 0);
        EXPECT_TRUE(InWalMode(file_));
        EXPECT_EQ(disk_.freeBytes(), freeBefore) << "program " << program;
    }
    disk_.release();
    EXPECT_EQ(inProgram([&](Registry &reg) { return readSettings(reg) == EarlierValues ? 0 : 1; }), 0);
    EXPECT_FALSE(InWalMode(file_));
}

// What another program's connection meets reading the store: SQLITE_OK when it read.
int readBy(const QString &file)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open(QFile::encodeName(file).constData(), &db);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT count(*) FROM key_values", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc & 0xff;
}

// A connection that holds the store for itself after a try to fold the log in (failed or not
// made) keeps every other program out while it is open: two connections each with an index of
// the log in its own memory would write over each other's frames.
TEST_F(WaitingForRoom, AConnectionHoldingTheStoreKeepsOthersOut)
{
    for (const auto earlier : {platform::SqliteDb::EarlierLog::Fold, platform::SqliteDb::EarlierLog::Keep}) {
        SCOPED_TRACE(earlier == platform::SqliteDb::EarlierLog::Fold ? "after a failed try" : "no try");
        EXPECT_EQ(InChild([&] {
                      // The other program starts before this one opens the store and reads once it holds it.
                      int go[2];
                      if (::pipe(go) != 0)
                          return 1;
                      const pid_t other = ::fork();
                      if (other == 0) {
                          char byte;
                          ::close(go[1]);
                          ::_exit(::read(go[0], &byte, 1) == 1 && readBy(file_) == SQLITE_BUSY ? 0 : 3);
                      }
                      ::close(go[0]);
                      platform::SqliteDb db;
                      db.open(file_, platform::SqliteDb::OpenMode::ReadWrite, earlier);
                      auto count = db.prepare("SELECT count(*) FROM key_values");
                      const bool held = db.holdsExclusively() && count.step() && count.columnInt(0) == EarlierValues;
                      (void)!::write(go[1], "x", 1);
                      int status = 0;
                      ::waitpid(other, &status, 0);
                      if (!held)
                          return 2;
                      return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
                  }),
                  0);
    }
}

// While the store waits for room, a program's reads do not read the whole log again each time,
// yet each read gives what is stored: its own writes and those of another program in between.
TEST_F(WaitingForRoom, ReadsDoNotReadTheLogAgainAndSeeEveryWrite)
{
    EXPECT_EQ(inProgram([&](Registry &reg) {
                  if (readSettings(reg, FirstLookEvery) != EarlierValues / FirstLookEvery)
                      return 1;
                  const qint64 before = bytesReadSoFar();
                  if (before < 0 || readSettings(reg) != EarlierValues)
                      return 2;
                  // Every value read once: less than reading the log twice (a try may fall in between).
                  if (bytesReadSoFar() - before > 2 * log_)
                      return 3;
                  const int other = inProgram([&](Registry &writer) {
                      writer.openKey(UserKey, false);
                      writer.writeString(earlierName(7), QStringLiteral("다른 프로그램"));
                      return writer.readString(earlierName(7)) == QStringLiteral("다른 프로그램") ? 0 : 1;
                  });
                  if (other != 0 || reg.readString(earlierName(7)) != QStringLiteral("다른 프로그램"))
                      return 4;
                  Registry own;
                  own.openKey(UserKey, false);
                  own.writeString(earlierName(8), QStringLiteral("이 프로그램"));
                  return reg.readString(earlierName(8)) == QStringLiteral("이 프로그램") ? 0 : 5;
              }),
              0);
    EXPECT_EQ(inProgram([&](Registry &reg) {
                  return reg.openKeyReadOnly(UserKey) &&
                                 reg.readString(earlierName(7)) == QStringLiteral("다른 프로그램") &&
                                 reg.readString(earlierName(8)) == QStringLiteral("이 프로그램")
                             ? 0
                             : 1;
              }),
              0);
}

// A write the disk has no room for is refused alike whether the store still waits for room or
// was converted: the program is told (its callers log it), every reader keeps the value as it
// was, and the disk keeps the blocks it had, so a smaller write still fits.
TEST_F(WaitingForRoom, AWriteTheDiskRefusesIsRefusedAsOnAConvertedStore)
{
    const QString large = QStringLiteral("large");
    const QString small = QStringLiteral("small");
    for (const bool converted : {false, true}) {
        SCOPED_TRACE(converted ? "converted" : "waiting for room");
        if (converted) {
            disk_.release();
            ASSERT_EQ(inProgram([&](Registry &reg) { return readSettings(reg) == EarlierValues ? 0 : 1; }), 0);
            ASSERT_FALSE(InWalMode(file_));
            ASSERT_TRUE(disk_.fill(LittleRoom));
        }
        const qint64 freeBefore = disk_.freeBytes();
        EXPECT_EQ(inProgram([&](Registry &reg) {
                      if (!reg.openKey(UserKey, false))
                          return 1;
                      try {
                          reg.writeBinary(large, QByteArray(64 * 1024, 'x'));
                          return 2;
                      } catch (const platform::RegistryError &) {
                      }
                      return reg.valueExists(large) ? 3 : 0;
                  }),
                  0);
        EXPECT_EQ(disk_.freeBytes(), freeBefore);
        EXPECT_EQ(inProgram([&](Registry &reg) {
                      if (readSettings(reg) != EarlierValues || reg.valueExists(large))
                          return 1;
                      try {
                          reg.openKey(UserKey, false);
                          reg.writeString(small, QStringLiteral("들어감"));
                      } catch (const platform::RegistryError &) {
                          return 2;
                      }
                      return reg.readString(small) == QStringLiteral("들어감") ? 0 : 3;
                  }),
                  0);
    }
}

} // namespace
