// The message box over 200,000 received notes: the time until the received box shows its rows,
// the whole load against the bare statement stepped on its own connection in the same run, the
// longest pause of the main thread while the box loads, and the sort of a header click.
// Prints each figure with its ratio to the limit it is held to.

#include "core/Cp949.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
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
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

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
    // Only the filling skips the flushes; the box reads the file as the store leaves it.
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

// The received box's statement stepped to its end on a connection of its own: the floor any
// load has to pay.
qint64 BareQueryMs(const QString &path, const TNoteFilter &filter)
{
    platform::SqliteDb db(path, platform::SqliteDb::OpenMode::ReadOnly);
    const NoteLists::Statement statement = NoteLists::Build(NoteLists::Box::Recv, filter);
    QElapsedTimer timer;
    timer.start();
    HistoryQuery::Cursor query(db, statement.Sql, statement.Params);
    qint64 rows = 0;
    while (query.Next())
        ++rows;
    std::printf("bare statement: %lld rows\n", static_cast<long long>(rows));
    return timer.elapsed();
}

void Report(const char *what, double ms, double limitMs)
{
    std::printf("%-44s %9.1f ms   limit %9.1f ms   ratio %.2f\n", what, ms, limitMs, ms / limitMs);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    platform::setRegistryFolder(dir.filePath(QStringLiteral("registry")));
    BenchHistory history([] { return QStringLiteral("org.me"); },
                         {dir.path() + QStringLiteral("/"), dir.path() + QStringLiteral("/")});
    history.Logon();
    QElapsedTimer fillTimer;
    fillTimer.start();
    Fill(history);
    std::printf("filled %d notes in %.1f s\n", NoteCount, fillTimer.elapsed() / 1000.0);

    TNoteFilter filter;
    filter.StartDate = QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-MM-dd"));
    filter.EndDate = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    const qint64 bare = BareQueryMs(history.DatabasePath(), filter);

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
    // The box is created, reset by the opener and loaded by its timer.
    lastTick = clock.elapsed();
    ticker.start();
    while (form->Loading())
        app.processEvents(QEventLoop::AllEvents, 1);
    const qint64 firstRows = load.elapsed();
    // The ticks after the rows were shown measure how long showing them held the thread.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 200)
        app.processEvents(QEventLoop::AllEvents, 1);
    ticker.stop();
    std::printf("rows shown: %d\n", form->NoteModel()->Count());

    Report("time to first rows (limit: 1.5 x bare + 1 s)", firstRows, 1.5 * bare + 1000);
    Report("whole load against the bare statement", firstRows, bare);
    Report("longest main-thread stall while loading", longestStall, 100);

    QElapsedTimer sort;
    sort.start();
    form->LV_List_MSG->header()->sectionClicked(4); // the title: texts made on first use
    const qint64 titleSort = sort.restart();
    form->LV_List_MSG->header()->sectionClicked(5); // the date: parsed once when the rows arrived
    const qint64 dateSort = sort.elapsed();
    Report("header click on the title (first texts)", titleSort, 1000);
    Report("header click on the date", dateSort, 200);
    delete form;
    UserInfo = nullptr;
    return 0;
}
