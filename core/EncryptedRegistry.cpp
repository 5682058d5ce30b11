/*
 * Stores a byte string in the registry as a readable header followed by enciphered blocks, and
 * checks that layout when reading it back. WriteData builds header and ciphertext in one buffer
 * and writes them as a single binary value. ReadData takes the reverse path through ReadRawValue,
 * checkedHeader and DecryptValue; the string routines are thin layers over these two. The registry
 * accessor holds the root and the open key, so both have to be set before values are read or
 * written.
 */
#include "core/EncryptedRegistry.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace {

[[noreturn]] void raise(const QString &message)
{
    throw platform::RegistryError(message.toStdString());
}

} // namespace

TEncryptedRegistry::TEncryptedRegistry(std::unique_ptr<T64BitBlockCipher> cipher)
    : FCipher(std::move(cipher))
{}

TEncryptedRegistry::~TEncryptedRegistry() = default;

QString TEncryptedRegistry::GetCurrentPath() const
{
    return FRegistry.currentPath();
}

bool TEncryptedRegistry::GetLazyWrite() const
{
    return FRegistry.lazyWrite();
}

void TEncryptedRegistry::SetLazyWrite(bool lazy)
{
    FRegistry.setLazyWrite(lazy);
}

platform::RootKey TEncryptedRegistry::GetRootKey() const
{
    return FRegistry.rootKey();
}

void TEncryptedRegistry::SetRootKey(platform::RootKey root)
{
    FRegistry.setRootKey(root);
}

TEncryptedRegistry::TDataInfo TEncryptedRegistry::GetDataInfo(const QString &valueName) const
{
    // The size is that of the stored value, header and padding included, not the length of the
    // text.
    return {FRegistry.valueType(valueName), FRegistry.dataSize(valueName)};
}

bool TEncryptedRegistry::OpenKey(const QString &keyPath, bool canCreate)
{
    return FRegistry.openKey(keyPath, canCreate);
}

void TEncryptedRegistry::WriteString(const QString &valueName, const QByteArray &value)
{
    WriteData(valueName, value, DataString);
}

void TEncryptedRegistry::WriteData(const QString &valueName, const QByteArray &data, quint8 dataType)
{
    QByteArray value(HeaderSize, '\0');
    value[0] = char(dataType);
    // The length of the data goes into bytes 4..7, before padding. A five-byte string starts 01 00
    // 00 00 05 00 00 00, and its one enciphered block makes the value 16 bytes long.
    qToLittleEndian<qint32>(qint32(data.size()), value.data() + 4);
    QByteArray plain = data;
    QBuffer source(&plain);
    source.open(QIODevice::ReadOnly);
    QBuffer dest(&value);
    // Append puts the ciphertext behind the header; writing from position 0 would overwrite it.
    dest.open(QIODevice::WriteOnly | QIODevice::Append);
    FCipher->EncryptStream(source, dest);
    FRegistry.writeBinary(valueName, value);
}

std::optional<QByteArray> TEncryptedRegistry::ReadRawValue(const QString &valueName)
{
    if (FRegistry.valueType(valueName) != platform::RegValueType::Binary)
        return std::nullopt;
    return FRegistry.readBinary(valueName);
}

// Checks only that the header is complete; type and length are judged by the callers.
bool TEncryptedRegistry::ReadHeader(const QByteArray &buffer, THeader &header)
{
    if (buffer.size() < HeaderSize)
        return false;
    header.DataType = quint8(buffer[0]);
    header.Size = qFromLittleEndian<qint32>(buffer.constData() + 4);
    return true;
}

bool TEncryptedRegistry::DecryptValue(const QByteArray &buffer, QByteArray &data, int size, const THeader &header)
{
    if (header.Size < 0)
        return false;
    // Padding adds at least one byte, so N = 5 needs 8 bytes and N = 8 needs 16.
    const qint64 padded = FCipher->CipherTextSize(header.Size);
    // Bytes beyond the padded length are accepted and ignored.
    if (buffer.size() - HeaderSize < padded)
        return false;
    // The header's length decides what is data; the padding bytes carry nothing more.
    QByteArray plain = buffer.mid(HeaderSize, padded);
    auto *p = reinterpret_cast<quint8 *>(plain.data());
    // Blocks are independent, so they are deciphered in place in any order; plain is a copy and
    // buffer stays enciphered.
    for (qint64 i = 0; i < padded; i += FCipher->BlockSize())
        FCipher->DecryptBlock(p + i);
    // A negative size gives no bytes, and one above N gives N, so padding never reaches the
    // caller.
    data = plain.left(std::clamp(size, 0, int(header.Size)));
    return true;
}

TEncryptedRegistry::THeader TEncryptedRegistry::checkedHeader(const QString &valueName, const QByteArray &buffer)
{
    THeader header;
    if (!ReadHeader(buffer, header))
        raise(QStringLiteral("Damaged value for '%1'").arg(valueName));
    if (header.DataType != DataString && header.DataType != DataBinary)
        raise(QStringLiteral("Invalid data type for '%1'").arg(valueName));
    return header;
}

int TEncryptedRegistry::ReadData(const QString &valueName, QByteArray &data, quint8 &dataType, int size)
{
    // Both outputs are reset first, so they hold empty data and type 0 when the value is missing
    // or an error is raised.
    data.clear();
    dataType = 0;
    const std::optional<QByteArray> raw = ReadRawValue(valueName);
    if (!raw)
        return -1;
    const THeader header = checkedHeader(valueName, *raw);
    if (!DecryptValue(*raw, data, size, header))
        raise(QStringLiteral("Damaged value for '%1'").arg(valueName));
    dataType = header.DataType;
    // The full stored length is returned even when size cut the data: with N = 10 and size 4, data
    // has 4 bytes and the result is 10.
    return header.Size;
}

QByteArray TEncryptedRegistry::ReadString(const QString &valueName)
{
    QByteArray text;
    quint8 dataType = 0;
    // The largest int means no limit. The type is not compared, so a value written as DataBinary
    // is returned as well.
    ReadData(valueName, text, dataType, std::numeric_limits<int>::max());
    return text;
}
