// The query of each box of the message box, as the worker runs it on its own connection.
#include "history/DmHistory.h"
#include "history/HistoryBoxLoader.h"
#include "history/HistoryListModel.h"
#include "history/HistorySchema.h"
#include "history/NoteLists.h"
#include "platform/SqliteDb.h"

#include <algorithm>
#include <numeric>

void RunBoxQuery(platform::SqliteDb &db, const BoxRequest &request, LoadedBox &result)
{
    if (request.Box >= 101 && request.Box <= 107) {
        const auto box = NoteLists::Box(request.Box);
        NoteLists::Read(db, NoteLists::Build(box, request.Filter), box == NoteLists::Box::Send, request.Now,
                        result.Notes);
        result.DateKeys.reserve(result.Notes.size());
        for (const TMsgHistory &note : result.Notes)
            result.DateKeys.append(HistoryListModel::DateKey(note.Date));
        if (request.SortByDate) {
            QList<int> order(result.Notes.size());
            std::iota(order.begin(), order.end(), 0);
            const QList<qint64> &keys = result.DateKeys;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return request.DateDescending ? keys[a] > keys[b] : keys[a] < keys[b];
            });
            QList<TMsgHistory> notes;
            QList<qint64> sortedKeys;
            notes.reserve(order.size());
            sortedKeys.reserve(order.size());
            for (int i : order) {
                notes.append(std::move(result.Notes[i]));
                sortedKeys.append(keys[i]);
            }
            result.Notes = std::move(notes);
            result.DateKeys = std::move(sortedKeys);
            result.SortedByDate = true;
            result.DateDescending = request.DateDescending;
        }
        return;
    }
    // The store makes these tables on their first use; until then the box is empty.
    const char *table = request.Box == 201   ? "DIALOG7"
                        : request.Box == 301 ? "RECVFILE7"
                        : request.Box == 302 ? "SENDFILE7"
                                             : "NOTIFY7";
    if (!HistorySchema::ExistTable(db, table))
        return;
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
