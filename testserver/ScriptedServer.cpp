/*
 * Accepts connections, cuts their bytes into frames, records frames, bodies and lines, and answers
 * as the script says. Each socket has a Client record holding its unfinished input; data passes
 * from OnReadyRead() to HandleLine(), and an ended socket leaves through Drop(). The records are
 * shared by all connections and outlive them. Everything is driven by socket signals, so an event
 * loop must run.
 */
#include "testserver/ScriptedServer.h"

#include "protocol/BasPacket.h"
#include "protocol/FrameScan.h"
#include "testserver/WhenEnded.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace testserver {

ScriptedServer::ScriptedServer(QObject *parent)
    : QObject(parent)
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &ScriptedServer::OnNewConnection);
}

ScriptedServer::~ScriptedServer()
{
    CloseConnections();
}

bool ScriptedServer::Listen(const QString &address, quint16 port)
{
    if (server_->listen(QHostAddress(address), port))
        return true;
    error_ = server_->errorString();
    return false;
}

quint16 ScriptedServer::Port() const
{
    return server_->serverPort();
}

QByteArray ScriptedServer::BasFrame(const QByteArray &lines)
{
    return TBasPacketSend(lines, 0).Frame;
}

void ScriptedServer::OnNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++accepted_;
        clients_.append(Client{socket, QByteArray()});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        WhenEnded(socket, this, [this](QTcpSocket *ended) { Drop(ended); });
    }
}

void ScriptedServer::Drop(QTcpSocket *socket)
{
    // A socket no longer in the list is left alone, so it is not scheduled for deletion twice.
    for (qsizetype i = 0; i < clients_.size(); ++i) {
        if (clients_[i].socket == socket) {
            clients_.removeAt(i);
            socket->deleteLater();
            return;
        }
    }
}

void ScriptedServer::OnReadyRead(QTcpSocket *socket)
{
    Client *client = nullptr;
    for (Client &c : clients_)
        if (c.socket == socket)
            client = &c;
    if (!client)
        return;
    // A read can end inside a frame; the remainder stays in the buffer until more bytes arrive.
    client->buffer += socket->readAll();
    QByteArray frame;
    QByteArrayList lines;
    while (FrameScan::TakeFrame(client->buffer, frame)) {
        frames_.append(frame);
        const TBasPacketRecv packet(frame, true);
        bodies_.append(packet.Text);
        // A body of "A", CR LF, "B", CR LF splits into "A" CR, "B" CR and an empty piece, and
        // gives the lines A and B.
        for (const QByteArray &line : packet.Text.split('\n'))
            if (!line.isEmpty())
                lines.append(line.endsWith('\r') ? line.chopped(1) : line);
    }
    // Handled after the read: a handler may close the socket.
    for (const QByteArray &line : lines)
        HandleLine(socket, line);
}

void ScriptedServer::HandleLine(QTcpSocket *socket, const QByteArray &line)
{
    // Recorded and announced before the answer is written, so a slot sees the line first.
    lines_.append(line);
    emit lineReceived(line);
    const QByteArray word = line.left(3);
    if (word == "HLO" && script_.Greet) {
        socket->write(BasFrame("HLO " + QDateTime::currentDateTime().toString("yyyyMMddhhmmss").toLatin1() + "\r\n"));
    } else if (word == "VRF" && script_.AnswerVerify) {
        QByteArray answer = "VRF 10\r\n";
        socket->write(BasFrame(answer));
        for (const QByteArray &scripted : script_.AfterVerify)
            socket->write(BasFrame(scripted + "\r\n"));
    } else if (word == "PNG") {
        socket->write(BasFrame("PNG\r\n"));
    }
}

void ScriptedServer::SendLines(const QByteArray &lines)
{
    SendRaw(BasFrame(lines));
}

void ScriptedServer::SendRaw(const QByteArray &bytes)
{
    for (const Client &client : clients_) {
        client.socket->write(bytes);
        // Hands the bytes to the system now instead of at the next turn of the event loop.
        client.socket->flush();
    }
}

void ScriptedServer::CloseConnections()
{
    // Works on a copy with clients_ already empty, and cuts the signals before abort(), so that
    // the disconnect it raises cannot change the list being walked.
    const QList<Client> clients = clients_;
    clients_.clear();
    for (const Client &client : clients) {
        client.socket->disconnect(this);
        client.socket->abort();
        client.socket->deleteLater();
    }
}

} // namespace testserver
