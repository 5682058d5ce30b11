/*
 * Turns texts into Base64, with or without a CBC cipher beneath it, and back. CryptText looks up a
 * key string by index and hands it to cbcCrypt, while deciphering runs through DecryptTextInto
 * into cbcDecryptInto, which works in the caller's buffer. Both directions meet in withCbcChain,
 * which derives the key, builds the cipher and lends a fresh chain to a callback. CryptText and
 * DecryptTextInto log exceptions and give an empty result; the other routines let them pass. The
 * registry helper stores its strings through TEncryptedRegistry or the plain registry.
 */
#include "core/EncryptClass.h"

#include "core/Base64.h"
#include "core/Cipher128.h"
#include "core/EncryptedRegistry.h"
#include "core/LogThread.h"
#include "core/uEncryptKey.h"

#include <QRandomGenerator>

#include <nettle/base64.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <memory>
#include <vector>

namespace {

void logError(const char *operation, const QString &message)
{
    // Both arguments go into one arg call, so a "%1" inside the message is not taken for a
    // placeholder.
    TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("%1 > %2").arg(QLatin1String(operation), message));
}

void wipe(void *data, size_t size)
{
    WipeBytes(data, size);
}

enum class Algorithm { Aes, Twofish };
enum class Digest { Sha1, Sha256 };

// The cipher key is the whole digest of the key string; a 20-byte SHA-1 digest is filled with
// zero bytes to 24, the next key size both ciphers take.
QByteArray deriveKey(const QByteArray &keyString, Digest digest)
{
    const auto *k = reinterpret_cast<const quint8 *>(keyString.constData());
    QByteArray key;
    if (digest == Digest::Sha256) {
        // SHA-256 gives 32 bytes, already a full key size, so nothing is filled up here.
        key.resize(SHA256_DIGEST_SIZE);
        sha256_ctx ctx;
        sha256_init(&ctx);
        sha256_update(&ctx, keyString.size(), k);
        sha256_digest(&ctx, key.size(), reinterpret_cast<quint8 *>(key.data()));
        wipe(&ctx, sizeof ctx);
    } else {
        // fill also sets the size: the digest then overwrites bytes 0..19 and bytes 20..23 stay
        // zero.
        key.fill('\0', 24);
        sha1_ctx ctx;
        sha1_init(&ctx);
        sha1_update(&ctx, keyString.size(), k);
        sha1_digest(&ctx, SHA1_DIGEST_SIZE, reinterpret_cast<quint8 *>(key.data()));
        wipe(&ctx, sizeof ctx);
    }
    return key;
}

QByteArray base64Encode(const QByteArray &bytes)
{
    // The raw length counts a started group of three as four characters: 5 bytes need 8. The array
    // is uninitialized, so the encoder has to fill it completely.
    QByteArray out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), Qt::Uninitialized);
    Base64EncodeInto(out.data(), reinterpret_cast<const quint8 *>(bytes.constData()), size_t(bytes.size()));
    return out;
}

QByteArray base64Decode(const QByteArray &text)
{
    // Four characters carry three bytes at most, so 8 characters reserve 6 bytes. If the text ends
    // in "=" padding fewer are written, and truncate cuts the array to the count the decoder
    // returns.
    QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
    out.truncate(Base64DecodeInto(text.constData(), text.size(), out.data()));
    return out;
}

std::unique_ptr<Cipher128> makeCipher(Algorithm algorithm, const QByteArray &key)
{
    if (algorithm == Algorithm::Aes)
        return std::make_unique<AesCipher>(key);
    return std::make_unique<TwofishCipher>(key);
}

// CBC over whole blocks from an IV that is the encryption of a zero block; a final partial
// block is xored with the encryption of the last cipher block, so the length never changes.
// Runs use with the chain keyed from keyString.
template <typename Use>
auto withCbcChain(const QByteArray &keyString, Algorithm algorithm, Digest digest, Use &&use)
{
    QByteArray key = deriveKey(keyString, digest);
    const std::unique_ptr<Cipher128> cipher = makeCipher(algorithm, key);
    // The key may be cleared only after the cipher has been built from it.
    wipe(key.data(), key.size());

    // The IV depends on the key alone, so it is not stored with the text: deciphering computes the
    // same block again. The block must go through encrypt in both directions, also when the chain
    // is then used to decipher.
    Cipher128::Block iv{}; // C0 = E(0)
    cipher->encrypt(iv.data());
    CbcChain chain(*cipher, iv);
    wipe(iv.data(), iv.size());
    // The chain and its cipher are locals of this call, so use must finish with the chain before
    // it returns and must not keep a reference to it.
    return use(chain);
}

// Deciphers Base64 text into out (room for size / 4 * 3 bytes), in place on the decoded bytes;
// gives the bytes written.
qsizetype cbcDecryptInto(const char *text, qsizetype size, const QByteArray &keyString, Algorithm algorithm,
                         Digest digest, char *out)
{
    // An empty text ends here, before a key is derived or out is touched.
    if (size == 0)
        return 0;
    return withCbcChain(keyString, algorithm, digest, [&](CbcChain &chain) {
        // Decoding comes first because the cipher works on the raw bytes. Only the decoded length
        // is deciphered, not the whole room of out, and it is also the length of the plain text
        // because the chain adds no padding.
        const qsizetype length = Base64DecodeInto(text, size, out);
        chain.Decrypt(reinterpret_cast<quint8 *>(out), length);
        return length;
    });
}

// Gives Base64 text when enciphering and expects it when deciphering. Exceptions from the key or
// cipher set-up pass to the caller.
QByteArray cbcCrypt(const QByteArray &text, const QByteArray &keyString, Algorithm algorithm, Digest digest,
                    bool encrypt)
{
    if (text.isEmpty())
        return {};
    if (!encrypt) {
        QByteArray data(text.size() / 4 * 3, Qt::Uninitialized);
        data.truncate(cbcDecryptInto(text.constData(), text.size(), keyString, algorithm, digest, data.data()));
        return data;
    }
    return withCbcChain(keyString, algorithm, digest, [&](CbcChain &chain) {
        // Encryption goes through a small buffer straight into the Base64 text: pieces of whole
        // blocks and whole Base64 groups, so only the last piece has a tail or padding.
        QByteArray out(BASE64_ENCODE_RAW_LENGTH(text.size()), Qt::Uninitialized);
        // A piece that stays in the cache: large enough that the calls per piece cost nothing.
        std::vector<quint8> piece(size_t(std::min<qsizetype>(1024 * 3 * Cipher128::BlockBytes, text.size())));
        const auto *in = reinterpret_cast<const quint8 *>(text.constData());
        char *at = out.data();
        // One chain serves the whole loop, so the pieces join as if enciphered in one call. With
        // 16-byte blocks a full piece is 49152 bytes, or 65536 characters. A text of 100000 bytes
        // runs as 49152, 49152 and 1696 bytes and gives 65536 + 65536 + 2264 = 133336 characters,
        // exactly the size of out.
        for (qsizetype done = 0; done < text.size();) {
            const qsizetype n = std::min<qsizetype>(qsizetype(piece.size()), text.size() - done);
            chain.Encrypt(in + done, piece.data(), n);
            Base64EncodeInto(at, piece.data(), size_t(n));
            // Pieces before the last are multiples of three bytes, so their encoded lengths add up
            // without rounding and no "=" lands in the middle of the text.
            at += BASE64_ENCODE_RAW_LENGTH(n);
            done += n;
        }
        wipe(piece.data(), piece.size());
        return out;
    });
}

} // namespace

// keyIndex is both input and output: a caller that lets it be drawn must keep the new value with
// the result, or the text cannot be deciphered. The draw comes before the method is looked at, so
// the index changes even for Base64Only or an unknown method.
QByteArray TEncryptClass::CryptText(const QByteArray &text, int &keyIndex, quint8 method, bool encrypt,
                                    bool keepKeyIndex)
{
    // A random source seeded once by the system, so indexes drawn at the same moment still differ.
    if (encrypt && !keepKeyIndex)
        keyIndex = int(QRandomGenerator::system()->bounded(EncryptKeyCount));
    // Values above 4 return the text as it is in both directions, so the switch below sees only
    // 0..4.
    if (method > TwofishSha1)
        return text;
    if (!encrypt) {
        // Every method deciphers Base64 text, which decodes to three bytes per four at most.
        QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
        // A failure has been logged by then and reports 0 bytes, which truncates out to an empty
        // result.
        out.truncate(DecryptTextInto(text, keyIndex, method, out.data()));
        return out;
    }

    try {
        switch (method) {
        case Base64Only:
            // The key table is not consulted here, so an index outside it does no harm to this
            // method.
            return base64Encode(text);
        case AesSha256:
            return RijndaelSHA256(text, GetKeyString(keyIndex), true);
        case TwofishSha256:
            return TwofishSHA256(text, GetKeyString(keyIndex), true);
        case AesSha1:
            return RijndaelSHA1(text, GetKeyString(keyIndex), true);
        // Only TwofishSha1 is left for this branch.
        default:
            return TwofishSHA1(text, GetKeyString(keyIndex), true);
        }
    } catch (const std::out_of_range &) {
        // This handler must stand before the one for std::exception, the base class of
        // out_of_range, which would otherwise catch the error first.
        logError("TEncryptClass.CryptText", QStringLiteral("key index %1 is outside the key table").arg(keyIndex));
    } catch (const std::exception &e) {
        logError("TEncryptClass.CryptText", QString::fromUtf8(e.what()));
    }
    return {};
}

// The key string is fetched before the text is examined, so a bad index is logged even for an
// empty text. A return of 0 can mean either an empty text or a failure.
qsizetype TEncryptClass::DecryptTextInto(QByteArrayView text, int keyIndex, quint8 method, char *out)
{
    const char *in = text.data();
    const qsizetype size = text.size();
    try {
        switch (method) {
        case Base64Only:
            return Base64DecodeInto(in, size, out);
        case AesSha256:
            return cbcDecryptInto(in, size, GetKeyString(keyIndex), Algorithm::Aes, Digest::Sha256, out);
        case TwofishSha256:
            return cbcDecryptInto(in, size, GetKeyString(keyIndex), Algorithm::Twofish, Digest::Sha256, out);
        case AesSha1:
            return cbcDecryptInto(in, size, GetKeyString(keyIndex), Algorithm::Aes, Digest::Sha1, out);
        case TwofishSha1:
            return cbcDecryptInto(in, size, GetKeyString(keyIndex), Algorithm::Twofish, Digest::Sha1, out);
        default:
            // An unknown method copies the text unchanged, which is why out needs room for the
            // full text size and not just three quarters of it. An empty view may hold a null
            // pointer, which memcpy must not be given.
            if (size > 0)
                std::memcpy(out, in, size_t(size));
            return size;
        }
    } catch (const std::out_of_range &) {
        // Logged under the name CryptText, whichever of the two routines was called.
        logError("TEncryptClass.CryptText", QStringLiteral("key index %1 is outside the key table").arg(keyIndex));
    } catch (const std::exception &e) {
        logError("TEncryptClass.CryptText", QString::fromUtf8(e.what()));
    }
    return 0;
}

// Takes the key string itself instead of an index, as do the three routines below; they differ
// only in the cipher and digest they pass on.
QByteArray TEncryptClass::RijndaelSHA256(const QByteArray &text, const QByteArray &key, bool encrypt)
{
    return cbcCrypt(text, key, Algorithm::Aes, Digest::Sha256, encrypt);
}

QByteArray TEncryptClass::TwofishSHA256(const QByteArray &text, const QByteArray &key, bool encrypt)
{
    return cbcCrypt(text, key, Algorithm::Twofish, Digest::Sha256, encrypt);
}

QByteArray TEncryptClass::RijndaelSHA1(const QByteArray &text, const QByteArray &key, bool encrypt)
{
    return cbcCrypt(text, key, Algorithm::Aes, Digest::Sha1, encrypt);
}

QByteArray TEncryptClass::TwofishSHA1(const QByteArray &text, const QByteArray &key, bool encrypt)
{
    return cbcCrypt(text, key, Algorithm::Twofish, Digest::Sha1, encrypt);
}

QByteArray TEncryptClass::GetKeyString(int index)
{
    return EncryptKeyString(index);
}

QByteArray TEncryptClass::SHA256Hex(const QByteArray &text)
{
    // The empty text is a special case: it gives no digits, not the digest of zero bytes.
    if (text.isEmpty())
        return {};
    QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, text.size(), reinterpret_cast<const quint8 *>(text.constData()));
    sha256_digest(&ctx, digest.size(), reinterpret_cast<quint8 *>(digest.data()));
    // The second argument is the last index, 31, which yields 64 digits.
    return BytesToHex(digest, digest.size() - 1);
}

QByteArray TEncryptClass::BytesToHex(const QByteArray &bytes, int high)
{
    static constexpr char digits[] = "0123456789abcdef";
    // high is inclusive: 3 asks for four bytes, -1 for none. With two bytes present, high 3 gives
    // a count of 2.
    const qsizetype count = std::min<qsizetype>(qsizetype(high) + 1, bytes.size());
    QByteArray hex;
    // A high below -1 makes count negative; the loop then does not run, and reserve gets 0.
    hex.reserve(std::max<qsizetype>(count, 0) * 2);
    for (qsizetype i = 0; i < count; ++i) {
        // char may be signed, so without the cast a byte such as 0xA7 could shift to a negative
        // index. As quint8 it gives 10 and 7, hence "a7".
        const auto b = quint8(bytes[i]);
        hex.append(digits[b >> 4]);
        hex.append(digits[b & 15]);
    }
    return hex;
}

QByteArray TEncryptClass::Base64Text(const QByteArray &text, bool encode)
{
    QByteArray t = text;
    // Works on a copy, so the caller's text keeps its line feeds. They are dropped before encoding
    // too: "a\nb" is encoded as "ab" and decodes to that.
    t.replace('\n', QByteArray());
    return encode ? base64Encode(t) : base64Decode(t);
}

bool TEncryptClass::RegistryString(quint8 mode, platform::RootKey rootKey, const QString &keyPath,
                                   const QString &valueName, QByteArray &value, bool write)
{
    if (mode == RegistryDES || mode == RegistryBlowfish) {
        const QByteArray key = RegistryCipherKey();
        const auto reg = mode == RegistryDES ? TEncryptedRegistry::Create<TDESCipher>(key, key.size())
                                             : TEncryptedRegistry::Create<TBlowfishCipher>(key, key.size());
        // Lazy writing and the root are set before OpenKey, because the path is opened under the
        // root in force at that moment.
        reg->SetLazyWrite(true);
        reg->SetRootKey(rootKey);
        // The second argument allows creation, so even a read may create the key.
        if (!reg->OpenKey(keyPath, true))
            return false;
        if (write)
            reg->WriteString(valueName, value);
        else
            value = reg->ReadString(valueName);
        // True speaks only for the key: a read whose value is missing or not binary also ends
        // here, with value empty.
        return true;
    }
    platform::Registry reg(rootKey);
    reg.setLazyWrite(true);
    if (!reg.openKey(keyPath, true))
        return false;
    // The plain value is stored as a QString, so bytes that are not valid UTF-8 do not come back
    // unchanged; the enciphered modes keep the bytes as they are.
    if (write)
        reg.writeString(valueName, QString::fromUtf8(value));
    else
        value = reg.readString(valueName).toUtf8();
    return true;
}
