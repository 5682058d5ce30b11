#pragma once
// The router of the UDP call paths (raw port value 8522, UDP port 18977): it tells a requester
// the endpoint it sees (3001), forwards relayed frames and acknowledgements (3003, 3006) to the
// endpoint named in their first 6 payload bytes without those bytes, and accepts keep-alives
// (3004). Ports in payloads are raw values, high byte first, as the messengers speak them.
//
// With stand-in endpoints on, each requester is told a public endpoint on the router's own
// address that nothing listens on; forwarding maps it back to the real one. Direct probes to it
// fail, so two messengers end up relaying through the router.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace testserver {

class UdpRouter : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultRawPort = 8522;

    explicit UdpRouter(QString address, quint16 rawPort = DefaultRawPort, QObject *parent = nullptr);
    ~UdpRouter() override;

    bool Listen();
    QString Error() const { return error_; }
    QString Address() const { return address_; }
    quint16 RawPort() const { return rawPort_; }

    void SetStandInEndpoints(bool on) { standIn_ = on; }
    // Off: requests are not answered (a router that cannot be reached).
    void SetAnswering(bool on) { answering_ = on; }

    int KeepAlives() const { return keepAlives_; }
    int Forwarded() const { return forwarded_; }

private:
    struct Endpoint
    {
        QHostAddress Address;
        quint16 Port = 0; // real port number
        bool operator==(const Endpoint &) const = default;
    };
    friend size_t qHash(const Endpoint &e, size_t seed) { return qHash(e.Address, seed) ^ e.Port; }

    void Read();
    void Answer(const Endpoint &requester);
    void Forward(const QByteArray &code, const QByteArray &payload);

    const QString address_;
    const quint16 rawPort_;
    QUdpSocket *socket_;
    bool standIn_ = false;
    bool answering_ = true;
    QHash<Endpoint, Endpoint> standInToReal_;
    QHash<Endpoint, Endpoint> realToStandIn_;
    quint16 nextStandInPort_ = 30001;
    int keepAlives_ = 0;
    int forwarded_ = 0;
    QString error_;
};

} // namespace testserver
