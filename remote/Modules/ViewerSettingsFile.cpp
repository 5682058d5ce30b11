/*
 * Turns one settings record into an enciphered, framed run of bytes and back, and moves those
 * bytes to and from disk. Write encodes the record and saves it through a whole-file writer; Read
 * loads the bytes and hands them to Decode, which checks the frame before it deciphers anything.
 * Both directions need the same key.
 */
#include "remote/Modules/ViewerSettingsFile.h"

#include "platform/WholeFile.h"
#include "remote/Lib/RmtCrypt.h"

#include <QFile>
#include <QtEndian>

namespace ViewerSettingsFile {

namespace {
// sizeof counts the closing zero, which is not stored: 6 - 1 = 5, so the frame adds 9 bytes.
constexpr qsizetype TrailerBytes = sizeof(Trailer) - 1;
constexpr qsizetype FrameBytes = 4 + TrailerBytes;
} // namespace

QByteArray Encode(const TRmtRecord &record, const QByteArray &key)
{
    QByteArray body = record.ToCodeString();
    CryptString(body, key);
    // The length is taken after enciphering, since Decode compares it with the enciphered bytes.
    char length[4];
    qToLittleEndian<qint32>(qint32(body.size()), length);
    return body + QByteArray(length, 4) + QByteArray(Trailer, TrailerBytes);
}

std::unique_ptr<TRmtRecord> Decode(const QByteArray &bytes, const QByteArray &key)
{
    if (bytes.size() < FrameBytes || bytes.size() > MaxFileBytes || !bytes.endsWith(Trailer))
        return nullptr;
    const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + bytes.size() - FrameBytes);
    // A 109-byte file must say 100 here; a negative length fails too.
    if (length != bytes.size() - FrameBytes)
        return nullptr;
    QByteArray text = bytes.left(length);
    DeCryptString(text, key);
    try {
        qsizetype at = 0;
        std::unique_ptr<TRmtRecord> record = TRmtRecord::FromCode(text, at);
        if (record && at == text.size())
            return record;
    } catch (...) {
        // Not a record of ours: the current settings stay.
    }
    return nullptr;
}

std::unique_ptr<TRmtRecord> Read(const QString &path, const QByteArray &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileBytes)
        return nullptr;
    // Asking for one byte more than allowed lets Decode refuse a file that grew after the size
    // check.
    return Decode(file.read(MaxFileBytes + 1), key);
}

bool Write(const QString &path, const TRmtRecord &record, const QByteArray &key, QString *error)
{
    platform::WholeFileWriter file(path);
    // The rights are set before the first byte is written, and any failing step skips commit().
    const bool written = file.open() && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(Encode(record, key)) && file.commit();
    if (!written && error)
        *error = file.errorString();
    return written;
}

} // namespace ViewerSettingsFile
