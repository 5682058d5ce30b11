// What still waits for the history when the person signs out or the program ends: a full or
// failing history disk must not lose a chat line or a note. The writes are kept in a file of the
// user's in the settings folder (usually on another disk than the data), written whole or not at
// all, owner-only: it holds the same texts and packets the history database holds. At the next
// sign-in of that user they go into the history first, in their order, and the person is told
// what was stored and what could not be; the file goes once everything in it is stored. A file
// stored twice (the program killed between storing and removing it) changes nothing: every kept
// write replaces its own rows.
#include "core/LogThread.h"
#include "history/DmHistory.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

const QString ClassName = QStringLiteral("TDmHistory");
const QString KeptFolder = QStringLiteral("HistoryWaiting");

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The folder under root, created owner-only; empty when it cannot be.
QString Folder(const QString &root)
{
    if (root.isEmpty())
        return {};
    const QString folder = QDir(root).filePath(KeptFolder);
    if (!QDir().mkpath(folder))
        return {};
    QFile::setPermissions(folder, OwnerOnly | QFileDevice::ExeOwner);
    return folder;
}

} // namespace

QString TDmHistory::KeptFile(const QString &suffix) const
{
    if (FKeptRoot.isEmpty() || FOpenId.isEmpty())
        return {};
    return QDir(FKeptRoot).filePath(KeptFolder + QLatin1Char('/') + FOpenId.toUpper() + suffix);
}

bool TDmHistory::SaveKept(const QList<KeptWrites::Write> &writes, QString &error)
{
    if (Folder(FKeptRoot).isEmpty() || FOpenId.isEmpty()) {
        error = QStringLiteral("no folder to keep them in");
        return false;
    }
    platform::WholeFileWriter file(KeptFile(QStringLiteral(".waiting")));
    if (!file.open() || !file.setPermissions(OwnerOnly) || !file.write(KeptWrites::Encode(writes)) ||
        !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void TDmHistory::MarkLost(const QString &what)
{
    // A few bytes may still fit where the whole did not; the history folder is the last place.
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

void TDmHistory::RemoveKept()
{
    if (!FKeptOnDisk)
        return;
    FKeptOnDisk = false;
    const QString path = KeptFile(QStringLiteral(".waiting"));
    if (!path.isEmpty() && QFile::exists(path) && !QFile::remove(path))
        // Stored again at the next sign-in, which changes nothing.
        LogError(QStringLiteral(".RemoveKept > "), QStringLiteral("cannot remove ") + path);
}

void TDmHistory::StoreKept()
{
    QStringList told;
    for (const QString &root : {FKeptRoot, FFolders.DataRoot}) {
        if (root.isEmpty())
            continue;
        QFile lost(QDir(root).filePath(KeptFolder + QLatin1Char('/') + FOpenId.toUpper() + QStringLiteral(".lost")));
        if (!lost.open(QIODevice::ReadOnly))
            continue;
        const QString what = QString::fromUtf8(lost.readAll());
        lost.close();
        lost.remove();
        told << QStringLiteral("지난번 종료 때 %1을(를) 보관하지 못해 메시지함에 저장하지 못했습니다.").arg(what);
    }

    const QString path = KeptFile(QStringLiteral(".waiting"));
    QFile file(path);
    QList<KeptWrites::Write> writes;
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        if (!KeptWrites::Decode(bytes, writes)) {
            // Set aside, never read again at every sign-in; the log names it.
            const QString aside = KeptFile(QStringLiteral(".unreadable"));
            QFile::remove(aside);
            QFile::rename(path, aside);
            LogError(QStringLiteral(".StoreKept > "), QStringLiteral("cannot read ") + path);
            told << QStringLiteral("보관해 둔 대화와 쪽지를 읽을 수 없어 메시지함에 저장하지 못했습니다.");
        }
    }
    if (!writes.isEmpty()) {
        // Before anything of this sign-in, in their order.
        for (auto write = writes.crbegin(); write != writes.crend(); ++write) {
            PendingWrite pending;
            static_cast<KeptWrites::Write &>(pending) = *write;
            FPending.push_front(std::move(pending));
        }
        FKeptOnDisk = true;
        TLogThread::Log(QStringLiteral("EVENT"),
                        ClassName + QStringLiteral(".StoreKept > storing what was kept in ") + path);
        const Retried retried = RetryPending();
        const qsizetype waiting = writes.size() - retried.Written - retried.Dropped;
        const QString what = KeptWrites::Describe(writes);
        if (waiting == 0 && retried.Dropped == 0) {
            told << QStringLiteral("지난번에 메시지함에 저장하지 못해 보관해 둔 %1을(를) 저장했습니다.").arg(what);
        } else {
            if (retried.Written > 0)
                told << QStringLiteral("지난번에 보관해 둔 %1 가운데 %2건을 메시지함에 저장했습니다.")
                            .arg(what)
                            .arg(retried.Written);
            if (retried.Dropped > 0)
                told << QStringLiteral("보관해 둔 것 가운데 %1건은 오류가 나서 메시지함에 저장하지 못했습니다.")
                            .arg(retried.Dropped);
            if (waiting > 0)
                told << QStringLiteral("보관해 둔 것 가운데 %1건은 아직 저장하지 못했습니다. "
                                       "쓸 수 있게 되면 바로 저장합니다.")
                            .arg(waiting);
        }
    }
    if (!told.isEmpty() && FTellTrouble)
        FTellTrouble(told.join(QStringLiteral("\r\n")));
}
