#include "testserver/UdpRouter.h"

#include "platform/UdpSocket.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace testserver {

namespace {

// Gives the six bytes that Forward reads back: four of address, two of raw port, high byte first.
// Port 18977 is raw 8522 (0x214A) and goes out as 21 4A.
QByteArray EndpointBytes(const QHostAddress &address, quint16 port)
{
    const quint32 ip = address.toIPv4Address();
    const quint16 raw = platform::PortNumberToRaw(port);
    QByteArray bytes;
    bytes.append(char(ip >> 24)).append(char(ip >> 16)).append(char(ip >> 8)).append(char(ip));
    bytes.append(char(raw >> 8)).append(char(raw & 0xFF));
    return bytes;
}

} // namespace

UdpRouter::UdpRouter(QString address, quint16 rawPort, QObject *parent)
    : QObject(parent)
    , address_(std::move(address))
    , rawPort_(rawPort)
    , socket_(new QUdpSocket(this))
{
    connect(socket_, &QUdpSocket::readyRead, this, &UdpRouter::Read);
}

UdpRouter::~UdpRouter() = default;

bool UdpRouter::Listen()
{
    if (socket_->bind(QHostAddress(address_), platform::RawPortToNumber(rawPort_)))
        return true;
    error_ = QStringLiteral("UDP router on %1: %2").arg(address_, socket_->errorString());
    return false;
}

void UdpRouter::Read()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(65536);
        const QByteArray data = datagram.data();
        if (data.size() < 4)
            continue;
        const QByteArray code = data.left(4);
        // Rebuilding the address from its IPv4 value gives one form for each sender, so an
        // IPv4-mapped IPv6 address finds the same table entry.
        const Endpoint sender{QHostAddress(datagram.senderAddress().toIPv4Address()), quint16(datagram.senderPort())};
        if (code == "3001") {
            if (answering_)
                Answer(sender);
        } else if (code == "3003" || code == "3006") {
            Forward(code, data.mid(4));
        } else if (code == "3004") {
            ++keepAlives_;
        }
    }
}

void UdpRouter::Answer(const Endpoint &requester)
{
    Endpoint told = requester;
    if (standIn_) {
        if (!realToStandIn_.contains(requester)) {
            const Endpoint standIn{QHostAddress(address_), nextStandInPort_++};
            realToStandIn_.insert(requester, standIn);
            standInToReal_.insert(standIn, requester);
        }
        told = realToStandIn_.value(requester);
    }
    socket_->writeDatagram("3001" + EndpointBytes(told.Address, told.Port), requester.Address, requester.Port);
}

void UdpRouter::Forward(const QByteArray &code, const QByteArray &payload)
{
    // Too short to hold an endpoint: dropped and not counted.
    if (payload.size() < 6)
        return;
    // Going through quint8 matters where char is signed: a byte of 0xC0 would otherwise spread its
    // sign over the higher bits.
    const quint32 ip = quint32(quint8(payload[0])) << 24 | quint32(quint8(payload[1])) << 16 |
                       quint32(quint8(payload[2])) << 8 | quint32(quint8(payload[3]));
    const quint16 raw = quint16(quint8(payload[4]) << 8 | quint8(payload[5]));
    Endpoint to{QHostAddress(ip), platform::RawPortToNumber(raw)};
    to = standInToReal_.value(to, to);
    socket_->writeDatagram(code + payload.mid(6), to.Address, to.Port);
    ++forwarded_;
}

} // namespace testserver
