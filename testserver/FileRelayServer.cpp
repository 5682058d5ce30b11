/*
 * Passes fixed-size records between numbered TCP clients and can be set to fail in chosen ways. A
 * new connection is sent a number line; the first line it sends back is kept as its id, and what
 * follows is cut into records of RecordSize bytes. A record goes to the client whose number it
 * carries, unless one of the fault settings drops, alters or cuts. The clients_ map owns the
 * Client objects, so code that removes an entry also deletes its client.
 */
#include "testserver/FileRelayServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace testserver {

FileRelayServer::FileRelayServer(const QString &address, quint16 port, QObject *parent)
    : QObject(parent)
    , address_(address)
    , port_(port)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &FileRelayServer::Accept);
}

FileRelayServer::~FileRelayServer()
{
    CloseAll();
}

bool FileRelayServer::Listen()
{
    if (server_->listen(QHostAddress(address_), port_))
        return true;
    error_ = server_->errorString();
    return false;
}

void FileRelayServer::Accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        auto *client = new Client;
        client->Socket = socket;
        client->Number = nextNumber_++;
        clients_.insert(client->Number, client);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] {
            if (clients_.value(client->Number) != client)
                return;
            clients_.remove(client->Number);
            // The signal comes from this very socket, so it may only be deleted once control is
            // back in the event loop.
            client->Socket->deleteLater();
            delete client;
        });
        if (!numberLine_.isNull())
            socket->write(numberLine_);
        else
            socket->write(QByteArray::number(client->Number) + "\r\n");
    }
}

void FileRelayServer::Read(Client *client)
{
    client->Buffer += client->Socket->readAll();
    if (!client->IdRead) {
        // TCP may split the line anywhere, so the bytes stay in Buffer until its end has come.
        const qsizetype end = client->Buffer.indexOf("\r\n");
        if (end < 0)
            return;
        ids_.insert(client->Number, client->Buffer.left(end));
        client->Buffer.remove(0, end + 2);
        client->IdRead = true;
    }
    while (client->Buffer.size() >= RecordSize) {
        QByteArray record = client->Buffer.left(RecordSize);
        client->Buffer.remove(0, RecordSize);
        Forward(client, std::move(record));
        if (!clients_.contains(client->Number))
            return; // cut
    }
}

void FileRelayServer::Forward(Client *from, QByteArray record)
{
    // A record starts with the receiver's number in four little-endian bytes, followed by three
    // bytes of command.
    const QByteArray command(record.constData() + 4, 3);
    // Answered before the fault checks, so a silenced sender still gets its reply, also while
    // records are held.
    if (command == "PNG") {
        QByteArray answer(RecordSize, '\0');
        qToLittleEndian<qint32>(from->Number, answer.data());
        answer.replace(4, 3, "PNG");
        from->Socket->write(answer);
        return;
    }
    if (from->Number == silenced_)
        return;
    if (holdAfter_ > 0 && dataRecords_ >= holdAfter_) {
        ++held_;
        return;
    }
    const qint32 toNumber = qFromLittleEndian<qint32>(record.constData());
    // The request that reaches the limit is still passed on; from then on records sent by its
    // receiver are dropped.
    if (command == "RQF" && silenceFrom_ > 0 && ++requests_ >= silenceFrom_)
        silenced_ = toNumber;
    if (command == "SDF") {
        ++dataRecords_;
        // The count has already been raised, so a flipIn_ of 1 alters the first data record.
        if (flipIn_ == dataRecords_)
            record[12] = char(record[12] ^ 0x5A);
    }
    Client *to = clients_.value(toNumber);
    if (to) {
        to->Socket->write(record);
        ++forwarded_;
    }
    if (command == "SDF" && cutAfter_ > 0 && dataRecords_ >= cutAfter_)
        CloseAll();
}

void FileRelayServer::Disconnect(const QByteArray &id)
{
    // values() returns a copy, which lets the loop remove entries from the map.
    for (Client *client : clients_.values()) {
        if (ids_.value(client->Number) != id)
            continue;
        clients_.remove(client->Number);
        // Signals are cut first, because abort can emit disconnected and would run the handler in
        // the middle of this cleanup.
        client->Socket->disconnect(this);
        client->Socket->abort();
        client->Socket->deleteLater();
        delete client;
    }
}

void FileRelayServer::CloseAll()
{
    const auto clients = clients_.values();
    clients_.clear();
    for (Client *client : clients) {
        client->Socket->disconnect(this);
        client->Socket->abort();
        client->Socket->deleteLater();
        delete client;
    }
}

} // namespace testserver
