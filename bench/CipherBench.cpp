// The string cipher's method 1 (AES-256-CBC with a SHA-256 key, then Base64) on 1 MiB, each way,
// against the bare work it cannot avoid in the same run: nettle's AES-256-CBC over the same bytes
// plus Base64 of the result (goal: at least 0.9 of that rate). The fastest of several passes
// counts, the figure least disturbed by other work on a shared machine.
#include "BenchArguments.h"
#include "core/EncryptClass.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include <nettle/aes.h>
#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/sha2.h>

namespace {

constexpr qsizetype Size = 1024 * 1024;
constexpr int Passes = 15;
const QByteArray KeyString = "bench-key-string-20c";

double BestMs(const std::function<void()> &pass)
{
    double best = 1e18;
    for (int i = 0; i < Passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        pass();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

struct RawAes
{
    aes256_ctx encryptKey, decryptKey;
    RawAes()
    {
        quint8 key[SHA256_DIGEST_SIZE];
        sha256_ctx sha;
        sha256_init(&sha);
        sha256_update(&sha, size_t(KeyString.size()), reinterpret_cast<const quint8 *>(KeyString.constData()));
        sha256_digest(&sha, sizeof key, key);
        aes256_set_encrypt_key(&encryptKey, key);
        aes256_set_decrypt_key(&decryptKey, key);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    QByteArray plain(Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < Size; ++i)
        plain[i] = char(i * 131 + i / 977);
    const QByteArray cipherText = TEncryptClass::RijndaelSHA256(plain, KeyString, true);
    if (TEncryptClass::RijndaelSHA256(cipherText, KeyString, false) != plain) {
        std::fprintf(stderr, "round trip failed\n");
        return 1;
    }
    RawAes raw;
    QByteArray sink;

    const double oursEncrypt = BestMs([&] { sink = TEncryptClass::RijndaelSHA256(plain, KeyString, true); });
    const double rawEncrypt = BestMs([&] {
        RawAes keyed; // the key schedule is part of every call of ours too
        QByteArray bytes(Size, Qt::Uninitialized);
        quint8 iv[16] = {};
        // The library's quickest AES-256 chain, as ours uses.
        cbc_aes256_encrypt(&keyed.encryptKey, iv, size_t(Size), reinterpret_cast<quint8 *>(bytes.data()),
                           reinterpret_cast<const quint8 *>(plain.constData()));
        sink = QByteArray(BASE64_ENCODE_RAW_LENGTH(Size), Qt::Uninitialized);
        base64_encode_raw(sink.data(), size_t(Size), reinterpret_cast<const quint8 *>(bytes.constData()));
    });
    const double oursDecrypt = BestMs([&] { sink = TEncryptClass::RijndaelSHA256(cipherText, KeyString, false); });
    const double rawDecrypt = BestMs([&] {
        RawAes keyed;
        base64_decode_ctx ctx;
        base64_decode_init(&ctx);
        sink = QByteArray(BASE64_DECODE_LENGTH(cipherText.size()), Qt::Uninitialized);
        size_t length = size_t(sink.size());
        base64_decode_update(&ctx, &length, reinterpret_cast<quint8 *>(sink.data()), size_t(cipherText.size()),
                             cipherText.constData());
        quint8 iv[16] = {};
        auto *bytes = reinterpret_cast<quint8 *>(sink.data());
        cbc_decrypt(&keyed.decryptKey, reinterpret_cast<nettle_cipher_func *>(aes256_decrypt), 16, iv,
                    length - length % 16, bytes, bytes);
    });
    std::printf("method 1 encrypt 1 MiB %7.2f ms   raw AES-256-CBC + Base64 %7.2f ms   ratio %.2f (goal 0.9)\n",
                oursEncrypt, rawEncrypt, rawEncrypt / oursEncrypt);
    std::printf("method 1 decrypt 1 MiB %7.2f ms   raw Base64 + AES-256-CBC %7.2f ms   ratio %.2f (goal 0.9)\n",
                oursDecrypt, rawDecrypt, rawDecrypt / oursDecrypt);
    return 0;
}
