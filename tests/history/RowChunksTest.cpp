// Rows streamed out of a statement: every row reaches the consumer once and in order, in turn or
// on the consuming thread; a consumer that stops ends the stepping; an error on either side is
// thrown after the rows stepped before it were consumed.

#include "history/RowChunks.h"
#include "platform/SqliteDb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Rows 1..count of two columns: the number and "n<number>"; at failAt (when > 0) the step fails
// (abs of the smallest integer overflows).
QByteArray Numbers(int count, int failAt)
{
    return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + QByteArray::number(count) +
           ") select case when i = " + QByteArray::number(failAt) +
           " then abs(-9223372036854775807 - 1) else i end as num, 'n' || i as name from n where i <= " +
           QByteArray::number(count);
}

struct StreamCase
{
    const char *name;
    bool concurrent;
    int rows;
    int stopAfter;   // the consumer stops after this row (0: never)
    int stepFailsAt; // the statement fails at this row (0: never)
    int throwsAt;    // the consumer throws at this row (0: never)
    int expectedLast;
    bool expectThrow;
};

class RowChunksTest : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(RowChunksTest, RowsReachTheConsumerOnceAndInOrder)
{
    const StreamCase &c = GetParam();
    QTemporaryDir folder;
    platform::SqliteDb db(folder.filePath(QStringLiteral("rows.db")));
    HistoryQuery::Cursor rows(db, Numbers(c.rows, c.stepFailsAt), {});
    const QList<int> columns{rows.Column("name"), -1, rows.Column("num")};
    int last = 0;
    bool inOrder = true;
    const auto consume = [&](const RowChunks::Chunk &chunk) {
        for (qsizetype row = 0; row < chunk.Rows(); ++row) {
            const int number = chunk.View(row, 2).toInt();
            if (number == c.throwsAt)
                throw std::runtime_error("consumer failed");
            inOrder = inOrder && number == last + 1 && chunk.View(row, 0) == "n" + QByteArray::number(number) &&
                      chunk.View(row, 1).isEmpty();
            last = number;
            if (number == c.stopAfter)
                return false;
        }
        return true;
    };
    bool threw = false;
    try {
        RowChunks::Stream(rows, columns, c.concurrent, consume);
    } catch (const std::exception &) {
        threw = true;
    }
    EXPECT_EQ(threw, c.expectThrow);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(last, c.expectedLast);
}

// Past a few hundred rows the concurrent stream hands chunks to a thread of its own.
const StreamCase Cases[] = {
    {"InTurn", false, 5000, 0, 0, 0, 5000, false},
    {"Concurrent", true, 20000, 0, 0, 0, 20000, false},
    {"ConcurrentShort", true, 3, 0, 0, 0, 3, false},
    {"ConcurrentEmpty", true, 0, 0, 0, 0, 0, false},
    {"StopInTurn", false, 5000, 100, 0, 0, 100, false},
    {"StopEarlyConcurrent", true, 5000, 100, 0, 0, 100, false},
    {"StopLateConcurrent", true, 20000, 3000, 0, 0, 3000, false},
    {"StepFailsInTurn", false, 5000, 0, 300, 0, 299, true},
    {"StepFailsConcurrent", true, 20000, 0, 7001, 0, 7000, true},
    {"ConsumerThrowsConcurrent", true, 20000, 0, 0, 4000, 3999, true},
};

INSTANTIATE_TEST_SUITE_P(Streams, RowChunksTest, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
