/*
 * Stands in for the file-transfer windows in tests: the code under test calls the TransferServices
 * operations, and the test afterwards reads the recorded lines and the public members. The
 * operations that return nothing only record. The find, address, peer and window-count queries
 * leave no line; they answer from members the test fills beforehand. The two add-receiver
 * operations also keep state, through the shared Add, and the session-count and close operations
 * take their answers from NextResult of RecordingCalls.
 */
#pragma once
// Recording fake of TransferServices: every call is noted as one line, the operation's name
// followed by its arguments (windows by their names, people by their ids). Its send windows
// keep their receivers with the limits of the real windows (one, or ten for one-to-many).

#include "FakeWindows.h"
#include "RecordingCalls.h"
#include "transfer/TransferServices.h"

#include <QHash>
#include <QTcpSocket>
#include <memory>
#include <vector>

class RecordingTransfer : public TransferServices, public RecordingCalls
{
public:
    // Open send-file windows (the class-wide count); every send window made adds one.
    int SendFiles = 0;
    // The test fills these maps itself. Creating a window does not enter it here, so a window made
    // by CreateSendFile for a session is still not found by that session until the test adds it.
    QHash<QByteArray, QWidget *> SendBySession, RecvBySession, SendByKey;
    QHash<QWidget *, QString> MSAddresses;
    // Holds the receiver ids of a window in the order they were added, without duplicates or empty
    // ids, because Add is the one place in the class that writes here.
    QHash<QWidget *, QByteArrayList> Receivers;
    // Set to false to play a window that cannot start; StartAsServer then returns false and does
    // not take the socket.
    bool StartResult = true;
    // Owns the sockets handed over by successful StartAsServer calls and deletes them together
    // with the fake.
    std::vector<std::unique_ptr<QTcpSocket>> Connections;
    FakeWindows Windows;

    // Nothing in the class lowers this count, so a test that plays a closed window has to lower
    // SendFiles itself.
    int SendFileWindowCount() override { return SendFiles; }
    // The parent widget is ignored and does not show in the recorded line; the same holds for the
    // other two create operations.
    QWidget *CreateSendFile(QWidget *, const QByteArray &session) override
    {
        ++SendFiles;
        QWidget *w = Windows.Make("TFrm_SendFile");
        Record("CreateSendFile", w, session);
        return w;
    }
    // A send window has room for one receiver: the first person gives 1, the same person again
    // still gives 1, and a different one gives -1. The call is recorded before Add decides, so a
    // refused receiver leaves a line too.
    int SendFileAddReceiver(QWidget *w, const TBuddyInfo &b) override
    {
        Record("SendFileAddReceiver", w, b.UID());
        return Add(w, b, 1);
    }
    void SendFileRefreshReceivers(QWidget *w) override { Record("SendFileRefreshReceivers", w); }
    // SendFiles stays as it is here; for a one-to-many window the count grows with each receiver
    // added in SendFile1NAddReceiver.
    QWidget *CreateSendFile1N(QWidget *) override
    {
        QWidget *w = Windows.Make("TFrm_SendFile1N");
        Record("CreateSendFile1N", w);
        return w;
    }
    int SendFile1NAddReceiver(QWidget *w, const TBuddyInfo &b, bool checkLimit) override
    {
        Record("SendFile1NAddReceiver", w, b.UID(), checkLimit);
        // Read with value(), which gives an empty list for an unknown window. It must come before
        // Add, which changes the list, or the comparison below could not tell a new receiver from
        // a repeated one.
        const qsizetype before = Receivers.value(w).size();
        // With checkLimit an eleventh person gets -1; without it the room of -1 means no limit.
        const int count = Add(w, b, checkLimit ? 10 : -1);
        // True only for a person really added. With three receivers a fourth gives 4 > 3 and
        // counts, a repeated one gives 3 and does not, and a refusal gives -1.
        if (count > before)
            ++SendFiles; // one hidden send-file window per receiver
        return count;
    }
    void SendFile1NRefreshReceivers(QWidget *w) override { Record("SendFile1NRefreshReceivers", w); }
    void SendFile1NAddFiles(QWidget *w, const QStringList &paths) override
    {
        Record("SendFile1NAddFiles", w, paths.join(QLatin1Char('|')));
    }
    QWidget *CreateRecvFile(QWidget *, const QByteArray &session) override
    {
        QWidget *w = Windows.Make("TFrm_RecvFile");
        Record("CreateRecvFile", w, session);
        return w;
    }
    void RecvFileSetSender(QWidget *w, const TBuddyInfo &b) override
    {
        Record("RecvFileSetSender", w, b.UID(), b.Name(), b.StatusCode());
    }
    void ShowForeground(QWidget *w) override { Record("ShowForeground", w); }
    void ShowNoActivate(QWidget *w) override { Record("ShowNoActivate", w); }

    void SendFileShowStored(QWidget *w, const QString &memo, const QStringList &paths) override
    {
        Record("SendFileShowStored", w, memo, paths.join('|'));
    }
    void RecvFileShowStored(QWidget *w, const QString &memo, const QList<TFileTransferInfo> &files) override
    {
        // Each file becomes name:size and the rows are joined by a bar, so a.txt of 5 bytes and
        // b.txt of 7 are recorded as a.txt:5|b.txt:7. An empty list gives an empty last argument.
        QStringList rows;
        for (const TFileTransferInfo &f : files)
            rows << QString::fromUtf8(f.FileName) + ':' + QString::number(f.Size);
        Record("RecvFileShowStored", w, memo, rows.join('|'));
    }
    // An unknown code gives a null pointer, and value() adds no entry to the map; the other
    // lookups by session or key work alike.
    QWidget *SendFileFindBySessionCode(const QByteArray &code) override { return SendBySession.value(code); }
    QWidget *RecvFileFindBySessionCode(const QByteArray &code) override { return RecvBySession.value(code); }
    QWidget *SendFileFindByKey(const QByteArray &key) override { return SendByKey.value(key); }
    QString SendFileMSAddress(QWidget *w) override { return MSAddresses.value(w); }
    // Every recorded file window's peer is DefaultPeer unless Peers names another.
    QHash<QWidget *, QByteArray> Peers;
    QByteArray DefaultPeer = "org.lee";
    // The default applies only to a window without an entry; an empty id stored in Peers is
    // returned as empty.
    QByteArray FileWindowPeerId(QWidget *w) override { return Peers.value(w, DefaultPeer); }

    void FileStep(QWidget *w, TFileStep step) override { Record("FileStep", w, step); }
    void TryDirectConnect(QWidget *w, const QByteArray &addresses, const QByteArray &outside, int port) override
    {
        Record("TryDirectConnect", w, addresses, outside, port);
    }
    // A window that starts takes the connection.
    bool StartAsServer(QWidget *w, QTcpSocket *connection) override
    {
        Record("StartAsServer", w);
        // Ownership follows the result: on true the socket belongs to Connections and the caller
        // must not delete it, on false it stays with the caller.
        if (StartResult)
            Connections.emplace_back(connection);
        return StartResult;
    }
    void SendFileConnectRelayServer(QWidget *w, const QByteArray &code, const QByteArray &address) override
    {
        Record("SendFileConnectRelayServer", w, code, address);
    }
    void StartSendByRelay(QWidget *w, const QByteArray &address, const QByteArray &number) override
    {
        Record("StartSendByRelay", w, address, number);
    }
    void RecvFileConnectRelayServer(QWidget *w, const QByteArray &address, const QByteArray &number) override
    {
        Record("RecvFileConnectRelayServer", w, address, number);
    }
    void StartReceiveByRelay(QWidget *w, const QByteArray &address, const QByteArray &number) override
    {
        Record("StartReceiveByRelay", w, address, number);
    }
    void MakeFileSession(QWidget *w, quint8 kind, const QByteArray &code, const QString &ms) override
    {
        Record("MakeFileSession", w, kind, code, ms);
    }
    void EnterFileSession(QWidget *w, const QString &ms) override { Record("EnterFileSession", w, ms); }
    void ReceiveMKF(QWidget *w, const QByteArray &session) override { Record("ReceiveMKF", w, session); }
    void ReceiveSMF(QWidget *w) override { Record("ReceiveSMF", w); }
    void ReceiveSLF(QWidget *w, qint64 next) override { Record("ReceiveSLF", w, next); }
    void ReceiveERF(QWidget *w, const QByteArray &v1, const QByteArray &v2, const QByteArray &v3) override
    {
        Record("ReceiveERF", w, v1, v2, v3);
    }
    void ReceiveRMF(QWidget *w, const QByteArray &memo) override { Record("ReceiveRMF", w, memo); }
    // The file info is left out of the recorded line, so a test sees only the code, the next
    // position, the count and the index.
    void ReceiveRLF(QWidget *w, const QByteArray &code, const TFileTransferInfo &, qint64 next, int count,
                    int index) override
    {
        Record("ReceiveRLF", w, code, next, count, index);
    }

    // The answer is independent of SendFiles and of the session maps: a test that expects a
    // certain number has to provide it through RecordingCalls.
    int SendFileActiveSessionCount() override
    {
        Record("SendFileActiveSessionCount");
        return NextResult();
    }
    int RecvFileActiveSessionCount() override
    {
        Record("RecvFileActiveSessionCount");
        return NextResult();
    }
    int SendFileCloseByMSConnection(const QString &address, quint16 port) override
    {
        Record("SendFileCloseByMSConnection", address, port);
        return NextResult();
    }
    int RecvFileCloseByMSConnection(const QString &address, quint16 port) override
    {
        Record("RecvFileCloseByMSConnection", address, port);
        return NextResult();
    }

private:
    // Returns the window's receiver count after the call, or -1 when there is no room. A negative
    // room means no limit.
    int Add(QWidget *w, const TBuddyInfo &b, qsizetype room)
    {
        QByteArrayList &list = Receivers[w];
        // Checked before the room, so a repeated person or an empty id gets the unchanged count
        // even when the window is full, not -1.
        if (b.UID().isEmpty() || list.contains(b.UID()))
            return int(list.size());
        if (room >= 0 && list.size() >= room)
            return -1;
        list << b.UID();
        return int(list.size());
    }
};
