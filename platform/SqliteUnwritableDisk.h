#pragma once
// Reading a WAL database whose disk takes no writes (mounted read-only, or turned read-only by
// the kernel after an error of the disk). SQLite's own layers cannot: they must create the log
// (or its index) beside the database, or take write locks, which a descriptor opened for reading
// is refused. The layer here opens every file of such a database for reading only and locks
// nothing, which is safe because nothing can change a file on that disk: a database with a log
// is read with the log's index in the connection's memory (exclusive locking mode); one without
// a log is read as the unchanging file it is. Its files close through SQLite's own unix layer,
// which keeps a descriptor open while another connection of the process holds a lock on the file.

#include <QString>

namespace platform::UnwritableDisk {

// True when path names an existing file on a file system that takes no writes now. The file is
// asked through SQLite's own layer, which leaves the locks of the process's connections to it.
bool Holds(const QString &path);

// The name of the registered layer, for sqlite3_open_v2.
const char *LayerName();

} // namespace platform::UnwritableDisk
