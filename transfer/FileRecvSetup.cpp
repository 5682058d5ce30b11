// The receiving side of the set-up: entering the file session and reading its list pages, the
// target paths, the listening side first, and joining the relay the sender names.
#include "core/Cp949.h"
#include "core/LogThread.h"
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MainWindowServices.h"
#include "transfer/FileTransferSetup.h"
#include "transfer/ReceivePart.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtNumeric>
#include <limits>

FileRecvController::FileRecvController(MainWindowServices &main, const QByteArray &sessionCode,
                                       const QByteArray &senderId, QObject *parent)
    : FileTransferController(main, false, parent)
{
    FSessionCode = sessionCode;
    FPeerId = senderId;
}

// Starts a chain of requests: ERF goes with the connection, its answer makes ReceiveERF send RMF,
// and the answer to that makes ReceiveRMF ask for the first list page. The stored address doubles
// as the mark that the session was entered: a second call does nothing, and the three handlers
// ignore answers that come before it.
void FileRecvController::EnterFileSession(const QString &msAddress)
{
    if (Ended() || !FMSAddress.isEmpty())
        return;
    FMSAddress = msAddress;
    SetStatus(Status::FileSession);
    if (!FMain.GetMSConnection(msAddress, TCSocket_CT_MS::SessionLine("ERF", FSessionCode))) {
        Fail(Failure::NoMessageServer, QStringLiteral("No message server for the file session"));
        return;
    }
    Expect();
}

void FileRecvController::ReceiveERF(const QByteArray &, const QByteArray &encryptType, const QByteArray &password)
{
    if (Ended() || FMSAddress.isEmpty())
        return;
    // Any value but "1", an empty one included, means the files come unencrypted.
    FEncryptType = encryptType == "1" ? 1 : 0;
    FPassword = password;
    FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort, TCSocket_CT_MS::SessionLine("RMF", FSessionCode));
    Expect();
}

void FileRecvController::ReceiveRMF(const QByteArray &memo)
{
    if (Ended() || FMSAddress.isEmpty())
        return;
    FMemo = QString::fromUtf8(memo);
    FEntries.clear();
    FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort, TCSocket_CT_MS::RLFLine(FSessionCode, 0));
    Expect();
}

// Called once per row of a page. With a rowCount of 3, rows 0 and 1 are only stored, and row 2
// goes on to decide whether another page is needed. An empty page has a rowCount of 0 and goes
// straight to that decision. Rows that come after the list was completed are ignored.
void FileRecvController::ReceiveRLF(const QByteArray &code, const TFileTransferInfo &row, qint64 nextIndex,
                                    int rowCount, int rowIndex)
{
    if (Ended() || FListComplete || FMSAddress.isEmpty())
        return;
    if (rowCount > 0) {
        TFileTransferInfo entry = row;
        entry.TransferSize = entry.Size;
        FEntries.append(entry);
        if (rowIndex < rowCount - 1)
            return; // the page goes on
    }
    // Only a full page with code 10 is followed by another request; a shorter page, an empty one
    // or a different code ends the list.
    if (code == "10" && rowCount == PageEntries) {
        FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort,
                                TCSocket_CT_MS::RLFLine(FSessionCode, nextIndex));
        Expect();
        return;
    }
    // The list is complete: the file session is left to the sender, the direct path starts.
    FListComplete = true;
    Settled();
    FMain.DeleteMSByAddress(FMSAddress, TCSocket_CT_MS::DefaultPort);
    if (FEntries.isEmpty()) {
        Fail(Failure::NoFileList, QStringLiteral("The file session holds no entries"));
        return;
    }
    if (OnListComplete)
        OnListComplete();
    // The callback may have ended the transfer, and then the direct path must not be opened.
    if (Ended())
        return;
    Listen();
}

// A name must stay a single path component. With a separator or ".." in it, the path built by
// TargetPaths could leave the chosen folder.
bool FileRecvController::IsSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A colon is an ordinary character of a file name here; separators and control characters
    // are not.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Works in one pass, so a folder must be listed before what it holds. With the folder "/in", entry
// 0 (type D, "docs", parent -1) gets "/in/docs", and entry 1 ("a.txt", parent 0) gets
// "/in/docs/a.txt". The result keeps the length and order of the input, because the transfer
// thread addresses entries by their position in the list.
QList<TFileTransferInfo> FileRecvController::TargetPaths(const QList<TFileTransferInfo> &entries, const QString &folder)
{
    const QString root = QDir::cleanPath(folder);
    QList<TFileTransferInfo> out = entries;
    QHash<qint64, QString> pathByIndex; // folders only: a file is no parent
    QSet<qint64> placed;                // the history keys an entry by its index
    for (TFileTransferInfo &e : out) {
        const QString name = Cp949::toUnicode(e.FileName);
        const QString parent = e.ParentIndex >= 0 ? pathByIndex.value(e.ParentIndex) : root;
        if (!IsSafeName(name) || parent.isEmpty() || placed.contains(e.Index)) {
            // An empty path marks the entry as refused, and the receiving thread writes nothing
            // for it. A refused folder adds nothing to pathByIndex, so entries naming it as parent
            // find no path and are refused too, unless another folder was placed under the same
            // index.
            e.Path.clear();
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("FileRecvController.TargetPaths - skipped entry %1: unsafe name or parent, "
                                           "or repeated index")
                                .arg(e.Index));
            continue;
        }
        placed.insert(e.Index);
        e.Path = parent + QLatin1Char('/') + name;
        if (e.Type == "D")
            pathByIndex.insert(e.Index, e.Path);
    }
    return out;
}

qint64 FileRecvController::BytesToCome(const QList<TFileTransferInfo> &entries, const QString &folder, bool resume)
{
    qint64 total = 0;
    for (const TFileTransferInfo &e : TargetPaths(entries, folder)) {
        if (e.Type == "D" || e.Path.isEmpty() || e.Size <= 0)
            continue;
        // What a resume continues (a part left by an earlier receive, or a file under the name
        // that is not longer) is there already: only the rest comes.
        qint64 size = e.Size;
        // For a listed size of 1000, a part of 400 bytes leaves 600 to come, and a file of 1000
        // bytes under the name leaves 0. The noted length is restored first, because ResumePoint
        // goes by the size found on disk.
        if (resume) {
            const QString target = ReceivePart::ListedTarget(e.Path);
            ReceivePart::RestoreNotedLength(target);
            size -= TFileRecvTransferThread::ResumePoint(target, e.Size).Offset;
        }
        // Summed without overflow: a total beyond any drive is refused by the drive check.
        if (qAddOverflow(total, size, &total))
            return std::numeric_limits<qint64>::max();
    }
    return total;
}

// Only stores the choices. This call and ThreadReady may come in either order, and whichever is
// later gets the thread started.
void FileRecvController::SetTargetFolder(const QString &folder, bool resume, bool renameOnConflict,
                                         const QString &tempFolder)
{
    FFolder = folder;
    FResume = resume;
    FRenameOnConflict = renameOnConflict;
    FTempFolder = tempFolder;
    FFolderChosen = true;
    StartThreadWhenReady();
}

void FileRecvController::OnIPI(const QByteArray &code)
{
    // IPI 4 of the sender: it asks for the relay itself; IPI 5: its connects failed.
    if (code == "5" && FThread) {
        FThread->SetState(TFileTransferThread::stToRelay);
        SetStatus(Status::Relay);
    } else if (code == "5" || code == "4") {
        // No thread is stopped here, not even on code 4; OnCGS carries on when the sender names
        // its relay.
        SetStatus(Status::Relay);
        Expect();
    }
}

void FileRecvController::OnCSP(const QByteArray &code)
{
    // The data socket becomes the transfer stream only after code 1 confirms it, and the test of
    // FThread keeps a repeated confirmation from making a second thread.
    if (code == "1" && FDataClient && !FThread) {
        CreateThread(TSocketPeerStream::FromSocket(FDataClient.data()), false, true, 0);
    } else if (code == "2") {
        DirectConnectFailed();
    }
}

void FileRecvController::DirectConnectFailed()
{
    if (Ended())
        return;
    if (FThread) {
        // The state is set before wait(), which blocks the caller until run() has returned; only
        // then may the thread object be freed. The sender hears of the failure after that, so the
        // direct thread is gone before the relay is set up.
        FThread->SetState(TFileTransferThread::stToRelay);
        FThread->wait();
        FThread.reset();
    }
    SendIPI("5", QByteArray(), QByteArray(), QByteArray());
    SetStatus(Status::Relay);
    Expect();
}

// The relay is agreed in two steps: code 10 names the relay and the sender's number there, and
// this side joins and answers with its own; code 11 then starts the transfer over the joined
// stream. A repeated 10 is ignored once a relay address is held or a thread exists.
void FileRecvController::OnCGS(const QByteArray &code, const QByteArray &relayAddress, qint32 relayNumber,
                               bool numberValid)
{
    if (code == "20" || code == "21") {
        Fail(code == "20" ? Failure::NoRelayServer : Failure::PeerRelayFailed,
             code == "20" ? QStringLiteral("No relay server") : QStringLiteral("The peer cannot join the relay"));
        return;
    }
    const QString address = QString::fromUtf8(relayAddress).trimmed();
    if (code == "10") {
        if (!FRelayAddress.isEmpty() || FThread)
            return;
        if (!numberValid || address.isEmpty()) {
            SendCGS("21", QByteArray(), QByteArray());
            Fail(Failure::PeerRelayFailed, QStringLiteral("The sender named no valid relay"));
            return;
        }
        // Kept for the check at code 11: if the sender named 7 here, a later 11 with 8 is ignored.
        FPeerRelayNo = relayNumber;
        StopThreadForRelay();
        // The answer waits for the join, because it carries the number the join hands to this
        // callback.
        JoinRelay(address, [this](qint32 number) {
            SendCGS("10", FRelayAddress.toUtf8(), QByteArray::number(number));
            Expect();
        });
    } else if (code == "11") {
        // Only the relay and the number the sender named first.
        if (FThread || !FRelayStream || address != FRelayAddress || !numberValid || relayNumber != FPeerRelayNo)
            return;
        CreateThread(std::move(FRelayStream), true, true, FPeerRelayNo);
    }
}

std::unique_ptr<TFileTransferThread> FileRecvController::MakeThread(std::unique_ptr<TPeerStream> stream, bool relay,
                                                                    bool isClient)
{
    // The entries may still lack their target paths here, since the folder can be chosen later;
    // StartThreadWhenReady replaces them before the thread runs.
    return std::make_unique<TFileRecvTransferThread>(this, FEntries, relay, isClient, std::move(stream));
}

void FileRecvController::ThreadReady()
{
    SetStatus(Status::Transferring);
    StartThreadWhenReady();
}

void FileRecvController::StartThreadWhenReady()
{
    // The cast holds because MakeThread builds this type and no other. A thread that runs or has
    // finished is left alone, so a later choice of folder neither changes its targets under it nor
    // starts it again.
    auto *thread = static_cast<TFileRecvTransferThread *>(FThread.get());
    if (!thread || !FFolderChosen || thread->isRunning() || thread->isFinished())
        return;
    // The connection may come before the person chose the folder: the thread starts now.
    FEntries = TargetPaths(FEntries, FFolder);
    // Everything is handed over before start(), since run() works on these values.
    // SetRenameOnConflict in particular is ignored once the first entry has been requested.
    thread->SetTargets(FEntries);
    thread->SetResume(FResume, FFolder);
    thread->SetRenameOnConflict(FRenameOnConflict);
    thread->SetEncryptInfo(FEncryptType, QString::fromUtf8(FPassword), FTempFolder);
    thread->start();
}
