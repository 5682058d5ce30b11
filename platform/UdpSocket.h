#pragma once
// A non-blocking IPv4 datagram socket. Readiness is reported on the owner's thread through socket
// notifiers, or, with ThreadEvent, arriving data is reported from a polling thread that waits in
// poll() on the socket and a wake-up descriptor.
//
// Port values are raw: the value is what a little-endian machine stores into the port field of a
// socket address without converting it, so it is the port number with its two bytes swapped
// (8520 is UDP port 18465). Peers and the relay speak the same values, so every port that enters
// or leaves this class is in that form.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace platform {

struct ThostAbout
{
    quint32 IP = 0;   // first octet in the lowest byte
    QString Name;     // looked-up name, "NO REVERSE DNS!", "reverse dns lookup error" or the given name
    QString IPText;   // dotted decimal
    QString Location; // the address given or received; "error" or "error receiving" on failure
    quint16 Port = 0; // raw value
};

quint16 RawPortToNumber(quint16 raw);
quint16 PortNumberToRaw(quint16 number);
// Four octets in decimal joined by ".", lowest byte first.
QString DottedAddress(quint32 ip);
// Whether text is an address a datagram can be sent to: four octets in decimal, nothing more (no
// host name is looked up).
bool IsDottedAddress(const QString &text);

// The socket error numbers the component reports, as the Berkeley-sockets family numbers them
// (10000 and up); errno values map onto them, others pass through unchanged.
int SocketErrorFromErrno(int error);
// The Berkeley text of such a number; "Not a WinSock error" for any other.
QString SocketErrorDescription(int code);
namespace SocketErrors {
constexpr int WouldBlock = 10035;
constexpr int MessageTooLong = 10040;
constexpr int AddressInUse = 10048;
} // namespace SocketErrors

class TNullUDPSocket : public QObject
{
    Q_OBJECT
public:
    // Where an error reported by readiness happened.
    enum class SelectEvent { Read, Write, OutOfBand, Accept, Connect, Close, Other };
    static QString SelectErrorMessage(SelectEvent event);

    using ErrorEvent = std::function<void(const QString &text, int code)>;
    using Event = std::function<void(TNullUDPSocket &)>;

    explicit TNullUDPSocket(QObject *parent = nullptr);
    ~TNullUDPSocket() override;

    // Without OnError an error is logged, never shown.
    ErrorEvent OnError;
    // A datagram waits. With ThreadEvent this runs on the polling thread.
    Event OnReceive;
    Event OnWriteReady;
    // Datagram sockets never see their peer close; kept for owners that bind it.
    Event OnCloseSocket;

    quint32 Port = 0;    // raw local port to bind (low 16 bits)
    QString BindAddress; // dotted local address to bind; empty: any
    bool ReverseDNS = false;
    int PacketSize = 512; // at most PacketSize - 1 bytes of a datagram are taken
    bool ThreadEvent = false;

    // Writing resolves the address into the component's own record; reading gives its dotted form.
    void SetLocation(const QString &location);
    QString Location() const { return host_.IPText; }
    const ThostAbout &Host() const { return host_; }
    int sendport() const { return host_.Port; }
    void setSendport(int port) { host_.Port = quint16(port); }

    // (Re)creates and binds the socket; false (with the error reported) when that fails.
    bool Open();
    // Stops the polling thread, waiting for it, then closes the socket.
    void Close();
    bool IsOpen() const { return fd_.load() >= 0; }
    // The raw port actually bound, 0 when closed.
    quint16 BoundPort() const;

    // Sends one datagram to a dotted address and raw port. Returns the bytes sent (also put into
    // length) or -1; LastError() then tells why. Would-block is not reported as an error: the
    // caller retries it.
    int SendTo(const QString &address, quint16 port, int &length, const char *data);
    int SendText(const QString &address, quint16 port, const QByteArray &data);
    // Per calling thread: the error of this thread's last failed SendTo or ReceiveFrom.
    static int LastError();

    // Takes one datagram of at most size - 1 bytes; size receives its length. A failure or a
    // longer datagram returns -1 with about.Location "error receiving".
    int ReceiveFrom(char *buffer, int &size, ThostAbout &about);
    QByteArray ReceiveText(ThostAbout &about);

    // Fills IP, IPText and Name from about.Location.
    void ResolveHost(ThostAbout &about) const;

    // The error path: an empty message gives the description of code, a message starting with
    // "+" is added to it in brackets, another message stands alone.
    void ReportError(int code, const QString &message = QString());

private:
    struct PollState;
    void startPolling();
    void stopPolling();
    void onReadable();
    void onWritable();
    void armWriteNotifier();
    void discardOne();

    std::atomic<int> fd_{-1};
    ThostAbout host_;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    std::shared_ptr<PollState> poll_;
    std::thread pollThread_;
};

} // namespace platform
