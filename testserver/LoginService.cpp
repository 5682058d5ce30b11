/*
 * Plays the dispatch server and the session server of the messenger, on two ports that share one
 * list of clients. Read cuts the incoming bytes into frames: ICP, DAT and BOT frames are handled
 * at once, while the lines of BAS frames go through HandleLine to HandleDispatch or HandleSession.
 * A session must send VRF, then LGN, which sets User, then LOK, which sets Complete and announces
 * the user's presence. Commands not known here go to SessionCommandService, which reaches other
 * sessions through PushRaw. Drop is the one way a client leaves the list while the service lives.
 */
#include "testserver/LoginService.h"
#include "testserver/FileRelayServer.h"

#include "core/Cp949.h"
#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/BotPacket.h"
#include "protocol/DatPacket.h"
#include "protocol/FrameScan.h"
#include "testserver/LoginAnswers.h"
#include "testserver/SessionCommandService.h"
#include "testserver/WhenEnded.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testserver {

struct LoginService::Client
{
    // The service parents the socket, and the record must not be used after Drop, which deletes
    // it.
    QTcpSocket *Socket = nullptr;
    bool Session = false; // session server; else dispatch server
    QByteArray Buffer;
    bool Verified = false;
    // Set by a good LGN; null before it, and again once the same user logs in on another
    // connection.
    const DirectoryUser *User = nullptr;
    QByteArray Selector; // the buddy-list selector handed out
    // Set by a LOK of nine segments. Only then do IsOnline and LoggedIn count the user, though
    // PushRaw already reaches him after LGN.
    bool Complete = false;
};

namespace {

// A missing segment reads as empty text, so callers may ask for positions the line doesn't have.
QByteArray D(const QByteArrayList &s, int at)
{
    return DecodeDOP(s.value(at));
}

QByteArray Frame(const QByteArray &lines)
{
    return TBasPacketSend(lines, 0).Frame;
}

} // namespace

LoginService::LoginService(const UserDirectory &directory, Options options, QObject *parent)
    : QObject(parent)
    , directory_(directory)
    , options_(std::move(options))
    , ds_(new QTcpServer(this))
    , ss_(new QTcpServer(this))
{
    // The first callback passes bytes on as they are, so the command service has to frame what it
    // pushes.
    commands_ = std::make_unique<SessionCommandService>(
        directory_, [this](const QString &uid, const QByteArray &bytes) { PushRaw(uid, bytes); },
        [this](const QString &uid) { return IsOnline(uid); });
    commands_->SetServerAddresses(options_.Address, options_.Address);
    connect(ds_, &QTcpServer::newConnection, this, [this] { Accept(ds_, false); });
    connect(ss_, &QTcpServer::newConnection, this, [this] { Accept(ss_, true); });
}

LoginService::~LoginService()
{
    for (Client *client : std::as_const(clients_)) {
        // The signals are cut before abort(), so that closing the socket can't lead back into Drop
        // while this loop walks the list and deletes the records itself.
        client->Socket->disconnect(this);
        client->Socket->abort();
        delete client;
    }
}

bool LoginService::Listen()
{
    const QHostAddress address(options_.Address);
    if (!ds_->listen(address, options_.DsPort)) {
        error_ = QStringLiteral("dispatch server: ") + ds_->errorString();
        return false;
    }
    if (!ss_->listen(address, options_.SsPort)) {
        error_ = QStringLiteral("session server: ") + ss_->errorString();
        // Both servers listen or neither does: a failed Listen leaves no dispatch port open.
        ds_->close();
        return false;
    }
    // The relay is an extra: logins work without it.
    fileRelay_ = std::make_unique<FileRelayServer>(options_.Address);
    // A null fileRelay_ means there is no relay, for instance because another program holds its
    // port.
    if (!fileRelay_->Listen())
        fileRelay_.reset();
    return true;
}

QStringList LoginService::LoggedIn() const
{
    QStringList ids;
    for (const Client *client : clients_)
        if (client->Complete && client->User)
            ids.append(client->User->Id);
    return ids;
}

bool LoginService::IsOnline(const QString &uid) const
{
    for (const Client *client : clients_)
        if (client->Complete && client->User && client->User->Uid == uid)
            return true;
    return false;
}

int LoginService::OpenSessions() const
{
    int count = 0;
    // Counts every session connection, logged in or not.
    for (const Client *client : clients_)
        count += client->Session;
    return count;
}

void LoginService::Accept(QTcpServer *server, bool session)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto *client = new Client;
        client->Socket = socket;
        client->Session = session;
        socket->setParent(this);
        clients_.append(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
        WhenEnded(socket, this, [this](QTcpSocket *ended) {
            // The record is looked up by its socket, because a captured client pointer might
            // already have been deleted by Drop.
            for (Client *client : std::as_const(clients_))
                if (client->Socket == ended) {
                    // Drop changes clients_, so the loop must not go on after it.
                    Drop(client);
                    return;
                }
        });
    }
}

void LoginService::Drop(Client *client)
{
    // Taking the client off the list first makes a second Drop harmless. It also means that
    // IsOnline no longer counts this connection, and PushRaw no longer writes to it, when the
    // presence change goes out.
    if (!clients_.removeOne(client))
        return;
    if (client->Session && client->Complete && client->User)
        commands_->SetPresence(client->User->Uid, "OFF", QByteArray());
    client->Socket->disconnect(this);
    // Drop may run inside one of the socket's own signals, so the socket is deleted only when
    // control is back in the event loop.
    client->Socket->deleteLater();
    delete client;
}

void LoginService::Send(Client *client, const QByteArray &lines)
{
    client->Socket->write(Frame(lines));
}

void LoginService::Push(const QString &uid, const QByteArray &lines)
{
    PushRaw(uid, Frame(lines));
}

void LoginService::PushRaw(const QString &uid, const QByteArray &bytes)
{
    for (Client *client : std::as_const(clients_)) {
        // An empty uid means every session, even one not yet logged in. Callers with a list of
        // recipients must therefore skip empty entries, or one stray comma would send to
        // everybody.
        if (!client->Session || (!uid.isEmpty() && (!client->User || client->User->Uid != uid)))
            continue;
        client->Socket->write(bytes);
        client->Socket->flush();
    }
}

void LoginService::DropSession(const QString &uid)
{
    // Walks a copy, since Drop removes entries from clients_.
    for (Client *client : QList<Client *>(clients_)) {
        if (!client->Session || !client->User || client->User->Uid != uid)
            continue;
        // Kept aside because Drop deletes the record; the socket itself lives on until its
        // deferred deletion, so it can still be aborted.
        QTcpSocket *socket = client->Socket;
        Drop(client);
        socket->abort();
    }
}

void LoginService::Read(Client *client)
{
    // A frame may arrive in pieces; what TakeFrame can't yet take stays in Buffer for the next
    // read.
    client->Buffer += client->Socket->readAll();
    QByteArray frame;
    QByteArrayList lines;
    while (FrameScan::TakeFrame(client->Buffer, frame)) {
        const QByteArray kind = frame.left(3).toUpper();
        if (kind == "ICP" && client->Session) {
            Relay(client, frame);
            continue;
        }
        if (kind == "DAT" && client->Session && client->User) {
            DeliverData(client, frame);
            continue;
        }
        if (kind == "BOT" && client->Session && client->User) {
            const TBotPacketRecv packet(frame, true);
            if (!packet.Frame.isEmpty() && !packet.Packet.PlugInID.isEmpty())
                plugInBots_ << client->User->Uid.toUtf8() + ' ' + packet.Packet.PlugInID + ' ' + packet.Packet.Service +
                                   ' ' + packet.Packet.Text;
            if (!packet.Frame.isEmpty())
                emit serviceReceived(packet.Packet.Service, packet.Packet.UserID, packet.Packet.Text);
            if (!packet.Frame.isEmpty())
                commands_->HandleBot(client->User->Uid, packet,
                                     [client](const QByteArray &b) { client->Socket->write(b); });
            continue;
        }
        if (kind != "BAS")
            continue;
        const TBasPacketRecv packet(frame, true);
        if (packet.Frame.isEmpty())
            continue;
        (client->Session ? ssBodies_ : dsBodies_).append(packet.Text);
        qsizetype from = 0;
        // For "VRF a", CR LF, "PNG", CR LF, "UCR x", the loop finds ends at 5 and 10 and adds two
        // lines. The rest from 12 on has no CR LF and is added below.
        for (qsizetype end; (end = packet.Text.indexOf("\r\n", from)) >= 0; from = end + 2)
            lines.append(packet.Text.mid(from, end - from));
        // UCR is sent without CR LF.
        if (from < packet.Text.size())
            lines.append(packet.Text.mid(from));
    }
    // Handled after the read: a handler may end the client's connection.
    for (const QByteArray &line : std::as_const(lines)) {
        // The list is asked first because it compares only the pointer; a dropped client's Socket
        // must not be touched. Lines left over after an abort are discarded.
        if (!clients_.contains(client) || !client->Socket->isOpen())
            return;
        HandleLine(client, line);
    }
}

void LoginService::DeliverData(Client *client, const QByteArray &frame)
{
    // The server vouches for the sender: a frame naming anyone but its signed-in sender is dropped.
    const TDatPacketRecv packet(frame, false);
    if (packet.Frame.isEmpty() || Cp949::toUnicode(packet.Packet.SenderID) != client->User->Uid)
        return;
    relayedBodies_ << client->User->Uid.toUtf8() + '>' + packet.Packet.RecvIDs + " DAT";
    // The frame goes out unchanged to each id, so "a,,b" reaches a and b.
    for (const QByteArray &id : packet.Packet.RecvIDs.split(','))
        if (!id.isEmpty())
            PushRaw(Cp949::toUnicode(id), frame);
}

void LoginService::HandleLine(Client *client, const QByteArray &line)
{
    emit lineReceived(client->Session ? 'S' : 'D', line);
    QByteArrayList s;
    SplitToList(line, " ", s);
    const QByteArray word = s.value(0);
    if (word == "PNG") {
        Send(client, "PNG\r\n");
    } else if (word == "VRF" && s.size() == 2) {
        // Each VRF decides anew: a wrong text after a right one takes the verification away.
        client->Verified = D(s, 1) == options_.IdentificationText;
        Send(client, client->Verified ? "VRF 10\r\n" : "VRF 20\r\n");
    } else if (client->Session) {
        HandleSession(client, s);
    } else {
        HandleDispatch(client, s);
    }
}

void LoginService::HandleDispatch(Client *client, const QByteArrayList &s)
{
    const QByteArray word = s.value(0);
    if (word == "HLO" && s.size() == 5) {
        Send(client, "HLO 1\r\n");
    } else if (word == "RSS" && s.size() == 3 && client->Verified) {
        const QString who = QString::fromUtf8(D(s, 1));
        // A certificate login has no id to look up at this point, so it asks with this fixed word
        // instead.
        const bool known = who == QLatin1String("CERTIFICATION") || directory_.FindById(who);
        Send(client, known ? "RSS 10 " + EncodeDOP(options_.Address.toUtf8()) + "\r\n" : QByteArray("RSS 20 \r\n"));
    }
}

void LoginService::HandleSession(Client *client, const QByteArrayList &s)
{
    const QByteArray word = s.value(0);
    if (word == "HLO" && s.size() == 5) {
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        Send(client, "HLO " + EncodeDOP(now.toUtf8()) + "\r\n");
        return;
    }
    if (word == "LGN" && s.size() == 5) {
        if (!client->Verified) {
            client->Socket->abort();
            return;
        }
        HandleLogin(client, s);
        return;
    }
    // Everything below needs a login. A session replaced by a newer login of the same user falls
    // out here too, as its User has been cleared.
    if (!client->User)
        return;
    const DirectoryUser &user = *client->User;
    if (word == "MGL" && s.size() == 2) {
        // The groups as this run of the service keeps them, so a group added in one session is
        // there at the next sign-in.
        Send(client, LoginAnswers::MGL(commands_->GroupsOf(user.Uid), D(s, 1).toInt()));
    } else if (word == "MBL" && s.size() == 3) {
        const int page = D(s, 1).toInt();
        const QByteArray selector = D(s, 2);
        // Asking for page 100 with an empty selector hands one out, and later pages must bring it
        // back, or they get code 21. It holds a space and Korean letters, so it travels encoded
        // and is compared after decoding.
        if (page == 100 && selector.isEmpty())
            client->Selector = "sel " + user.Uid.toUtf8() + " 목록";
        else if (selector != client->Selector)
            return Send(client, LoginAnswers::FailLine("MBL", 21, 56));
        Send(client, LoginAnswers::MBL(directory_, user, page, client->Selector));
    } else if (word == "TXI" && s.size() == 3) {
        Send(client, LoginAnswers::TXI(directory_.Organisation(), D(s, 1), QString::fromUtf8(D(s, 2))));
    } else if (word == "LOK") {
        client->Complete = s.size() == 9;
        // The LOK answer and the waiting-note lines share one frame, written before the presence
        // change, so the client reads them ahead of anything that change pushes to it. Complete is
        // already set by then, so IsOnline returns true during SetPresence.
        Send(client, client->Complete ? "LOK 10\r\n" + WaitingNoteLines(user.Uid) : QByteArray("LOK 21\r\n"));
        if (client->Complete)
            commands_->SetPresence(user.Uid, D(s, 1), QByteArray());
    } else {
        commands_->HandleLine(user.Uid, s, [client](const QByteArray &b) { client->Socket->write(b); });
    }
}

QByteArray LoginService::WaitingNoteLines(const QString &uid) const
{
    QByteArray lines;
    // Without a note counter set, no note is announced.
    if (!waitingNotes_)
        return lines;
    // Unasked, per kind with notes waiting: the messenger asks which message server (RMS) and
    // lists them there.
    for (const QByteArray kind : {QByteArray("1"), QByteArray("4")})
        if (const int count = waitingNotes_(uid, kind); count > 0)
            lines += "SMC 10 " + kind + ' ' + QByteArray::number(count) + "\r\n";
    return lines;
}

void LoginService::HandleLogin(Client *client, const QByteArrayList &s)
{
    const QString id = QString::fromUtf8(D(s, 1));
    const QByteArray secret = D(s, 2);
    const DirectoryUser *user = nullptr;
    int code = 10;
    // An empty id marks a certificate login, and the second segment is then the certificate text
    // instead of a password.
    if (id.isEmpty()) {
        const QString cert = QString::fromUtf8(secret);
        const int matches = directory_.CountCert(cert);
        // No text gives 30, no match 32, several matches 31. FindByCert is asked only when exactly
        // one user matches, so its result is unambiguous.
        code = cert.isEmpty() ? 30 : matches == 0 ? 32 : matches > 1 ? 31 : 10;
        user = code == 10 ? directory_.FindByCert(cert) : nullptr;
    } else {
        user = directory_.FindById(id);
        // The first failing test decides the code: a blocked user gets 23 even with a wrong
        // password. The client must send the password in the form the directory holds, as the two
        // are compared directly.
        if (!user)
            code = 20;
        else if (user->Blocked)
            code = 23;
        else if (user->PasswordSha256.isEmpty())
            code = 33;
        else if (secret != user->PasswordSha256)
            code = 21;
    }
    if (code != 10) {
        Send(client, LoginAnswers::FailLine("LGN", code, 61));
        return;
    }
    // The same user logged in elsewhere is told so and let go.
    for (Client *other : std::as_const(clients_)) {
        if (other != client && other->Session && other->User == user) {
            other->Socket->write(Frame(LoginAnswers::FailLine("LGN", 40, 61)));
            // With User cleared, ending the old connection doesn't report as OFF a user who has
            // just come back, and pushes no longer reach it. The timer below holds the socket, not
            // the record, because Drop may delete the record within the 200 ms.
            other->User = nullptr;
            // Closed a moment later, so that the answer is read before the connection ends.
            QTimer::singleShot(200, other->Socket, [socket = other->Socket] { socket->disconnectFromHost(); });
        }
    }
    client->User = user;
    Send(client, LoginAnswers::LGN(*user, client->Socket->peerAddress().toString(), D(s, 3)));
}

void LoginService::Relay(Client *client, const QByteArray &frame)
{
    if (!client->User)
        return;
    const TIcpPacketRecv envelope(frame, true);
    if (envelope.Frame.isEmpty())
        return;
    // The inner packet is opened only for the record in relayedBodies_; recipients get the
    // envelope's text as it came.
    const TBasPacketRecv inner(envelope.Text, true);
    relayedBodies_ << client->User->Uid.toUtf8() + '>' + envelope.ToID + ' ' + inner.Text;
    // The server vouches for the sender: the envelope names the session's own user.
    for (const QByteArray &to : envelope.ToID.split(',')) {
        if (to.isEmpty())
            continue;
        // Each recipient gets an envelope of his own: "a,b" becomes two, each naming a single
        // receiver. A sender id the client wrote into its envelope is not used.
        PushRaw(QString::fromUtf8(to), TIcpPacketSend(client->User->Uid.toUtf8(), to, envelope.Text, 0).Frame);
    }
}

} // namespace testserver
