#include "platform/HeldStoreCopy.h"

#include <QFile>
#include <cstdint>
#include <sqlite3.h>
#include <sys/stat.h>

namespace platform {

namespace {

// The part of a file that says whether it was written: which file it is, its size and times, and
// its first and last bytes.
void appendMarks(QByteArray &stamp, const QString &path, qint64 head, qint64 tail)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        stamp.append('-');
        return;
    }
    for (const auto &field : {std::int64_t(info.st_ino), std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec),
                              std::int64_t(info.st_mtim.tv_nsec), std::int64_t(info.st_ctim.tv_sec),
                              std::int64_t(info.st_ctim.tv_nsec)})
        stamp.append(reinterpret_cast<const char *>(&field), sizeof field);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    stamp.append(file.read(head));
    if (info.st_size > head && file.seek(qMax<qint64>(head, info.st_size - tail)))
        stamp.append(file.read(tail));
}

// What the database at path reads as, in so far as another connection can change it. A conversion
// rewrites the file's header; every commit appends to the log, whose last frame carries the
// checksum of all before it, or starts it again with a new header.
QByteArray stampOf(const QString &path)
{
    QByteArray stamp;
    appendMarks(stamp, path, 100, 0);
    stamp.append('|');
    appendMarks(stamp, path + QStringLiteral("-wal"), 32, 4096 + 24); // the last frame of the store's pages
    return stamp;
}

} // namespace

std::shared_ptr<HeldStoreCopy> HeldStoreCopy::take(SqliteDb &db)
{
    auto copy = std::make_shared<HeldStoreCopy>();
    copy->path_ = db.path();
    copy->stamp_ = stampOf(copy->path_);
    sqlite3_int64 size = 0;
    unsigned char *image = sqlite3_serialize(db.handle(), "main", &size, 0);
    if (!image)
        throw SqliteError(SQLITE_NOMEM, QStringLiteral("cannot copy %1 into memory").arg(copy->path_));
    // The copy is no log's database: its header names the rollback journal.
    if (size >= 20)
        image[18] = image[19] = 1;
    copy->copy_.open(QStringLiteral(":memory:"));
    const int rc = sqlite3_deserialize(copy->copy_.handle(), "main", image, size, size,
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    if (rc != SQLITE_OK) // the image is freed on failure too
        throw SqliteError(rc, QStringLiteral("cannot copy %1 into memory").arg(copy->path_));
    return copy;
}

bool HeldStoreCopy::matches() const
{
    return stampOf(path_) == stamp_;
}

} // namespace platform
