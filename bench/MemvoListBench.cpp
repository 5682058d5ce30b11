// The note manager's refresh over 200,000 notes of one user: the list read on a connection of its
// own (the worker's part), then the model replaced and the view painted (the main thread's part),
// against the same rows stepped through SQLite's C API in the same run (the least any list must
// do). Prints the whole refresh, the raw read and their ratio, and the main thread's part against
// a goal of 100 ms kept from input.
#include "BenchArguments.h"
#include "notes/NoteListModel.h"
#include "notes/NoteStore.h"
#include "platform/SqliteDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Notes = 200000;
constexpr double InputGoalMs = 100;
const QString User = QStringLiteral("org.kim");

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Rows as the store writes them, in one transaction beside the store.
void Fill(const QString &path)
{
    platform::SqliteDb db(path);
    db.exec("begin");
    platform::SqliteStatement insert = db.prepare(
        "insert into NOTEDATA (UID, Code, FontName, FontSize, FontColor, ColorIndex, StayOnTop, IsFold, IsHide, "
        "FormLeft, FormTop, FormRight, FormBottom, LastModifyDate, Title, Contents, IsAlarm, AlarmTime, IsAlarmOK) "
        "values (?1, ?2, 'Sans', 9, 0, 0, 0, 0, 0, 10, 10, 260, 160, ?3, ?4, ?5, 0, '1899-12-30 00:00:00', 0)");
    const QString text =
        QString::fromUtf8("회의 자료 정리하고 3시까지 보고서 제출. 전화번호 2041, 2층 회의실\r\n다음 주 일정 확인");
    for (int i = 0; i < Notes; ++i) {
        const QDateTime modified(QDate(2026, 1, 1).addDays(i % 300), QTime(9, i % 60));
        insert.bind(1, User)
            .bind(2, QStringLiteral("20260101090000%1").arg(i, 6, 10, QLatin1Char('0')))
            .bind(3, modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .bind(4, QStringLiteral("메모 %1").arg(i))
            .bind(5, text);
        insert.run();
        insert.reset();
    }
    db.exec("commit");
}

double RawRead(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select Title, Contents, LastModifyDate, Code from NOTEDATA where UID=?1 order by RegDate desc",
                       -1, &stmt, nullptr);
    const QByteArray uid = User.toUtf8();
    sqlite3_bind_text(stmt, 1, uid.constData(), int(uid.size()), SQLITE_STATIC);
    qint64 bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < 4; ++c)
            bytes += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
    sqlite3_finalize(stmt);
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return bytes > 0 ? ms : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ORG.KIM.db"));
    memvo::TDm_History store;
    if (!store.OpenDatabase(path)) {
        std::fprintf(stderr, "the note store did not open\n");
        return 1;
    }
    store.CloseDatabase();
    QElapsedTimer fill;
    fill.start();
    Fill(path);
    store.OpenDatabase(path);
    std::printf("filled %d notes in %.1f s\n", Notes, fill.elapsed() / 1000.0);

    memvo::TNoteListModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&model);
    view.resize(569, 360);
    view.show();
    QCoreApplication::processEvents();

    std::vector<double> ours, raw, mainThread;
    int rows = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        QList<memvo::TNoteListItem> items = memvo::TDm_History::ReadList(path, User);
        QElapsedTimer shown;
        shown.start();
        model.SetItems(std::move(items));
        view.repaint();
        QCoreApplication::processEvents();
        mainThread.push_back(shown.nsecsElapsed() / 1e6);
        ours.push_back(timer.nsecsElapsed() / 1e6);
        rows = model.rowCount();
        raw.push_back(RawRead(path));
    }
    const double ratio = Median(ours) / std::max(Median(raw), 0.001);
    std::printf("%d rows  refresh %.1f ms  raw read %.1f ms  ratio %.2f  main thread %.1f ms (ratio %.2f to the "
                "%.0f ms goal)\n",
                rows, Median(ours), Median(raw), ratio, Median(mainThread), Median(mainThread) / InputGoalMs,
                InputGoalMs);
    return 0;
}
