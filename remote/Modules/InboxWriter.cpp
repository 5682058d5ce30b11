/*
 * Writes received file chunks to disk below a base folder, within announced sizes and limits on
 * open files and items. Announce must come first, since Write refuses a chunk whose user and item
 * have no entry. A chunk at position 0, or without one, opens a temporary file through StartFile;
 * later chunks extend it, and the one with FileEnds hands it to Finish for renaming. The shared
 * map of items holds the open descriptors and byte totals, so dropping an entry goes through
 * Discard first, which closes the descriptors and removes the temporary file.
 */
#include "remote/Modules/InboxWriter.h"

#include "remote/Modules/RmtFileUtils.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One bad component rejects the whole name. "a\b.txt" gives "a" and "b.txt", while "/a" is refused
// because the split yields an empty first part, and so is "a/" for its empty last one.
QStringList InboxWriter::SafeComponents(const QString &name)
{
    if (name.isEmpty())
        return {};
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = local.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return {};
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char(':'))
                return {};
        }
        // The limit counts encoded bytes, not characters, so a name of 200 two-byte characters is
        // refused at 400.
        if (QFile::encodeName(part).size() > 255)
            return {};
    }
    return parts;
}

bool InboxWriter::Announce(const QString &user, const QString &item, qint64 size)
{
    // At the limit a repeated announcement still passes, because it adds no entry to the map.
    if (FItems.size() >= MaxItems && !FItems.count(Key(user, item)))
        return false;
    auto [found, made] = FItems.try_emplace(Key(user, item));
    // A new item starts with Pending at 1, so only a repeat adds to it; EndItem takes one away for
    // each end.
    if (!made)
        ++found->second.Pending;
    // Repeated announcements add up: 100 and then 50 allow 150 bytes. A negative size adds
    // nothing.
    found->second.Announced += std::max<qint64>(size, 0);
    return true;
}

int InboxWriter::OpenFiles() const
{
    int count = 0;
    for (const auto &entry : FItems)
        count += int(entry.second.Files.size());
    return count;
}

int InboxWriter::OpenParent(const QString &base, const QStringList &components)
{
    int dir = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The loop stops before the last component, which is the file itself. Each step closes the
    // parent once the child has been tried, so the caller receives one descriptor to close, or -1.
    for (qsizetype i = 0; dir >= 0 && i + 1 < components.size(); ++i) {
        const QByteArray part = QFile::encodeName(components.at(i));
        if (::mkdirat(dir, part.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(dir);
            return -1;
        }
        // A link in the way is refused here rather than followed out of the folder.
        const int next = ::openat(dir, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    return dir;
}

InboxWriter::Result InboxWriter::StartFile(Item &item, const QString &base, const QStringList &components,
                                           const QString &key)
{
    // A file sent again from its start gives its counted bytes back to the item; otherwise the
    // second copy would count twice against the announced size.
    auto old = item.Files.find(key);
    if (old != item.Files.end()) {
        item.Received -= old->second.Received;
        Discard(old->second);
        item.Files.erase(old);
    }
    if (OpenFiles() >= MaxOpenFiles)
        return Result::Refused;
    OpenFile file;
    file.DirFd = OpenParent(base, components);
    // A link or a file where a folder belongs.
    if (file.DirFd < 0)
        return Result::Refused;
    file.FinalName = QFile::encodeName(components.last());
    // O_EXCL makes a name that is already taken fail with EEXIST, and only then is another random
    // name tried, up to eight in all. Other errors would not go away with a new name.
    for (int attempt = 0; attempt < 8 && file.Fd < 0; ++attempt) {
        file.TempName = QByteArray(".~") + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
        file.Fd = ::openat(file.DirFd, file.TempName.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.Fd < 0 && errno != EEXIST)
            break;
    }
    if (file.Fd < 0) {
        ::close(file.DirFd);
        return Result::Failed;
    }
    // The map entry takes over both descriptors; OpenFile has no destructor, so the local copy
    // closes nothing when it goes.
    item.Files.emplace(key, file);
    return Result::Written;
}

InboxWriter::Result InboxWriter::Write(const QString &base, const Chunk &chunk)
{
    const QStringList components = SafeComponents(chunk.File);
    const auto found = FItems.find(Key(chunk.User, chunk.Item));
    if (components.isEmpty() || found == FItems.end() || base.isEmpty())
        return Result::Refused;
    Item &item = found->second;
    const QString key = components.join(QLatin1Char('/'));
    const bool starts = !chunk.HasAt || chunk.At == 0;
    if (starts) {
        const Result started = StartFile(item, base, components, key);
        if (started != Result::Written) {
            if (chunk.ItemEnds)
                EndItem(found->first);
            return started;
        }
    }
    auto open = item.Files.find(key);
    if (open == item.Files.end())
        return Result::Refused;
    OpenFile &file = open->second;
    const qint64 at = chunk.HasAt ? chunk.At : 0;
    const qint64 end = at + chunk.Data.size();
    // Only bytes past the current end count. With 100 received, 50 bytes at 80 end at 130 and grow
    // the file by 30; a chunk lying wholly inside the first 100 grows it by 0.
    const qint64 grows = std::max<qint64>(end - file.Received, 0);
    // Nothing past what arrived so far, and nothing past the announced size.
    if (at < 0 || at > file.Received || item.Received + grows > item.Announced) {
        item.Received -= file.Received;
        Discard(file);
        item.Files.erase(open);
        return Result::Refused;
    }
    bool ok = true;
    if (!chunk.Data.isEmpty())
        ok = ::pwrite(file.Fd, chunk.Data.constData(), size_t(chunk.Data.size()), off_t(at)) == chunk.Data.size();
    if (ok) {
        file.Received += grows;
        item.Received += grows;
    }
    if (ok && chunk.FileEnds)
        ok = Finish(file, chunk);
    if (!ok || chunk.FileEnds) {
        // After a failed Finish the descriptors are already -1, so Discard does nothing more;
        // after a failed write it removes the temporary file.
        if (!ok)
            Discard(file);
        item.Files.erase(open);
    }
    if (chunk.ItemEnds)
        EndItem(found->first);
    return ok ? Result::Written : Result::Failed;
}

// Mode and time are set through the open descriptor before the rename, so the file appears under
// its final name with both already applied. Both descriptors are closed and reset whether or not
// the rename works.
bool InboxWriter::Finish(OpenFile &file, const Chunk &chunk)
{
    const bool readOnly = chunk.Attr && (*chunk.Attr & RmtFileUtils::AttrReadOnly);
    ::fchmod(file.Fd, readOnly ? 0444 : 0644);
    if (chunk.Age) {
        const QDateTime when = RmtFileUtils::FromDateTime(*chunk.Age);
        if (when.isValid()) {
            // The first entry is the access time, left as it is; the second sets the modification
            // time.
            const timespec times[2] = {{0, UTIME_OMIT}, {time_t(when.toSecsSinceEpoch()), 0}};
            ::futimens(file.Fd, times);
        }
    }
    // Replaces a file (or a link) of that name, never what a link points to; a folder stays.
    const bool renamed =
        ::renameat(file.DirFd, file.TempName.constData(), file.DirFd, file.FinalName.constData()) == 0;
    if (!renamed)
        ::unlinkat(file.DirFd, file.TempName.constData(), 0);
    ::close(file.Fd);
    ::close(file.DirFd);
    file.Fd = file.DirFd = -1;
    return renamed;
}

void InboxWriter::Discard(OpenFile &file)
{
    if (file.DirFd >= 0 && !file.TempName.isEmpty())
        ::unlinkat(file.DirFd, file.TempName.constData(), 0);
    if (file.Fd >= 0)
        ::close(file.Fd);
    if (file.DirFd >= 0)
        ::close(file.DirFd);
    file.Fd = file.DirFd = -1;
}

void InboxWriter::EndItem(const Key &key)
{
    // An item announced twice needs two ends. Files still open at the last one are incomplete and
    // are discarded.
    const auto found = FItems.find(key);
    if (found == FItems.end() || --found->second.Pending > 0)
        return;
    for (auto &entry : found->second.Files)
        Discard(entry.second);
    // Write passes the map's own key by reference, so key must not be used after this erase.
    FItems.erase(found);
}

void InboxWriter::DropItem(const QString &user, const QString &item)
{
    const auto found = FItems.find(Key(user, item));
    if (found == FItems.end())
        return;
    for (auto &entry : found->second.Files)
        Discard(entry.second);
    FItems.erase(found);
}

void InboxWriter::DropUser(const QString &user)
{
    for (auto it = FItems.begin(); it != FItems.end();) {
        if (it->first.first == user) {
            for (auto &entry : it->second.Files)
                Discard(entry.second);
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            it = FItems.erase(it);
        } else {
            ++it;
        }
    }
}

void InboxWriter::DropAll()
{
    for (auto &item : FItems)
        for (auto &entry : item.second.Files)
            Discard(entry.second);
    FItems.clear();
}
