/*
 * Enciphers and deciphers data with DES or Blowfish in blocks of 8 bytes. The stream and string
 * methods handle the padding and walk the data; EncryptBlock and DecryptBlock split a block into
 * two little-endian words, and the subclass's EncryptBlock64 or DecryptBlock64 arranges the bytes
 * for nettle and back again. Blocks are handled independently, so the key schedule made in the
 * constructor is the only state kept between calls.
 */
#include "core/BlockCiphers.h"

#include <QtEndian>

#include <nettle/blowfish.h>
#include <nettle/des.h>

#include <algorithm>

namespace {

void wipe(void *data, size_t size)
{
    // Writing through a volatile pointer keeps the compiler from dropping the stores as useless
    // just before the memory is released.
    volatile auto *p = static_cast<volatile quint8 *>(data);
    while (size--)
        *p++ = 0;
}

} // namespace

// --- TBlockCipher ---

QByteArray TBlockCipher::usableKey(const QByteArray &key, int keySize, int minKeySize, int maxKeySize)
{
    if (keySize < minKeySize || key.size() < minKeySize)
        throw BlockCipherError(QStringLiteral("Key must be at least %1 bytes long.").arg(minKeySize).toStdString());
    if (key.size() < keySize)
        throw BlockCipherError(QStringLiteral("Key must be at least %1 bytes long.").arg(keySize).toStdString());
    // A keySize above the maximum is cut, not refused: for Blowfish, 60 with a key of 60 bytes
    // leaves the first 56.
    return key.left(std::min(keySize, maxKeySize));
}

void TBlockCipher::EncryptStream(QIODevice &source, QIODevice &dest)
{
    const int bs = BlockSize();
    const qint64 chunkBytes = qint64(ChunkBlocks) * bs;
    for (;;) {
        QByteArray chunk = source.read(chunkBytes);
        auto *p = reinterpret_cast<quint8 *>(chunk.data());
        // A full chunk is never taken for the last one. When the data ends exactly on a chunk
        // boundary, the next read is empty and the code below writes one block of padding alone. A
        // short read counts as the end of the source.
        if (chunk.size() == chunkBytes) {
            for (qint64 i = 0; i < chunkBytes; i += bs)
                EncryptBlock(p + i);
            dest.write(chunk);
            continue;
        }
        const qsizetype whole = chunk.size() - chunk.size() % bs;
        const int padding = bs - int(chunk.size() % bs);
        chunk.append(padding, char(padding));
        p = reinterpret_cast<quint8 *>(chunk.data());
        // The bound includes whole itself, because the padded block starts there. A chunk of 10
        // bytes has whole 8 and padding 6, so the blocks at 0 and 8 are enciphered.
        for (qsizetype i = 0; i <= whole; i += bs)
            EncryptBlock(p + i);
        dest.write(chunk);
        return;
    }
}

bool TBlockCipher::DecryptStream(QIODevice &source, QIODevice &dest)
{
    const int bs = BlockSize();
    // A sequential device has no usable size, so only what it has available at this moment is
    // deciphered.
    qint64 left = source.isSequential() ? source.bytesAvailable() : source.size() - source.pos();
    if (left <= 0 || left % bs != 0)
        return false;
    const qint64 chunkBytes = qint64(ChunkBlocks) * bs;
    while (left > 0) {
        QByteArray chunk = source.read(std::min(left, chunkBytes));
        if (chunk.isEmpty() || chunk.size() % bs != 0)
            return false;
        left -= chunk.size();
        auto *p = reinterpret_cast<quint8 *>(chunk.data());
        for (qsizetype i = 0; i < chunk.size(); i += bs)
            DecryptBlock(p + i);
        // Earlier chunks are written before the padding has been seen, so a false result can leave
        // their text in dest; callers must discard it.
        if (left > 0) {
            dest.write(chunk);
            continue;
        }
        // The padding count is the last byte of the whole data, so it falls in this chunk.
        const int padding = p[chunk.size() - 1];
        if (padding < 1 || padding > bs)
            return false;
        chunk.chop(padding);
        dest.write(chunk);
    }
    return true;
}

// --- T64BitBlockCipher ---

void T64BitBlockCipher::EncryptBlock(quint8 *block)
{
    const quint64 r = EncryptBlock64(qFromLittleEndian<quint32>(block), qFromLittleEndian<quint32>(block + 4));
    qToLittleEndian<quint64>(r, block);
}

void T64BitBlockCipher::DecryptBlock(quint8 *block)
{
    const quint64 r = DecryptBlock64(qFromLittleEndian<quint32>(block), qFromLittleEndian<quint32>(block + 4));
    qToLittleEndian<quint64>(r, block);
}

QByteArray T64BitBlockCipher::EncryptString(const QByteArray &plain)
{
    const int padding = 8 - int(plain.size() % 8);
    QByteArray data = plain;
    data.append(padding, char(padding));
    auto *p = reinterpret_cast<quint8 *>(data.data());
    for (qsizetype i = 0; i < data.size(); i += 8)
        EncryptBlock(p + i);
    return data;
}

QByteArray T64BitBlockCipher::DecryptString(const QByteArray &cipher)
{
    if (cipher.isEmpty() || cipher.size() % 8 != 0)
        return {};
    QByteArray data = cipher;
    auto *p = reinterpret_cast<quint8 *>(data.data());
    for (qsizetype i = 0; i < data.size(); i += 8)
        DecryptBlock(p + i);
    const int padding = p[data.size() - 1];
    // An enciphered empty text also gives an empty result, so callers can't tell it from a failure
    // by the result alone.
    if (padding < 1 || padding > 8)
        return {};
    data.chop(padding);
    return data;
}

// --- TDESCipher ---
// The block is one little-endian 64-bit number whose most significant bit is the first DES
// bit, so the standard cipher sees the block's bytes (and the key's) in reverse order.

struct TDESCipher::Private
{
    des_ctx ctx;
};

TDESCipher::TDESCipher(const QByteArray &key, int keySize)
{
    QByteArray k = usableKey(key, keySize, 8, 8);
    // Allocated only after usableKey has passed: when a constructor throws, its destructor doesn't
    // run and d would not be freed.
    d = new Private;
    std::reverse(k.begin(), k.end());
    // The result only reports a weak key; the schedule is built either way and such keys
    // must still work for values that older builds wrote.
    (void)des_set_key(&d->ctx, reinterpret_cast<const quint8 *>(k.constData()));
    wipe(k.data(), k.size());
}

TDESCipher::~TDESCipher()
{
    // The schedule can decipher as well as the key can, so it is cleared before the memory goes
    // back to the heap.
    wipe(&d->ctx, sizeof d->ctx);
    delete d;
}

quint64 TDESCipher::EncryptBlock64(quint32 left, quint32 right)
{
    quint8 b[8];
    // Joining the words rebuilds the little-endian number, and storing it big-endian reverses the
    // block: 01 02 ... 08 reaches DES as 08 07 ... 01. Reading the result big-endian undoes the
    // reversal, so deciphering must use the same steps.
    qToBigEndian<quint64>(quint64(right) << 32 | left, b);
    des_encrypt(&d->ctx, 8, b, b);
    return qFromBigEndian<quint64>(b);
}

quint64 TDESCipher::DecryptBlock64(quint32 left, quint32 right)
{
    quint8 b[8];
    qToBigEndian<quint64>(quint64(right) << 32 | left, b);
    des_decrypt(&d->ctx, 8, b, b);
    return qFromBigEndian<quint64>(b);
}

// --- TBlowfishCipher ---
// The halves are little-endian words where the standard cipher reads big-endian ones; the key
// schedule itself is the standard one.

struct TBlowfishCipher::Private
{
    blowfish_ctx ctx;
};

TBlowfishCipher::TBlowfishCipher(const QByteArray &key, int keySize)
{
    QByteArray k = usableKey(key, keySize, 8, 56);
    d = new Private;
    // A "weak" result only flags repeated S-box entries; the schedule is complete anyway.
    (void)blowfish_set_key(&d->ctx, k.size(), reinterpret_cast<const quint8 *>(k.constData()));
    // The non-const data() detaches k if it still shares the caller's bytes, so the caller's key
    // is never zeroed.
    wipe(k.data(), k.size());
}

TBlowfishCipher::~TBlowfishCipher()
{
    wipe(&d->ctx, sizeof d->ctx);
    delete d;
}

quint64 TBlowfishCipher::EncryptBlock64(quint32 left, quint32 right)
{
    quint8 b[8];
    // Reverses the bytes inside each half but keeps the halves in place: 01 02 ... 08 becomes 04
    // 03 02 01 08 07 06 05. DES above reverses the whole block instead, so the two conversions
    // can't be shared.
    qToBigEndian<quint32>(left, b);
    qToBigEndian<quint32>(right, b + 4);
    blowfish_encrypt(&d->ctx, 8, b, b);
    return quint64(qFromBigEndian<quint32>(b + 4)) << 32 | qFromBigEndian<quint32>(b);
}

quint64 TBlowfishCipher::DecryptBlock64(quint32 left, quint32 right)
{
    quint8 b[8];
    qToBigEndian<quint32>(left, b);
    qToBigEndian<quint32>(right, b + 4);
    blowfish_decrypt(&d->ctx, 8, b, b);
    return quint64(qFromBigEndian<quint32>(b + 4)) << 32 | qFromBigEndian<quint32>(b);
}
