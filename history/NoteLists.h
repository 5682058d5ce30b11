#pragma once
// The note boxes of the message box: one statement per box, narrowed by a date range, a buddy or
// a search word, and the rows grouped into one record per note.

#include "history/HistoryQuery.h"
#include "history/MsgHistory.h"

#include <QList>
#include <functional>

namespace NoteLists {

enum class Box { All = 101, Recv = 102, Send = 103, Unread = 104, Protect = 105, Instruction = 106, Important = 107 };

struct Statement
{
    QByteArray Sql;              // empty for a search kind the lists do not know
    QByteArrayList ParamNames;   // in the order of their first appearance, without ":"
    HistoryQuery::Params Params; // the values in that order
};

// The statement of a box for a filter. Notes without recipient rows are listed (a recipient
// search or the buddy filter on sent notes still needs a matching row).
Statement Build(Box box, const TNoteFilter &filter);

// The main window's compact list of received or sent notes, newest first, for one buddy or all.
Statement BuildCompact(bool sent, const QString &buddyId);

// Takes a page of complete records out of items (items may be left empty) and returns the size
// of the next page.
using PageTaker = std::function<qsizetype(QList<TMsgHistory> &items)>;

// Runs a statement on db and appends one record per note to items, in the statement's order,
// at most limit records when limit >= 0 (the next note is never begun). Sent notes get their
// status against now when sentStatus. With takePage, items is handed over each time it holds
// pageSize records and the next row begins another note, so a long list can be shown while it
// is read. With ahead, a statement compiled ahead for it is run. Throws platform::SqliteError;
// records read before an error stay.
void Read(platform::SqliteDb &db, const Statement &statement, bool sentStatus, const QDateTime &now,
          QList<TMsgHistory> &items, int limit = -1, qsizetype pageSize = 0, const PageTaker &takePage = {},
          HistoryQuery::PreparedAhead *ahead = nullptr);

} // namespace NoteLists
