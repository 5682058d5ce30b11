#pragma once
// Whole files and parts of files by byte position, with a sharing mode, reporting failure by the
// result instead of raising. Sharing modes are advisory locks (flock): only programs that take
// them too, ours, are kept out.

#include <QByteArray>
#include <QString>

namespace FileAccess {

// 0: others may read and write; 1: others may only read; 2 and above: exclusive.
using ShareMode = unsigned char;

bool FileExistsShared(const QString &fileName);
// -1 when the file cannot be opened.
qint64 GetFileSizeShared(const QString &fileName);
// A negative loc counts as 0; a negative size reads to the end. Empty on any failure.
QByteArray ReadFilePart(const QString &fileName, ShareMode shareMode, qint64 loc, qint64 size);
// A negative loc appends. True when every byte was written; empty data is False.
bool WriteFilePart(const QString &fileName, const QByteArray &data, ShareMode shareMode, qint64 loc);
bool WriteNewFile(const QString &fileName, const QByteArray &data, ShareMode shareMode);
bool DeleteFileIfExists(const QString &fileName);
bool RenameFileTo(const QString &oldName, const QString &newName);

} // namespace FileAccess
