// 200,000 received notes (one to three recipients, Korean titles, bodies near 300 bytes):
// the received-note box searching titles and bodies for a word that about 1% of the notes hold
// and for one that none holds, against the same statement run by the sqlite3 shell on the same
// file in the same run. Prints both times and their ratio; the goal is at most 1.5.
#include "BenchArguments.h"
#include "HistoryBenchData.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace HistoryBenchData;
constexpr double Goal = 1.5;

} // namespace

int main(int argc, char **argv)
{
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    QTemporaryDir dir;
    TDmHistory history([] { return QStringLiteral("bench"); }, {dir.path() + QStringLiteral("/"), QString()});
    history.Logon();
    if (!history.IsOpen()) {
        std::fprintf(stderr, "the history store did not open\n");
        return 1;
    }
    QElapsedTimer fill;
    fill.start();
    Fill(history.DatabasePath());
    std::printf("filled %d notes in %.1f s\n", Notes, fill.elapsed() / 1000.0);

    const struct
    {
        const char *name;
        int kind;
        QString word;
    } cases[] = {{"title, word in 1%", 2, RareWord},
                 {"title, word in none", 2, MissingWord},
                 {"body, word in 1%", 3, RareWord},
                 {"body, word in none", 3, MissingWord}};
    bool withinGoal = true;
    for (const auto &c : cases) {
        const TNoteFilter filter{{}, QStringLiteral("2000-01-01"), QStringLiteral("2100-01-01"), c.kind, c.word};
        QList<TMsgHistory> items;
        std::vector<double> ours;
        for (int run = 0; run <= Runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            history.ListInRecvMSG(filter, items);
            if (run > 0)
                ours.push_back(timer.nsecsElapsed() / 1e6);
        }
        const std::vector<double> shell =
            ShellTimes(history.DatabasePath(), NoteLists::Build(NoteLists::Box::Recv, filter));
        if (shell.empty()) {
            std::printf("%-20s the sqlite3 shell gave no time (is it installed?)\n", c.name);
            return 1;
        }
        const double ratio = Median(ours) / std::max(Median(shell), 0.001);
        withinGoal = withinGoal && ratio <= Goal;
        std::printf("%-20s %6lld notes  ListInRecvMSG %8.1f ms  sqlite3 %8.1f ms  ratio %.2f (goal %.1f)\n", c.name,
                    qlonglong(items.size()), Median(ours), Median(shell), ratio, Goal);
    }
    return withinGoal ? 0 : 2;
}
