// The receiving side: asks for each entry, resumes what is already there, writes the blocks and
// checks each file against the sender's CRC (also a file under the name a resume took for the
// start or for the whole). A record about another entry than the one asked
// for, or a size above the listed one, fails the transfer: nothing is written for it. A file is
// written under its part name and renamed to its own once whole and checked.
#include "core/CommonClass.h"
#include "transfer/DmFileEncrypt.h"
#include "transfer/FileTransferThread.h"
#include "transfer/ReceivePart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <filesystem>
#include <sys/file.h>

namespace {

// Names taken by others while a checked file is being named, before the receive gives up.
constexpr int MaxNameTries = 100;

// A listed file is never written onto a name a part of this receive may take.
QList<TFileTransferInfo> ListedTargets(QList<TFileTransferInfo> files)
{
    for (TFileTransferInfo &e : files)
        if (e.Type != "D" && !e.Path.isEmpty())
            e.Path = ReceivePart::ListedTarget(e.Path);
    return files;
}

} // namespace

TFileRecvTransferThread::TFileRecvTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay,
                                                 bool isClient, std::unique_ptr<TPeerStream> connection)
    : TFileTransferThread(owner, ListedTargets(files), isRelay, isClient, std::move(connection), SideRecv)
    , FTargets(FFileList)
{}

TFileRecvTransferThread::~TFileRecvTransferThread()
{
    if (FConnection)
        FConnection->Shutdown();
    requestInterruption();
    wait();
    FWriter.Drain();
    if (FStream && FEncryptType != 0) {
        FStream.reset();
        QFile::remove(FDestPath);
    }
    ReleaseClaim();
}

void TFileRecvTransferThread::SetRenameOnConflict(bool value)
{
    if (FFirstRequest)
        FRenameOnConflict = value;
}

void TFileRecvTransferThread::SetResume(bool resume, const QString &resumeFolder)
{
    FResume = resume;
    FResumeFolder = resumeFolder;
}

bool TFileRecvTransferThread::BeforeRead()
{
    if (FFirstRequest) {
        FFirstRequest = false;
        FCurrentIndex = 0;
        SendPacketData("RQF", FCurrentIndex, QByteArray());
    }
    if (FCurrentIndex >= FFileList.size()) {
        SetState(Unusable() ? stStopped : stDone);
        return false;
    }
    return !FEnded;
}

bool TFileRecvTransferThread::CheckIndex(const TPeerRecord &record, bool mustBeCurrent)
{
    const qint32 index = record.Index();
    if (index >= 0 && index < FFileList.size() && (!mustBeCurrent || index == FCurrentIndex))
        return true;
    Fail(QStringLiteral("%1 for index %2 while %3 was asked for")
             .arg(QString::fromLatin1(record.Command()))
             .arg(index)
             .arg(FCurrentIndex));
    FEnded = true;
    return false;
}

void TFileRecvTransferThread::ProcessPacketData(const TPeerRecord &record)
{
    if (FEnded)
        return;
    const QByteArray command = record.Command();
    if (command == "RSF") {
        const QByteArray letter = record.Text();
        if (letter == "O") {
            PostLog(QStringLiteral("EVENT"), QStringLiteral("Out Of Range - %1").arg(record.Index()));
            Fail(QStringLiteral("The sender has no entry %1").arg(record.Index()));
            FEnded = true;
            return;
        }
        if (CheckIndex(record, true))
            AnswerRSF(record.Index(), letter);
    } else if (command == "SZF") {
        if (!CheckIndex(record, true))
            return;
        TFileTransferInfo &entry = FFileList[record.Index()];
        bool ok = false;
        qint64 size = record.Text().toLongLong(&ok);
        if (!ok || size < 0)
            size = 0;
        // The header is taken from the travelling size: a listed size near the top cannot overflow.
        const qint64 content = size - (FEncryptType != 0 ? TDmFileEncrypt::HeaderBytes : 0);
        if (content > entry.Size || size < FAskedOffset) {
            Fail(QStringLiteral("Size %1 of index %2 does not fit the listed %3")
                     .arg(size)
                     .arg(record.Index())
                     .arg(entry.Size));
            FEnded = true;
            return;
        }
        entry.TransferSize = size;
    } else if (command == "SCF") {
        if (CheckIndex(record, true)) {
            FFileList[record.Index()].CRC = record.Text().left(8);
            FCrcSeen = true;
        }
    } else if (command == "SDF") {
        if (CheckIndex(record, true)) {
            FDataSeen = true;
            WriteBlock(record);
        }
    }
}

qint64 TFileRecvTransferThread::PeerWorkBytes() const
{
    // A sender sums the file for its CRC before SCF: older senders the whole source before the
    // first block, this one an enciphered copy's source before the first block and the part
    // this side already had before the last.
    if (!FInFile || FCrcSeen)
        return 0;
    if (!FDataSeen) {
        const TFileTransferInfo &entry = FFileList.at(FCurrentIndex);
        return qMax(entry.Size, entry.TransferSize);
    }
    return FAskedOffset;
}

void TFileRecvTransferThread::AnswerRSF(qint32 index, const QByteArray &letter)
{
    TFileTransferInfo &entry = FFileList[index];
    if (entry.Path.isEmpty() && (letter == "F" || letter == "D" || letter == "Z")) {
        // An entry whose name was refused gets nothing written.
        Skip(index, QStringLiteral("refused name"));
        return;
    }
    if (letter == "F") {
        ReleaseClaim();
        const bool mayResume = FResume && FEncryptType == 0;
        // A file left longer by a program that died while continuing it gets back what it held.
        const bool restored = ReceivePart::RestoreNotedLength(entry.Path);
        if (!restored)
            PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot take back what was added - %1").arg(entry.Path));
        qint64 offset = 0;
        if (mayResume) {
            // The part is held from here: the offset asked for is what this receive's part holds.
            if (!ClaimPart(entry.Path, QByteArray::number(entry.Size))) {
                Skip(index, QStringLiteral("cannot create %1").arg(FDestPath));
                return;
            }
            const TResumePoint point = ResumePoint(entry.Path, entry.Size, FClaimed->fileName());
            offset = point.Offset;
            if (point.InPlace) {
                ReleaseClaim();
                // One the person holds open elsewhere is left alone: the file comes whole.
                offset = restored && OpenInPlace(point.Path, entry.Size) ? FInPlaceLength : 0;
            }
        }
        AskFile(index, offset, mayResume);
    } else if (letter == "D") {
        if (!QDir().mkpath(entry.Path)) {
            Skip(index, QStringLiteral("cannot create the folder %1").arg(entry.Path));
            return;
        }
        Post(WM_FILETRANSFER_FILEPATH, 0, QStringList{entry.Path, entry.Path});
        MarkArrived(index);
        RequestNext(index);
    } else if (letter == "N") {
        PostLog(QStringLiteral("EVENT"), QStringLiteral("Not find Info - %1").arg(index));
        RequestNext(index);
    } else if (letter == "Z") {
        PostLog(QStringLiteral("EVENT"), QStringLiteral("FileSize 0 - %1 - %2").arg(index).arg(entry.Path));
        if (!OpenTarget(index, true)) {
            Skip(index, QStringLiteral("cannot create %1").arg(FDestPath));
            return;
        }
        MarkArrived(index);
        RequestNext(index);
    } else {
        Fail(QStringLiteral("Unknown status %1 for index %2").arg(QString::fromLatin1(letter)).arg(index));
        FEnded = true;
    }
}

void TFileRecvTransferThread::AskFile(qint32 index, qint64 offset, bool sendOffset)
{
    TFileTransferInfo &entry = FFileList[index];
    FAskedOffset = offset;
    FResumeOffset = 0;
    entry.Reserved1 = 0;
    entry.TransferSize = entry.Size;
    FWriter.Drain();
    FStream.reset();
    FPrefixCrc.Reset();
    FInFile = true;
    FDataSeen = FCrcSeen = false;
    SendPacketData("RDF", index, sendOffset ? QByteArray::number(offset) : QByteArray());
}

bool TFileRecvTransferThread::OpenInPlace(const QString &path, qint64 listedSize)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite)) {
        PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot continue - %1 - %2").arg(path, file->errorString()));
        return false;
    }
    if (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0) {
        PostLog(QStringLiteral("EVENT"), QStringLiteral("Held by another receive - %1").arg(path));
        return false;
    }
    // A file of the listed size gets nothing added, only checked: no note is needed, so a full
    // disk does not keep it from counting.
    QString reason;
    if (!ReceivePart::Modified(file->handle(), FInPlaceModified)) {
        PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot continue - %1 - %2").arg(path, file->errorString()));
        return false;
    }
    if (file->size() < listedSize && !ReceivePart::NoteLength(*file, FInPlaceModified, reason)) {
        PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot continue - %1 - %2").arg(path, reason));
        return false;
    }
    FInPlacePath = path;
    FInPlaceLength = file->size();
    FInPlace = std::move(file);
    return true;
}

bool TFileRecvTransferThread::RollBackInPlace()
{
    if (FInPlaceLength < 0)
        return true;
    FWriter.Drain();
    QFile *file = FStream ? FStream.get() : FInPlace.get();
    const bool ok = file ? file->resize(FInPlaceLength) : QFile::resize(FInPlacePath, FInPlaceLength);
    // Exactly as it was, its time included.
    if (ok && file)
        ReceivePart::KeepModified(file->handle(), &FInPlaceModified);
    if (ok)
        ReceivePart::DropLengthNote(FInPlacePath);
    else
        PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot take back what was added - %1").arg(FInPlacePath));
    FInPlaceLength = -1;
    FInPlace.reset();
    FStream.reset();
    return ok;
}

QString TFileRecvTransferThread::PartPath(const QString &path, qint64 size)
{
    return ReceivePart::PathFor(path, QByteArray::number(size));
}

TFileRecvTransferThread::TResumePoint TFileRecvTransferThread::ResumePoint(const QString &path, qint64 size,
                                                                           const QString &partPath)
{
    // A part as long as the file never passed its check: it is written again.
    const QFileInfo part(partPath);
    if (part.isFile() && !part.isSymLink() && part.size() > 0 && part.size() < size)
        return {partPath, part.size(), false};
    // A longer file under the name is no start of this one: the file comes whole, beside it.
    const QFileInfo whole(path);
    if (whole.isFile() && !whole.isSymLink() && whole.size() > 0 && whole.size() <= size)
        return {path, whole.size(), true};
    return {};
}

bool TFileRecvTransferThread::ClaimPart(const QString &target, const QByteArray &key)
{
    ReleaseClaim();
    QDir().mkpath(QFileInfo(target).absolutePath());
    QString reason;
    FClaimed = ReceivePart::Claim(target, key, reason);
    if (FClaimed)
        return true;
    FDestPath = ReceivePart::PathFor(target, key);
    PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot create - %1 - %2").arg(FDestPath, reason));
    return false;
}

void TFileRecvTransferThread::ReleaseClaim()
{
    if (FClaimed && ReceivePart::SizeOnDisk(*FClaimed) == 0)
        FClaimed->remove();
    FClaimed.reset();
}

bool TFileRecvTransferThread::IsStartOf(const QString &path, const QString &part)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() > QFileInfo(part).size())
        return false;
    QFile start(path), whole(part);
    if (!start.open(QIODevice::ReadOnly) || !whole.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Chunk = 1 << 20;
    while (!start.atEnd()) {
        if (StopRequested())
            return false;
        const QByteArray a = start.read(Chunk);
        if (a.isEmpty() || whole.read(a.size()) != a)
            return false;
    }
    return true;
}

bool TFileRecvTransferThread::CommitPart(const QString &part)
{
    // With rename on conflict a file the person has under that name stays (a resume found its
    // start elsewhere, or found that it was no start): the next free name is taken. Otherwise it
    // is replaced, as a whole.
    // A file there that is the start of this one (an earlier receive's) loses nothing.
    const bool replace = !FRenameOnConflict || IsStartOf(FSrcPath, part);
    QString reason;
    if (replace) {
        // In one step: the file under that name is never missing in between.
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(FSrcPath).toStdString(),
                                error);
        if (error)
            reason = QString::fromLocal8Bit(error.message());
    } else {
        // Never onto a file: one that took the name since it was found free (another program, a
        // receive of the same name at the same time) stays, and the next free name is taken.
        const QString listed = FFileList.at(FCurrentIndex).Path;
        ReceivePart::MoveResult moved = ReceivePart::MoveResult::NameTaken;
        for (int tries = 0; moved == ReceivePart::MoveResult::NameTaken && tries < MaxNameTries; ++tries) {
            if (QFileInfo::exists(FSrcPath) || QFileInfo(FSrcPath).isSymLink()) {
                FSrcPath = TCommonClass::GetUniqueFileName(listed);
                Post(WM_FILETRANSFER_FILEPATH, 0, QStringList{listed, FSrcPath});
            }
            moved = ReceivePart::MoveNoReplace(part, FSrcPath, reason);
        }
        if (moved == ReceivePart::MoveResult::NameTaken)
            reason = QStringLiteral("every free name was taken meanwhile");
    }
    if (reason.isEmpty())
        return true;
    PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot rename - %1 - %2 - %3").arg(part, FSrcPath, reason));
    WriteFailed(reason);
    return false;
}

bool TFileRecvTransferThread::OpenTarget(qint32 index, bool createEmptyOnly)
{
    FWriter.Drain(); // nothing may still be writing to a file this replaces
    const TFileTransferInfo &entry = FFileList.at(index);
    FSrcPath = entry.Path;
    const bool keepExisting = FResume && createEmptyOnly && QFileInfo(FSrcPath).isFile();
    if (!FResume && FRenameOnConflict)
        FSrcPath = TCommonClass::GetUniqueFileName(FSrcPath);
    Post(WM_FILETRANSFER_FILEPATH, 0, QStringList{entry.Path, FSrcPath});
    QDir().mkpath(QFileInfo(FSrcPath).absolutePath());
    // An empty file is whole at once; a file that comes goes to its part until it is checked.
    if (createEmptyOnly) {
        FDestPath = FSrcPath;
        if (keepExisting)
            return true;
        QFile empty(FDestPath);
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            PostLog(QStringLiteral("ERROR"),
                    QStringLiteral("Cannot create - %1 - %2").arg(FDestPath, empty.errorString()));
            return false;
        }
        return true;
    }
    FCrc = TCrc32();
    FPosition = 0;
    std::unique_ptr<QFile> file;
    if (FEncryptType != 0) {
        // The encrypted copy gets a name of its own, never the password.
        QDir().mkpath(FTempFolder);
        FDestPath = QDir(FTempFolder)
                        .filePath(QUuid::createUuid().toString(QUuid::Id128) +
                                  TDmFileEncrypt::GetFileExtByEncryptType(FEncryptType));
        file = std::make_unique<QFile>(FDestPath);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            PostLog(QStringLiteral("ERROR"),
                    QStringLiteral("Cannot create - %1 - %2").arg(FDestPath, file->errorString()));
            return false;
        }
    } else {
        // A resume's part or file was taken when its offset was asked for; a part is claimed
        // now otherwise, by the listed name, so that a resume finds it however it is renamed.
        if (FInPlace)
            file = std::move(FInPlace);
        else if (!FClaimed && !ClaimPart(entry.Path, QByteArray::number(entry.Size)))
            return false;
        else
            file = std::move(FClaimed);
        FDestPath = file->fileName();
        if (FInPlaceLength >= 0)
            ReceivePart::MarkAdding(*file, nullptr);
        if (!file->resize(FAskedOffset) || !file->seek(FAskedOffset)) {
            PostLog(QStringLiteral("ERROR"),
                    QStringLiteral("Cannot continue - %1 - %2").arg(FDestPath, file->errorString()));
            return false;
        }
        if (FInPlaceLength >= 0 && ReceivePart::KeepModified(file->handle(), &FInPlaceModified))
            ReceivePart::MarkAdding(*file, &FInPlaceModified);
        if (FAskedOffset > 0) {
            // The CRC covers the whole file: what was there is summed beside the new blocks.
            FPrefixCrc.Start(FDestPath, FAskedOffset);
            FPosition = FAskedOffset;
            FResumeOffset = FAskedOffset;
        }
    }
    FStream = std::move(file);
    // A file of the person's keeps its time until checked: a note left by a program killed
    // meanwhile then tells it from the file saved again since.
    FWriter.Begin(FStream.get(), FCrc, FInPlaceLength >= 0 ? std::optional<timespec>(FInPlaceModified) : std::nullopt);
    return true;
}

void TFileRecvTransferThread::WriteBlock(const TPeerRecord &record)
{
    const qint32 index = record.Index();
    // A target that cannot be made is skipped: no RVF, the next entry is asked for (the sender
    // drops the file on the next RDF).
    if (!FStream && !OpenTarget(index, false)) {
        Skip(index, QStringLiteral("cannot create %1").arg(FDestPath));
        return;
    }
    const qint64 transferSize = FFileList.at(index).TransferSize;
    const int n = int(qMin<qint64>(transferSize - FPosition, record.DataSize()));
    const bool more = FPosition + n < transferSize;
    // The block is in memory: the next one may travel while this one is written.
    if (more)
        SendPacketData("RVF", index, QByteArray());
    // Written and summed on the writer's thread while the next block travels.
    if (n > 0 && !FWriter.Add(record.Data(), n)) {
        WriteFailed(FWriter.ErrorText());
        return;
    }
    FPosition += n;
    FBlockSize = n;
    DoProgress(FPosition, transferSize);
    if (!more)
        FinishFile(index);
}

bool TFileRecvTransferThread::CheckCrc(qint32 index, const QString &path, bool useRunning)
{
    const TFileTransferInfo &entry = FFileList.at(index);
    QString actualText;
    if (useRunning) {
        actualText = CrcText(FCrc.Value());
    } else {
        DoFileState(fsCrcCheck);
        actualText = GetFileCRCText(path, [this] { return StopRequested(); });
        if (StopRequested())
            return false; // not read to its end: no verdict
    }
    if (CrcMatches(index, actualText)) {
        DoFileState(fsCrcOk);
        return true;
    }
    ++FFailures;
    DoFileState(fsCrcFailed);
    // Named as the person knows the file: the part keeps the bytes, out of sight.
    const QString text = QStringLiteral("%1 (%2 / %3)").arg(FSrcPath, QString::fromLatin1(entry.CRC), actualText);
    PostLog(QStringLiteral("ERROR"), QStringLiteral("CRC - ") + text);
    Post(WM_FILETRANSFER_CRCFAIL, 0, text);
    return false;
}

bool TFileRecvTransferThread::CrcMatches(qint32 index, const QString &actualText) const
{
    quint32 expected = 0, actual = 0;
    return ParseCrcText(FFileList.at(index).CRC, expected) && ParseCrcText(actualText.toLatin1(), actual) &&
           expected == actual;
}

bool TFileRecvTransferThread::FinishInPlace(qint32 index)
{
    const QString actual = CrcText(FCrc.Value());
    if (CrcMatches(index, actual)) {
        // Checked: from here on the file is the one sent, whatever becomes of this program.
        if (FPosition > FInPlaceLength)
            ReceivePart::KeepModified(FStream->handle(), nullptr);
        ReceivePart::DropLengthNote(FInPlacePath);
        FInPlaceLength = -1;
        FStream.reset();
        DoFileState(fsCrcOk);
        MarkArrived(index);
        RequestNext(index);
        return true;
    }
    // The file under the name was not the start of the one sent: it gets back what it held, and
    // the file sent comes whole, beside it.
    PostLog(QStringLiteral("EVENT"), QStringLiteral("Not the file sent - %1 (%2 / %3) - it is received beside it")
                                         .arg(FDestPath, QString::fromLatin1(FFileList.at(index).CRC), actual));
    const QString path = FDestPath;
    if (!RollBackInPlace()) {
        FDestPath = path;
        WriteFailed(QStringLiteral("what was added to the file under the name could not be taken back"));
        return false;
    }
    AskFile(index, 0, true);
    return true;
}

void TFileRecvTransferThread::FinishFile(qint32 index)
{
    const bool written = FWriter.Drain();
    FCrc = FWriter.Crc();
    if (FPrefixCrc.Started()) {
        quint32 prefix = 0;
        if (!FPrefixCrc.Take(prefix))
            PostLog(QStringLiteral("ERROR"), QStringLiteral("Cannot read the part already there - %1").arg(FDestPath));
        FCrc.FollowPrefix(prefix, FPosition - FResumeOffset);
    }
    if (!written || !FStream->flush()) {
        WriteFailed(written ? FStream->errorString() : FWriter.ErrorText());
        return;
    }
    if (FInPlaceLength >= 0) {
        FinishInPlace(index);
        return;
    }
    if (FEncryptType == 0) {
        // A file that failed its check stays a part. The part is renamed while still held, so
        // no other receive takes it up in between.
        const bool checked = CheckCrc(index, FDestPath, true);
        const bool committed = checked && CommitPart(FDestPath);
        FStream.reset();
        if (checked && !committed)
            return;
        if (committed)
            MarkArrived(index);
        RequestNext(index);
        return;
    }
    FStream.reset();
    DoFileState(fsDecrypting);
    bool failed = true;
    QString result = QStringLiteral("No encryption module");
    // Never continued: a part of its own, which no other receive meets.
    const QString part = ReceivePart::PathFor(FSrcPath, QUuid::createUuid().toRfc4122());
    if (const TDmFileEncrypt *module = Encrypt())
        module->DecryptFile(FEncryptType, FPassword, FDestPath, part, failed, result,
                            [this] { return StopRequested(); });
    QFile::remove(FDestPath);
    if (failed && StopRequested()) {
        // Left half deciphered: the file did not arrive, and nothing is wrong with it.
        FEnded = true;
        return;
    }
    if (failed) {
        ++FFailures;
        DoFileState(fsDecryptFailed);
        Post(WM_FILETRANSFER_CRYPTFAIL, 0, result);
        Fail(QStringLiteral("Decrypt - ") + result);
        FEnded = true;
        return;
    }
    DoFileState(fsDecrypted);
    if (CheckCrc(index, part, false)) {
        if (!CommitPart(part))
            return;
        MarkArrived(index);
    } else {
        // Never continued and out of sight: a deciphered copy that failed or was never checked
        // is received again whole.
        QFile::remove(part);
    }
    if (StopRequested())
        return;
    DoFileState(fsNone);
    RequestNext(index);
}

void TFileRecvTransferThread::WriteFailed(const QString &reason)
{
    {
        QMutexLocker locker(&FArrivedLock);
        FWriteError = reason;
    }
    Fail(QStringLiteral("Cannot write - %1 - %2").arg(FDestPath, reason));
    FEnded = true;
}

void TFileRecvTransferThread::run()
{
    TFileTransferThread::run();
    // A part held for a resume that never began is let go now: a later receive may continue it.
    ReleaseClaim();
    if (FInPlaceLength >= 0) {
        // A file under the name counts as the start only once the whole passed its check: what
        // was added goes again, and a resume goes on from what it held.
        const QString path = FInPlacePath;
        const qint64 held = FInPlaceLength;
        const qint64 size = FFileList.at(FCurrentIndex).Size;
        if (RollBackInPlace() && held < size) {
            QMutexLocker locker(&FArrivedLock);
            FCutFile = TCutFile{path, path, held, size};
        }
        return;
    }
    // A plain file stopped before its last block keeps what reached the disk; an enciphered
    // copy is no use to anyone and goes with the thread.
    if (!FStream || !FInFile || FEncryptType != 0)
        return;
    FWriter.Drain();
    // A part that holds nothing continues nothing (the disk was full before its first byte): it
    // goes, unlinked while still held. Judged by the disk: bytes QFile still buffers and cannot
    // write do not make a part that holds some look empty.
    const qint64 present = ReceivePart::SizeOnDisk(*FStream);
    if (present == 0) {
        QFile::remove(FDestPath);
        FStream.reset();
        return;
    }
    FStream->close();
    FStream.reset();
    // Named as it will arrive: beside a file the person has under the name.
    const QString target = FRenameOnConflict ? TCommonClass::GetUniqueFileName(FSrcPath) : FSrcPath;
    const TCutFile cut{FDestPath, target, present < 0 ? QFileInfo(FDestPath).size() : present,
                       FFileList.at(FCurrentIndex).Size};
    QMutexLocker locker(&FArrivedLock);
    FCutFile = cut;
}

QString TFileRecvTransferThread::WriteError() const
{
    QMutexLocker locker(&FArrivedLock);
    return FWriteError;
}

TFileRecvTransferThread::TCutFile TFileRecvTransferThread::CutFile() const
{
    QMutexLocker locker(&FArrivedLock);
    return FCutFile;
}

void TFileRecvTransferThread::SetTargets(const QList<TFileTransferInfo> &files)
{
    FFileList = ListedTargets(files);
    QMutexLocker locker(&FArrivedLock);
    FTargets = FFileList;
    FArrived.clear();
}

void TFileRecvTransferThread::MarkArrived(qint32 index)
{
    ++FWritten;
    const TFileTransferInfo &entry = FFileList.at(index);
    // No part left beside it can be continued any more, whatever size it was for.
    if (entry.Type != "D" && entry.Size > 0)
        ReceivePart::RemoveLeft(entry.Path);
    TFileTransferInfo arrived = entry;
    // A file is where it was written: beside a file of the person's, the name it took.
    if (entry.Type != "D" && !FSrcPath.isEmpty())
        arrived.Path = FSrcPath;
    QMutexLocker locker(&FArrivedLock);
    FArrived.insert(index, arrived);
}

QList<TFileTransferInfo> TFileRecvTransferThread::ArrivedFiles() const
{
    QMutexLocker locker(&FArrivedLock);
    // A folder above an arrived entry is there too, even when the sender no longer had it: the
    // history shows an entry only below its folder.
    QHash<qint64, qsizetype> folderAt;
    for (qsizetype i = 0; i < FTargets.size(); ++i)
        if (FTargets[i].Type == "D" && !FTargets[i].Path.isEmpty() && !folderAt.contains(FTargets[i].Index))
            folderAt.insert(FTargets[i].Index, i);
    QList<bool> keep(FTargets.size(), false);
    for (auto it = FArrived.cbegin(); it != FArrived.cend(); ++it)
        keep[it.key()] = true;
    for (qsizetype i = keep.size() - 1; i >= 0; --i)
        if (keep[i] && FTargets[i].ParentIndex >= 0 && folderAt.value(FTargets[i].ParentIndex, i) < i)
            keep[folderAt.value(FTargets[i].ParentIndex)] = true;
    QList<TFileTransferInfo> out;
    for (qsizetype i = 0; i < FTargets.size(); ++i)
        if (keep[i])
            out << FArrived.value(i, FTargets[i]);
    return out;
}

void TFileRecvTransferThread::Skip(qint32 index, const QString &why)
{
    PostLog(QStringLiteral("EVENT"), QStringLiteral("Skipped - %1 - %2").arg(index).arg(why));
    ++FSkipped;
    DoFileState(fsSkipped);
    RequestNext(index);
}

void TFileRecvTransferThread::RequestNext(qint32 index)
{
    FInFile = false;
    FBlockSize = 0;
    FAskedOffset = 0;
    ReleaseClaim();
    RollBackInPlace();
    FResumeOffset = 0;
    if (index + 1 != FFileList.size()) {
        FCurrentIndex = index == FCurrentIndex ? index + 1 : index;
        SendPacketData("RQF", FCurrentIndex, QByteArray());
    } else {
        // FSF tells the sender that all is done; a transfer that failed its checks, or wrote
        // nothing, ends without it, so the sender records it as failed too.
        if (!Unusable())
            SendPacketData("FSF", 0, QByteArray());
        FCurrentIndex = FCurrentIndex + 1;
    }
}
