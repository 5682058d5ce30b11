// Writes the history file cannot take now. A full disk, a read-only or a failing file must not
// lose a chat line or a note: the write is kept in memory, in the order the writes were made, and
// made again once the file takes it (on a timer, before the next write, one last time at logout).
// A received note is only acknowledged once stored, so one still waiting at the end stays on the
// server and comes again at the next sign-in.
#include "core/LogThread.h"
#include "history/DmHistory.h"

#include <QFile>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace {

const QString ClassName = QStringLiteral("TDmHistory");

QString TroubleText(int trouble)
{
    switch (trouble) {
    case 1:
        return QStringLiteral("디스크 공간이 부족하여 대화와 쪽지를 메시지함에 저장하지 못했습니다.\r\n"
                              "공간이 생기면 바로 저장합니다.");
    case 2:
        return QStringLiteral("메시지함 파일에 쓸 수 없어 대화와 쪽지를 저장하지 못했습니다.\r\n"
                              "쓸 수 있게 되면 바로 저장합니다.");
    case 5:
        return QStringLiteral("다른 곳에서 실행 중인 메신저가 메시지함 파일을 쓰고 있어 대화와 쪽지를 저장하지 "
                              "못했습니다.\r\n그 메신저가 끝나면 바로 저장합니다.");
    default:
        return QStringLiteral("메시지함 파일을 쓰는 중 오류가 나서 대화와 쪽지를 저장하지 못했습니다.\r\n"
                              "다시 쓸 수 있게 되면 바로 저장합니다.");
    }
}

} // namespace

void TDmHistory::Failed(const QString &operation, const std::exception &error)
{
    Trouble trouble = Trouble::None;
    if (const auto *sqlite = dynamic_cast<const platform::SqliteError *>(&error)) {
        switch (sqlite->code & 0xff) {
        case SQLITE_FULL:
            trouble = Trouble::Full;
            break;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            trouble = Trouble::ReadOnly;
            break;
        case SQLITE_IOERR:
            trouble = Trouble::Failing;
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            // The message box's reader was still reading: made again in a moment, told to nobody.
            trouble = Trouble::Busy;
            break;
        default:
            break;
        }
    }
    if (trouble != Trouble::None)
        FLastTrouble = trouble;
    // A kept write that fails again for the same reason was logged the first time.
    if (!FRetrying || trouble == Trouble::None)
        LogError(operation, QString::fromUtf8(error.what()));
}

QByteArray TDmHistory::NoteKey(const QByteArray &SenderID, const QByteArray &SessionCode, const QByteArray &UniqueCode)
{
    return SenderID + '\x1f' + SessionCode + '\x1f' + UniqueCode;
}

bool TDmHistory::IsRecvMSGPending(const QByteArray &SenderID, const QByteArray &SessionCode,
                                  const QByteArray &UniqueCode) const
{
    const QByteArray key = NoteKey(SenderID, SessionCode, UniqueCode);
    for (const PendingWrite &write : FPending)
        if (write.NoteKey == key)
            return true;
    return false;
}

void TDmHistory::WhenRecvMSGStored(const QByteArray &SenderID, const QByteArray &SessionCode,
                                   const QByteArray &UniqueCode, std::function<void()> then)
{
    const QByteArray key = NoteKey(SenderID, SessionCode, UniqueCode);
    for (PendingWrite &write : FPending)
        if (write.NoteKey == key) {
            write.AfterWritten = std::move(then);
            return;
        }
}

bool TDmHistory::WriteKept(const KeptWrites::Write &write)
{
    using KeptWrites::Kind;
    switch (write.Type) {
    case Kind::ReceivedNote:
    case Kind::SentNote:
        return WriteNote(write.Values);
    case Kind::SentDone:
        return WriteSentDone(write.Values);
    case Kind::ReadReceipt:
        return WriteReadReceipt(write.Values);
    case Kind::ReadMark:
        return WriteReadMark(write.Values);
    case Kind::ChatLine:
    case Kind::StagedChatLine:
        return WriteDialogLine(write.Values);
    case Kind::StagedChat:
        return WriteStagedChat(write.Values);
    case Kind::SentFiles:
    case Kind::ReceivedFiles:
        return WriteFiles(write.Values);
    case Kind::Notification:
        return WriteNotification(write.Values);
    }
    // A kind this release does not know (a kept file of a newer one).
    LogError(QStringLiteral(".WriteKept > "), QStringLiteral("unknown kind of write: ") + write.Label);
    return false;
}

TDmHistory::Kept TDmHistory::Keep(KeptWrites::Kind kind, const QString &label, const QByteArray &noteKey,
                                  QByteArray values)
{
    PendingWrite write;
    write.Type = kind;
    write.Label = label;
    write.NoteKey = noteKey;
    write.Values = std::move(values);
    // At the end every write waits, to be stored together (StoreTogether).
    if (FHeldForTheEnd) {
        FPending.push_back(std::move(write));
        return Kept::Later;
    }
    // Earlier writes go first, so a delivery mark never comes before its note.
    RetryPending();
    FLastTrouble = Trouble::None;
    if (FPending.empty()) {
        if (WriteKept(write)) {
            // The disk takes writes: room for the end that is missing is taken now.
            TakeRoomAgain();
            return Kept::Written;
        }
        if (FLastTrouble == Trouble::None)
            return Kept::Failed;
    }
    FPending.push_back(std::move(write));
    MarkWaiting();
    TLogThread::Log(QStringLiteral("EVENT"),
                    ClassName + QStringLiteral(".Keep > kept until the history can be written: ") + label);
    Tell(FLastTrouble);
    if (!FRetryTimer.isActive())
        FRetryTimer.start();
    return Kept::Later;
}

TDmHistory::Retried TDmHistory::RetryPending()
{
    Retried retried;
    if (FRetrying)
        return retried;
    // Without an open file every write would fail for good and be dropped: they wait, and the
    // file of the signed-in user that could not be opened is tried again.
    if (!FDatabase.isOpen() && (FReopenFile.isEmpty() || !OpenFile(FReopenFile)))
        return retried;
    // Read only while its disk takes no writes: opened for writing first once it does.
    if (!ReopenForWriting() && FPending.empty()) {
        FRetryTimer.start();
        return retried;
    }
    if (FPending.empty())
        return retried;
    FRetrying = true;
    while (!FPending.empty()) {
        FLastTrouble = Trouble::None;
        const bool written = WriteKept(FPending.front());
        if (!written && FLastTrouble != Trouble::None)
            break; // still refused: it and everything after it wait
        PendingWrite done = std::move(FPending.front());
        FPending.pop_front();
        if (!written) {
            // Any other error would come back at every try; it was logged just now.
            LogError(QStringLiteral(".RetryPending > "), QStringLiteral("not kept: ") + done.Label);
            ++retried.Dropped;
        } else {
            ++retried.Written;
            if (done.AfterWritten)
                done.AfterWritten();
        }
    }
    FRetrying = false;
    if (FPending.empty()) {
        FRetryTimer.stop();
        if (!FTold.isEmpty())
            TLogThread::Log(QStringLiteral("EVENT"),
                            ClassName + QStringLiteral(".RetryPending > the history is written again"));
        FTold.clear();
        // What a sign-out or an end kept is all in the history now.
        RemoveKept();
    } else {
        FRetryTimer.start();
    }
    if (retried.Written > 0 || retried.Dropped > 0)
        MarkWaiting();
    return retried;
}

void TDmHistory::HoldWritesUntilTheEnd(QDeadlineTimer deadline)
{
    // Signed out already: nothing is stored any more.
    if (!FDatabase.isOpen() && FReopenFile.isEmpty())
        return;
    FHeldForTheEnd = true;
    FEndDeadline = deadline;
    FRetryTimer.stop();
}

namespace {

// A note is stored in a transaction of its own (SaveNote), never inside another.
bool StoredAlone(KeptWrites::Kind kind)
{
    return kind == KeptWrites::Kind::ReceivedNote || kind == KeptWrites::Kind::SentNote;
}

} // namespace

bool TDmHistory::WriteTogether(std::deque<PendingWrite>::size_type &taken, const QDeadlineTimer &deadline)
{
    std::vector<bool> written;
    try {
        platform::SqliteTransaction together(Database(), platform::SqliteTransaction::Mode::Immediate);
        for (; taken < FPending.size() && !StoredAlone(FPending[taken].Type); ++taken) {
            FLastTrouble = Trouble::None;
            const bool done = WriteKept(FPending[taken]);
            if (!done && FLastTrouble != Trouble::None)
                return false; // refused: everything waits (rolled back)
            written.push_back(done);
        }
        // Past the end's bound no end waits on the disk: what was written is rolled back and kept.
        if (deadline.hasExpired())
            return false;
        together.commit();
    } catch (const std::exception &error) {
        Failed(QStringLiteral(".StoreTogether >  "), error);
        return false;
    }
    for (const bool done : written) {
        if (!done)
            // Any other error would come back at every try; it was logged just now.
            LogError(QStringLiteral(".StoreTogether > "), QStringLiteral("not kept: ") + FPending.front().Label);
        FPending.pop_front();
    }
    return true;
}

void TDmHistory::StoreTogether(QDeadlineTimer deadline)
{
    // One write at a time, each would wait for its own sync: on a disk slow to sync the end would
    // spend its bound on a few lines. Together they wait for one.
    if (FPending.empty() || FRetrying || deadline.hasExpired())
        return;
    if (!FDatabase.isOpen() && (FReopenFile.isEmpty() || !OpenFile(FReopenFile)))
        return;
    if (!ReopenForWriting())
        return;
    FRetrying = true;
    while (!FPending.empty() && !deadline.hasExpired()) {
        if (StoredAlone(FPending.front().Type)) {
            FLastTrouble = Trouble::None;
            const bool written = WriteKept(FPending.front());
            if (!written && FLastTrouble != Trouble::None)
                break;
            if (!written)
                LogError(QStringLiteral(".StoreTogether > "), QStringLiteral("not kept: ") + FPending.front().Label);
            FPending.pop_front();
            continue;
        }
        std::deque<PendingWrite>::size_type taken = 0;
        if (!WriteTogether(taken, deadline))
            break;
    }
    FRetrying = false;
    if (FPending.empty())
        RemoveKept();
}

bool TDmHistory::WaitsForTheDisk()
{
    if (FDatabase.isOpen() || FReopenFile.isEmpty())
        return false;
    const Trouble trouble = FReopenError == SQLITE_FULL                                      ? Trouble::Full
                            : FReopenError == SQLITE_READONLY || FReopenError == SQLITE_PERM ? Trouble::ReadOnly
                            : FReopenError == SQLITE_BUSY                                    ? Trouble::Held
                                                                                             : Trouble::None;
    Tell(trouble);
    return trouble != Trouble::None;
}

void TDmHistory::TellReadOnly()
{
    // A write that waits later is not told again.
    if (FTold.contains(int(Trouble::ReadOnly)))
        return;
    FTold.insert(int(Trouble::ReadOnly));
    if (FTellTrouble)
        FTellTrouble(QStringLiteral("메시지함 파일에 지금은 쓸 수 없습니다.\r\n"
                                    "새 대화와 쪽지는 쓸 수 있게 되면 바로 저장합니다."));
}

void TDmHistory::Tell(Trouble trouble)
{
    if (trouble == Trouble::None || trouble == Trouble::Busy || FTold.contains(int(trouble)))
        return;
    FTold.insert(int(trouble));
    if (FTellTrouble)
        FTellTrouble(TroubleText(int(trouble)));
}

void TDmHistory::KeepLastTry(bool tell)
{
    // At the end nothing that would act on the windows runs any more.
    if (!tell)
        for (PendingWrite &write : FPending)
            write.AfterWritten = nullptr;
    if (FHeldForTheEnd) {
        FHeldForTheEnd = false;
        StoreTogether(FEndDeadline);
    } else {
        RetryPending();
    }
    FRetryTimer.stop();
    if (FPending.empty()) {
        FRoom.drop();
        FMarked = false;
        return;
    }
    const QList<KeptWrites::Write> left(FPending.begin(), FPending.end());
    QList<KeptWrites::Write> inMemory;
    for (const PendingWrite &write : FPending)
        if (!write.FromFile)
            inMemory << write;
    // The files read at the sign-in still hold what of them waits, unless some of it was stored
    // meanwhile: then everything is kept anew and they go.
    const bool filesHoldTheirs = qsizetype(left.size() - inMemory.size()) == FKeptCount;
    const QList<KeptWrites::Write> toKeep = filesHoldTheirs ? inMemory : left;
    QStringList labels;
    for (const KeptWrites::Write &write : left)
        labels << write.Label;
    FPending.clear();
    FTold.clear();
    QString error;
    QStringList saved;
    QList<KeptWrites::Write> lost = SaveKept(toKeep, saved, error);
    if (!lost.isEmpty() && !filesHoldTheirs) {
        // The files read stay; what was kept anew would be stored twice beside them.
        for (const QString &path : std::as_const(saved))
            QFile::remove(path);
        saved.clear();
        lost = inMemory;
    }
    if (lost.isEmpty() && !filesHoldTheirs)
        RemoveKept();
    FKeptFiles.clear();
    FKeptCount = 0;
    const QString what = KeptWrites::Describe(left);
    if (lost.isEmpty()) {
        FRoom.drop();
        FMarked = false;
        TLogThread::Log(QStringLiteral("EVENT"), ClassName + QStringLiteral(".Logout > kept for the next sign-in in ") +
                                                     saved.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                                                     labels.join(QStringLiteral(", ")));
        if (tell && FTellTrouble)
            // Short enough that a notice shows it whole, whatever kinds waited.
            FTellTrouble(
                QStringLiteral("메시지함에 저장하지 못한 %1을(를) 보관해 두었습니다. 다음 로그인 때 저장합니다.")
                    .arg(what));
        return;
    }
    QStringList lostLabels;
    for (const KeptWrites::Write &write : std::as_const(lost))
        lostLabels << write.Label;
    LogError(QStringLiteral(".Logout > "), QStringLiteral("could not be kept: ") +
                                               lostLabels.join(QStringLiteral(", ")) + QStringLiteral(" (") + error +
                                               QLatin1Char(')'));
    const QString lostWhat = KeptWrites::Describe(lost);
    if (tell && FTellTrouble)
        FTellTrouble(QStringLiteral("디스크에 쓸 수 없어 %1을(를) 메시지함에 저장하지 못했습니다.").arg(lostWhat));
    else if (!tell)
        // No window of this run is painted again: the next sign-in tells.
        MarkLost(lostWhat);
    if (tell)
        FRoom.drop();
    else
        FRoom.leave();
    FMarked = false;
}
