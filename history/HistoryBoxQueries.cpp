// The query of each box of the message box, as the worker runs it on its own connection.
#include "history/HistoryBoxLoader.h"
#include "history/HistoryListModel.h"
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
    throw std::runtime_error("this box is not available yet");
}
