#pragma once
// Two transfer threads joined by a socket pair, or one thread and a scripted peer on the test's
// own thread, over the test's temporary folders.

#include "TransferFixture.h"
#include "platform/BlockingStream.h"
#include "transfer/FileTransferThread.h"

#include <QRandomGenerator>
#include <sys/socket.h>

inline std::unique_ptr<TPeerStream> StreamOfDescriptor(int fd)
{
    return std::make_unique<TSocketPeerStream>(std::make_unique<platform::BlockingStream>(fd));
}

inline QByteArray RandomBytes(qint64 size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        b[i] = char(gen.generate());
    return b;
}

// One entry of a listing: a relative path, and the bytes of a file (no bytes and folder true for
// a folder). A file may start with a hole of zero bytes that takes no room on the disk.
struct ListedEntry
{
    QString Name;
    QByteArray Bytes;
    bool Folder = false;
    qint64 Hole = 0;
};

// Writes bytes after a hole of that many zero bytes.
inline void WriteFileAfterHole(const QString &path, qint64 hole, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(hole) && f.seek(hole));
    f.write(bytes);
}

class PeerTransferTest : public TransferTest
{
protected:
    QString src() const { return path(QStringLiteral("src")); }
    QString dst() const { return path(QStringLiteral("dst")); }

    // Writes the entries under src and lists them; target true gives the receiver's paths.
    QList<TFileTransferInfo> List(const QList<ListedEntry> &entries, bool target, bool writeFiles = true)
    {
        QList<TFileTransferInfo> list;
        for (const ListedEntry &e : entries) {
            TFileTransferInfo info;
            info.Index = list.size();
            info.ParentIndex = -1;
            info.Type = e.Folder ? QByteArray("D") : QByteArray();
            info.FileName = QFileInfo(e.Name).fileName().toUtf8();
            info.Size = e.Hole + e.Bytes.size();
            info.TransferSize = info.Size;
            info.Path = (target ? dst() : src()) + QLatin1Char('/') + e.Name;
            if (!target && writeFiles) {
                if (e.Folder)
                    QDir().mkpath(info.Path);
                else
                    WriteFileAfterHole(info.Path, e.Hole, e.Bytes);
            }
            list.append(info);
        }
        return list;
    }

    // Runs both threads to their end.
    void Run(const QList<ListedEntry> &entries, bool relay, std::function<void(TFileRecvTransferThread &)> setUp = {},
             std::function<void(TFileSendTransferThread &)> setUpSend = {})
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        send = std::make_unique<TFileSendTransferThread>(&owner, List(entries, false), relay, true,
                                                         StreamOfDescriptor(fds[0]));
        recv = std::make_unique<TFileRecvTransferThread>(&owner, List(entries, true), relay, false,
                                                         StreamOfDescriptor(fds[1]));
        send->SetRelayNumbers(1, 2);
        recv->SetRelayNumbers(2, 1);
        send->OnProgress = [this](const TTransferProgress &p) { sendProgress.append(p); };
        recv->OnFileState = [this](int state, int index) { fileStates.append({index, state}); };
        if (setUp)
            setUp(*recv);
        if (setUpSend)
            setUpSend(*send);
        send->start();
        recv->start();
        ASSERT_TRUE(WaitUntil([&] { return send->isFinished() && recv->isFinished(); }, 60000));
        Serve(20);
    }

    // Every log line written so far.
    QByteArray AllLogs()
    {
        TLogThread::Flush();
        QByteArray logs;
        for (const QString &f : FilesUnder(path(QStringLiteral("data/LOG"))))
            logs += ReadFile(path(QStringLiteral("data/LOG/")) + f);
        return logs;
    }

    // The final states posted by each side.
    QList<qintptr> States(quint8 side) const
    {
        QList<qintptr> states;
        for (const auto &m : owner.Of(TFileTransferThread::WM_FILETRANSFER_STATE))
            if (m.LParam == side)
                states.append(m.WParam);
        return states;
    }

    std::unique_ptr<TFileSendTransferThread> send;
    std::unique_ptr<TFileRecvTransferThread> recv;
    QList<TTransferProgress> sendProgress;
    QList<QPair<int, int>> fileStates;
};

// The sending side played by the test: it answers the receiving thread record by record.
class ScriptedSender
{
public:
    ScriptedSender(bool relay, int fd)
        : Relay(relay)
        , Stream(fd)
    {}
    // The next record from the receiver; false when the connection ended or nothing came.
    bool Read(TPeerRecord &record)
    {
        return Stream.ReadFull(record.Bytes().data(), record.Size(), 3000) == platform::BlockingStream::Result::Ok;
    }
    void Write(const char *command, qint32 index, const QByteArray &text)
    {
        TPeerRecord record(Relay);
        record.SetHeader(2, command, index);
        record.SetText(text);
        Stream.WriteAll(record.Bytes().constData(), record.Size(), 3000);
    }
    bool Relay;
    platform::BlockingStream Stream;
};
