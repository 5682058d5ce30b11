// The gateway's half of enciphered remote calls: it answers "HELLO" and "START" with keys of its
// own, deciphers call bodies and checks the control key each ends with, and enciphers replies
// ending with that key.
#include "testserver/RemoteGateway.h"

#include <QRandomGenerator>

namespace testserver {

namespace {

// A handshake body is a key, CR and the control key.
bool HandshakeKey(const QByteArray &plain, const QByteArray &key)
{
    return !key.isEmpty() && plain.at(key.size()) == '\r';
}

} // namespace

void RemoteGateway::Crypt::Restart()
{
    RequestCipher = std::make_unique<TRmtCrypt>(ServerStartKey + ClientHelloKey);
    ReplyCipher = std::make_unique<TRmtCrypt>(ClientStartKey + ServerHelloKey);
}

RemoteGateway::Session *RemoteGateway::NewSession(QByteArray &cookie)
{
    QByteArray id = QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    sessions_.insert(id, Session{id, false, QString(), nullptr});
    cookie = id;
    return &sessions_[id];
}

bool RemoteGateway::SplitTrailer(const QByteArray &plain, QByteArray &before, Received &received) const
{
    const qsizetype start = RmtControlKey::TrailerStart(plain);
    if (start < 1)
        return false;
    const char separator = plain[start - 1];
    const QByteArray key = plain.mid(start);
    if ((separator != '\r' && separator != '\0') || !RmtControlKey::Valid(key, cipher_.Addends))
        return false;
    received.ControlKey = key;
    // Zlib data keeps its byte 0, which marks it for the reader.
    before = plain.left(separator == '\0' ? start : start - 1);
    return true;
}

QByteArray RemoteGateway::ReplyControlKey(const QByteArray &sent)
{
    if (wrongControlKeys_ <= 0)
        return sent;
    --wrongControlKeys_;
    // Still a well-formed key, just not the one the client sent.
    QByteArray wrong = sent;
    wrong[3] = wrong[3] == '9' ? '8' : char(wrong[3] + 1);
    return wrong;
}

QByteArray RemoteGateway::Hello(const QByteArray &body, Session *&session, QByteArray &cookie, Received &received,
                                int &status)
{
    if (!session || newSessionOnHello_) {
        newSessionOnHello_ = false;
        session = NewSession(cookie);
    }
    session->Cipher.reset();
    QByteArray plain = body;
    if (!cipher_.SecureKey.isEmpty())
        DeCryptString(plain, cipher_.SecureKey);
    received.Plain = plain;
    received.Packed = false;
    QByteArray clientKey;
    if (!SplitTrailer(plain, clientKey, received) || !HandshakeKey(plain, clientKey)) {
        status = 417;
        return QByteArray();
    }
    if (declineEncryption_ > 0) {
        --declineEncryption_;
        return QByteArray();
    }
    auto crypt = std::make_shared<Crypt>();
    crypt->ClientHelloKey = clientKey;
    crypt->ServerHelloKey = RandomKeyBytes(ServerKeyBytes);
    crypt->RequestCipher = std::make_unique<TRmtCrypt>(crypt->ServerHelloKey);
    QByteArray reply = crypt->ServerHelloKey + ReplyControlKey(received.ControlKey);
    CryptString(reply, crypt->ClientHelloKey);
    session->Cipher = std::move(crypt);
    return reply;
}

QByteArray RemoteGateway::Start(const QByteArray &body, Session *session, Received &received, int &status)
{
    Crypt *crypt = session && session->Cipher ? session->Cipher.get() : nullptr;
    QByteArray plain = body;
    if (crypt)
        crypt->RequestCipher->DeCrypt(plain);
    received.Plain = plain;
    received.Packed = false;
    QByteArray clientKey;
    if (!crypt || !SplitTrailer(plain, clientKey, received) || !HandshakeKey(plain, clientKey)) {
        status = 417;
        return QByteArray();
    }
    crypt->ClientStartKey = clientKey;
    crypt->ServerStartKey = RandomKeyBytes(ServerKeyBytes);
    // The reply stream goes on from here into the replies to calls; the request stream restarts.
    crypt->ReplyCipher = std::make_unique<TRmtCrypt>(crypt->ClientStartKey + crypt->ServerHelloKey);
    QByteArray reply = crypt->ServerStartKey + ReplyControlKey(received.ControlKey);
    crypt->ReplyCipher->Crypt(reply);
    crypt->RequestCipher = std::make_unique<TRmtCrypt>(crypt->ServerStartKey + crypt->ClientHelloKey);
    crypt->Encrypted = true;
    return reply;
}

bool RemoteGateway::OpenCallBody(Crypt &crypt, QByteArray &code, Received &received) const
{
    QByteArray plain = code;
    crypt.RequestCipher->DeCrypt(plain);
    received.Plain = plain;
    if (!SplitTrailer(plain, code, received))
        return false;
    received.Packed = !code.isEmpty() && code.back() == '\0';
    return true;
}

} // namespace testserver
