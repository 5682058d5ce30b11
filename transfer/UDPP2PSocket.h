#pragma once
// One UDP path between two messengers for one media stream. Set-up tries the addresses the peers
// announce (the caller probes the answerer, then the reverse), then the public endpoints both
// learn from the router (hole punching), and finally relays through the router. Set-up commands
// travel through the owner (the chat session carries them to the other peer's owner); once
// connected the path carries numbered data frames, optionally acknowledged and resent, and
// keep-alives.
//
// Port values are raw, as platform/UdpSocket.h describes; peers and the router speak them so.
// Timers and events run on the owner's thread. With UseThread only OnData is delivered on the
// socket's polling thread (the voice path wants it without a hop through the event loop).

#include "platform/UdpSocket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QTimer;

class TUDPP2PSocket : public QObject
{
    Q_OBJECT
public:
    // Signalling commands, sent as "%.4d" with their fields joined by TAB.
    enum Command {
        Cmd_Offer = 1001,            // initiator: address, port, data sync ("-1" / "0")
        Cmd_Answer = 2001,           // answerer: address, port or "-1"
        Cmd_AnswererReached = 1002,  // initiator got 2003
        Cmd_ProbeInitiator = 1004,   // initiator heard no 2003
        Cmd_InitiatorReached = 2002, // answerer got 1005
        Cmd_AskRouterA = 2005,       // answerer heard no 1005
        Cmd_AskRouterB = 1008,       // initiator had no router answer
        Cmd_InitiatorPublic = 1006,  // public address, port
        Cmd_AnswererPublic = 2006,   // public address, port
        Cmd_NoRouterAnswer = 2007,
        Cmd_PublicReachedA = 2009, // answerer got 1007
        Cmd_PublicReachedB = 1010, // initiator got 2010
        Cmd_Relay = 1011,
        Cmd_Cannot = 1012,
        Cmd_InitiatorStop = 1013,
        Cmd_AnswererStop = 2011,
    };
    // Datagrams: four ASCII digits, then the payload.
    enum Datagram {
        Dg_ProbeAnswerer = 1003,
        Dg_AnswererReply = 2003,
        Dg_ProbeInitiator = 2004,
        Dg_InitiatorReply = 1005,
        Dg_PublicProbeA = 2008,
        Dg_PublicReplyA = 1007,
        Dg_PublicProbeB = 1009,
        Dg_PublicReplyB = 2010,
        Dg_Router = 3001,  // request (empty) or answer (address 4 bytes, port 2 bytes)
        Dg_Data = 3002,    // sequence, length, data
        Dg_Relayed = 3003, // peer public address and port, then a data frame
        Dg_KeepAlive = 3004,
        Dg_Ack = 3005,
        Dg_RelayedAck = 3006, // peer public address and port
    };

    using CommandEvent = std::function<void(TUDPP2PSocket &Sender, const QString &Command, const QString &Data)>;
    using Event = std::function<void(TUDPP2PSocket &Sender)>;
    using DataEvent = std::function<void(const platform::ThostAbout &HostAbout, const QByteArray &ReceiveData)>;
    using ErrorEvent = std::function<void(const QString &text, int code)>;

    // The waits of the path; tests shorten them.
    struct Timing
    {
        int HandshakeMs = 1000;
        int ResendMs = 100;
        int MaxResends = 50; // then the path counts as lost
        int SendTries = 100; // sends that meet a full buffer are retried after 1 ms
    };

    explicit TUDPP2PSocket(QObject *parent = nullptr);
    ~TUDPP2PSocket() override;

    CommandEvent OnSendCommand;
    CommandEvent OnRecvCommand;
    Event OnConnect;
    Event OnCannot;
    Event OnDisconnect;
    DataEvent OnData;

    quint16 SrcPort = 0; // first local port to try; after binding, the bound port
    quint16 RouterPort = 0;
    QString SrcAddress; // own address announced to the peer
    QString RouterAddress;
    bool IsSender = false;
    int PacketSize = 2048;
    bool UseThread = false;
    bool KeepAlive = true;
    int KeepAliveInterval = 10000;
    bool UseDataSync = false;
    QString BindAddress; // local address the socket binds; empty: any

    // Socket errors go here; without a handler they are logged.
    void SetErrorHandler(ErrorEvent handler) { errorHandler_ = std::move(handler); }
    void SetTiming(const Timing &timing) { timing_ = timing; }

    // true starts the set-up when not connected; false stops a connected path or cancels a
    // set-up under way (the peer is told either way).
    bool Active() const { return connected_.load(); }
    void SetActive(bool active);
    bool Connected() const { return connected_.load(); }
    int ConnectionMode() const { return mode_.load(); }
    bool SettingUp() const { return settingUp_; }

    // A signalling command from the other peer. Always false.
    bool ReceiveCommand(const QString &Command, const QString &Data);

    // Sends one data frame; with UseDataSync frames go one at a time and wait for their
    // acknowledgement in order.
    void SendData(const QByteArray &data);
    void SendData(const char *buffer, int length) { SendData(QByteArray(buffer, length)); }
    // With UseDataSync: a frame still waits for its acknowledgement, or frames wait behind it.
    bool SendPending() const { return UseDataSync && (!ready_ || !queued_.isEmpty()); }

    // One datagram as the socket delivered it (the socket calls it; fuzz tests feed it too).
    void HandleDatagram(const QByteArray &datagram, const platform::ThostAbout &from);

    // Byte helpers of the payloads: an IPv4 address as 4 bytes (an octet that is not a number
    // gives 0), a 16-bit value high byte first.
    static QByteArray AddressBytes(const QString &dotted);
    static QByteArray WordBytes(quint16 value);

private:
    struct Endpoint
    {
        QString Address;
        quint16 Port = 0;
        bool operator==(const Endpoint &) const = default;
    };

    // Set-up (UDPP2PSocket.cpp).
    void Start();
    void Stop();
    bool BindLocalPort();
    void Signal(int code, const QStringList &fields = {});
    void HandleCommand(int code, const QStringList &fields);
    void OnHandshakeTimer();
    void ArmHandshake(int stage);
    void AskRouter();
    void EnterConnected(int mode);
    void Cannot();
    void Shutdown(); // timers off, socket closed, not connected
    void OnSocketError(const QString &text, int code);
    Endpoint Peer() const;
    void SetPeer(const Endpoint &peer);
    Endpoint Router() const { return {RouterAddress, RouterPort}; }
    static quint16 PortField(const QString &text);

    // Datagrams and data (UDPP2PSocketData.cpp).
    void OnSocketReceive();
    void HandleSetupDatagram(int code, const QByteArray &payload, const Endpoint &from);
    bool SetupExpected(int code, const Endpoint &from);
    bool FromPublicPeer(const Endpoint &from);
    void Ignore(int code, const Endpoint &from, const char *why);
    void HandleDataFrame(const QByteArray &payload, const platform::ThostAbout &from);
    void HandleAck();
    void SendFrame();
    void OnResendTimer();
    void OnKeepAliveTimer();
    void SendDatagram(int code, const QByteArray &payload, const Endpoint &to);

    platform::TNullUDPSocket *socket_;
    QTimer *handshakeTimer_;
    QTimer *keepAliveTimer_;
    QTimer *resendTimer_;
    ErrorEvent errorHandler_;
    Timing timing_;

    // Read by the polling thread: guarded by stateMutex_ (the atomics stand alone).
    mutable std::mutex stateMutex_;
    std::atomic<bool> connected_{false};
    std::atomic<int> mode_{0};
    Endpoint peer_;
    Endpoint peerPublic_;
    int lastReceivedSequence_ = 0;

    std::atomic<int> ignored_{0}; // datagrams dropped as not from the partner, for the log

    // Owner's thread only.
    bool settingUp_ = false;
    Endpoint announced_; // the partner's own endpoint from its offer or answer
    Endpoint prober_;    // the first public probe heard before the partner's public endpoint was told
    int stage_ = 0;
    Endpoint ownPublic_;
    bool ownPublicKnown_ = false;
    bool peerPublicKnown_ = false;
    std::atomic<bool> binding_{false};
    QString lastBindError_;
    int sendSequence_ = 0;
    bool ready_ = true;
    QByteArray pending_;
    QList<QByteArray> queued_;
    int resends_ = 0;
};
