#pragma once
// The 128-bit block ciphers behind the enciphered texts and the ".enc1" files, and the one
// chaining both use: CBC whose last partial block is masked with the encryption of the chaining
// value, so nothing is padded and the length never changes. Peers decipher these exact bytes.

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstddef>

// Overwrites size bytes at data with zeros in a way the compiler keeps.
void WipeBytes(void *data, size_t size);

// A keyed 128-bit block cipher; the key schedule is wiped when it goes.
class Cipher128
{
public:
    static constexpr int BlockBytes = 16;
    using Block = std::array<quint8, BlockBytes>;

    virtual ~Cipher128() = default;
    virtual void encrypt(quint8 *block) = 0;
    virtual void decrypt(quint8 *block) = 0;
    // CBC over size bytes of whole blocks from src to dst (they may be the same), chain holding
    // the chaining value before and after: one call for a whole text lets the cipher work on
    // many blocks at once.
    virtual void cbcEncrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) = 0;
    virtual void cbcDecrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) = 0;
};

// AES-256 for a 32-byte key, AES-192 for a 24-byte key.
class AesCipher final : public Cipher128
{
public:
    explicit AesCipher(const QByteArray &key);
    ~AesCipher() override;
    void encrypt(quint8 *block) override;
    void decrypt(quint8 *block) override;
    void cbcEncrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) override;
    void cbcDecrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) override;

private:
    struct Schedules;
    bool m_256;
    Schedules *m_ctx;
};

class TwofishCipher final : public Cipher128
{
public:
    explicit TwofishCipher(const QByteArray &key);
    ~TwofishCipher() override;
    void encrypt(quint8 *block) override;
    void decrypt(quint8 *block) override;
    void cbcEncrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) override;
    void cbcDecrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src) override;

private:
    struct Schedule;
    Schedule *m_ctx;
};

// The chaining value carried across calls, so a stream can go through in pieces: every piece
// but the last must be whole blocks; the last may end with 1..15 bytes, which are XORed (in both
// directions) with the first bytes of E(chaining value).
class CbcChain
{
public:
    CbcChain(Cipher128 &cipher, const Cipher128::Block &iv);
    ~CbcChain();
    CbcChain(const CbcChain &) = delete;
    CbcChain &operator=(const CbcChain &) = delete;

    void Encrypt(quint8 *data, qsizetype size);
    void Decrypt(quint8 *data, qsizetype size);
    // The same from src into dst, which holds size bytes and may not overlap src.
    void Encrypt(const quint8 *src, quint8 *dst, qsizetype size);

private:
    void MaskTail(quint8 *data, qsizetype size);

    Cipher128 &m_cipher;
    Cipher128::Block m_chain;
};
