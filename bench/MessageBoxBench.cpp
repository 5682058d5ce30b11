// The message box over 200,000 received notes: the time until the received box shows its first
// rows against the bare statement's time to its first page, the whole load against the bare
// statement stepped to its end on its own connection in the same run, the longest pause of the
// main thread while the box loads, and the sort of each header click. The load and the bare
// statement run several times in turns (MSGBOX_BENCH_RUNS, 5 by default) and their medians are compared.
// Prints each figure with its ratio to the limit it is held to.

#include "BenchArguments.h"
#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryQuery.h"
#include "history/HistoryServices.h"
#include "history/MessageBoxHooks.h"
#include "history/NoteListModel.h"
#include "history/NoteLists.h"
#include "history/uHistoryFrm.h"
#include "platform/Registry.h"
#include "platform/SqliteDb.h"
#include "protocol/uMsgPacketInfo.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class BenchHistory : public TDmHistory
{
public:
    using TDmHistory::Database;
    using TDmHistory::TDmHistory;
};

constexpr int NoteCount = 200000;

void Fill(BenchHistory &history)
{
    // Only the filling skips the flushes; the store commits each note on its own, as it does
    // when notes arrive, and the box reads the file as the store leaves it.
    history.Database().exec("PRAGMA synchronous=OFF");
    const QDateTime now = QDateTime::currentDateTime();
    const QString body = QString(QStringLiteral("본문 내용입니다 ")).repeated(18);
    for (int i = 0; i < NoteCount; ++i) {
        TMsgPacketData data;
        data.SenderID = "org.user" + QByteArray::number(i % 500);
        data.SessionCode = "S" + QByteArray::number(i);
        data.UniqueCode = "U" + QByteArray::number(i);
        data.Packet = "MES packet " + data.UniqueCode;
        TRcvUserInfoList recipients{{QStringLiteral("org.me"), QStringLiteral("나"), QStringLiteral("R")}};
        if (i % 3 == 0)
            recipients.append({QStringLiteral("org.lee"), QStringLiteral("이"), QStringLiteral("F")});
        const QString date = now.addSecs(-(i % (25 * 24 * 3600))).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!history.SaveInRecvMSG(data, recipients, QStringLiteral("회의 안내 %1").arg(i), date,
                                   QStringLiteral("사용자%1").arg(i % 500), QStringLiteral("F:0,V:0,U:0"), body)) {
            std::fprintf(stderr, "saving note %d failed\n", i);
            std::exit(1);
        }
    }
    history.Database().exec("PRAGMA synchronous=FULL");
}

// Milliseconds with their fraction: a first page takes only a few.
double Ms(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

struct BareTimes
{
    double FirstPageMs = 0;
    double AllMs = 0;
};

// The received box's statement stepped to its end on a connection of its own: the floor any
// load has to pay, to its first page and to its end.
BareTimes BareQuery(const QString &path, const TNoteFilter &filter, qsizetype firstPage)
{
    platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
    const NoteLists::Statement statement = NoteLists::Build(NoteLists::Box::Recv, filter);
    BareTimes times;
    QElapsedTimer timer;
    timer.start();
    HistoryQuery::Cursor query(db, statement.Sql, statement.Params);
    // The first page ends where the note after its last begins, as the box's pages do.
    const int unique = query.Column("FUniqueCode");
    QByteArray lastUnique;
    qint64 rows = 0, notes = 0;
    while (query.Next()) {
        ++rows;
        if (notes <= firstPage && query.View(unique) != lastUnique) {
            lastUnique = query.View(unique).toByteArray();
            if (++notes == firstPage + 1)
                times.FirstPageMs = Ms(timer);
        }
    }
    times.AllMs = Ms(timer);
    std::printf("bare statement: %lld rows\n", static_cast<long long>(rows));
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char *what, double ms, double limitMs)
{
    std::printf("%-44s %9.2f ms   limit %9.2f ms   ratio %.2f\n", what, ms, limitMs, ms / limitMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, "[folder that keeps the filled store for the next run]", 1,
                          [](int, const char *text) { return *text != '-'; }))
        return 2;
    // A folder given on the command line keeps the filled store for the next run.
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);
    platform::setRegistryFolder(folder + QStringLiteral("/registry"));
    BenchHistory history([] { return QStringLiteral("org.me"); },
                         {folder + QStringLiteral("/"), folder + QStringLiteral("/")});
    history.Logon();
    const qint64 stored = [&] {
        try {
            platform::SqliteStatement count = history.Database().prepare("select count(*) from RECVMSG7");
            return count.step() ? qint64(count.columnInt64(0)) : qint64(0);
        } catch (const std::exception &) {
            return qint64(0);
        }
    }();
    if (stored != NoteCount) {
        QElapsedTimer fillTimer;
        fillTimer.start();
        Fill(history);
        std::printf("filled %d notes in %.1f s\n", NoteCount, fillTimer.elapsed() / 1000.0);
    }

    TNoteFilter filter;
    filter.StartDate = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    filter.EndDate = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));

    TUserInfo user{QFont(), QString()};
    user.LoginID = user.UserID = QStringLiteral("org.me");
    UserInfo = &user;
    QWidget mainForm;
    auto services = std::make_shared<MessageBoxHooks>();

    // The main thread's longest pause: a 1 ms timer notes the gaps between its ticks.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0, longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    QElapsedTimer load;
    load.start();
    history.ShowHistoryForm({&mainForm, &user, services});
    auto *form = static_cast<TFrm_History *>(TListFormBase::FindForm(QStringLiteral("TFrm_History"), QString()));
    std::printf("window made in %lld ms\n", static_cast<long long>(load.restart()));
    // The box is made and reset by the opener, and its timer starts the load once the window has
    // shown. Here the window's first paint is timed on its own, and the load is started by hand.
    form->Tm_ViewList->stop();
    app.processEvents();
    std::printf("window's first paint in %lld ms\n", static_cast<long long>(load.restart()));
    // The timer fires its interval after the window was shown, the event loop running meanwhile:
    // what the showing left to lay out is done before the load starts. So it is here.
    QEventLoop settle;
    QTimer::singleShot(form->Tm_ViewList->interval(), &settle, &QEventLoop::quit);
    settle.exec();

    // The first rows are shown when the list is reset with rows in it: a load replaces the rows
    // of the one before with its first page.
    double firstRows = -1;
    QObject::connect(form->NoteModel(), &QAbstractItemModel::modelReset, [&] {
        if (firstRows < 0 && form->NoteModel()->Count() > 0)
            firstRows = Ms(load);
    });

    // Each figure of a few milliseconds is at the mercy of the scheduler, so the load runs several
    // times, each after the bare statement, and the medians are compared: the first load is the
    // opening of the box, the later ones are what a refresh does.
    const int runs = std::max(1, qEnvironmentVariableIntValue("MSGBOX_BENCH_RUNS") ?: 5);
    std::vector<double> bareFirst, bareAll, firsts, wholes;
    for (int run = 0; run < runs; ++run) {
        const BareTimes bare = BareQuery(history.DatabasePath(), filter, BoxRequest().FirstPage);
        bareFirst.push_back(bare.FirstPageMs);
        bareAll.push_back(bare.AllMs);
        firstRows = -1;
        load.restart();
        lastTick = clock.elapsed();
        ticker.start();
        form->Tm_ViewListTimer();
        // The loop sleeps between events as the program's own does; the ticker wakes it every 1 ms.
        while (form->Loading())
            app.processEvents(QEventLoop::WaitForMoreEvents);
        wholes.push_back(Ms(load));
        firsts.push_back(firstRows);
        // The ticks after the rows were shown measure how long showing them held the thread.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 200)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        std::printf("run %d: bare first page %.2f ms, to its end %.1f ms; first rows %.2f ms, whole load %.1f ms\n",
                    run + 1, bare.FirstPageMs, bare.AllMs, firstRows, wholes.back());
    }
    std::printf("rows shown: %d\n", form->NoteModel()->Count());

    const double bareFirstMs = Median(bareFirst), bareAllMs = Median(bareAll);
    std::printf("medians of %d runs: bare statement to its first page %.2f ms, to its end %.1f ms\n", runs,
                bareFirstMs, bareAllMs);
    Report("time to first rows (limit: 1.5 x bare first page)", Median(firsts), 1.5 * bareFirstMs);
    Report("whole load (limit: 1.5 x bare statement)", Median(wholes), 1.5 * bareAllMs);
    Report("longest main-thread stall while loading", longestStall, 100);

    // Each header in turn, the first click on a column making its keys; the date twice.
    const struct
    {
        int column;
        const char *what;
        double limitMs;
    } clicks[] = {{4, "header click on the title (first)", 1000},
                  {4, "header click on the title (again)", 1000},
                  {5, "header click on the date", 200},
                  {5, "header click on the date (again)", 200},
                  {1, "header click on the sender (first)", 1000},
                  {2, "header click on the recipients (first)", 1000},
                  {3, "header click on the attachments (first)", 1000},
                  {0, "header click on the kind (first)", 1000}};
    for (const auto &click : clicks) {
        if (qEnvironmentVariableIsSet("MSGBOX_BENCH_LOAD_ONLY"))
            break;
        QElapsedTimer sort;
        sort.start();
        form->LV_List_MSG->header()->sectionClicked(click.column);
        app.processEvents(); // the view lays out the sorted rows
        Report(click.what, sort.elapsed(), click.limitMs);
    }
    delete form;
    UserInfo = nullptr;
    return 0;
}
