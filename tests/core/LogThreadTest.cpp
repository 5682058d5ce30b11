/*
 * Puts a log writer to work on a temporary data folder and compares the bytes that reach the disk.
 * The fixture points the program-wide paths at that folder and pins the log's clock, so file names
 * and line stamps are known beforehand. Entries are queued first, then the test waits for the
 * queue to be written, and only after that does it read the files; reading earlier would race with
 * the writer. The banner test goes through the program-wide log instead of the fixture's own and
 * therefore works with the real date.
 */
#include "core/LogThread.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class LogThreadTest : public ::testing::Test
{
protected:
    // The clock is pinned last, and no entry is queued before the paths and the clock are in
    // place.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        savedXdg = qgetenv("XDG_DATA_HOME");
        // The fallback folder lies below this variable. Redirecting it keeps entries written
        // without a data folder inside the temporary folder and out of the user's own data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("xdg"))));
        TAppInfo info;
        info.LogSubDir = QStringLiteral("LOG/CT");
        info.DataDir = tmp.filePath(QStringLiteral("data")) + QLatin1Char('/');
        SetAppInfo(info);
        log.SetClock([] { return fixedTime; });
    }
    void TearDown() override
    {
        // The writer stops first, because Terminate still writes what is queued and needs the
        // paths that the next two lines take away.
        log.Terminate();
        ClearAppInfo();
        qputenv("XDG_DATA_HOME", savedXdg);
    }

    QString logDir() const { return tmp.filePath(QStringLiteral("data/LOG/CT")); }
    // A file that can't be opened reads as empty, so a test sees a failed comparison.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static inline const QDateTime fixedTime{QDate(2024, 3, 5), QTime(7, 8, 9, 45)};
    // fixedTime as the log prints it: 45 milliseconds become "045" after a colon, and the closing
    // space is part of the stamp.
    static constexpr const char *stamp = "[2024-03-05 07:08:09:045] ";
    QTemporaryDir tmp;
    QByteArray savedXdg;
    TLogThread log;
};

// Lines of different threads may interleave freely; what must hold is that all 2000 arrive and
// that each thread's own numbers rise without a gap.
TEST_F(LogThreadTest, LinesFromFourThreadsLandOnceInPerThreadOrder)
{
    constexpr int threads = 4, lines = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([this, t] {
            for (int n = 0; n < lines; ++n)
                log.Add(QStringLiteral("EVENT"), QStringLiteral("T%1 %2").arg(t).arg(n));
        });
    }
    // All Add calls must have returned before the wait, or the queue could be idle for a moment
    // with entries still to come.
    for (auto &w : workers)
        w.join();
    log.WaitIdle();

    const QString content = QString::fromLatin1(read(logDir() + QStringLiteral("/EVENT20240305.log")));
    ASSERT_TRUE(content.endsWith(QStringLiteral("\r\n")));
    // Without cutting the final line end, split would give an empty 2001st entry.
    const QStringList entries = content.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(entries.size(), threads * lines);
    const QRegularExpression pattern(QStringLiteral(R"(^\[2024-03-05 07:08:09:045\] T(\d) (\d+)$)"));
    // The number each thread must show next. After "T2 0" next[2] is 1, so a lost, repeated or
    // swapped line of thread 2 fails at once.
    std::vector<int> next(threads, 0);
    for (const QString &entry : entries) {
        const auto m = pattern.match(entry);
        ASSERT_TRUE(m.hasMatch()) << entry.toStdString();
        const int t = m.captured(1).toInt();
        ASSERT_EQ(m.captured(2).toInt(), next[t]) << "thread " << t;
        ++next[t];
    }
}

TEST_F(LogThreadTest, KindsRouteToTheirDailyFiles)
{
    log.Add(QStringLiteral("ERROR"), QStringLiteral("e1"));
    log.Add(QStringLiteral("EVENT"), QStringLiteral("a\r\nb"));
    log.Add(QStringLiteral("INFO"), QString::fromUtf8("정보"));
    log.Add(QStringLiteral("ONCE"), QStringLiteral("first"));
    // ONCE keeps just its latest text, while the other kinds append to their file.
    log.Add(QStringLiteral("ONCE"), QStringLiteral("second"));
    // This kind and the two after it must leave no trace: names are case sensitive, and a kind
    // that is not known never becomes part of a path.
    log.Add(QStringLiteral("error"), QStringLiteral("lower case kind"));
    log.Add(QStringLiteral("DEBUG"), QStringLiteral("unknown kind"));
    log.Add(QStringLiteral("../ERROR"), QStringLiteral("not a file name"));
    log.WaitIdle();
    // Written directly, not through the queue. Coming after WaitIdle, it is sure to land behind
    // "e1" in the same file.
    TCommonClass::WriteErrorLog(QStringLiteral("LOG/CT"), QStringLiteral("e2"), QStringLiteral("5"), fixedTime);

    const QByteArray s(stamp);
    const struct
    {
        const char *file;
        QByteArray content;
    } expected[] = {
        {"ERROR20240305.log", s + "e1\r\n" + s + "e2 - Error Code(5)\r\n"},
        {"EVENT20240305.log", s + "a\r\nb\r\n"},
        {"INFO20240305.log", s + QByteArray("\xEC\xA0\x95\xEB\xB3\xB4") + "\r\n"},
        {"ONCE20240305.log", s + "second\r\n"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(read(logDir() + QLatin1Char('/') + QLatin1String(e.file)), e.content) << e.file;
    EXPECT_EQ(QDir(logDir()).entryList(QDir::Files).size(), 4);
    // Where "../ERROR" would have ended up, one level above LOG/CT.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("data/LOG/ERROR20240305.log"))));
}

TEST_F(LogThreadTest, BeforeThePathsAreSetEntriesGoToTheFallbackFolder)
{
    ClearAppInfo();
    log.Add(QStringLiteral("EVENT"), QStringLiteral("early"));
    log.Add(QStringLiteral("ONCE"), QStringLiteral("lost"));
    log.WaitIdle();

    const QString fallback = tmp.filePath(QStringLiteral("xdg/Tavin Messenger/"));
    EXPECT_EQ(read(fallback + QStringLiteral("EVENT20240305.log")), QByteArray(stamp) + "early\r\n");
    // The ONCE entry has no folder; its loss is reported, stamped with the real time of writing.
    const QString errorFile =
        fallback + TCommonClass::DatedFileName(QStringLiteral(".log")).prepend(QStringLiteral("ERROR"));
    EXPECT_TRUE(read(errorFile).contains("] TLogThread.LogWork - the data folder is not set - 1\r\n"));
    EXPECT_FALSE(QFile::exists(fallback + QStringLiteral("ONCE20240305.log")));
}

// No wait is needed before reading, since Terminate returns only when the 50 entries are on disk.
// The count also shows that "after" was discarded.
TEST_F(LogThreadTest, TerminateWritesWhatIsQueuedAndLaterCallsDoNothing)
{
    for (int n = 0; n < 50; ++n)
        log.Add(QStringLiteral("INFO"), QString::number(n));
    log.Terminate();
    log.Add(QStringLiteral("INFO"), QStringLiteral("after"));
    log.WaitIdle();
    EXPECT_TRUE(log.Terminated());
    const QByteArray content = read(logDir() + QStringLiteral("/INFO20240305.log"));
    EXPECT_EQ(content.count("\r\n"), 50);
    EXPECT_TRUE(content.endsWith(QByteArray(stamp) + "49\r\n"));
}

TEST_F(LogThreadTest, EntriesLostToAFullDiskAreCountedAndReportedOnceWritingWorks)
{
    // The day's EVENT file on a device that is always full.
    ASSERT_TRUE(QDir().mkpath(logDir()));
    const QString events = logDir() + QStringLiteral("/EVENT20240305.log");
    // Opening /dev/full succeeds but writing to it fails for lack of space, so both entries are
    // lost while the log keeps running.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), events));
    log.Add(QStringLiteral("EVENT"), QStringLiteral("lost 1"));
    log.Add(QStringLiteral("EVENT"), QStringLiteral("lost 2"));
    log.WaitIdle();
    EXPECT_EQ(log.Dropped(), 2u);

    ASSERT_TRUE(QFile::remove(events)); // room again
    log.Add(QStringLiteral("EVENT"), QStringLiteral("back"));
    log.Add(QStringLiteral("EVENT"), QStringLiteral("and on"));
    log.WaitIdle();
    // Reporting the loss sets the counter back to zero, which is why the second successful entry
    // brings no second report.
    EXPECT_EQ(log.Dropped(), 0u);
    EXPECT_EQ(read(events), QByteArray(stamp) + "back\r\n" + stamp + "and on\r\n");
    const QByteArray errors = read(logDir() + QStringLiteral("/ERROR20240305.log"));
    EXPECT_EQ(errors.count("log entries were lost"), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("TLogThread.LogWork > 2 log entries were lost")) << errors.constData();
}

TEST_F(LogThreadTest, ProgramWideCallWritesTheBanners)
{
    LogProgramStart(QString::fromUtf8("Tavin군 메신저"), QStringLiteral("8.0.1"));
    LogProgramEnd(QString::fromUtf8("Tavin군 메신저"), QStringLiteral("8.0.1"));
    // Flush serves the program-wide log; the fixture's WaitIdle would wait for a different queue.
    TLogThread::Flush();
    for (const char *kind : {"ERROR", "EVENT"}) {
        const QString text = QString::fromUtf8(read(logDir() + QLatin1Char('/') + QLatin1String(kind) +
                                                    TCommonClass::DatedFileName(QStringLiteral(".log"))));
        EXPECT_TRUE(text.contains(QString::fromUtf8("] ========== PROGRAM START (Tavin군 메신저 v8.0.1) ==========\r\n"
                                                    "ComputerName: ")))
            << kind;
        EXPECT_TRUE(text.contains(QStringLiteral("\r\nIEVersion: \r\nMemory: "))) << kind;
        EXPECT_TRUE(
            text.contains(QString::fromUtf8("] ========== PROGRAM E N D (Tavin군 메신저 v8.0.1) ==========\r\n")))
            << kind;
    }
}

} // namespace
