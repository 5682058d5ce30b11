#pragma once
// The viewer's settings file: one record in the code format, enciphered with the settings key,
// then its length as a signed 32-bit little-endian number and the trailer "@RMT@".

#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace ViewerSettingsFile {

inline constexpr char Trailer[] = "@RMT@";
// Larger files are not settings this program wrote: they are not read.
inline constexpr qint64 MaxFileBytes = qint64(1) << 20;

QByteArray Encode(const TRmtRecord &record, const QByteArray &key);
// The record, or none when the bytes are too short or too long, lack the trailer, carry another
// length or do not decipher to exactly one record.
std::unique_ptr<TRmtRecord> Decode(const QByteArray &bytes, const QByteArray &key);

// The file read whole (none as above, also when it cannot be read) and written owner-only, whole
// or not at all (false, with the reason in *error, keeps the old file).
std::unique_ptr<TRmtRecord> Read(const QString &path, const QByteArray &key);
bool Write(const QString &path, const TRmtRecord &record, const QByteArray &key, QString *error = nullptr);

} // namespace ViewerSettingsFile
