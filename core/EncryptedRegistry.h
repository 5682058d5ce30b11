#pragma once
// A registry accessor that keeps a value enciphered with a 64-bit block cipher, as one binary
// value: a plain 8-byte header {data type, 3 unused bytes, length N (32-bit little-endian)}
// followed by the N data bytes padded to whole blocks (the last byte holds the padding count
// 1..8) and enciphered block by block without chaining. Builds before and after a program
// update read each other's values, so the layout is fixed.

#include "core/BlockCiphers.h"
#include "platform/Registry.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class TEncryptedRegistry
{
public:
    enum : quint8 { DataString = 1, DataBinary = 2 };
    static constexpr int HeaderSize = 8;

    struct THeader
    {
        quint8 DataType = 0;
        qint32 Size = 0;
    };
    struct TDataInfo
    {
        platform::RegValueType RegData = platform::RegValueType::None;
        int DataSize = -1;
    };

    // Owns the cipher; the accessor starts on the current user's root.
    explicit TEncryptedRegistry(std::unique_ptr<T64BitBlockCipher> cipher);
    // A registry with a new cipher of class CipherClass made from (key, keySize).
    template<class CipherClass> static std::unique_ptr<TEncryptedRegistry> Create(const QByteArray &key, int keySize)
    {
        return std::make_unique<TEncryptedRegistry>(std::make_unique<CipherClass>(key, keySize));
    }
    virtual ~TEncryptedRegistry();
    TEncryptedRegistry(const TEncryptedRegistry &) = delete;
    TEncryptedRegistry &operator=(const TEncryptedRegistry &) = delete;

    virtual QString GetCurrentPath() const;
    virtual bool GetLazyWrite() const;
    virtual void SetLazyWrite(bool lazy);
    virtual platform::RootKey GetRootKey() const;
    virtual void SetRootKey(platform::RootKey root);
    virtual TDataInfo GetDataInfo(const QString &valueName) const;

    bool OpenKey(const QString &keyPath, bool canCreate);

    // The stored text; empty when the value is missing or not binary. RegistryError for a
    // data type other than 1 and 2 ("Invalid data type for '<name>'") and for a value shorter
    // than its header announces.
    QByteArray ReadString(const QString &valueName);
    void WriteString(const QString &valueName, const QByteArray &value);

    // Writes data with its type as one enciphered binary value.
    virtual void WriteData(const QString &valueName, const QByteArray &data, quint8 dataType);
    // Reads up to size bytes into data and the stored type into dataType; returns the stored
    // length N, or -1 (data empty, dataType 0) when the value is missing or not binary.
    // RegistryError for a damaged value as in ReadString.
    virtual int ReadData(const QString &valueName, QByteArray &data, quint8 &dataType, int size);

    // The value's bytes when it exists and is binary.
    virtual std::optional<QByteArray> ReadRawValue(const QString &valueName);
    // The header of a raw value; false when it has fewer than 8 bytes.
    virtual bool ReadHeader(const QByteArray &buffer, THeader &header);
    // Deciphers the data part of a raw value and gives its first min(size, N) bytes; false,
    // with nothing read, when N is negative or the value is shorter than N announces.
    virtual bool DecryptValue(const QByteArray &buffer, QByteArray &data, int size, const THeader &header);

private:
    // The header, checked: RegistryError naming the value when it is damaged or of another type.
    THeader checkedHeader(const QString &valueName, const QByteArray &buffer);

    platform::Registry FRegistry;
    std::unique_ptr<T64BitBlockCipher> FCipher;
};
