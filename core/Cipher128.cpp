#include "core/Cipher128.h"

#include <nettle/aes.h>
#include <nettle/twofish.h>

#include <algorithm>

void WipeBytes(void *data, size_t size)
{
    volatile auto *p = static_cast<volatile quint8 *>(data);
    while (size--)
        *p++ = 0;
}

struct AesCipher::Schedules
{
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
        Q_ASSERT(key.size() == AES192_KEY_SIZE);
        aes192_set_encrypt_key(&m_ctx->e192, k);
        aes192_set_decrypt_key(&m_ctx->d192, k);
    }
}

AesCipher::~AesCipher()
{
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

struct TwofishCipher::Schedule
{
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
    constexpr int n = Cipher128::BlockBytes;
    for (; size >= n; size -= n, p += n) {
        for (int j = 0; j < n; ++j)
            p[j] ^= m_chain[j];
        m_cipher.encrypt(p);
        std::copy(p, p + n, m_chain.begin());
    }
    MaskTail(p, size);
}

void CbcChain::Decrypt(quint8 *p, qsizetype size)
{
    constexpr int n = Cipher128::BlockBytes;
    for (; size >= n; size -= n, p += n) {
        Cipher128::Block c;
        std::copy(p, p + n, c.begin());
        m_cipher.decrypt(p);
        for (int j = 0; j < n; ++j)
            p[j] ^= m_chain[j];
        m_chain = c;
    }
    MaskTail(p, size);
}

void CbcChain::MaskTail(quint8 *p, qsizetype size)
{
    if (size <= 0)
        return;
    m_cipher.encrypt(m_chain.data());
    for (qsizetype j = 0; j < size; ++j)
        p[j] ^= m_chain[j];
}
