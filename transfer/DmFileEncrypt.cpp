/*
 * Encrypts and decrypts whole files with AES in CBC mode under a key derived from a password, and
 * reads the encryption type and password out of file names. An encrypted file is the salt, the IV,
 * then the ciphertext. EncryptFile and DecryptFile choose by type; the Rijndael methods stream the
 * file in pieces into a WholeFileWriter and commit it last. Helpers report trouble by throwing,
 * and the two Rijndael methods turn that into failed and resultText.
 */
#include "transfer/DmFileEncrypt.h"

#include "core/Cipher128.h"
#include "core/Cp949.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <nettle/sha2.h>

#include <stdexcept>

TDmFileEncrypt *DmFileEncrypt = nullptr;

// The position in this list is the type number: GetEncryptTypeByFileExt returns the index and
// GetFileExtByEncryptType looks up by it, so reordering the entries changes what existing names
// mean.
const QStringList TDmFileEncrypt::EncryptFileExts = {QString(), QStringLiteral(".enc1")};

namespace {

// Carries a Qt error text as a std::exception, so one catch in each Rijndael method handles file
// errors and whatever else derives from it.
struct FileError : std::runtime_error
{
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};

// The text the reading side reports when a file ends before its header does.
const QString StreamReadError = QStringLiteral("Stream read error");

// Default source for RandomBytes; bounded(256) gives 0 to 255, one draw from the system generator
// for each byte.
QByteArray systemRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// The key is the whole SHA-256 digest of the salt followed by the password's 8-bit bytes.
QByteArray deriveKey(const QByteArray &salt, const QString &password)
{
    // Both sides must turn the password into the same bytes, so a change of code page here would
    // make existing files unreadable.
    QByteArray passwordBytes = Cp949::fromUnicode(password);
    QByteArray key(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, salt.size(), reinterpret_cast<const quint8 *>(salt.constData()));
    sha256_update(&ctx, passwordBytes.size(), reinterpret_cast<const quint8 *>(passwordBytes.constData()));
    sha256_digest(&ctx, key.size(), reinterpret_cast<quint8 *>(key.data()));
    // The hash state and the password bytes are wiped here; the returned key is left to the
    // caller, which wipes it once the cipher is built.
    WipeBytes(&ctx, sizeof ctx);
    WipeBytes(passwordBytes.data(), passwordBytes.size());
    return key;
}

// Reads up to max bytes, short only at the end of the file.
QByteArray readPiece(QFile &file, qint64 max)
{
    QByteArray piece(max, Qt::Uninitialized);
    qint64 got = 0;
    // One read may return less than asked without being at the end, so only 0 ends the loop.
    // streamThrough relies on this when it takes a short piece for the last one.
    while (got < max) {
        const qint64 n = file.read(piece.data() + got, max - got);
        if (n < 0)
            throw FileError(file.errorString());
        if (n == 0)
            break;
        got += n;
    }
    piece.truncate(got);
    return piece;
}

void writeAll(platform::WholeFileWriter &file, const QByteArray &bytes)
{
    if (!file.write(bytes))
        throw FileError(file.errorString());
}

void openSource(QFile &file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(file.errorString());
}

void openTarget(platform::WholeFileWriter &file)
{
    if (!file.open())
        throw FileError(file.errorString());
}

// Only a target written whole replaces what was there.
void commit(platform::WholeFileWriter &file)
{
    if (!file.commit())
        throw FileError(file.errorString());
}

// Runs source through the chain into target in whole pieces; only the last may be partial.
template<typename Step> void streamThrough(QFile &source, platform::WholeFileWriter &target, Step step)
{
    for (;;) {
        QByteArray piece = readPiece(source, TDmFileEncrypt::PieceBytes);
        // Reached when the source is empty or its length is an exact multiple of PieceBytes: two
        // full pieces are followed by a third, empty read. An empty source therefore encrypts to
        // just the salt and IV.
        if (piece.isEmpty())
            return;
        // The step works in place, so the piece must be written after it and wiped only after the
        // write. When decrypting, the buffer holds plain text by then.
        step(reinterpret_cast<quint8 *>(piece.data()), piece.size());
        writeAll(target, piece);
        WipeBytes(piece.data(), piece.size());
        if (piece.size() < TDmFileEncrypt::PieceBytes)
            return;
    }
}

// Copies without a length check: bytes must hold at least BlockBytes. Both callers test the IV's
// size first.
Cipher128::Block toBlock(const QByteArray &bytes)
{
    Cipher128::Block block;
    std::copy(bytes.begin(), bytes.begin() + Cipher128::BlockBytes, block.begin());
    return block;
}

} // namespace

TDmFileEncrypt::TDmFileEncrypt(QObject *parent)
    : QObject(parent)
    , RandomBytes(systemRandomBytes)
{
    setObjectName(QStringLiteral("TDmFileEncrypt"));
}

TDmFileEncrypt::~TDmFileEncrypt()
{
    // Clears the global only when it points at this object, so destroying another instance leaves
    // it alone.
    if (DmFileEncrypt == this)
        DmFileEncrypt = nullptr;
}

void TDmFileEncrypt::EncryptFileRijndael(const QString &password, const QString &sourceFile, const QString &targetFile,
                                         bool &failed, QString &resultText) const
{
    // Stays true until the commit has succeeded, so every early return and exception reports a
    // failure. resultText then holds the reason, and on success the target path.
    failed = true;
    resultText.clear();
    if (!QFileInfo(sourceFile).isFile()) {
        resultText = QStringLiteral("Not Exists OriFile : ") + sourceFile;
        return;
    }
    try {
        const QString folder = QFileInfo(targetFile).absolutePath();
        // The target's folder must exist before the writer opens its file there.
        if (!QDir().mkpath(folder))
            throw FileError(QStringLiteral("Unable to create directory"));
        QFile source(sourceFile);
        openSource(source);
        platform::WholeFileWriter target(targetFile);
        openTarget(target);

        // Drawn anew for each call, so the same file and password normally give different output
        // each time.
        const QByteArray salt = RandomBytes(SaltBytes);
        const QByteArray iv = RandomBytes(IvBytes);
        // RandomBytes is a replaceable member, so its answer is checked; a short one would shift
        // everything behind it in the file.
        if (salt.size() != SaltBytes || iv.size() != IvBytes)
            throw FileError(QStringLiteral("No random bytes"));
        QByteArray key = deriveKey(salt, password);
        AesCipher cipher(key);
        WipeBytes(key.data(), key.size());
        // Written unencrypted and in this order, because DecryptFileRijndael needs the salt for
        // the key and the IV for the chain before it can read the rest.
        writeAll(target, salt);
        writeAll(target, iv);
        CbcChain chain(cipher, toBlock(iv));
        streamThrough(source, target, [&chain](quint8 *p, qsizetype n) { chain.Encrypt(p, n); });
        commit(target);
    } catch (const std::exception &e) {
        resultText = QString::fromStdString(e.what()) + QStringLiteral(" : ") + sourceFile;
        return;
    }
    failed = false;
    resultText = targetFile;
}

void TDmFileEncrypt::DecryptFileRijndael(const QString &password, const QString &encryptedFile,
                                         const QString &targetFile, bool &failed, QString &resultText) const
{
    failed = true;
    resultText.clear();
    if (!QFileInfo(encryptedFile).isFile()) {
        resultText = QStringLiteral("Not Exists EncFile : ") + encryptedFile;
        return;
    }
    try {
        QFile source(encryptedFile);
        openSource(source);
        platform::WholeFileWriter target(targetFile);
        openTarget(target);

        // The reads follow the file's layout, each continuing where the last stopped: salt, IV,
        // then the body in streamThrough. A file too short for either header part fails before the
        // commit.
        const QByteArray salt = readPiece(source, SaltBytes);
        if (salt.size() != SaltBytes)
            throw FileError(StreamReadError);
        QByteArray key = deriveKey(salt, password);
        AesCipher cipher(key);
        WipeBytes(key.data(), key.size());
        const QByteArray iv = readPiece(source, IvBytes);
        if (iv.size() != IvBytes)
            throw FileError(StreamReadError);
        CbcChain chain(cipher, toBlock(iv));
        streamThrough(source, target, [&chain](quint8 *p, qsizetype n) { chain.Decrypt(p, n); });
        commit(target);
    } catch (const std::exception &e) {
        resultText = QString::fromStdString(e.what()) + QStringLiteral(" : ") + targetFile;
        return;
    }
    failed = false;
    resultText = targetFile;
}

void TDmFileEncrypt::EncryptFile(quint8 type, const QString &password, const QString &sourceFile,
                                 const QString &targetFile, bool &failed, QString &resultText) const
{
    switch (type) {
    case etNone:
        // Nothing is copied and targetFile is not created: resultText names the source itself.
        // Callers must go on with resultText, not with the target they passed.
        failed = false;
        resultText = sourceFile;
        return;
    case etRijndael:
        EncryptFileRijndael(password, sourceFile, targetFile, failed, resultText);
        return;
    default:
        failed = true;
        resultText = QStringLiteral("Undefined Encrypt Type : ") + sourceFile;
    }
}

void TDmFileEncrypt::DecryptFile(quint8 type, const QString &password, const QString &encryptedFile,
                                 const QString &targetFile, bool &failed, QString &resultText) const
{
    switch (type) {
    case etNone:
        // As in EncryptFile, the input path is the result and no target is written.
        failed = false;
        resultText = encryptedFile;
        return;
    case etRijndael:
        DecryptFileRijndael(password, encryptedFile, targetFile, failed, resultText);
        return;
    default:
        failed = true;
        resultText = QStringLiteral("Undefined Encrypt Type : ") + targetFile;
    }
}

quint8 TDmFileEncrypt::GetEncryptTypeByFileExt(const QString &fileName)
{
    // The name part ends at the last separator of either kind; its extension starts at its last dot.
    const qsizetype nameStart =
        std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1;
    // The dot is sought in the whole path, then dropped if it lies before the name: in
    // "a.enc1/readme" it belongs to the folder, so there is no extension. Without a separator
    // nameStart is 0, and without a dot -1 fails the test too.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= nameStart ? fileName.mid(dot) : QString();
    // An extension missing from the list, such as ".txt", keeps type 0; case does not matter, so
    // ".ENC1" gives 1.
    quint8 type = 0;
    for (int i = 0; i < EncryptFileExts.size(); ++i) {
        if (ext.compare(EncryptFileExts[i], Qt::CaseInsensitive) == 0)
            type = quint8(i);
    }
    return type;
}

QString TDmFileEncrypt::GetFileExtByEncryptType(quint8 type)
{
    // A type past the end of the list gives an empty extension instead of an index out of range.
    return type < EncryptFileExts.size() ? EncryptFileExts[type] : QString();
}

QString TDmFileEncrypt::GetPasswordFromFileName(const QString &fileName)
{
    if (GetEncryptTypeByFileExt(fileName) == etNone)
        return {};
    // "<id>_<code>(<n>).enc1", the composer's "<id>_<code>(<random>_<n>).enc1" too: the code
    // stands between the last "_" before the last "(" and that "(".
    const qsizetype open = fileName.lastIndexOf(QLatin1Char('('));
    if (open < 0) {
        const qsizetype underscore = fileName.lastIndexOf(QLatin1Char('_'));
        return underscore < 0 ? QString() : fileName.mid(underscore + 1);
    }
    // Searching back from before the "(" skips an underscore inside the parentheses. At open 0 the
    // start would be -1, which lastIndexOf takes as the last character, hence the guard.
    const qsizetype underscore = open > 0 ? fileName.lastIndexOf(QLatin1Char('_'), open - 1) : -1;
    if (underscore < 0)
        return {};
    // "u7_ab12(55_3).enc1" has "_" at 2 and "(" at 7, so 4 characters from 3 give "ab12".
    return fileName.mid(underscore + 1, open - underscore - 1);
}
