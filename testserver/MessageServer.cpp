/*
 * Takes TCP connections, cuts their bytes into frames and answers the commands in them. Read feeds
 * each BAS line to HandleLine, which admits a connection in steps: VRF first, then CON, and only
 * then the chat, note and file commands. MES frames bypass the lines and go to HandleMES, which
 * gathers the chunks of a message and hands the whole to StoreNote or HandleChatLine. clients_
 * owns the connection records while chats_ holds plain pointers to the same records, so a client
 * has to leave through Drop, which clears both.
 */
#include "testserver/MessageServer.h"

#include "core/Cp949.h"
#include "core/uType.h"
#include "protocol/BasPacket.h"
#include "protocol/FrameScan.h"
#include "protocol/uMsgPacket.h"
#include "testserver/WhenEnded.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <iterator>
#include <utility>

#include <unistd.h>

namespace testserver {

namespace {

// What a misbehaving client may leave unparsed before it is dropped.
constexpr qsizetype MaxBuffered = 16 * 1024 * 1024;

// A token past the end of the line reads as an empty array, so callers may ask for positions that
// a short command lacks.
QByteArray D(const QByteArrayList &s, int at)
{
    return DecodeDOP(s.value(at));
}

// Lines are split at single spaces, so a value of the server's own goes through here before it is
// put in one. Tokens echoed from a request are still escaped and go back untouched.
QByteArray E(const QByteArray &utf8)
{
    return EncodeDOP(utf8);
}

} // namespace

// The directory is held by reference and logged-in clients keep pointers to its users, so it has
// to outlive this server. No address is bound before Listen().
MessageServer::MessageServer(const UserDirectory &directory, Options options, QObject *parent)
    : QObject(parent)
    , directory_(directory)
    , options_(std::move(options))
    , server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &MessageServer::Accept);
}

MessageServer::~MessageServer()
{
    // The signals to this object are cut before abort(), which can emit at once: a Drop from such
    // a signal would change clients_ during the walk and delete the record a second time. The
    // sockets themselves are children of this object and go with it.
    for (Client *client : std::as_const(clients_)) {
        client->Socket->disconnect(this);
        client->Socket->abort();
        delete client;
    }
}

bool MessageServer::Listen()
{
    if (!server_->listen(QHostAddress(options_.Address), options_.Port)) {
        // Written on failure only, so the text means something just after a false return.
        error_ = QStringLiteral("message server: ") + server_->errorString();
        return false;
    }
    return true;
}

QByteArray MessageServer::RunTag()
{
    // The start in seconds, the process and the servers this process started before: three runs
    // on one machine never share all three.
    static std::atomic<int> started{0};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Base 36 keeps the tag short: process 1000 is 27 * 36 + 28, written RS, so its first server
    // gets a tag ending in -RS-1.
    return QByteArray::number(now, 36).toUpper() + '-' + QByteArray::number(qint64(::getpid()), 36).toUpper() + '-' +
           QByteArray::number(++started, 36).toUpper();
}

// A code set by HandOutNext is used up by one call and does not advance the serial. Otherwise all
// kinds share one serial: with the tag T, a first chat gets CST-1 and a note after it NST-2.
QByteArray MessageServer::NewCode(const char *kind)
{
    if (!nextCode_.isEmpty())
        return std::exchange(nextCode_, QByteArray());
    return kind + runTag_ + '-' + QByteArray::number(++serial_);
}

QStringList MessageServer::LoggedIn() const
{
    QStringList ids;
    for (const Client *client : clients_)
        if (client->User)
            ids.append(client->User->Id);
    return ids;
}

// An empty uid is no wildcard here; it is compared like any other. A user with several connections
// gets the lines on each of them.
void MessageServer::Push(const QString &uid, const QByteArray &lines)
{
    for (Client *client : std::as_const(clients_))
        if (client->User && client->User->Uid == uid)
            Send(client, lines);
}

// The bytes go out as they are, without the BAS wrapping of Send, so the caller has to pass
// complete frames.
void MessageServer::Relay(const QString &uid, const QByteArrayList &frames)
{
    for (Client *client : std::as_const(clients_)) {
        if (!client->User || client->User->Uid != uid)
            continue;
        for (const QByteArray &frame : frames)
            client->Socket->write(frame);
        client->Socket->flush();
    }
}

void MessageServer::Accept()
{
    // One newConnection signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        ++accepted_;
        auto *client = new Client;
        client->Socket = socket;
        socket->setParent(this);
        clients_.append(client);
        // The captured pointer stays usable because Drop cuts the socket's signals to this object
        // before it deletes the client.
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { Read(client); });
        // The client is looked up by its socket instead of being captured: if Drop has already run
        // for it, nothing is found and nothing happens. The return right after Drop matters too,
        // since the list being walked has just changed.
        WhenEnded(socket, this, [this](QTcpSocket *ended) {
            for (Client *client : std::as_const(clients_))
                if (client->Socket == ended) {
                    Drop(client);
                    return;
                }
        });
    }
}

void MessageServer::Drop(Client *client)
{
    // Makes a second Drop of the same client harmless. The pointer is only compared here, not
    // followed.
    if (!clients_.removeOne(client))
        return;
    // A member whose connection ends without EXS (his program ended, his network went) has left
    // all the same: the others hear it as they hear an EXS, or they would go on writing to him.
    QList<std::pair<Client *, QByteArray>> told;
    // The farewell lines are built while the client still exists but sent after the clean-up. A
    // chat that loses its last member is erased, and erase() supplies the next position for the
    // loop.
    for (auto chat = chats_.begin(); chat != chats_.end();) {
        if (chat->Members.removeAll(client) > 0 && client->User)
            for (Client *member : std::as_const(chat->Members))
                told.append({member, "EXS 10 " + E(chat.key()) + ' ' + E(client->User->Uid.toUtf8()) + " -\r\n"});
        chat = chat->Members.isEmpty() ? chats_.erase(chat) : std::next(chat);
    }
    client->Socket->disconnect(this);
    // Deferred, because Drop may be running inside a signal of this very socket.
    client->Socket->deleteLater();
    delete client;
    // Writing to one member may end that connection and drop him, so each receiver is looked up
    // again before his line goes out.
    for (const auto &[member, line] : std::as_const(told))
        if (clients_.contains(member))
            Send(member, line);
}

void MessageServer::Disconnect(const QString &uid)
{
    // Collected first, since Drop removes entries from clients_ while it would be walked.
    QList<Client *> gone;
    for (Client *client : std::as_const(clients_))
        if (client->User && client->User->Uid == uid)
            gone << client;
    for (Client *client : std::as_const(gone)) {
        // Kept aside because Drop deletes the client record; the socket lives on until the event
        // loop carries out its deferred deletion.
        QTcpSocket *socket = client->Socket;
        Drop(client);
        // Now, not when the socket is deleted: the client sees its connection lost at once.
        socket->abort();
    }
}

// The lines must bring their own CR LF. Several of them may share one frame, as the two answers of
// StoreNote do.
void MessageServer::Send(Client *client, const QByteArray &lines)
{
    client->Socket->write(TBasPacketSend(lines, 0).Frame);
    client->Socket->flush();
}

// TCP may cut a frame anywhere, so the bytes collect in the client's buffer and an incomplete rest
// waits for the next call.
void MessageServer::Read(Client *client)
{
    client->Buffer += client->Socket->readAll();
    // Measured before any frame is taken out, so complete frames count as well. Exactly 16777216
    // bytes still pass.
    if (client->Buffer.size() > MaxBuffered) {
        client->Socket->abort();
        return;
    }
    QByteArray frame;
    // A handler may end the connection; a test's slot of lineReceived may drop the client.
    while (clients_.contains(client) && client->Socket->isOpen() && FrameScan::TakeFrame(client->Buffer, frame)) {
        // The frame kind is matched in either case, unlike the command words in HandleLine.
        const QByteArray kind = frame.left(3).toUpper();
        if (kind == "MES") {
            HandleMES(client, frame);
            continue;
        }
        if (kind != "BAS")
            continue;
        const TBasPacketRecv bas(frame, true);
        // Text ending in CR LF leaves an empty last piece, which the isEmpty check below skips.
        for (QByteArray line : bas.Text.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            // Recorded before any check, so lines that HandleLine then ignores are in the list
            // too.
            lines_.append(line);
            emit lineReceived(line);
            if (!clients_.contains(client) || !client->Socket->isOpen())
                return;
            HandleLine(client, line);
        }
    }
}

// PNG and HLO are answered at any stage. Other commands that come before their stage, and words
// not known here, get no answer at all.
void MessageServer::HandleLine(Client *client, const QByteArray &line)
{
    const QByteArrayList s = line.split(' ');
    const QByteArray word = s.first();
    if (word == "PNG") {
        Send(client, "PNG\r\n");
        return;
    }
    if (word == "HLO") {
        Send(client, "HLO " + E(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8()) +
                         "\r\n");
        return;
    }
    if (word == "VRF" && s.size() == 2) {
        // Each VRF sets the flag anew, so a wrong text after a right one closes the later commands
        // again.
        client->Verified = D(s, 1) == options_.IdentificationText;
        Send(client, client->Verified ? "VRF 10\r\n" : "VRF 20\r\n");
        return;
    }
    if (!client->Verified)
        return;
    if (word == "CON") {
        HandleCON(client, s);
        return;
    }
    if (!client->User)
        return;
    if (word == "MKS" || word == "ERS" || word == "SFS" || word == "CFS" || word == "EXS" || word == "TYP")
        HandleChat(client, s);
    else if (word == "MKR" || word == "RDR" || word == "MSA" || word == "SML" || word == "SMV")
        HandleNote(client, s);
    else if (word == "MKF" || word == "SMF" || word == "SLF" || word == "ERF" || word == "RMF" || word == "RLF" ||
             word == "EXF")
        HandleFile(client, s);
}

// The answer code tells the outcome: 10 accepted, 20 unknown id, 21 wrong password, 23 blocked, 30
// wrong number of tokens. Blocked is tested before the password, so a blocked user gets 23
// whatever he typed. A user without a stored hash cannot log in, not even with an empty password
// token.
void MessageServer::HandleCON(Client *client, const QByteArrayList &s)
{
    // The slices below reach up to token 45, so exactly 46 tokens guarantee a full profile.
    if (s.size() != 46) {
        Send(client, "CON 30 - -\r\n");
        return;
    }
    const DirectoryUser *user = directory_.FindById(QString::fromUtf8(D(s, 1)));
    QByteArray code = "10";
    if (!user)
        code = "20";
    else if (user->Blocked)
        code = "23";
    else if (user->PasswordSha256.isEmpty() || D(s, 3) != user->PasswordSha256)
        code = "21";
    if (code != "10") {
        Send(client, "CON " + code + ' ' + s.value(1) + " -\r\n");
        return;
    }
    client->User = user;
    // The member tokens: kind, real id, uid, names, presence, picture, an extra text, the
    // thirty profile values of the login line, the four levels.
    client->Profile =
        QByteArrayList{"1",        s.value(1), E(user->Uid.toUtf8()), s.value(5),  QByteArray(), s.value(7),
                       s.value(8), s.value(9), s.value(10),           QByteArray()};
    // Tokens 12 to 41 and then 42 to 45: with the ten above that makes 10 + 30 + 4 = 44 member
    // tokens, still escaped as the client sent them.
    client->Profile += s.mid(12, 30);
    client->Profile += s.mid(42, 4);
    Send(client, "CON 10 " + s.value(1) + ' ' + E(user->Uid.toUtf8()) + "\r\n");
}

// The session code is escaped here while the profile already is; escaping it again would garble
// it.
QByteArray MessageServer::MemberLine(const char *word, const QByteArray &session, const Client *member) const
{
    return QByteArray(word) + " 10 " + E(session) + ' ' + member->Profile.join(' ') + "\r\n";
}

void MessageServer::HandleChat(Client *client, const QByteArrayList &s)
{
    const QByteArray word = s.first();
    const QByteArray uid = client->User->Uid.toUtf8();
    if (word == "MKS" && s.size() == 3) {
        const QByteArray session = NewCode("CS");
        // The chat is filed under the plain code; only the answer carries it escaped. A code from
        // HandOutNext that is already in use adds the client to that existing chat.
        chats_[session].Members.append(client);
        Send(client, "MKS 10 " + s.value(1) + ' ' + s.value(2) + ' ' + E(session) + "\r\n");
        return;
    }
    if (s.size() < 2)
        return;
    // TYP names the typing user first.
    const QByteArray session = D(s, word == "TYP" ? 2 : 1);
    auto chat = chats_.find(session);
    if (word == "ERS") {
        if (chat == chats_.end()) {
            // The 44 spaces stand for 44 empty member tokens, so a refusal splits into 47 tokens
            // just as a success does.
            Send(client, "ERS 20 " + s.value(1) + QByteArray(44, ' ') + "\r\n");
            return;
        }
        // A copy from before the joiner is added. When a third user joins two, he gets his own ERS
        // line and two SMB lines, and each of the two gets one SMB about him. A repeated ERS adds
        // no second entry.
        const QList<Client *> others = chat->Members;
        if (!chat->Members.contains(client))
            chat->Members.append(client);
        Send(client, MemberLine("ERS", session, client));
        for (Client *other : others) {
            if (other == client)
                continue;
            Send(client, MemberLine("SMB", session, other));
            Send(other, MemberLine("SMB", session, client));
        }
        return;
    }
    if (chat == chats_.end() || !chat->Members.contains(client)) {
        Send(client, word + " 20 " + s.value(1) + " - -\r\n");
        return;
    }
    if (word == "SFS" || word == "CFS") {
        // A hidden window hears of the others only: an echo of its own CFS would close it.
        for (Client *member : std::as_const(chat->Members))
            if (word == "SFS" || member != client)
                Send(member, word + " 10 " + s.value(1) + ' ' + E(uid) + " 1\r\n");
    } else if (word == "TYP" && s.size() == 3) {
        for (Client *member : std::as_const(chat->Members))
            if (member != client)
                Send(member, "TYP 10 " + E(uid) + ' ' + s.value(2) + "\r\n");
    } else if (word == "EXS") {
        // Sent before the removal, so the leaving client gets the confirmation as well.
        for (Client *member : std::as_const(chat->Members))
            Send(member, "EXS 10 " + s.value(1) + ' ' + E(uid) + " -\r\n");
        chat->Members.removeAll(client);
        if (chat->Members.isEmpty())
            chats_.erase(chat);
    }
}

void MessageServer::HandleMES(Client *client, const QByteArray &frame)
{
    if (!client->User)
        return;
    // Nothing is answered to a packet refused here; it is just dropped.
    const TMsgPacketRecv packet(frame, true);
    const TMsgPacket &p = packet.Packet;
    if (packet.Frame.isEmpty() || p.ChunkCount < 1 || p.ChunkCount > 4096)
        return;
    // A sender of another name than its login is not believed.
    if (Cp949::toUnicode(p.SenderID) != client->User->Uid)
        return;
    // The chunk count is part of the key, so chunks that disagree about it are never joined into
    // one message.
    const QByteArray key = p.SessionCode + ' ' + p.UniqueCode + ' ' + QByteArray::number(p.ChunkCount);
    PendingMessage &pending = client->Pending[key];
    // Filed by chunk index: a repeated chunk replaces the earlier one and does not count twice.
    pending.Frames.insert(p.ChunkIndex, frame);
    pending.Texts.insert(p.ChunkIndex, p.Text);
    if (pending.Frames.size() < p.ChunkCount)
        return;
    // The map yields its values by index, so chunks arriving as 3, 1, 2 come out as 1, 2, 3. They
    // are taken out before remove(), which destroys the entry that pending refers to.
    const QList<QByteArray> frames = pending.Frames.values();
    const QList<QByteArray> texts = pending.Texts.values();
    client->Pending.remove(key);
    if (p.MessageKind == "1" || p.MessageKind == "4")
        StoreNote(client, p.SessionCode, frames, texts);
    else
        HandleChatLine(client, p.SessionCode, frames, texts);
}

void MessageServer::HandleChatLine(Client *client, const QByteArray &session, const QList<QByteArray> &frames,
                                   const QList<QByteArray> &texts)
{
    // Lines for an unknown chat or from a non-member vanish without an answer.
    const auto chat = chats_.constFind(session);
    if (chat == chats_.cend() || !chat->Members.contains(client))
        return;
    // Every member gets the line, the sender too: its window shows what the server carried. A
    // whispered line names its receivers (the sender among them) and goes to those only.
    const QStringList named = ChatLineReceivers(texts);
    for (Client *member : chat->Members) {
        if (!named.isEmpty() && !named.contains(member->User->Uid))
            continue;
        for (const QByteArray &frame : frames)
            member->Socket->write(frame);
        member->Socket->flush();
    }
}

QStringList MessageServer::ChatLineReceivers(const QList<QByteArray> &texts)
{
    // The header may run over several chunks, so the texts are joined before it is split off. If
    // that fails the result is empty, which HandleChatLine takes as a line for everyone.
    QByteArray joined;
    for (const QByteArray &text : texts)
        joined += text;
    QByteArray headerText, bodyText;
    if (!SplitMsgText(joined, headerText, bodyText))
        return {};
    TMsgHeader header;
    TMsgPacketBase::ParseMsgHeader(headerText, header);
    QStringList uids;
    for (const QByteArray &item : header.RecvID.split(' '))
        if (!item.isEmpty())
            uids.append(QString::fromUtf8(DecodeDOP(item)));
    return uids;
}

} // namespace testserver
