#pragma once
// Plug-in packages as the web server publishes them: a zip archive "<ZipName>" and beside it
// "<ZipName>.sig", the Ed25519 signature (128 hexadecimal digits, blanks around them allowed) of
// the package's statement: its plug-in id, its version and the archive's SHA-256 together, so
// that a signature taken from one package cannot pass for another plug-in, another version or
// other bytes. Nothing of a package is unpacked or run before its signature checks against the
// deployment's public key.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace PlugInPackage {

inline constexpr int PublicKeySize = 32;
inline constexpr int SignatureSize = 64;
// Bounds of what one package may unpack.
inline constexpr int MaxEntries = 512;
inline constexpr qint64 MaxEntryBytes = 64ll * 1024 * 1024;
inline constexpr qint64 MaxTotalBytes = 256ll * 1024 * 1024;

// The 32-byte key from its 64 hexadecimal digits; empty when the text is not one.
QByteArray PublicKeyFromHex(const QString &hex);
// What a package's signature covers, four lines each ended by "\n":
//   "Orlin plug-in package", the plug-in id in decimal, the version as the catalogue names it,
//   and the archive's SHA-256 in 64 lower-case hexadecimal digits.
QByteArray Statement(int plugInId, const QString &version, const QByteArray &archive);
// True when signatureText is a valid signature of message under publicKey (32 bytes).
bool VerifySignature(const QByteArray &message, const QByteArray &signatureText, const QByteArray &publicKey);
// The signature text of message under the 32-byte private seed (the publisher's side; tests).
QByteArray Sign(const QByteArray &message, const QByteArray &privateSeed);
QByteArray PublicKeyOf(const QByteArray &privateSeed);

// A relative path of plain components ("a", "a/b.so", "dir\\lib.so"): no root, no drive, no
// "." or "..", no control characters, no empty component except one trailing separator.
bool IsSafeRelativePath(const QString &path);

// Unpacks the archive into destDir (which must exist). Every entry is checked first: names are
// safe relative paths, no links, at most MaxEntries entries of MaxEntryBytes, MaxTotalBytes in
// all; one bad entry refuses the whole archive and nothing is written. An entry that cannot be
// unpacked (a broken stream, a wrong checksum, a full disk) refuses it as well, and the files
// already written are removed. inUse says whether a
// target may not be written: such an entry is counted but neither written nor listed.
// Returns the count of entries written or skipped, -1 on refusal (error says why); files lists
// the written files' names (relative, '/'-separated).
using InUseFn = bool (*)(const QString &path);
int UnzipAll(const QByteArray &archive, const QString &destDir, QStringList &files, QString &error,
             InUseFn inUse = nullptr);

} // namespace PlugInPackage
