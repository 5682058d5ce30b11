#pragma once
// A copy in memory of a database that a connection had to hold for itself (a log an earlier
// version left that cannot be folded in yet), taken before that connection closes. Opening such a
// file reads its whole log again, so a caller that opens it for each step reads from the copy in
// between, for as long as the file and its log are byte for byte as they were when it was taken.

#include "platform/SqliteDb.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

class HeldStoreCopy
{
public:
    // Copies what db reads now. The caller keeps other writers away until the copy is taken.
    // Throws SqliteError.
    static std::shared_ptr<HeldStoreCopy> take(SqliteDb &db);

    // True while nobody has changed the file or its log since the copy was taken.
    bool matches() const;
    // Read-only.
    SqliteDb &db() { return copy_; }

private:
    QString path_;
    QByteArray stamp_;
    SqliteDb copy_;
};

} // namespace platform
