/*
 * Turns a file transfer module's callbacks into comparable text lines and supplies disk helpers
 * for preparing and inspecting folders. LogFileEvents installs handlers that format each event and
 * add it to an EventLines, whose mutex allows adding and reading from different threads. The
 * handlers keep a reference to that log, so it must outlive the last call the module makes to
 * them. WriteFile and Pattern prepare input files, while ReadFile and Tree show what a transfer
 * left on disk.
 */
#pragma once
// A file transfer module on a recording portal client, fed messages written out as code text, with
// a log of its events and a sandbox folder on disk.

#include "fakes/RecordingPortalClient.h"
#include "remote/Lib/RmtTestSupport.h"
#include "remote/Modules/RmtPFileTransfer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>

class EventLines
{
public:
    void Add(const QString &line)
    {
        std::lock_guard guard(FLock);
        FLines << line;
    }
    QStringList Take()
    {
        std::lock_guard guard(FLock);
        QStringList taken;
        // Swapping under the lock reads and empties the log in one step, so a line added meanwhile
        // lands in the next Take.
        taken.swap(FLines);
        return taken;
    }
    QStringList Lines() const
    {
        std::lock_guard guard(FLock);
        return FLines;
    }

private:
    mutable std::mutex FLock;
    QStringList FLines;
};

// Logs every event of the module as "<event> <values>".
inline void LogFileEvents(TRmtPFileTransfer &module, EventLines &log)
{
    const auto user = [&log](const char *name) {
        return [&log, name](TRmtPFileTransfer *, const QString &u) { log.Add(QStringLiteral("%1 %2").arg(QLatin1StringView(name), u)); };
    };
    module.On_FileTransInit = user("Init");
    module.On_FileTransOpen = user("Open");
    module.On_FileTransClose = user("Close");
    const auto folder = [&log](const char *name) {
        return [&log, name](TRmtPFileTransfer *, const QString &u, const QString &file, const QString &path, qint64 size) {
            log.Add(QStringLiteral("%1 %2 %3 [%4] %5").arg(QLatin1StringView(name), u, file, path).arg(size));
        };
    };
    // The module's Send events are logged as Read, and its Recv events as Write.
    module.On_FileSendStart = folder("ReadStart");
    module.On_FileSend = folder("Read");
    module.On_FileSendUpdate = folder("ReadUpdate");
    module.On_FileSendStop = folder("ReadStop");
    module.On_FileSendCancel = folder("ReadCancel");
    module.On_FileRecvStart = folder("WriteStart");
    module.On_FileRecv = folder("Write");
    module.On_FileRecvStop = folder("WriteStop");
    module.On_FileRecvCancel = folder("WriteCancel");
    module.On_FileError = [&log](TRmtPFileTransfer *, const QString &file, const QString &msg) {
        log.Add(QStringLiteral("Error %1 %2").arg(file, msg));
    };
    module.On_FileList = [&log](TRmtPFileTransfer *, const QString &u, const QString &folderName, TRmtDataSet *data) {
        // A null data set logs -1, which keeps it apart from a list with 0 rows.
        log.Add(QStringLiteral("List %1 %2 %3").arg(u, folderName).arg(data ? data->GetRowCount() : -1));
    };
    module.OnQueryAccess = [](TRmtPModule *, const QString &, bool &allow) { allow = true; };
}

inline void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // The marker tells a file that can't be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Every entry below root (links not followed), relative, sorted.
inline QStringList Tree(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(root).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

// Patterned bytes, so a chunk in the wrong place shows.
inline QByteArray Pattern(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The i / 251 term breaks the 256-byte period of i * 7: offset 0 gives 0, but offset 256 gives
    // 1792 + 1, whose low byte is 1.
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}
