// The receiving side: asks for each entry, resumes what is already there, writes the blocks and
// checks each file against the sender's CRC. A record about another entry than the one asked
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

TFileRecvTransferThread::TFileRecvTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay,
                                                 bool isClient, std::unique_ptr<TPeerStream> connection)
    : TFileTransferThread(owner, files, isRelay, isClient, std::move(connection), SideRecv)
    , FTargets(files)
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
        FAskedOffset = 0;
        ReleaseClaim();
        const bool mayResume = FResume && FEncryptType == 0;
        if (mayResume) {
            TResumePoint point = ResumePoint(entry.Path, entry.Size);
            if (point.Complete) {
                MarkArrived(index);
                RequestNext(index);
                return;
            }
            // The part is held from here: the offset asked for is what this receive's part holds.
            if (!ClaimPart(entry.Path, QByteArray::number(entry.Size))) {
                Skip(index, QStringLiteral("cannot create %1").arg(FDestPath));
                return;
            }
            point = ResumePoint(entry.Path, entry.Size, FClaimed->fileName());
            if (point.Copied && !SeedFromName(point.Path, point.Offset))
                return;
            FAskedOffset = point.Offset;
        }
        entry.Reserved1 = 0;
        entry.TransferSize = entry.Size;
        FWriter.Drain();
        FStream.reset();
        FPrefixCrc.Reset();
        FInFile = true;
        FDataSeen = FCrcSeen = false;
        SendPacketData("RDF", index, mayResume ? QByteArray::number(FAskedOffset) : QByteArray());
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

QString TFileRecvTransferThread::PartPath(const QString &path, qint64 size)
{
    return ReceivePart::PathFor(path, QByteArray::number(size));
}

TFileRecvTransferThread::TResumePoint TFileRecvTransferThread::ResumePoint(const QString &path, qint64 size,
                                                                           const QString &partPath)
{
    const QFileInfo whole(path);
    if (whole.isFile() && whole.size() == size)
        return {path, size, true, false};
    const QFileInfo part(partPath);
    if (part.isFile() && !part.isSymLink() && part.size() > 0 && part.size() < size)
        return {partPath, part.size(), false, false};
    if (whole.isFile() && whole.size() > 0 && whole.size() < size)
        return {path, whole.size(), false, true};
    // A longer file, or a part as long as the file that never passed its check, is written again.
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
    if (FClaimed && FClaimed->size() == 0)
        FClaimed->remove();
    FClaimed.reset();
}

bool TFileRecvTransferThread::SeedFromName(const QString &path, qint64 bytes)
{
    QString reason;
    if (ReceivePart::CopyPrefix(
            path, *FClaimed, bytes, [this] { return StopRequested(); }, reason))
        return true;
    FEnded = true;
    if (StopRequested())
        return false;
    FDestPath = FClaimed->fileName();
    WriteFailed(reason);
    return false;
}

bool TFileRecvTransferThread::CommitPart(const QString &part)
{
    // Without resume and with rename on conflict a file the person has meanwhile under that name
    // stays: the next free name is taken. Otherwise the window's rules replace it, as a whole.
    const bool replace = FResume || !FRenameOnConflict;
    if (!replace && (QFileInfo::exists(FSrcPath) || QFileInfo(FSrcPath).isSymLink())) {
        const QString listed = FFileList.at(FCurrentIndex).Path;
        FSrcPath = TCommonClass::GetUniqueFileName(FSrcPath);
        Post(WM_FILETRANSFER_FILEPATH, 0, QStringList{listed, FSrcPath});
    }
    QString reason;
    if (replace) {
        // In one step: the file under that name is never missing in between.
        std::error_code error;
        std::filesystem::rename(QFile::encodeName(part).toStdString(), QFile::encodeName(FSrcPath).toStdString(),
                                error);
        if (error)
            reason = QString::fromLocal8Bit(error.message());
    } else {
        QFile file(part);
        if (!file.rename(FSrcPath))
            reason = file.errorString();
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
        // A resume's part was claimed when its offset was asked for; any other is claimed now.
        if (!FClaimed && !ClaimPart(FSrcPath, QByteArray::number(entry.Size)))
            return false;
        file = std::move(FClaimed);
        FDestPath = file->fileName();
        if (!file->resize(FAskedOffset) || !file->seek(FAskedOffset)) {
            PostLog(QStringLiteral("ERROR"),
                    QStringLiteral("Cannot continue - %1 - %2").arg(FDestPath, file->errorString()));
            return false;
        }
        if (FAskedOffset > 0) {
            // The CRC covers the whole file: what was there is summed beside the new blocks.
            FPrefixCrc.Start(FDestPath, FAskedOffset);
            FPosition = FAskedOffset;
            FResumeOffset = FAskedOffset;
        }
    }
    FStream = std::move(file);
    FWriter.Begin(FStream.get(), FCrc);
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
    TFileTransferInfo &entry = FFileList[index];
    quint32 expected = 0;
    QString actualText;
    if (useRunning) {
        actualText = CrcText(FCrc.Value());
    } else {
        DoFileState(fsCrcCheck);
        actualText = GetFileCRCText(path, [this] { return StopRequested(); });
        if (StopRequested())
            return false; // not read to its end: no verdict
    }
    quint32 actual = 0;
    ParseCrcText(actualText.toLatin1(), actual);
    if (ParseCrcText(entry.CRC, expected) && expected == actual) {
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
    // A plain file stopped before its last block keeps what reached the disk; an enciphered
    // copy is no use to anyone and goes with the thread.
    if (!FStream || !FInFile || FEncryptType != 0)
        return;
    FWriter.Drain();
    FStream->close();
    FStream.reset();
    const TCutFile cut{FDestPath, FSrcPath, QFileInfo(FDestPath).size(), FFileList.at(FCurrentIndex).Size};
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
    FFileList = files;
    QMutexLocker locker(&FArrivedLock);
    FTargets = files;
    FArrived.clear();
}

void TFileRecvTransferThread::MarkArrived(qint32 index)
{
    ++FWritten;
    QMutexLocker locker(&FArrivedLock);
    FArrived.insert(index, FFileList.at(index));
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
