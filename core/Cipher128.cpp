/*
 * Keys nettle's AES and Twofish contexts and runs CBC over them. The ciphers handle whole blocks
 * only, while CbcChain splits a text into whole blocks and a short tail, hands the blocks to the
 * cipher in one call and masks the tail itself. The chaining value lives in CbcChain and is
 * updated in place by the ciphers, so pieces must go through in stream order. Key schedules and
 * the chaining value are zeroed on destruction.
 */
#include "core/Cipher128.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/twofish.h>

#include <algorithm>
#include <cstring>

void WipeBytes(void *data, size_t size)
{
#if defined(__GNUC__) || defined(__clang__)
    // memset at full speed; the empty asm that may read the bytes keeps the compiler from
    // dropping it as a dead store.
    std::memset(data, 0, size);
    asm volatile("" : : "r"(data) : "memory");
#else
    // Volatile writes count as observable, so the compiler may not drop this loop.
    volatile auto *p = static_cast<volatile quint8 *>(data);
    while (size--)
        *p++ = 0;
#endif
}

struct AesCipher::Schedules
{
    // AES deciphers with different round keys than it enciphers with, hence one context per
    // direction. Only the pair for the key's size is set.
    aes256_ctx e256, d256;
    aes192_ctx e192, d192;
};

AesCipher::AesCipher(const QByteArray &key)
    : m_256(key.size() == AES256_KEY_SIZE)
    , m_ctx(new Schedules)
{
    const auto *k = reinterpret_cast<const quint8 *>(key.constData());
    if (m_256) {
        aes256_set_encrypt_key(&m_ctx->e256, k);
        aes256_set_decrypt_key(&m_ctx->d256, k);
    } else {
        // The nettle calls below take no length and read 24 bytes, so the key must have exactly
        // that size.
        Q_ASSERT(key.size() == AES192_KEY_SIZE);
        aes192_set_encrypt_key(&m_ctx->e192, k);
        aes192_set_decrypt_key(&m_ctx->d192, k);
    }
}

AesCipher::~AesCipher()
{
    // Wiping has to come before the delete, while the memory still belongs to this object.
    WipeBytes(m_ctx, sizeof *m_ctx);
    delete m_ctx;
}

void AesCipher::encrypt(quint8 *b)
{
    m_256 ? aes256_encrypt(&m_ctx->e256, BlockBytes, b, b) : aes192_encrypt(&m_ctx->e192, BlockBytes, b, b);
}

void AesCipher::decrypt(quint8 *b)
{
    m_256 ? aes256_decrypt(&m_ctx->d256, BlockBytes, b, b) : aes192_decrypt(&m_ctx->d192, BlockBytes, b, b);
}

void AesCipher::cbcEncrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src)
{
    // The library's own AES chains keep the round keys in registers from block to block.
    if (m_256)
        cbc_aes256_encrypt(&m_ctx->e256, chain, size_t(size), dst, src);
    else
        cbc_aes192_encrypt(&m_ctx->e192, chain, size_t(size), dst, src);
}

void AesCipher::cbcDecrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src)
{
    if (m_256)
        cbc_decrypt(&m_ctx->d256, reinterpret_cast<nettle_cipher_func *>(aes256_decrypt), BlockBytes, chain,
                    size_t(size), dst, src);
    else
        cbc_decrypt(&m_ctx->d192, reinterpret_cast<nettle_cipher_func *>(aes192_decrypt), BlockBytes, chain,
                    size_t(size), dst, src);
}

struct TwofishCipher::Schedule
{
    // Twofish runs both directions from the same schedule.
    twofish_ctx ctx;
};

TwofishCipher::TwofishCipher(const QByteArray &key)
    : m_ctx(new Schedule)
{
    twofish_set_key(&m_ctx->ctx, key.size(), reinterpret_cast<const quint8 *>(key.constData()));
}

TwofishCipher::~TwofishCipher()
{
    WipeBytes(m_ctx, sizeof *m_ctx);
    delete m_ctx;
}

void TwofishCipher::encrypt(quint8 *b)
{
    twofish_encrypt(&m_ctx->ctx, BlockBytes, b, b);
}

void TwofishCipher::decrypt(quint8 *b)
{
    twofish_decrypt(&m_ctx->ctx, BlockBytes, b, b);
}

void TwofishCipher::cbcEncrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src)
{
    cbc_encrypt(&m_ctx->ctx, reinterpret_cast<nettle_cipher_func *>(twofish_encrypt), BlockBytes, chain,
                size_t(size), dst, src);
}

void TwofishCipher::cbcDecrypt(quint8 *chain, qsizetype size, quint8 *dst, const quint8 *src)
{
    cbc_decrypt(&m_ctx->ctx, reinterpret_cast<nettle_cipher_func *>(twofish_decrypt), BlockBytes, chain,
                size_t(size), dst, src);
}

// The cipher is held by reference and must outlive the chain; the IV is copied.
CbcChain::CbcChain(Cipher128 &cipher, const Cipher128::Block &iv)
    : m_cipher(cipher)
    , m_chain(iv)
{}

CbcChain::~CbcChain()
{
    WipeBytes(m_chain.data(), m_chain.size());
}

void CbcChain::Encrypt(quint8 *p, qsizetype size)
{
    Encrypt(p, p, size);
}

void CbcChain::Encrypt(const quint8 *src, quint8 *dst, qsizetype size)
{
    // For 35 bytes, whole is 32 and the tail is 3.
    const qsizetype whole = size - size % Cipher128::BlockBytes;
    m_cipher.cbcEncrypt(m_chain.data(), whole, dst, src);
    if (src != dst)
        std::copy(src + whole, src + size, dst + whole);
    MaskTail(dst + whole, size - whole);
}

void CbcChain::Decrypt(quint8 *p, qsizetype size)
{
    const qsizetype whole = size - size % Cipher128::BlockBytes;
    // This leaves the last ciphertext block in m_chain, as Encrypt does, so both directions derive
    // the same tail mask.
    m_cipher.cbcDecrypt(m_chain.data(), whole, p, p);
    MaskTail(p + whole, size - whole);
}

void CbcChain::MaskTail(quint8 *p, qsizetype size)
{
    if (size <= 0)
        return;
    // Uses encrypt even when deciphering, since XOR with the same mask undoes itself. It
    // overwrites the chaining value, so no piece may follow a tail.
    m_cipher.encrypt(m_chain.data());
    for (qsizetype j = 0; j < size; ++j)
        p[j] ^= m_chain[j];
}
