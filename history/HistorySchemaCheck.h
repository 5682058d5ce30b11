#pragma once
// Whether a history file holds only what the history store makes itself. A restored file goes
// live only when it does: a constraint, default, collation, check, trigger or view of someone
// else's would act on every note the store later saves (drop it unseen, delete the one before,
// refuse them all) while the store reports success.

#include <QString>

namespace platform {
class SqliteDb;
}

namespace HistorySchemaCheck {

// Empty when every table and index of the open database is one the store makes, declared as
// the store (or an earlier release, which lacked the newer columns) declares it, whatever the
// spelling; otherwise what differs, naming the object.
QString Problem(platform::SqliteDb &db);

// Brings the open database up to date as the store does at every sign-in, in a savepoint.
// Empty, with the upgrade kept, when every table then has each column the store names and no
// other; otherwise what differs (or why the upgrade failed), with the upgrade undone. Meant
// for a file that Problem passed.
QString UpToDateProblem(platform::SqliteDb &db);

} // namespace HistorySchemaCheck
