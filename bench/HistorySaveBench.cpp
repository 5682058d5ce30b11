// A chat line saved into a history of 200,000 notes as the chat window saves it, one commit each,
// in the store's WAL mode (its index in memory) against the same saves with a rollback journal on
// the same file (what the last release used). Prints the median and the slowest save of each; run
// it on a real disk (the folder given, or a temporary one), as a tmpfs makes every sync free. The
// WAL figures are the measure: the ratios of the two are printed last.
#include "BenchArguments.h"
#include "HistoryBenchData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace HistoryBenchData;
constexpr int Saves = 200;

class BenchHistory : public TDmHistory
{
public:
    using TDmHistory::Database;
    using TDmHistory::TDmHistory;
};

struct Times
{
    double median = 0;
    double slowest = 0;
};

Times SaveLines(TDmHistory &history, const char *prefix)
{
    std::vector<double> times;
    // The first save of each mode reads the pages it touches from the disk: not counted.
    for (int i = -1; i < Saves; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString unique = QString::fromLatin1(prefix) + QString::number(i);
        history.SaveInDialog(QStringLiteral("D1"), QStringLiteral("org.lee"), QStringLiteral("P"),
                             "DLG packet " + unique.toLatin1(), unique, QStringLiteral("org.lee"),
                             QStringLiteral("first"), QStringLiteral("2024-03-05 10:00:00"),
                             {{QStringLiteral("bench"), QStringLiteral("BENCH"), QStringLiteral("R")}},
                             QStringLiteral("회의 자료를 확인해 주세요 ") + unique);
        if (i >= 0)
            times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, "[folder]", 1))
        return 2;
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/history-save-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/history-save-XXXXXX"));
    BenchHistory history([] { return QStringLiteral("bench"); }, {dir.path() + QStringLiteral("/"), QString()});
    history.Logon();
    if (!history.IsOpen()) {
        std::fprintf(stderr, "the history store did not open\n");
        return 1;
    }
    Fill(history.DatabasePath());
    const Times wal = SaveLines(history, "W");
    history.Database().exec("PRAGMA journal_mode=DELETE");
    const Times journal = SaveLines(history, "J");
    std::printf("chat line save, median / slowest of %d: rollback journal %.2f / %.2f ms, WAL %.2f / %.2f ms\n", Saves,
                journal.median, journal.slowest, wal.median, wal.slowest);
    // The WAL saves of the same run are the measure the journal's are held to.
    std::printf("rollback journal / WAL: median %.2f, slowest %.2f\n",
                wal.median > 0 ? journal.median / wal.median : 0.0,
                wal.slowest > 0 ? journal.slowest / wal.slowest : 0.0);
    return 0;
}
