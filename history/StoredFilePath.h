#pragma once
// The form in which a transfer's file entry keeps its local path in the history. The column is
// code page 949 text without the zero byte other texts carry, and an earlier version reads it
// as such, showing what follows the last separator as the file's name. A path the code page
// holds is stored as it is. Any other is stored with each character the code page lacks, and
// each '&', written as "&#xHEX;" (the name stays readable to an earlier version), and with a zero
// byte at its end: no earlier version ever stored one there, so a stored path with a literal
// "&#x" in it still reads as it was written.

#include <QByteArray>
#include <QString>

namespace StoredFilePath {

// What FFilePath stores for a path.
QByteArray Encode(const QString &path);
// The path back from FFilePath's bytes, all of them (the zero byte at the end included).
QString Decode(const QByteArray &stored);
// The bytes a stored entry holds for word, where its path was stored escaped.
QByteArray Escaped(const QString &word);
// The name part of a path (either separator), as the lists show it.
QString Name(const QString &path);

} // namespace StoredFilePath
