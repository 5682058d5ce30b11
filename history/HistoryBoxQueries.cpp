// The query of each box of the message box, as the worker runs it on its own connection.
#include "history/DmHistory.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryListModel.h"
#include "history/HistorySchema.h"
#include "history/NoteLists.h"
#include "platform/SqliteDb.h"

#include <algorithm>
#include <limits>

namespace {

// Appends one key per note and carries the order check from page to page: previous and newestFirst
// belong to the caller, so the first note of a page is compared with the last note of the page
// before. Keys 9, 7, 7 keep newestFirst true; a following 8 turns it false, and it stays false for
// the rest of the load.
void AddDateKeys(LoadedBox &page, qint64 &previous, bool &newestFirst)
{
    page.DateKeys.reserve(page.Notes.size());
    for (const TMsgHistory &note : page.Notes) {
        const qint64 key = HistoryListModel::DateKey(note.Date);
        newestFirst = newestFirst && key <= previous;
        previous = key;
        page.DateKeys.append(key);
    }
}

} // namespace

QByteArray NoteBoxSql(const BoxRequest &request)
{
    if (request.Box < 101 || request.Box > 107)
        return {};
    return NoteLists::Build(NoteLists::Box(request.Box), request.Filter).Sql;
}

void RunBoxQuery(platform::SqliteDb &db, const BoxRequest &request, LoadedBox &result, const BoxPageSink &deliverPage,
                 HistoryQuery::PreparedAhead *ahead)
{
    if (request.Box >= 101 && request.Box <= 107) {
        const auto box = NoteLists::Box(request.Box);
        // The largest value lets the first note of the load pass the order check whatever its key.
        qint64 previousKey = std::numeric_limits<qint64>::max();
        bool newestFirst = true;
        qsizetype pageSize = request.FirstPage;
        NoteLists::PageTaker takePage;
        if (deliverPage)
            takePage = [&](QList<TMsgHistory> &items) {
                LoadedBox page;
                page.Notes = std::move(items);
                AddDateKeys(page, previousKey, newestFirst);
                deliverPage(page);
                // With a first page of 64 and a limit of 65536 the sizes run 64, 256, 1024, 4096,
                // 16384, 65536 and stay there. The max keeps a limit below FirstPage from
                // shrinking the pages.
                pageSize = std::min(pageSize * 4, std::max(request.PageLimit, request.FirstPage));
                return pageSize;
            };
        // Only the sent box reads statuses against the time.
        const bool sent = box == NoteLists::Box::Send;
        NoteLists::Read(db, NoteLists::Build(box, request.Filter), sent,
                        sent && !request.Now.isValid() ? QDateTime::currentDateTime() : request.Now, result.Notes, -1,
                        pageSize, takePage, ahead);
        // The notes left in result.Notes come after the pages already handed on, so they are keyed
        // last and the order check covers the whole load.
        AddDateKeys(result, previousKey, newestFirst);
        result.NewestFirst = newestFirst;
        return;
    }
    // The store makes these tables on their first use; until then the box is empty.
    const char *table = request.Box == 201   ? "DIALOG7"
                        : request.Box == 301 ? "RECVFILE7"
                        : request.Box == 302 ? "SENDFILE7"
                                             : "NOTIFY7";
    if (!HistorySchema::ExistTable(db, table))
        return;
    // These boxes do not use deliverPage: the whole list and its keys are in result on return.
    if (request.Box == 201) {
        TDmHistory::QueryDialogs(db, request.Filter, false, result.Dialogs);
        for (const TDialogHistory &dialog : result.Dialogs)
            result.DateKeys.append(HistoryListModel::DateKey(dialog.StartDate));
    } else if (request.Box == 301 || request.Box == 302) {
        TDmHistory::QueryFiles(db, request.Box == 302, request.Filter, result.Files);
        for (const TFileHistory &file : result.Files)
            result.DateKeys.append(HistoryListModel::DateKey(file.Date));
    } else if (request.Box == 401) {
        TDmHistory::QueryNotifies(db, request.Filter, result.Notifies);
        for (const TNotifyHistory &notify : result.Notifies)
            result.DateKeys.append(HistoryListModel::DateKey(notify.RecvDate.toLatin1()));
    } else {
        throw std::runtime_error("no such box");
    }
}
