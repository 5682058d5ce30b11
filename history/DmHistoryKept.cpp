// What still waits for the history when the person signs out or the program ends: a full or
// failing history disk must not lose a chat line or a note. The writes are kept in files of the
// user's in the settings folder, written whole or not at all, owner-only: they hold the same
// texts and packets the history database holds. Each end adds files of its own and never
// replaces another's, so two messengers of one user keeping into one folder (a home shared by
// two computers) both keep theirs. At the next sign-in of that user they go into the history
// first, in the order they were kept, and the person is told what was stored and what could not
// be; a file goes once everything in it is stored, and only the files that sign-in read. A file
// stored twice (the program killed between storing and removing it) changes nothing: every kept
// write replaces its own rows.
//
// The settings folder may be full at the end as well, or turned read-only: room beside the kept
// files stands from run to run (platform/KeptRoom.h). A sign-in adopts it, or puts it aside
// once the disk takes writes, and marks in place what waits only in memory. An end that finds no
// room gives back of the reserve what its kept files take and tries again, the rest standing for
// the next run; one that can write nothing leaves the mark, and the next sign-in tells what was
// lost. A kept file written whole stays even when the disk refused to sync it: it is as likely
// there as the mark, and is stored and told at the next sign-in.
#include "core/LogThread.h"
#include "history/DmHistory.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <sys/resource.h>

namespace {

const QString ClassName = QStringLiteral("TDmHistory");
const QString KeptFolderName = QStringLiteral("HistoryWaiting");
const QString Waiting = QStringLiteral(".waiting");
// Between the user id and the run's token; no id holds it.
const QLatin1Char Separator('~');
constexpr qint64 KeptFileBytes = 64 * 1024;

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The folder under root, created owner-only; empty when it cannot be.
QString Folder(const QString &root)
{
    if (root.isEmpty())
        return {};
    const QString folder = QDir(root).filePath(KeptFolderName);
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    return folder;
}

QString LostText(const QString &what)
{
    return QStringLiteral("지난번 종료 때 %1을(를) 보관하지 못해 메시지함에 저장하지 못했습니다.").arg(what);
}

// How big one kept file may be: a file-size limit lets each file stay below it.
qint64 KeptFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return qMin<qint64>(KeptFileBytes, qint64(limit.rlim_cur));
    return KeptFileBytes;
}

// writes cut into runs that each fit in one file of at most limit bytes (a write bigger than
// that alone in one).
QList<QList<KeptWrites::Write>> InFiles(const QList<KeptWrites::Write> &writes, qint64 limit)
{
    const qint64 empty = KeptWrites::Encode({}).size();
    QList<QList<KeptWrites::Write>> files;
    qint64 size = empty;
    for (const KeptWrites::Write &write : writes) {
        const qint64 one = KeptWrites::Encode({write}).size() - empty;
        if (files.isEmpty() || (size + one > limit && !files.last().isEmpty())) {
            files.append(QList<KeptWrites::Write>());
            size = empty;
        }
        files.last() << write;
        size += one;
    }
    return files;
}

} // namespace

QString TDmHistory::KeptFolder() const
{
    return FKeptRoot.isEmpty() ? QString() : QDir(FKeptRoot).filePath(KeptFolderName);
}

// The user's kept files in the order they were kept: the one file of an earlier release first.
QStringList TDmHistory::KeptFiles() const
{
    const QString folder = KeptFolder();
    if (folder.isEmpty() || FOpenId.isEmpty())
        return {};
    const QDir dir(folder);
    const QString id = FOpenId.toUpper();
    QStringList files;
    if (QFile::exists(dir.filePath(id + Waiting)))
        files << dir.filePath(id + Waiting);
    for (const QString &name :
         dir.entryList({id + Separator + QLatin1Char('*') + Waiting}, QDir::Files | QDir::CaseSensitive, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QList<KeptWrites::Write> TDmHistory::SaveKept(const QList<KeptWrites::Write> &writes, QStringList &saved,
                                              QString &error)
{
    if (Folder(FKeptRoot).isEmpty() || FOpenId.isEmpty()) {
        error = QStringLiteral("no folder to keep them in");
        return writes;
    }
    const QString token = FRoom.taken() ? FRoom.token() : platform::KeptRoom::newToken();
    const QString base = QDir(KeptFolder()).filePath(FOpenId.toUpper() + Separator + token + Separator);
    QList<KeptWrites::Write> left;
    int number = 0;
    for (const QList<KeptWrites::Write> &part : InFiles(writes, KeptFileLimit())) {
        const QString path = base + QStringLiteral("%1").arg(++number, 4, 10, QLatin1Char('0')) + Waiting;
        const QByteArray bytes = KeptWrites::Encode(part);
        // The room put aside while there was room is for this: only what the file takes of it.
        const bool written = FRoom.writeInRoom(bytes.size(), [&](int &errorNumber) {
            platform::WholeFileWriter file(path);
            if (file.open() && file.setPermissions(OwnerOnly) && file.write(bytes) && file.commitUnsynced()) {
                if (file.syncFailed())
                    LogError(QStringLiteral(".SaveKept > "), QStringLiteral("kept but not synced: ") + path);
                return true;
            }
            error = file.errorString();
            errorNumber = file.errorNumber();
            return false;
        });
        if (written)
            saved << path;
        else
            left << part;
    }
    return left;
}

void TDmHistory::MarkLost(const QString &what)
{
    // The mark was written while there was room; otherwise a few bytes may still fit where the
    // whole did not, the history folder the last place.
    if (FRoom.taken() && FRoom.mark(what))
        return;
    const QString name = FOpenId.toUpper() + QStringLiteral(".lost");
    for (const QString &root : {FKeptRoot, FFolders.DataRoot}) {
        const QString folder = Folder(root);
        if (folder.isEmpty())
            continue;
        QString earlier;
        QFile old(folder + QLatin1Char('/') + name);
        if (old.open(QIODevice::ReadOnly))
            earlier = QString::fromUtf8(old.readAll()) + QStringLiteral(", ");
        old.close();
        if (platform::writeWholeFile(folder + QLatin1Char('/') + name, (earlier + what).toUtf8()))
            return;
    }
}

// Room for the end, taken again once the disk takes writes (a sign-in on a full disk, a reserve
// given back); the marks of runs that ended meanwhile are told.
void TDmHistory::TakeRoomAgain()
{
    const bool hadMark = FRoom.taken();
    FRoom.takeAgain();
    // A mark new to this run says what waits at once.
    if (!hadMark && FRoom.taken())
        FMarked = true;
    if (FTellTrouble)
        for (const QString &text : EndedRunsLost())
            FTellTrouble(text);
}

QStringList TDmHistory::EndedRunsLost()
{
    QStringList told;
    for (const platform::KeptRoom::Ended &ended : FRoom.takeEnded()) {
        LogError(QStringLiteral(".StoreKept > "),
                 QStringLiteral("lost at the end of run ") + ended.token + QStringLiteral(": ") + ended.text);
        told << LostText(ended.text);
    }
    return told;
}

void TDmHistory::MarkWaiting()
{
    TakeRoomAgain();
    QList<KeptWrites::Write> inMemory;
    for (const PendingWrite &write : FPending)
        if (!write.FromFile)
            inMemory << write;
    if (inMemory.isEmpty() && !FMarked)
        return;
    FMarked = !inMemory.isEmpty();
    FRoom.mark(KeptWrites::Describe(inMemory));
}

void TDmHistory::RemoveKept()
{
    for (const QString &path : std::as_const(FKeptFiles))
        if (QFile::exists(path) && !QFile::remove(path))
            // Stored again at the next sign-in, which changes nothing.
            LogError(QStringLiteral(".RemoveKept > "), QStringLiteral("cannot remove ") + path);
    FKeptFiles.clear();
    FKeptCount = 0;
}

void TDmHistory::StoreKept()
{
    QStringList told;
    // What ends of earlier runs could not keep: the records of an earlier release, and the
    // marks of runs that ended with writes only in memory.
    for (const QString &root : {FKeptRoot, FFolders.DataRoot}) {
        if (root.isEmpty())
            continue;
        QFile lost(
            QDir(root).filePath(KeptFolderName + QLatin1Char('/') + FOpenId.toUpper() + QStringLiteral(".lost")));
        if (!lost.open(QIODevice::ReadOnly))
            continue;
        const QString what = QString::fromUtf8(lost.readAll());
        lost.close();
        lost.remove();
        told << LostText(what);
    }
    // Room for this run's end: the room an earlier run left standing, or new room while the disk
    // takes it; otherwise taken once it does.
    const QString folder = KeptFolder();
    if (!folder.isEmpty() && !FRoom.taken() && !FRoom.take(folder, FOpenId.toUpper(), KeptReserve))
        LogError(QStringLiteral(".StoreKept > "), QStringLiteral("no room put aside in ") + folder);
    told << EndedRunsLost();

    // A sign-in again reads only files it has not read: the others are in memory already.
    QList<KeptWrites::Write> writes;
    QStringList read;
    for (const QString &path : KeptFiles()) {
        if (FKeptFiles.contains(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        file.close();
        QList<KeptWrites::Write> these;
        if (!KeptWrites::Decode(bytes, these)) {
            // Set aside, never read again at every sign-in; the log names it.
            const QString aside = path.left(path.size() - Waiting.size()) + QStringLiteral(".unreadable");
            QFile::remove(aside);
            QFile::rename(path, aside);
            LogError(QStringLiteral(".StoreKept > "), QStringLiteral("cannot read ") + path);
            told << QStringLiteral("보관해 둔 대화와 쪽지를 읽을 수 없어 메시지함에 저장하지 못했습니다.");
            continue;
        }
        writes << these;
        read << path;
    }
    if (!writes.isEmpty()) {
        // Before anything of this sign-in, in their order.
        for (auto write = writes.crbegin(); write != writes.crend(); ++write) {
            PendingWrite pending;
            static_cast<KeptWrites::Write &>(pending) = *write;
            pending.FromFile = true;
            FPending.push_front(std::move(pending));
        }
        FKeptFiles << read;
        FKeptCount += writes.size();
        TLogThread::Log(QStringLiteral("EVENT"), ClassName + QStringLiteral(".StoreKept > storing what was kept in ") +
                                                     read.join(QStringLiteral(", ")));
        const Retried retried = RetryPending();
        const qsizetype waiting = writes.size() - retried.Written - retried.Dropped;
        const QString what = KeptWrites::Describe(writes);
        if (waiting <= 0 && retried.Dropped == 0) {
            told << QStringLiteral("지난번에 메시지함에 저장하지 못해 보관해 둔 %1을(를) 저장했습니다.").arg(what);
        } else {
            if (retried.Written > 0)
                told << QStringLiteral("지난번에 보관해 둔 %1 가운데 %2건을 메시지함에 저장했습니다.")
                            .arg(what)
                            .arg(qMin<qsizetype>(retried.Written, writes.size()));
            if (retried.Dropped > 0)
                told << QStringLiteral("보관해 둔 것 가운데 %1건은 오류가 나서 메시지함에 저장하지 못했습니다.")
                            .arg(retried.Dropped);
            if (waiting > 0)
                told << QStringLiteral("보관해 둔 것 가운데 %1건은 아직 저장하지 못했습니다. "
                                       "쓸 수 있게 되면 바로 저장합니다.")
                            .arg(waiting);
        }
    }
    // Each in a notice of its own, which shows it whole.
    if (FTellTrouble)
        for (const QString &text : std::as_const(told))
            FTellTrouble(text);
}
