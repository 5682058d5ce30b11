// The sending side of the set-up: the file session and its list pages, the invitation, the
// listening or connecting side of the direct path, and the relay, which only this side asks for.
#include "protocol/CSocket_CT_MS.h"
#include "protocol/MainWindowServices.h"
#include "transfer/FileTransferSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
const QByteArray FileKind = "3";
}

FileSendController::FileSendController(MainWindowServices &main, const QByteArray &receiverId, QObject *parent)
    : FileTransferController(main, true, parent)
{
    FPeerId = receiverId;
}

// Adds the entry and, for a folder, everything below it depth first. Index is the position the
// entry is about to take in FEntries, and the sending thread later looks files up by that
// position. With a folder A holding b.txt and a subfolder C holding d.txt, the indexes are A 0,
// b.txt 1, C 2, d.txt 3, with parents -1, 0, 0 and 2.
void FileSendController::AddEntry(const QString &path, qint64 parent)
{
    const QFileInfo info(path);
    TFileTransferInfo entry;
    entry.Index = FEntries.size();
    entry.ParentIndex = parent;
    entry.Path = info.absoluteFilePath();
    entry.FileName = info.fileName().toUtf8();
    if (info.isDir()) {
        entry.Type = "D";
        // The folder must be in the list before its children are visited: their Index comes from
        // the list's size, and a parent always precedes what it contains.
        FEntries.append(entry);
        const qint64 self = entry.Index;
        QDir dir(entry.Path);
        const auto children = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                QDir::Name | QDir::DirsLast);
        // Links inside a folder are skipped, so a link back to a parent folder cannot make the
        // recursion endless.
        for (const QFileInfo &child : children)
            if (!child.isSymLink())
                AddEntry(child.absoluteFilePath(), self);
        return;
    }
    // Both sizes start equal; when the thread opens the file it replaces TransferSize with the
    // size of what it really reads, which differs for an encrypted copy. Type keeps its default,
    // which the thread must find empty or zero to treat the entry as a file.
    entry.Size = entry.TransferSize = info.size();
    FEntries.append(entry);
}

// Replaces the whole list. Each Index must equal the entry's position, because the peer asks for
// files by the Index it was sent.
void FileSendController::SetEntries(const QList<TFileTransferInfo> &entries)
{
    FEntries = entries;
}

void FileSendController::AddPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        if (QFileInfo::exists(path))
            AddEntry(path, -1);
}

void FileSendController::Start(const QString &msAddress, const QByteArray &windowKey, const QString &memo,
                               quint8 encryptType, const QByteArray &password)
{
    FMSAddress = msAddress;
    FMemo = memo;
    FEncryptType = encryptType;
    FPassword = password;
    SetStatus(Status::FileSession);
    if (!FMain.GetMSConnection(msAddress,
                               TCSocket_CT_MS::MKFLine(windowKey, QByteArray::number(encryptType), password))) {
        Fail(Failure::NoMessageServer, QStringLiteral("No message server for the file session"));
        return;
    }
    Expect();
}

void FileSendController::ReceiveMKF(const QByteArray &sessionCode)
{
    // A session code already held means a repeated answer; taking it would send the memo or the
    // first page twice.
    if (Ended() || !FSessionCode.isEmpty())
        return;
    FSessionCode = sessionCode;
    // A memo goes out first and the list waits for ReceiveSMF; without one the list starts at
    // once.
    if (!FMemo.trimmed().isEmpty() || FSendEmptyMemo) {
        FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort,
                                TCSocket_CT_MS::SMFLine(FSessionCode, FMemo.toUtf8()));
        Expect();
    } else {
        SendListPage(0);
    }
}

void FileSendController::ReceiveSMF()
{
    if (!Ended())
        SendListPage(0);
}

// Builds one page starting at from, which must not exceed the list's size. If PageEntries were
// 100, a list of 250 would give pages at 0, 100 and 200 with counts 100, 100 and 50. LastIndex
// counts within the page, so it is -1 for an empty list. NextIndex may point past the end, which
// ReceiveSLF takes as the end of the list.
QByteArray FileSendController::ListPageLine(const QByteArray &session, const QList<TFileTransferInfo> &entries,
                                            int from)
{
    TCSocket_CT_MS::FileListPage page;
    page.SessionCode = session;
    const int count = int(qMin<qsizetype>(PageEntries, entries.size() - from));
    page.LastIndex = count - 1;
    page.Count = count;
    page.NextIndex = from + PageEntries;
    for (int i = from; i < from + count; ++i) {
        const TFileTransferInfo &e = entries.at(i);
        page.Indexes << QByteArray::number(e.Index);
        page.ParentIndexes << QByteArray::number(e.ParentIndex);
        page.Types << e.Type;
        page.FileNames << e.FileName;
        page.Sizes << QByteArray::number(e.Size);
    }
    return TCSocket_CT_MS::SLFLine(page);
}

void FileSendController::SendListPage(int from)
{
    FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort, ListPageLine(FSessionCode, FEntries, from));
    Expect();
}

void FileSendController::ReceiveSLF(qint64 nextIndex)
{
    if (Ended() || FSessionCode.isEmpty())
        return;
    // Zero would start the list over and a negative index would read before it, so both count as
    // finished. The invitation goes out only after the last page has been answered.
    if (nextIndex < FEntries.size() && nextIndex > 0) {
        SendListPage(int(nextIndex));
        return;
    }
    SetStatus(Status::Invited);
    FMain.SendLAU("2", FPeerId, FileKind, QByteArray(), FSessionCode, QByteArray(), QByteArray());
    Expect();
}

// The peer's codes steer the direct path: 2 ends the file session, 4 makes this side listen and 5
// goes to the relay. FLeftSession is shared with BecomeListener so that EXF is sent once,
// whichever comes first.
void FileSendController::OnIPI(const QByteArray &code)
{
    if (code == "2" && !FLeftSession) {
        // The list is with the receiver: the file session is no longer needed.
        FLeftSession = true;
        FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort,
                                TCSocket_CT_MS::SessionLine("EXF", FSessionCode));
    } else if (code == "4")
        BecomeListener();
    else if (code == "5")
        StartRelay();
}

void FileSendController::OnCSP(const QByteArray &code)
{
    // With code 1 the socket this side connected becomes the thread's stream. There is no relay on
    // this path, hence the relay number 0.
    if (code == "1" && FDataClient && !FThread) {
        CreateThread(TSocketPeerStream::FromSocket(FDataClient.data()), false, true, 0);
    } else if (code == "2") {
        BecomeListener();
    }
}

void FileSendController::ConnectionNotAccepted()
{
    if (!Ended() && !FThread)
        StartRelay();
}

void FileSendController::DirectConnectFailed()
{
    // A failed connection swaps the roles: this side listens instead, and the relay follows only
    // if listening fails too.
    if (!Ended())
        BecomeListener();
}

void FileSendController::BecomeListener()
{
    if (Ended() || FThread)
        return;
    if (!FLeftSession) {
        FLeftSession = true;
        FMain.SendTextByBasToMS(FMSAddress, TCSocket_CT_MS::DefaultPort,
                                TCSocket_CT_MS::SessionLine("EXF", FSessionCode));
    }
    if (!Listen()) {
        // Neither side can be reached directly.
        SendIPI("5", QByteArray(), QByteArray(), QByteArray());
        StartRelay();
    }
}

void FileSendController::StartRelay()
{
    // Several paths lead here, such as code 5, a failed Listen or a peer that never connected;
    // FRelayAsked lets only the first one ask for a server.
    if (Ended() || FRelayAsked)
        return;
    FRelayAsked = true;
    StopThreadForRelay();
    SetStatus(Status::Relay);
    FMain.SendRGS(1, FSessionCode);
    Expect();
}

void FileSendController::ReceiveRGS(const QByteArray &code, const QByteArray &address)
{
    // Only the first answer to this side's own request counts; once a relay address is held, later
    // ones are ignored.
    if (Ended() || !FRelayAsked || !FRelayAddress.isEmpty())
        return;
    Settled();
    if (code != "10" || address.trimmed().isEmpty()) {
        // The peer is told before this side fails, so that it does not wait for a relay that will
        // not come.
        SendCGS("20", QByteArray(), QByteArray());
        Fail(Failure::NoRelayServer, QStringLiteral("No relay server (") + QString::fromUtf8(code) + QLatin1Char(')'));
        return;
    }
    // The peer is invited only when the relay has given this side its number, since the message
    // carries both the address and that number.
    JoinRelay(QString::fromUtf8(address).trimmed(), [this](qint32 number) {
        SendCGS("10", FRelayAddress.toUtf8(), QByteArray::number(number));
        Expect();
    });
}

void FileSendController::OnCGS(const QByteArray &code, const QByteArray &relayAddress, qint32 relayNumber,
                               bool numberValid)
{
    if (code == "21" || code == "20") {
        Fail(Failure::PeerRelayFailed, QStringLiteral("The peer cannot join the relay server"));
        return;
    }
    // The stream is moved into the thread below, so a repeated 10 stops here, as does an answer
    // naming another relay address.
    if (code != "10" || FThread || !FRelayStream || QString::fromUtf8(relayAddress).trimmed() != FRelayAddress)
        return;
    if (!numberValid) {
        SendCGS("21", QByteArray(), QByteArray());
        Fail(Failure::PeerRelayFailed, QStringLiteral("The peer sent no relay number"));
        return;
    }
    FPeerRelayNo = relayNumber;
    CreateThread(std::move(FRelayStream), true, true, relayNumber);
    SendCGS("11", FRelayAddress.toUtf8(), QByteArray::number(FMyRelayNo));
}

// Only builds the thread; ThreadReady starts it. The encryption settings must be in place before
// that, because a type other than 0 makes the thread read the encrypted copy from the temp folder
// instead of the source.
std::unique_ptr<TFileTransferThread> FileSendController::MakeThread(std::unique_ptr<TPeerStream> stream, bool relay,
                                                                    bool isClient)
{
    // The thread sums each file's CRC as it reads it.
    auto thread = std::make_unique<TFileSendTransferThread>(this, FEntries, relay, isClient, std::move(stream));
    thread->SetEncryptInfo(FEncryptType, QString::fromUtf8(FPassword), FTempFolder);
    return thread;
}

void FileSendController::ThreadReady()
{
    SetStatus(Status::Transferring);
    FThread->start();
}
