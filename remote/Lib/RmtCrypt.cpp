#include "remote/Lib/RmtCrypt.h"

#include <algorithm>

namespace {

// Arithmetic wraps modulo 2^32 as on a 32-bit signed register; done unsigned to stay defined.
std::int32_t Wrap(std::uint32_t value)
{
    return std::int32_t(value);
}

// One fold only: a sum past 16 bits gets its high half added to its low half.
std::int32_t Fold(std::int32_t sum)
{
    if (sum > 65535)
        return Wrap((std::uint32_t(sum) & 65535u) + (std::uint32_t(sum) >> 16));
    return sum;
}

std::uint8_t MaskOf(std::int32_t sum)
{
    const auto bits = std::uint32_t(sum);
    return std::uint8_t(((bits >> 8) ^ bits) & 0xFF);
}

} // namespace

TRmtCrypt::~TRmtCrypt()
{
    WipeBytes(FKey);
}

void TRmtCrypt::SetKey(const QByteArray &key)
{
    WipeBytes(FKey);
    FKey = key;
    FKeyLen = std::int32_t(key.size());
    FSum = FAdd = FPosition = 0;
    FMask = 0;
    if (FKeyLen == 0)
        return;
    std::uint32_t sum = 0;
    for (char c : key)
        sum += std::uint8_t(c);
    FSum = Fold(Wrap(sum));
    FAdd = Wrap(std::uint32_t(FSum) + std::uint32_t(FKeyLen));
    NextMask();
    FPosition = 0;
}

// The mask of the sum; a zero mask is avoided once by adding the key's constant.
void TRmtCrypt::NextMask()
{
    FMask = MaskOf(FSum);
    if (FMask == 0) {
        FSum = Wrap(std::uint32_t(FSum) + std::uint32_t(FAdd));
        FMask = MaskOf(FSum);
    }
}

void TRmtCrypt::Step(std::uint8_t plain)
{
    FSum = Wrap((std::uint32_t(plain & 15) + 1) * std::uint32_t(FSum) + std::uint32_t(plain & 240));
    FPosition = FPosition < FKeyLen ? FPosition + 1 : 1;
    FSum = Fold(Wrap(std::uint32_t(FSum) + std::uint8_t(FKey[FPosition - 1])));
    NextMask();
}

void TRmtCrypt::Crypt(QByteArray &data)
{
    if (FKeyLen == 0 || data.isEmpty())
        return;
    char *bytes = data.data();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto plain = std::uint8_t(bytes[i]);
        bytes[i] = char(plain ^ FMask);
        Step(plain);
    }
}

void TRmtCrypt::DeCrypt(QByteArray &data)
{
    if (FKeyLen == 0 || data.isEmpty())
        return;
    char *bytes = data.data();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto plain = std::uint8_t(std::uint8_t(bytes[i]) ^ FMask);
        bytes[i] = char(plain);
        Step(plain);
    }
}

void CryptString(QByteArray &data, const QByteArray &key)
{
    TRmtCrypt(key).Crypt(data);
}

void DeCryptString(QByteArray &data, const QByteArray &key)
{
    TRmtCrypt(key).DeCrypt(data);
}

void WipeBytes(QByteArray &bytes)
{
    if (bytes.isDetached())
        std::fill(bytes.begin(), bytes.end(), '\0');
    bytes.clear();
}
