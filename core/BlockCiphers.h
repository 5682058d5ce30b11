#pragma once
// The 64-bit block ciphers of the enciphered registry values: DES and Blowfish with the byte
// order older builds used (little-endian words), padding to whole blocks and stream
// enciphering in chunks.

#include <QByteArray>
#include <QIODevice>
#include <stdexcept>

struct BlockCipherError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

class TBlockCipher
{
public:
    virtual ~TBlockCipher() = default;
    TBlockCipher(const TBlockCipher &) = delete;
    TBlockCipher &operator=(const TBlockCipher &) = delete;

    // Size of padded data: always at least one byte of padding.
    qint64 CipherTextSize(qint64 plainSize) const { return (plainSize / BlockSize() + 1) * BlockSize(); }

    // Enciphers the rest of source into dest, padded to whole blocks; every padding byte holds
    // the padding count.
    virtual void EncryptStream(QIODevice &source, QIODevice &dest);
    // Deciphers the rest of source into dest and drops the padding. False, with nothing
    // written, when the rest is empty or not whole blocks; false, with the last chunk left
    // out, when the final padding count is not 1..BlockSize.
    virtual bool DecryptStream(QIODevice &source, QIODevice &dest);

    virtual void EncryptBlock(quint8 *block) = 0;
    virtual void DecryptBlock(quint8 *block) = 0;

    // Smallest and largest key in bytes, and the block size.
    virtual int KeySize() const = 0;
    virtual int MaxKeySize() const { return KeySize(); }
    virtual int BlockSize() const = 0;

protected:
    TBlockCipher() = default;
    // The key bytes a subclass schedules: the first keySize bytes of key, at most maxKeySize.
    // BlockCipherError when fewer than minKeySize are given.
    static QByteArray usableKey(const QByteArray &key, int keySize, int minKeySize, int maxKeySize);

    static constexpr int ChunkBlocks = 512;
};

class T64BitBlockCipher : public TBlockCipher
{
public:
    int BlockSize() const override { return 8; }

    // One block as two 32-bit words (left = bytes 0..3, right = bytes 4..7, little-endian);
    // the result's low word is the first half of the result block.
    virtual quint64 EncryptBlock64(quint32 left, quint32 right) = 0;
    virtual quint64 DecryptBlock64(quint32 left, quint32 right) = 0;

    void EncryptBlock(quint8 *block) override;
    void DecryptBlock(quint8 *block) override;

    // Padded, enciphered block by block, raw bytes: (length div 8 + 1) * 8 bytes.
    virtual QByteArray EncryptString(const QByteArray &plain);
    // The inverse; empty when the length is 0 or not whole blocks, or the padding count is
    // not 1..8.
    virtual QByteArray DecryptString(const QByteArray &cipher);
};

class TDESCipher final : public T64BitBlockCipher
{
public:
    // Uses the first 8 bytes; parity bits are ignored and weak keys are accepted.
    TDESCipher(const QByteArray &key, int keySize);
    ~TDESCipher() override;

    int KeySize() const override { return 8; }
    quint64 EncryptBlock64(quint32 left, quint32 right) override;
    quint64 DecryptBlock64(quint32 left, quint32 right) override;

private:
    struct Private;
    Private *d = nullptr;
};

class TBlowfishCipher final : public T64BitBlockCipher
{
public:
    // Uses keySize bytes, 8 to 56.
    TBlowfishCipher(const QByteArray &key, int keySize);
    ~TBlowfishCipher() override;

    int KeySize() const override { return 8; }
    int MaxKeySize() const override { return 56; }
    quint64 EncryptBlock64(quint32 left, quint32 right) override;
    quint64 DecryptBlock64(quint32 left, quint32 right) override;

private:
    struct Private;
    Private *d = nullptr;
};
