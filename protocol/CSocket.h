#pragma once
// One connection of the messenger to one of its servers: a non-blocking client socket, a send
// queue thread through which every outgoing text goes, and five timers that bound connecting and
// logging in, retry a server that does not answer and send keep-alive pings. It builds the frames
// the application sends and posts what must reach the user interface to the main window. The
// dispatch, session and message server links derive from it and add the receive thread.

#include "platform/Socket.h"
#include "protocol/ThreadSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QTimer;
class TSendPacketThread;
class TCPacketThread;
class TMsgPacketData;
class TDatPacketData;
class TBotPacketRecv;

// Window messages posted to the main window (WM_APP based numbers).
inline constexpr quint32 WM_SOCKET_RESULT = 38718;   // wParam code; payload the text (QString)
inline constexpr quint32 WM_SOCKET_COMMAND = 38719;  // payload TSocketCommand
inline constexpr quint32 WM_SOCKET_INFO = 38720;     // payload TSocketInfo
inline constexpr quint32 WM_RECV_MSG_PACKET = 38722; // payload TRecvMsgPacket
inline constexpr quint32 WM_RECV_DAT_PACKET = 38723; // payload std::shared_ptr<TDatPacketData>
inline constexpr quint32 WM_RECV_BOT_PACKET = 38724; // payload std::shared_ptr<TBotPacketRecv>

class TCSocket;

struct TSocketCommand
{
    QPointer<TCSocket> Connection; // null once the connection is gone
    QString Command;               // "FREE", "DISCONNECT" or a message-server address
};

struct TSocketInfo
{
    QString Caption;
    QString Text;
};

struct TRecvMsgPacket
{
    std::shared_ptr<TMsgPacketData> Data;
    QVariant Source; // names the delivering message server
};

class TCSocket : public QObject
{
    Q_OBJECT
public:
    using Notify = std::function<void(TCSocket *)>;

    static constexpr int ReconnectMs = 5000;
    static constexpr int RetryMs = 2000;
    static constexpr int MaxAttempts = 5;
    // A server that vanished (network gone, no FIN) is noticed within about a minute and a half,
    // without any change to what the protocol sends.
    static constexpr platform::ClientSocket::KeepAlive ServerKeepAlive{60, 10, 3};

    // Name is "CT:DS", "CT:SS" or "CT:MS"; every server link passes 5000 and 30000.
    TCSocket(QObject *MainForm, int ConnectLimitMs, int LoginLimitMs, const QString &Name);
    ~TCSocket() override;

    // The PNG and VRF frames, built once at program start with the deployment's identification
    // text, before any connection exists.
    static void InitPrebuiltFrames(const QByteArray &IdentificationText);
    static QByteArray PngFrame();
    static QByteArray VrfFrame();

    QString Name() const { return name_; }
    QString ClassName() const;
    QString Address() const;
    void SetAddress(const QString &Address);
    quint16 Port() const;
    void SetPort(quint16 Port);

    void ConnectByAddress(const QString &Address, quint16 Port);
    void Connect();
    void ReConnect();
    virtual void Disconnect();

    // 0 when queued, -1 when the connection cannot send yet (not connected, or no receive thread).
    int SendText(const QByteArray &Text);
    int SendTextByBas(const QByteArray &Text, qint32 CipherType);
    int SendTextByBASByICP(const QByteArray &FromID, const QByteArray &ToID, const QByteArray &Text, qint32 CipherType,
                           bool AllowEmptyTo);

    void SetPingTime(int IntervalMs, bool Enabled);
    void SetLastPingTime(const QDateTime &Time) { lastPingTime_ = Time; }
    QDateTime LastPingTime() const { return lastPingTime_; }

    // Any thread.
    void PostResultMessage(int Code, const QString &Text) const;
    void PostSocketCommand(TCSocket *Connection, const QString &Command) const;
    void PostInfoMessage(const QString &Caption, const QString &Text) const;
    void PostMsgPacket(std::shared_ptr<TMsgPacketData> Data, const QVariant &Source) const;
    void PostDatPacket(std::shared_ptr<TDatPacketData> Data) const;
    void PostBotPacket(std::shared_ptr<TBotPacketRecv> Packet) const;

    virtual void SetConnectSuccess(bool Value);
    virtual void SetLoginSuccess(bool Value);
    bool ConnectSuccess() const { return connectSuccess_; }
    bool LoginSuccess() const { return loginSuccess_; }
    bool Writable() const { return writable_; }
    int AttemptCount() const { return attemptCount_; }

    // Tests shorten the retry and reconnect delays.
    void SetTimerIntervals(int ReconnectIntervalMs, int RetryIntervalMs);
    void SetLog(LogFn log);

    platform::ClientSocket &ClientSocket() { return *clientSocket_; }
    TSendPacketThread &SendThread() { return *sendThread_; }
    // The receive thread kept in the socket object, or null.
    TCPacketThread *RecvThread() const;
    // Main thread: reads what has arrived now, as its read event would (nothing while reading is
    // paused), for an end that must not leave it unread whichever event comes first.
    void ReadWhatArrived();
    // What arrived and is not handed over yet: bytes waiting in the open connection, or texts
    // its receive thread holds or still hands to the main thread.
    bool HoldsUnread() const;

    bool AutoReconnect = false;
    int TryCount = 0; // the owner's count of connect requests
    Notify OnConnectFail;
    Notify OnLoginFail;

protected:
    virtual void OnReconnectTimer();
    virtual void OnRetryTimer();
    virtual void ConnectLimit();
    virtual void LoginSuccessLimit();
    virtual void OnCSocketConnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    virtual void OnCSocketConnecting(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    // Ends the receive thread, drops every queued send, arms the reconnect when asked to.
    virtual void OnCSocketDisconnect(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    virtual void OnCSocketError(platform::ClientSocket &Sender, platform::StreamSocket &Socket,
                                platform::ClientSocket::ErrorEvent ErrorEvent, int &ErrorCode);
    virtual void OnCSocketLookup(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    virtual void OnCSocketRead(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    virtual void OnCSocketWrite(platform::ClientSocket &Sender, platform::StreamSocket &Socket);
    virtual void OnPingTimer();

    // For the server links. Keeps thread in the socket object (closes the socket when null).
    void AttachRecvThread(platform::StreamSocket &Socket, TCPacketThread *Thread);
    // Reads what arrived and hands it to the receive thread, with the traffic copy under kind.
    void ReadIntoRecvThread(platform::StreamSocket &Socket, const QString &TrafficKind);
    // Sends "HLO NORM" with three empty arguments once per connection.
    void SendGreetingOnce();
    void StopRecvThread(platform::StreamSocket &Socket);
    void Log(const QString &kind, const QString &text) const { log_(kind, text); }

private:
    int Queue(const QByteArray &frame, const char *operation);
    bool CanSend() const;
    void StopConnectionTimers(bool includeReconnect);
    void Reopen();

    QObject *mainForm_;
    const QString name_;
    LogFn log_;
    std::unique_ptr<TSendPacketThread> sendThread_;
    platform::ClientSocket *clientSocket_;
    QTimer *tmReconnect_;
    QTimer *tmRetry_;
    QTimer *tmConnectLimit_;
    QTimer *tmLoginLimit_;
    QTimer *tmPing_;
    int attemptCount_ = 0;
    bool connectSuccess_ = false;
    bool loginSuccess_ = false;
    bool writable_ = false;
    QDateTime lastPingTime_;
};

Q_DECLARE_METATYPE(TSocketCommand)
Q_DECLARE_METATYPE(TSocketInfo)
Q_DECLARE_METATYPE(TRecvMsgPacket)
