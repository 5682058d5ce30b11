// The enciphered conversation of the client module with the gateway: "HELLO" and "START" agree on
// two key pairs, every later body is one continuous stretch of the request stream ending with a
// control key, every reply must end with the control key of its request, and "RESET" restarts
// both streams for a request that is sent again. No key or control key is ever logged.
#include "remote/Lib/RmtClientModule.h"

#include "core/SiteSettings.h"

namespace {

// "HELLO" requests put ahead of one request; a gateway that keeps failing the handshake must not
// keep the request going round for ever.
constexpr int MaxHandshakes = 3;
const QString HandshakeAttemptsKey = QStringLiteral("CLIMOD.HELLOTRY$");
constexpr char CR = '\r';

} // namespace

const TRmtControlAddends &TRmtClientModule::Addends() const
{
    if (ControlAddends)
        return *ControlAddends;
    static const TRmtControlAddends site = GateCipherSettings::FromSite(SiteSettings::process()).Addends;
    return site;
}

TRmtCryptClient *TRmtClientModule::LookupCryptState(TRmtConnection *sender) const
{
    const TRmtSession *session = sender ? sender->Session() : nullptr;
    return session ? dynamic_cast<TRmtCryptClient *>(session->GetObj(FCryptKey)) : nullptr;
}

TRmtCryptClient *TRmtClientModule::StartCryptState(TRmtConnection *sender)
{
    if (TRmtCryptClient *crypt = LookupCryptState(sender)) {
        crypt->Reset();
        return crypt;
    }
    auto crypt = std::make_unique<TRmtCryptClient>();
    TRmtCryptClient *raw = crypt.get();
    sender->UnnamedSession()->SetObj(FCryptKey, std::move(crypt));
    return raw;
}

void TRmtClientModule::DropCryptState(TRmtConnection *sender)
{
    if (sender && sender->Session())
        sender->Session()->SetObj(FCryptKey, nullptr);
}

// --- requests ---

bool TRmtClientModule::CryptBeginRequest(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    const QByteArray action = request->Query("ACTION");
    if (action == "HELLO") {
        WriteHandshakeBody(sender, *request, true);
        return true;
    }
    const TRmtCryptClient *crypt = LookupCryptState(sender);
    if (!crypt || !crypt->HelloDone) {
        const int attempts = request->Info.GetInteger(HandshakeAttemptsKey);
        if (attempts >= MaxHandshakes)
            throw ERmtPlain(QStringLiteral("Encryption handshake failed. Can not send the request."));
        request->Info.SetInteger(HandshakeAttemptsKey, attempts + 1);
        InsertHandshake(sender, "HELLO");
        return true;
    }
    if (action == "START") {
        WriteHandshakeBody(sender, *request, false);
        return true;
    }
    if (!crypt->StartDone) {
        InsertHandshake(sender, "START");
        return true;
    }
    return false;
}

void TRmtClientModule::InsertHandshake(TRmtConnection *sender, const QByteArray &action)
{
    // A request that cannot have its handshake fails, rather than going out without one.
    if (FModuleFileName.isEmpty())
        throw ERmtPlain(QStringLiteral("Module FileName is undefined. Can not Post the request."));
    std::unique_ptr<TRmtRequest> handshake = NewRequest(sender);
    handshake->SetQuery("ACTION", action);
    sender->InsertRequest(std::move(handshake));
}

// Both handshake bodies: a random key of EncryptionKey bytes, CR and a control key. "HELLO" is
// hidden with SecureKey when set; "START" goes through the request stream "HELLO" agreed on.
void TRmtClientModule::WriteHandshakeBody(TRmtConnection *sender, TRmtRequest &request, bool hello)
{
    const TRmtSession *session = sender->Session();
    if (session && !session->ID.isEmpty())
        request.SetQuery("ID", session->ID);
    else
        request.RemoveQuery("ID");

    TRmtCryptClient *crypt = hello ? StartCryptState(sender) : LookupCryptState(sender);
    QByteArray &key = hello ? crypt->ClientHelloKey : crypt->ClientStartKey;
    key = RandomKeyBytes(FEncryptionKey);
    crypt->SentControlKey = RmtControlKey::Next(crypt->ControlSequence, Addends());
    QByteArray body = key + CR + crypt->SentControlKey;
    if (hello) {
        if (!SecureKey.isEmpty())
            CryptString(body, SecureKey.toUtf8());
    } else if (crypt->RequestCipher) {
        crypt->RequestCipher->Crypt(body);
    }
    request.Info.SetBoolean(WrittenKey, true);
    request.Body = body;
}

void TRmtClientModule::WriteBody(TRmtConnection *sender, TRmtRequest &request, const QByteArray &bytes)
{
    TRmtCryptClient *crypt = FEncryptionKey > 0 ? LookupCryptState(sender) : nullptr;
    if (!crypt || !crypt->RequestCipher) {
        request.Body += bytes;
        return;
    }
    QByteArray piece = bytes;
    crypt->RequestCipher->Crypt(piece);
    request.Body += piece;
}

void TRmtClientModule::FinishBody(TRmtConnection *sender, TRmtRequest &request, bool packed)
{
    TRmtCryptClient *crypt = FEncryptionKey > 0 ? LookupCryptState(sender) : nullptr;
    if (!crypt || !crypt->RequestCipher)
        return;
    crypt->SentControlKey = RmtControlKey::Next(crypt->ControlSequence, Addends());
    // After zlib data the byte 0 already separates the key.
    QByteArray trailer = packed ? crypt->SentControlKey : CR + crypt->SentControlKey;
    crypt->RequestCipher->Crypt(trailer);
    request.Body += trailer;
}

void TRmtClientModule::CryptReKey(TRmtConnection *sender)
{
    TRmtCryptClient *crypt = LookupCryptState(sender);
    if (!crypt || !crypt->ResetAllowed)
        return;
    crypt->RequestCipher = std::make_unique<TRmtCrypt>(crypt->ServerStartKey + crypt->ClientHelloKey);
    crypt->ReplyCipher = std::make_unique<TRmtCrypt>(crypt->ClientStartKey + crypt->ServerHelloKey);
    crypt->ControlSequence = 0;
}

void TRmtClientModule::PrepareCryptReset(TRmtConnection *sender)
{
    TRmtRequest *request = sender->Request();
    const TRmtCryptClient *crypt = LookupCryptState(sender);
    // Only the first repeat restarts the streams; a later one negotiates anew.
    if (crypt && crypt->ResetAllowed && request && request->Reposting && request->RepostCount + 1 < 2)
        request->SetQuery("ACTION", "RESET");
    else
        DropCryptState(sender);
}

// --- replies ---

bool TRmtClientModule::CryptHandlesReply(TRmtConnection *sender)
{
    if (sender->Request()->Query("ACTION") == "HELLO")
        HandleHelloReply(sender);
    else
        HandleStartReply(sender);
    return true;
}

namespace {

// The handshake reply deciphered with a cipher keyed as given: the key the gateway chose, or
// empty when the reply does not end with the control key sent.
QByteArray ServerKeyOf(QByteArray body, TRmtCrypt &cipher, const QByteArray &sentControlKey)
{
    cipher.DeCrypt(body);
    if (!body.endsWith(sentControlKey))
        return QByteArray();
    body.chop(sentControlKey.size());
    return body;
}

} // namespace

void TRmtClientModule::HandleHelloReply(TRmtConnection *sender)
{
    const TRmtResponse *response = sender->Response();
    TRmtCryptClient *crypt = LookupCryptState(sender);
    if (!crypt)
        return Fail(sender, Failure::ResponseError);
    const TRmtSession *session = sender->Session();
    const bool named = session && !session->ID.isEmpty();
    const QByteArray cookie = response->HasCookie("ID") ? response->Cookie("ID") : QByteArray();
    if (!cookie.isEmpty() && (!named || cookie != session->ID)) {
        // The gateway names a session: the hello key, control key and counter move into it.
        QByteArray helloKey = crypt->ClientHelloKey;
        QByteArray controlKey = crypt->SentControlKey;
        const int sequence = crypt->ControlSequence;
        sender->OpenSession(cookie);
        crypt = StartCryptState(sender);
        crypt->ClientHelloKey = helloKey;
        crypt->SentControlKey = controlKey;
        crypt->ControlSequence = sequence;
        WipeBytes(helloKey);
        WipeBytes(controlKey);
    } else if (!named && FForceEncryption) {
        return Fail(sender, Failure::ResponseError);
    }

    const QByteArray &body = response->Body;
    crypt->HelloDone = true;
    if (body.isEmpty()) {
        if (FForceEncryption)
            return Fail(sender, Failure::NotSupported);
        crypt->Reset();
        crypt->HelloDone = crypt->StartDone = true;
        return;
    }
    if (body.size() <= crypt->SentControlKey.size())
        return Fail(sender, Failure::WrongKey);
    crypt->ReplyCipher = std::make_unique<TRmtCrypt>(crypt->ClientHelloKey);
    crypt->ServerHelloKey = ServerKeyOf(body, *crypt->ReplyCipher, crypt->SentControlKey);
    if (crypt->ServerHelloKey.isEmpty())
        return Fail(sender, Failure::WrongKey);
    crypt->RequestCipher = std::make_unique<TRmtCrypt>(crypt->ServerHelloKey);
}

void TRmtClientModule::HandleStartReply(TRmtConnection *sender)
{
    const QByteArray &body = sender->Response()->Body;
    TRmtCryptClient *crypt = LookupCryptState(sender);
    if (!crypt || !crypt->HelloDone)
        return Fail(sender, Failure::ResponseError);
    crypt->StartDone = true;
    if (body.isEmpty()) {
        if (FForceEncryption)
            return Fail(sender, Failure::NotSupported);
        crypt->Reset();
        crypt->HelloDone = crypt->StartDone = true;
        return;
    }
    if (body.size() <= crypt->SentControlKey.size())
        return Fail(sender, Failure::WrongKey);
    crypt->ReplyCipher = std::make_unique<TRmtCrypt>(crypt->ClientStartKey + crypt->ServerHelloKey);
    crypt->ServerStartKey = ServerKeyOf(body, *crypt->ReplyCipher, crypt->SentControlKey);
    if (crypt->ServerStartKey.isEmpty())
        return Fail(sender, Failure::WrongKey);
    crypt->RequestCipher = std::make_unique<TRmtCrypt>(crypt->ServerStartKey + crypt->ClientHelloKey);
    crypt->ResetAllowed = true;
}

TRmtClientModule::CryptReply TRmtClientModule::DecipherReply(TRmtConnection *sender, QByteArray &body)
{
    TRmtCryptClient *crypt = FEncryptionKey > 0 ? LookupCryptState(sender) : nullptr;
    if (!crypt || !crypt->ReplyCipher)
        return CryptReply::NoCipher;
    const QByteArray &key = crypt->SentControlKey;
    if (body.size() <= key.size())
        return CryptReply::WrongKeyReset;
    crypt->ReplyCipher->DeCrypt(body);
    if (!body.endsWith(key))
        return CryptReply::WrongKeyReset;
    body.chop(key.size());
    // A packing failure raises, and reply handling turns it into a response error.
    if (body.back() == '\0')
        body = ZDecompress_str(body, std::int32_t(body.size() - 1), MaxReplyExpansion);
    return CryptReply::Content;
}
