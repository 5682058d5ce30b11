// The sending side: answers the receiver's requests with status letters, sizes, CRC texts and
// data blocks, reading each next block ahead while the current one travels.
#include "transfer/EncryptThread.h"
#include "transfer/FileTransferThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TFileSendTransferThread::TFileSendTransferThread(QObject *owner, const QList<TFileTransferInfo> &files, bool isRelay,
                                                 bool isClient, std::unique_ptr<TPeerStream> connection)
    : TFileTransferThread(owner, files, isRelay, isClient, std::move(connection), SideSend)
    , FBlocks{TPeerRecord(isRelay), TPeerRecord(isRelay)}
{}

TFileSendTransferThread::~TFileSendTransferThread()
{
    // The thread must be gone before the file it reads.
    if (FConnection)
        FConnection->Shutdown();
    requestInterruption();
    wait();
}

bool TFileSendTransferThread::BeforeRead()
{
    if (FCurrentIndex == FFileList.size()) {
        CloseFile();
        SetState(stDone);
        return false;
    }
    return true;
}

void TFileSendTransferThread::ProcessPacketData(const TPeerRecord &record)
{
    const QByteArray command = record.Command();
    if (command == "RQF" || command == "RDF" || command == "FSF")
        FAwaitingNext = false;
    if (command == "RQF") {
        AnswerRQF(record.Index());
    } else if (command == "RDF") {
        StartFile(record.Index(), record.Text());
    } else if (command == "RVF") {
        // Only the acknowledgement of the block just sent moves on.
        if (FStream && record.Index() == FCurrentIndex)
            SendNextBlock();
    } else if (command == "FSF") {
        CloseFile();
        FCurrentIndex = int(FFileList.size());
    }
}

void TFileSendTransferThread::AnswerRQF(qint32 index)
{
    if (index < 0 || index >= FFileList.size()) {
        SendPacketData("RSF", index, "O");
        return;
    }
    const TFileTransferInfo &entry = FFileList.at(index);
    const QFileInfo info(entry.Path);
    QByteArray letter;
    if (entry.Type == "D")
        letter = info.isDir() ? "D" : "N";
    else if (entry.Type.isEmpty() || entry.Type.at(0) == '\0')
        letter = !info.isFile() ? "N" : (info.size() > 0 ? "F" : "Z");
    else
        letter = "N"; // a kind this side does not know: the receiver goes on with the next entry
    SendPacketData("RSF", index, letter);
}

void TFileSendTransferThread::CloseFile()
{
    FStream.reset();
    FAheadReady = false;
    // A file left before its last block (the receiver skipped it) must not lend its part to the
    // next file's CRC.
    FPrefixCrc.Reset();
}

void TFileSendTransferThread::StartFile(qint32 index, const QByteArray &offsetText)
{
    CloseFile();
    if (index < 0 || index >= FFileList.size()) {
        Fail(QStringLiteral("RDF for an index outside the list - %1").arg(index));
        return;
    }
    FCurrentIndex = index;
    FBlockSize = 0;
    TFileTransferInfo &entry = FFileList[index];
    FSrcPath = entry.Path;
    FDestPath = FSrcPath;
    if (FEncryptType != 0)
        FDestPath = EncryptedCopyPath(FTempFolder, FSrcPath);
    auto file = std::make_unique<QFile>(FDestPath);
    if (!file->open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("Cannot open - %1 - %2").arg(FDestPath, file->errorString()));
        return;
    }
    FFileSize = file->size();
    entry.TransferSize = FFileSize;
    SendPacketData("SZF", index, QByteArray::number(FFileSize));
    // The CRC is of the listed source. A plain file is summed as its blocks are read and its
    // SCF goes out when the last block has been read, before that block; an encrypted copy is
    // not the source, so the source is summed first (or was, by the window's encryption step).
    FCrc = TCrc32();
    FCrcSent = FEncryptType != 0;
    if (FCrcSent) {
        if (entry.CRC.isEmpty())
            entry.CRC = GetFileCRCText(FSrcPath).toLatin1();
        SendPacketData("SCF", index, entry.CRC);
    }
    bool ok = false;
    const qint64 offset = offsetText.toLongLong(&ok);
    FResumeOffset = 0;
    FSentTo = 0;
    if (ok && offset > 0 && offset <= FFileSize) {
        FResumeOffset = offset;
        FSentTo = offset;
        file->seek(offset);
        // What the receiver already has counts in the CRC: summed beside the blocks.
        if (!FCrcSent)
            FPrefixCrc.Start(FDestPath, offset);
    }
    FStream = std::move(file);
    if (ReadAhead())
        SendNextBlock();
}

bool TFileSendTransferThread::ReadAhead()
{
    TPeerRecord &block = FBlocks[FAhead];
    const qint64 want = qMin<qint64>(block.DataSize(), FFileSize - FSentTo);
    const qint64 got = want > 0 ? FStream->read(block.Data(), want) : 0;
    if (got != want) {
        Fail(QStringLiteral("The file changed while it was sent - %1").arg(FDestPath));
        return false;
    }
    block.ZeroDataFrom(int(got));
    if (!FCrcSent)
        FCrc.Add(block.Data(), got);
    FAheadBytes = int(got);
    FAheadReady = true;
    return true;
}

void TFileSendTransferThread::SendCrc()
{
    quint32 prefix = 0;
    if (FPrefixCrc.Started()) {
        if (!FPrefixCrc.Take(prefix)) {
            Fail(QStringLiteral("Cannot read the file for its CRC - %1").arg(FDestPath));
            return;
        }
        FCrc.FollowPrefix(prefix, FFileSize - FResumeOffset);
    }
    FCrcSent = true;
    TFileTransferInfo &entry = FFileList[FCurrentIndex];
    entry.CRC = CrcText(FCrc.Value()).toLatin1();
    SendPacketData("SCF", FCurrentIndex, entry.CRC);
}

void TFileSendTransferThread::SendNextBlock()
{
    if (!FAheadReady)
        return;
    // The block read ahead is the file's last: the CRC is complete.
    if (!FCrcSent && FSentTo + FAheadBytes >= FFileSize) {
        SendCrc();
        if (State() != stRunning)
            return;
    }
    TPeerRecord &block = FBlocks[FAhead];
    block.SetHeader(FPeerRelayNo, "SDF", FCurrentIndex);
    FAheadReady = false;
    if (!WriteRecord(block))
        return;
    FBlockSize = FAheadBytes;
    FSentTo += FAheadBytes;
    DoProgress(FSentTo, FFileSize);
    FAhead ^= 1;
    if (FSentTo < FFileSize) {
        ReadAhead();
        return;
    }
    // All sent: the file must still be what was listed.
    const qint64 now = QFileInfo(FDestPath).size();
    CloseFile();
    FAwaitingNext = true;
    if (now != FFileSize)
        Fail(QStringLiteral("The file changed size while it was sent - %1").arg(FDestPath));
}
