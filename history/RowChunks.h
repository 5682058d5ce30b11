#pragma once
// A query's rows copied out of its statement in chunks, so that one thread can step the statement
// while another makes records of the rows already stepped: a long list then takes about as long as
// stepping its statement, not that plus the time its records take to make.

#include "history/HistoryQuery.h"

#include <QByteArrayView>
#include <QList>
#include <functional>
#include <vector>

namespace RowChunks {

// Some rows of a query, each with the same columns, as Cursor::View reads them.
class Chunk
{
public:
    explicit Chunk(qsizetype fields)
        : FFields(fields)
    {}

    qsizetype Rows() const { return FFields == 0 ? 0 : qsizetype(FEnds.size()) / FFields; }
    // Field f of row r (f indexes the columns the chunk was filled with).
    QByteArrayView View(qsizetype row, qsizetype field) const
    {
        const size_t at = size_t(row * FFields + field);
        const size_t begin = at == 0 ? 0 : FEnds[at - 1];
        return QByteArrayView(FBytes.data() + begin, qsizetype(FEnds[at] - begin));
    }

    // Copies the columns of the cursor's current row (-1 reads as empty).
    void Add(const HistoryQuery::Cursor &rows, const QList<int> &columns);
    // Empties the chunk, keeping its memory for the next rows.
    void Clear()
    {
        FBytes.clear();
        FEnds.clear();
    }

private:
    qsizetype FFields;
    std::vector<char> FBytes;
    std::vector<size_t> FEnds; // end of each field in FBytes, row after row
};

// Takes the rows of one chunk, in the statement's order; false stops the reading.
using Consumer = std::function<bool(const Chunk &chunk)>;

// Steps rows to its end (or until consume returns false) on the calling thread, copying columns
// of each row into chunks handed to consume in order. Rows are consumed one by one on this thread
// as they are stepped; when concurrent, after the first few hundred, in growing chunks on a thread
// of its own. An error of either side ends both and is thrown here once every row stepped before
// it was consumed.
void Stream(HistoryQuery::Cursor &rows, const QList<int> &columns, bool concurrent, const Consumer &consume);

} // namespace RowChunks
