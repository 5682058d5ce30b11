#pragma once
// A connected TCP stream for a worker thread: whole reads and writes that block the worker (not
// the main thread), each bounded by a time-out, and a Shutdown that any thread may call to end a
// read or write the worker is blocked in. Built from a descriptor that a main-thread socket
// hands over, so a connection can be set up with events and then worked on by a thread.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>

class QTcpSocket;

namespace platform {

class BlockingStream
{
public:
    enum class Result { Ok, Timeout, Closed, Error };

    // Takes over the descriptor (closed by the destructor); prebuffered is what the previous
    // owner had already read and is returned first.
    explicit BlockingStream(qintptr descriptor, QByteArray prebuffered = QByteArray());
    ~BlockingStream();
    BlockingStream(const BlockingStream &) = delete;
    BlockingStream &operator=(const BlockingStream &) = delete;

    // Takes the connection of a connected main-thread socket: its descriptor is duplicated, the
    // bytes it already holds are carried over and the socket object is deleted. Null when the
    // socket is not connected.
    static BlockingStream *FromSocket(QTcpSocket *socket);

    // Reads what has arrived, at most max bytes, waiting up to timeoutMs (< 0: without limit)
    // for the first byte; got is the count read.
    Result ReadSome(char *buffer, qint64 max, int timeoutMs, qint64 &got);
    // Reads exactly n bytes into buffer; the time-out bounds each wait.
    Result ReadFull(char *buffer, qint64 n, int timeoutMs);
    Result WriteAll(const char *data, qint64 n, int timeoutMs);
    // Any thread: ends the connection both ways; blocked calls return Closed.
    void Shutdown();
    bool IsOpen() const { return !FShutdown.load(); }
    QString LastErrorText() const { return FErrorText; }
    // Bigger kernel buffers for bulk data.
    void SetBufferSizes(int bytes);

private:
    Result Wait(short events, int timeoutMs);

    int FFd = -1;
    QByteArray FPrebuffered;
    qsizetype FPrebufferedAt = 0;
    std::atomic<bool> FShutdown{false};
    QString FErrorText;
};

} // namespace platform
