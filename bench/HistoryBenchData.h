/*
 * Builds a repeatable history database and supplies the yardsticks its timings are judged by. Fill
 * draws its texts through Phrase from a fixed seed, puts them in stored form with Stored and
 * writes them over its own connection into tables that must already exist; it clears nothing, so
 * it belongs on a new store. ShellTimes feeds a built statement to the sqlite3 program, its
 * parameters written out by ShellValue, and Median turns a series of times into one figure.
 */
#pragma once
// The data of the history benchmarks: 200,000 received notes (one to three recipients, Korean
// titles, bodies near 300 bytes, every hundredth holding RareWord) written straight into a
// history database, and the sqlite3 shell's own times for a statement on the same file.
#include "core/Cp949.h"
#include "history/DmHistory.h"
#include "history/NoteLists.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace HistoryBenchData {

constexpr int Notes = 200000;
// The runs that count; ShellTimes makes one more and drops it.
constexpr int Runs = 5;

// Neither search word may appear in Words, or the number of matches would no longer be known:
// 2,000 notes for this one, none for the next.
inline const QString RareWord = QStringLiteral("독도");      // in every hundredth note
inline const QString MissingWord = QStringLiteral("백두산"); // in none

inline const QStringList Words = {QStringLiteral("회의"),     QStringLiteral("보고서"), QStringLiteral("일정"),
                                  QStringLiteral("검토"),     QStringLiteral("요청"),   QStringLiteral("결재"),
                                  QStringLiteral("프로젝트"), QStringLiteral("안내"),   QStringLiteral("자료"),
                                  QStringLiteral("확인"),     QStringLiteral("부탁"),   QStringLiteral("감사")};

// Words may repeat. Each call moves the shared generator on, so adding or reordering calls in Fill
// changes all the data after them.
inline QString Phrase(QRandomGenerator &random, int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << Words[random.bounded(Words.size())];
    return parts.join(QLatin1Char(' '));
}

// ShellValue sends its texts through the same StoredText, so the shell compares like with like.
inline QByteArray Stored(const QString &text)
{
    return HistoryQuery::StoredText(Cp949::fromUnicode(text));
}

inline void Fill(const QString &path)
{
    platform::SqliteDb db(path);
    // Holds for this connection alone, and stands before the transaction because SQLite does not
    // change the setting inside one.
    db.exec("PRAGMA synchronous=OFF");
    // One commit covers all 799,999 rows; a commit for each note would make the filling far
    // slower.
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
        // Forty words and their spaces come to at least 119 characters, cut at 150. With two bytes
        // to a syllable and one to a space, that stays under 300 bytes.
        QString body = Phrase(random, 40).left(150);
        if (rare) {
            title += QLatin1Char(' ') + RareWord;
            // Inserted after the cut, so it cannot be cut off, and without spaces, so it may sit
            // inside another word and only a substring search is sure to find it.
            body.insert(body.size() / 2, RareWord);
        }
        // Notes are five minutes apart, 288 a day, running from January 2023 to late November
        // 2024.
        const QDateTime date = QDateTime(QDate(2023, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 300);
        note.bindText(1, sender).bindText(2, session).bindText(3, unique).bindText(4, Stored(title));
        note.bindText(5, Stored(date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))).bindText(6, Stored({}));
        note.bindText(7, Stored(QStringLiteral("보낸이"))).bindText(8, Stored(QStringLiteral("F:0,V:0,U:0")));
        note.run();
        // The same three values tie the packet and recipient rows to their note; the running
        // number in two of them keeps notes apart.
        packet.bindText(1, sender).bindText(2, session).bindText(3, unique);
        packet.bindText(4, Stored(QStringLiteral("MES packet %1").arg(i))).bindText(5, Stored(body));
        packet.run();
        // Notes 0, 1 and 2 get one, two and three recipients, then the cycle repeats, about two a
        // note.
        for (int r = 0; r < 1 + i % 3; ++r) {
            recipient.bindText(1, sender).bindText(2, session).bindText(3, unique);
            recipient.bindText(4, Stored(QStringLiteral("org.r%1").arg(r)));
            recipient.bindText(5, Stored(QStringLiteral("받는이%1").arg(r))).bindText(6, Stored(QStringLiteral("R")));
            recipient.run();
        }
    }
    transaction.commit();
}

// Sorts its own copy, so the caller's order is kept. The series must not be empty; with an even
// count the upper of the two middle values is taken.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A value for the shell's ".param set": texts keep their zero byte, search words are blobs.
inline QString ShellValue(const QVariant &value)
{
    if (value.typeId() == qMetaTypeId<HistoryQuery::Blob>())
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.value<HistoryQuery::Blob>().Bytes.toHex()));
    // The outer quotes keep the expression, which has spaces, one argument of the dot command; hex
    // spares any escaping of the text itself.
    return QStringLiteral("\"CAST(X'%1' AS TEXT)\"")
        .arg(QString::fromLatin1(HistoryQuery::StoredText(value.toByteArray()).toHex()));
}

// The shell's own times ("Run Time: real") for the statement, in milliseconds.
inline std::vector<double> ShellTimes(const QString &path, const NoteLists::Statement &statement)
{
    QByteArray script = ".param init\n";
    for (qsizetype i = 0; i < statement.ParamNames.size(); ++i)
        script += ".param set :" + statement.ParamNames[i] + ' ' + ShellValue(statement.Params[i]).toUtf8() + '\n';
    // Rows are thrown away so that printing them costs little, while the timer's lines are still
    // read from standard output below.
    script += ".output /dev/null\n.timer on\n";
    for (int run = 0; run <= Runs; ++run) // the first run warms the cache
        script += statement.Sql + ";\n";
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(script);
    // Ends the shell's input so that it exits; without this the unlimited wait below would never
    // return.
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    std::vector<double> times;
    static const QRegularExpression real(QStringLiteral("Run Time: real ([0-9.]+)"));
    for (const auto &match : real.globalMatch(QString::fromUtf8(shell.readAllStandardOutput())))
        times.push_back(match.captured(1).toDouble() * 1000);
    // Drops the warming run. The list is empty when the shell could not be started, and callers
    // have to check for that before taking a median.
    if (!times.empty())
        times.erase(times.begin());
    return times;
}

} // namespace HistoryBenchData
