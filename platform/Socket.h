#pragma once
// A non-blocking TCP client on a dotted IPv4 address. Its events (connecting, connect, write
// readiness, read, disconnect, error) arrive on the thread that owns it, the main thread, through
// socket notifiers; sends are real non-blocking sends, so a send may take only part of the text
// or fail with EWOULDBLOCK, and the next write readiness is reported once room is back.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class QSocketNotifier;

namespace platform {

// The system's "try again later" answer of a non-blocking send, as lastError() reports it.
int wouldBlockError();
// The system's text for an error code.
QString socketErrorText(int code);

// The per-connection socket object: the part of a connection that the send queue and the
// connection's threads hold on to. One object lives as long as its client component, across
// reconnections, so its id names the connection for that whole time.
class StreamSocket
{
public:
    StreamSocket();
    virtual ~StreamSocket() = default;
    StreamSocket(const StreamSocket &) = delete;
    StreamSocket &operator=(const StreamSocket &) = delete;

    quint64 id() const { return id_; }

    // Both are safe on any thread; they describe the moment of the call.
    virtual bool hasHandle() const = 0;
    virtual bool isConnected() const = 0;

    // Main thread. Sends as much of data as the system takes at once and returns that count,
    // or -1 with lastError() set (wouldBlockError() when the system buffer is full).
    virtual qint64 sendBuf(const QByteArray &data) = 0;
    virtual int lastError() const = 0;
    // Main thread. What has arrived so far, at most ReadBudget bytes, so that one read event
    // never holds the main thread for long; the rest is reported by the next read event. Empty
    // when nothing has arrived.
    virtual QByteArray receiveText() = 0;
    static constexpr qsizetype ReadBudget = 1024 * 1024;
    // The peer's dotted address while connected, else empty.
    virtual QString remoteAddress() const = 0;

    // One user value per connection (a connection keeps its receive thread here); not owned.
    QObject *data() const { return data_; }
    void setData(QObject *value) { data_ = value; }

private:
    quint64 id_;
    QObject *data_ = nullptr;
};

class ClientSocket : public QObject
{
    Q_OBJECT
public:
    // Where an error happened, as the handler of OnError is told.
    enum class ErrorEvent { General, Send, Receive, Connect, Disconnect };

    using Event = std::function<void(ClientSocket &, StreamSocket &)>;
    // The handler may set code to 0 to mark the error handled; the socket is closed either way.
    using ErrorHandler = std::function<void(ClientSocket &, StreamSocket &, ErrorEvent, int &code)>;

    explicit ClientSocket(QObject *parent = nullptr);
    // Closes without calling any handler: the owner is being torn down.
    ~ClientSocket() override;

    QString address() const { return address_; }
    void setAddress(const QString &address) { address_ = address; }
    quint16 port() const { return port_; }
    void setPort(quint16 port) { port_ = port; }

    bool active() const;
    // Starts connecting to address:port. A bad address or a failing system call is reported
    // through OnError (event Connect) and leaves the component closed.
    void open();
    // Closes the connection; OnDisconnect runs when it was connected.
    void close();
    // While paused, no read events are reported and nothing is read, so the peer's sends stall
    // once the system buffers are full. Every new connection starts unpaused.
    void setReadPaused(bool paused);
    bool readPaused() const { return readPaused_; }
    // Bytes that arrived and wait to be read, at the moment of the call; 0 when closed.
    qint64 bytesWaiting() const;

    StreamSocket &socket();

    // TCP keep-alive on every connection this component opens: a peer that vanished without a
    // word (a half-open connection) is noticed after idle + interval * count seconds, also when
    // sent data waits for its acknowledgement.
    struct KeepAlive
    {
        int IdleSec = 0; // 0: keep-alive off
        int IntervalSec = 10;
        int Count = 3;
        // Read back only: how long sent data may stay unacknowledged before the connection ends.
        int UnacknowledgedMs = 0;
    };
    void setKeepAlive(const KeepAlive &keepAlive) { keepAlive_ = keepAlive; }
    // What the system holds for the open connection; IdleSec 0 when keep-alive is off or closed.
    KeepAlive activeKeepAlive() const;

    // Handlers, bound once by the owner. OnLookup never runs: addresses are dotted IPv4 only.
    Event OnLookup;
    Event OnConnecting;
    Event OnConnect;
    Event OnDisconnect;
    Event OnRead;
    Event OnWrite;
    ErrorHandler OnError;

private:
    class Connection;
    friend class Connection;

    void onWritable();
    void onReadable();
    void fail(ErrorEvent event, int code);
    void closeSocket(bool withEvents);
    void armWriteNotifier();
    void fire(const Event &handler);

    QString address_;
    quint16 port_ = 0;
    Connection *connection_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    bool opening_ = false; // connect() issued, outcome not known yet
    bool readPaused_ = false;
    KeepAlive keepAlive_;
};

} // namespace platform
