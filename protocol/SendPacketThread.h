#pragma once
// The send queue of one server connection. Callers on any thread hand it complete frame texts;
// the thread keeps, per socket, the text still to be sent and writes it on the main thread (the
// socket may only be used there). A partial send keeps the rest at the front; a would-block send
// makes the whole entry wait 100 ms; text that has waited five minutes, or whose socket has
// closed, is thrown away. The thread sleeps on a condition while there is nothing it may send.

#include "platform/Socket.h"
#include "protocol/ThreadSupport.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class TLogger;

// One queued send.
struct TSendPacket
{
    platform::StreamSocket *Socket = nullptr; // not owned
    QByteArray Key;                           // names the socket; stamped when queued
    QByteArray Text;
    bool Cancelled = false;
};

// The text picked for one send step.
struct TRealSendPacket
{
    platform::StreamSocket *Socket = nullptr;
    QByteArray Key;
    QByteArray Text;
    quint64 Generation = 0; // of the stored entry it was taken from
};

// The pending text of one socket.
class TStoredSendPacket
{
public:
    TStoredSendPacket(platform::StreamSocket *socket, const QByteArray &key, const QByteArray &text,
                      const QDateTime &now);
    void AddPacket(const QByteArray &text, const QDateTime &now);

    platform::StreamSocket *Socket;
    QByteArray Key;
    QByteArray Text; // every byte not yet sent, in queue order
    QDateTime FirstStoreTime;
    QDateTime NextTryTime;
    bool WouldBlock = false;
    // Tells a closed connection's entry from a later one under the same key.
    quint64 Generation = 0;
};

// The store of one send thread: entries by key, and the keys in the order they came.
class TStoredSendPacketManager
{
public:
    // False (and nothing changes) for an empty key or a key already present.
    bool AddConnect(const QByteArray &key, std::unique_ptr<TStoredSendPacket> item);
    void DeleteConnect(const QByteArray &key);
    TStoredSendPacket *FindConnect(const QByteArray &key) const;

    const QByteArrayList &Keys() const { return keys_; }
    int Count() const { return int(items_.size()); }
    qint64 TotalSize() const;
    void Clear();

private:
    struct KeyHash
    {
        size_t operator()(const QByteArray &key) const { return qHash(key); }
    };
    std::unordered_map<QByteArray, std::unique_ptr<TStoredSendPacket>, KeyHash> items_;
    QByteArrayList keys_;
};

class TSendPacketThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int RetryDelayMs = 100;
    static constexpr qint64 MaxAgeMs = 300000;
    static constexpr int StatIntervalSec = 60;

    // Name is the connection's: "CT:DS", "CT:SS" or "CT:MS". When CreateSuspended the thread
    // starts with the first Push. Lives on the main thread, where its sends run.
    TSendPacketThread(bool CreateSuspended, const QString &Name, QObject *parent = nullptr);
    // Stops the thread (without waiting on the main thread) and frees everything queued.
    ~TSendPacketThread() override;

    QString Name() const { return name_; }
    // The traffic copy of every queued frame; none when null (not owned).
    void SetTrafficLogger(TLogger *logger) { traffic_ = logger; }
    void SetClock(ClockFn clock);
    void SetLog(LogFn log);

    // The key of a socket in the queue and the store.
    static QByteArray KeyOf(const platform::StreamSocket *socket);

    // The queue takes the record. Nothing is queued for an empty text or after Stop().
    void Push(std::unique_ptr<TSendPacket> Packet);
    void PushWithoutLog(std::unique_ptr<TSendPacket> Packet);
    // Drops what is queued for Socket (every socket when null) with its store entries.
    void CloseSocket(platform::StreamSocket *Socket);

    int QueueCount() const;
    int StoredSendPacketListCount() const;
    qint64 StoredSendPacketListPacketSize() const;
    void GetStoredList(QByteArrayList &List) const;

    // Main thread: ends the thread promptly, also while it waits for a send step.
    void Stop();

    // Runs on the main thread when bytes of a connected socket's stream were thrown away (too
    // old, or a failed send): the stream cannot go on without them, so the owner closes the
    // connection and its reconnection and not-acknowledged rules take over.
    std::function<void(platform::StreamSocket *)> OnStreamBroken;

protected:
    void run() override;

private:
    void Queue(std::unique_ptr<TSendPacket> packet, bool withLog);
    void ExecutePass();
    // The time the thread may sleep until: the earliest retry of a waiting entry, or none.
    bool NextWake(QDateTime &when) const;
    bool StoreNextQueued();
    // Broken: the socket whose stream lost bytes in this call, else null.
    bool GetStoredPacket(const QByteArray &Key, TRealSendPacket &Picked, platform::StreamSocket *&Broken);
    void BreakStream(platform::StreamSocket *socket);
    void SendPacket();
    void DeleteStoredPacket(const QByteArray &Key, qint64 Count, quint64 Generation);
    bool WouldBlockPacket(const QByteArray &Key);
    void LogStatistics();
    QString Prefix() const; // "(<name>)TSendPacketThread"
    QString EntryDetails(const TStoredSendPacket &entry, const QDateTime &nextTry) const;
    QDateTime Now() const;

    const QString name_;
    TLogger *traffic_ = nullptr;
    ClockFn clock_;
    LogFn log_;
    MainThreadSync sync_;

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool started_ = false;
    std::deque<std::unique_ptr<TSendPacket>> queue_;
    TStoredSendPacketManager store_;

    // Written before a send step and read after it; the step runs on the main thread.
    TRealSendPacket picked_;
    bool sentOK_ = false;
    bool wouldBlock_ = false;
    qint64 sentCount_ = 0;
    QString lastError_;

    quint32 sendCount_ = 0;
    qint64 sendSize_ = 0;
    QDateTime lastStatTime_;
    int passPause_ = 0;
    quint64 generation_ = 0; // guarded by lock_
    int sendPause_ = 0;
};
