// The query of each box of the message box, as the worker runs it on its own connection.
#include "history/HistoryBoxLoader.h"
#include "history/HistoryListModel.h"
#include "history/NoteLists.h"
#include "platform/SqliteDb.h"

void RunBoxQuery(platform::SqliteDb &db, const BoxRequest &request, LoadedBox &result)
{
    if (request.Box >= 101 && request.Box <= 107) {
        const auto box = NoteLists::Box(request.Box);
        NoteLists::Read(db, NoteLists::Build(box, request.Filter), box == NoteLists::Box::Send, request.Now,
                        result.Notes);
        result.DateKeys.reserve(result.Notes.size());
        for (const TMsgHistory &note : result.Notes)
            result.DateKeys.append(HistoryListModel::DateKey(note.Date));
        return;
    }
    throw std::runtime_error("this box is not available yet");
}
