// 200,000 received notes (one to three recipients, Korean titles, bodies near 300 bytes):
// the received-note box searching titles and bodies for a word that about 1% of the notes hold
// and for one that none holds, against the same statement run by the sqlite3 shell on the same
// file in the same run. Prints both times and their ratio; the goal is at most 1.5.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/NoteLists.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Notes = 200000;
constexpr int Runs = 5;
constexpr double Goal = 1.5;

const QString RareWord = QStringLiteral("독도");      // in every hundredth note
const QString MissingWord = QStringLiteral("백두산"); // in none

const QStringList Words = {QStringLiteral("회의"),     QStringLiteral("보고서"), QStringLiteral("일정"),
                           QStringLiteral("검토"),     QStringLiteral("요청"),   QStringLiteral("결재"),
                           QStringLiteral("프로젝트"), QStringLiteral("안내"),   QStringLiteral("자료"),
                           QStringLiteral("확인"),     QStringLiteral("부탁"),   QStringLiteral("감사")};

QString Phrase(QRandomGenerator &random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << Words[random.bounded(Words.size())];
    return parts.join(QLatin1Char(' '));
}

QByteArray Stored(const QString &text)
{
    return HistoryQuery::StoredText(Cp949::fromUnicode(text));
}

void Fill(const QString &path)
{
    platform::SqliteDb db(path);
    db.exec("PRAGMA synchronous=OFF");
    platform::SqliteTransaction transaction(db);
    auto note = db.prepare("insert into RECVMSG7 (FSenderID, FSessionCode, FUniqueCode, FTitle, FRecvDate, FReserved, "
                           "FSenderName, FFuncOption) values (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    auto packet = db.prepare("insert into RECVMSG7_PACKET (FSenderID, FSessionCode, FUniqueCode, FPacket, FContents) "
                             "values (?1, ?2, ?3, ?4, ?5)");
    auto recipient = db.prepare("insert into RECVMSG7_RECVINFO (FSenderID, FSessionCode, FUniqueCode, FRecvID, "
                                "FRecvName, FRecvType) values (?1, ?2, ?3, ?4, ?5, ?6)");
    QRandomGenerator random(20240305);
    for (int i = 0; i < Notes; ++i) {
        const bool rare = i % 100 == 0;
        const QByteArray sender = Stored(QStringLiteral("org.u%1").arg(random.bounded(500)));
        const QByteArray session = Stored(QStringLiteral("S%1").arg(i)), unique = Stored(QStringLiteral("U%1").arg(i));
        QString title = Phrase(random, 3);
        QString body = Phrase(random, 40).left(150);
        if (rare) {
            title += QLatin1Char(' ') + RareWord;
            body.insert(body.size() / 2, RareWord);
        }
        const QDateTime date = QDateTime(QDate(2023, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 300);
        note.bindText(1, sender).bindText(2, session).bindText(3, unique).bindText(4, Stored(title));
        note.bindText(5, Stored(date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))).bindText(6, Stored({}));
        note.bindText(7, Stored(QStringLiteral("보낸이"))).bindText(8, Stored(QStringLiteral("F:0,V:0,U:0")));
        note.run();
        packet.bindText(1, sender).bindText(2, session).bindText(3, unique);
        packet.bindText(4, Stored(QStringLiteral("MES packet %1").arg(i))).bindText(5, Stored(body));
        packet.run();
        for (int r = 0; r < 1 + i % 3; ++r) {
            recipient.bindText(1, sender).bindText(2, session).bindText(3, unique);
            recipient.bindText(4, Stored(QStringLiteral("org.r%1").arg(r)));
            recipient.bindText(5, Stored(QStringLiteral("받는이%1").arg(r))).bindText(6, Stored(QStringLiteral("R")));
            recipient.run();
        }
    }
    transaction.commit();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A value for the shell's ".param set": texts keep their zero byte, search words are blobs.
QString ShellValue(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<HistoryQuery::Blob>())
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.value<HistoryQuery::Blob>().Bytes.toHex()));
    return QStringLiteral("\"CAST(X'%1' AS TEXT)\"")
        .arg(QString::fromLatin1(HistoryQuery::StoredText(value.toByteArray()).toHex()));
}

// The shell's own times ("Run Time: real") for the statement, in milliseconds.
std::vector<double> ShellTimes(const QString &path, const NoteLists::Statement &statement)
{
    QByteArray script = ".param init\n";
    for (qsizetype i = 0; i < statement.ParamNames.size(); ++i)
        script += ".param set :" + statement.ParamNames[i] + ' ' + ShellValue(statement.Params[i]).toUtf8() + '\n';
    script += ".output /dev/null\n.timer on\n";
    for (int run = 0; run <= Runs; ++run) // the first run warms the cache
        script += statement.Sql + ";\n";
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script);
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    std::vector<double> times;
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    for (const auto &match : real.globalMatch(QString::fromUtf8(shell.readAllStandardOutput())))
        times.push_back(match.captured(1).toDouble() * 1000);
    if (!times.empty())
        times.erase(times.begin());
    return times;
}

} // namespace

int main()
{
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
