/*
 * Makes and checks Ed25519 signatures and unpacks a zip archive held in memory into a folder.
 * UnzipAll opens the archive, has CheckEntries pass the whole entry list before the disk is
 * touched, then extracts file by file and removes its own files if one fails. The signature
 * functions work apart from it: UnzipAll looks at no signature, so verifying one is a separate
 * call that belongs before it.
 */
#include "transfer/PlugInPackage.h"

#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <nettle/eddsa.h>
#include <sys/stat.h>
#include <zip.h>

namespace PlugInPackage {

namespace {

struct ZipCloser
{
    // zip_discard closes the archive without writing anything back, which suits one opened for
    // reading, and releases its source too.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The 0 passed as the third argument tells libzip not to take over the memory. The source reads
// straight from bytes, so that array must stay alive and unchanged as long as the returned archive
// is in use.
ZipPtr OpenArchive(const QByteArray &bytes, QString &error)
{
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &zipError);
    if (!source) {
        error = QString::fromUtf8(zip_error_strerror(&zipError));
        zip_error_fini(&zipError);
        return nullptr;
    }
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
    if (!archive) {
        // libzip takes over the source only when the open succeeds. Here it failed, so the source
        // is still ours to free; after a success the same call would release it twice.
        zip_source_free(source);
        error = QStringLiteral("not a zip archive: ") + QString::fromUtf8(zip_error_strerror(&zipError));
    }
    // The message text belongs to zipError, so it has to be copied into error before this.
    zip_error_fini(&zipError);
    return archive;
}

// What CheckEntries hands to Extract. Index finds the entry in the archive again, since Name has
// been rewritten and may differ from the stored name.
struct Entry
{
    zip_uint64_t Index = 0;
    QString Name; // '/'-separated
    bool Folder = false;
};

// Checks every entry before anything is written; empty error when all pass.
QList<Entry> CheckEntries(zip_t *archive, QString &error)
{
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > MaxEntries) {
        error = QStringLiteral("too many entries");
        // The empty list alone does not mean failure, because an archive without entries gives one
        // too; callers must look at error.
        return {};
    }
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks in valid which fields it filled in; name and size are used below, so both
        // bits are required.
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            error = QStringLiteral("unreadable entry");
            return {};
        }
        Entry entry;
        entry.Index = zip_uint64_t(i);
        // Backslashes are turned first so that the folder test and the target path see one
        // separator: sub\a.txt becomes sub/a.txt.
        entry.Name = QString::fromUtf8(stat.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        entry.Folder = entry.Name.endsWith(QLatin1Char('/'));
        if (!IsSafeRelativePath(entry.Name)) {
            error = QStringLiteral("entry outside the folder: ") + entry.Name;
            return {};
        }
        if (entry.Folder)
            entry.Name.chop(1);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Unix archives keep the file mode in the upper 16 bits. For a link with mode 0120777 the
        // attributes are 0xA1FF0000, and masking the shifted value with S_IFMT leaves 0xA000,
        // which is S_IFLNK.
        if (zip_file_get_external_attributes(archive, entry.Index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
            error = QStringLiteral("link entry: ") + entry.Name;
            return {};
        }
        // The order matters: the size is compared unsigned first, so a huge value is refused
        // before the cast to qint64 and never reaches total.
        if (stat.size > zip_uint64_t(MaxEntryBytes) || (total += qint64(stat.size)) > MaxTotalBytes) {
            error = QStringLiteral("entry too large: ") + entry.Name;
            return {};
        }
        entries.append(entry);
    }
    return entries;
}

// Whole or not at all: a file that was there stays as it was when the entry cannot be written.
bool Extract(zip_t *archive, const Entry &entry, const QString &target, QString &reason)
{
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> file(zip_fopen_index(archive, entry.Index, 0), zip_fclose);
    // The parent folders are made here because an archive need not hold entries for its folders,
    // nor list them before their files.
    if (!file || !QDir().mkpath(QFileInfo(target).absolutePath())) {
        reason = QStringLiteral("cannot open the entry");
        return false;
    }
    // Each failure below returns before commit(), so the target counts as written only when
    // commit() has succeeded.
    platform::WholeFileWriter out(target);
    if (!out.open()) {
        reason = out.errorString();
        return false;
    }
    char buffer[64 * 1024];
    zip_int64_t got = 0;
    qint64 written = 0;
    while ((got = zip_fread(file.get(), buffer, sizeof buffer)) > 0) {
        // The stored size was checked; a lying entry is cut off there.
        if ((written += got) > MaxEntryBytes) {
            reason = QStringLiteral("entry larger than it said");
            return false;
        }
        if (!out.write(buffer, got)) {
            reason = out.errorString();
            return false;
        }
    }
    // zip_fread answers 0 at the end and a negative number on an error. Both end the loop, so
    // without this test a damaged entry would be committed as a shorter file.
    if (got < 0) {
        reason = QStringLiteral("damaged entry");
        return false;
    }
    if (!out.commit()) {
        reason = out.errorString();
        return false;
    }
    return true;
}

} // namespace

// QByteArray::fromHex skips characters it does not know instead of failing, hence the tests before
// it. A refused text gives an empty array, which VerifySignature turns down by its size.
QByteArray PublicKeyFromHex(const QString &hex)
{
    const QString text = hex.trimmed();
    if (text.size() != 2 * PublicKeySize)
        return {};
    for (QChar c : text)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return {};
    return QByteArray::fromHex(text.toLatin1());
}

// For id 7 and version 1.2 the lines are a fixed title, 7, 1.2 and the 64 lower-case hex digits of
// the SHA-256, each ended by a newline. A signature over this text matches only byte for byte, so
// any change to the layout invalidates those made before.
QByteArray Statement(int plugInId, const QString &version, const QByteArray &archive)
{
    return "Orlin plug-in package\n" + QByteArray::number(plugInId) + '\n' + version.toUtf8() + '\n' +
           QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + '\n';
}

bool VerifySignature(const QByteArray &package, const QByteArray &signatureText, const QByteArray &publicKey)
{
    const QByteArray text = signatureText.trimmed();
    // The sizes are tested before the raw pointers go to nettle, which reads a fixed number of
    // bytes from key and signature and is given only the length of the package.
    if (publicKey.size() != PublicKeySize || text.size() != 2 * SignatureSize)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    const QByteArray signature = QByteArray::fromHex(text);
    return ed25519_sha512_verify(reinterpret_cast<const uint8_t *>(publicKey.constData()), size_t(package.size()),
                                 reinterpret_cast<const uint8_t *>(package.constData()),
                                 reinterpret_cast<const uint8_t *>(signature.constData())) == 1;
}

QByteArray PublicKeyOf(const QByteArray &privateSeed)
{
    QByteArray key(PublicKeySize, '\0');
    // An Ed25519 seed is as long as the public key, so one constant checks both.
    if (privateSeed.size() != PublicKeySize)
        return {};
    ed25519_sha512_public_key(reinterpret_cast<uint8_t *>(key.data()),
                              reinterpret_cast<const uint8_t *>(privateSeed.constData()));
    return key;
}

// Nettle's signing call wants the public key beside the seed; deriving it here keeps the two a
// matching pair. The result is the hex text VerifySignature expects, or empty for a seed of the
// wrong size.
QByteArray Sign(const QByteArray &package, const QByteArray &privateSeed)
{
    const QByteArray key = PublicKeyOf(privateSeed);
    if (key.isEmpty())
        return {};
    QByteArray signature(SignatureSize, '\0');
    ed25519_sha512_sign(reinterpret_cast<const uint8_t *>(key.constData()),
                        reinterpret_cast<const uint8_t *>(privateSeed.constData()), size_t(package.size()),
                        reinterpret_cast<const uint8_t *>(package.constData()),
                        reinterpret_cast<uint8_t *>(signature.data()));
    return signature.toHex();
}

// Judges the text alone and never looks at the disk. Accepted are a/b.txt and, with its one
// trailing slash, dir/; refused are ../x, a//b, /x and, for its colon, C:/x.
bool IsSafeRelativePath(const QString &path)
{
    if (path.isEmpty() || path.size() > 1024)
        return false;
    QString text = path;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // A lone slash is empty after the chop above, so emptiness is tested a second time.
    if (text.isEmpty() || text.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = text.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.size() > 255)
            return false;
        for (QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(':'))
                return false;
    }
    return true;
}

// Answers the number of file entries, or -1 with error set. Folders are not counted, and files
// lists only what was written: with one folder and two files, one of them in use, the result is 2
// and files holds one name.
int UnzipAll(const QByteArray &archiveBytes, const QString &destDir, QStringList &files, QString &error,
             InUseFn inUse)
{
    files.clear();
    error.clear();
    ZipPtr archive = OpenArchive(archiveBytes, error);
    if (!archive)
        return -1;
    const QList<Entry> entries = CheckEntries(archive.get(), error);
    if (!error.isEmpty())
        return -1;
    const QString root = QDir(destDir).absolutePath() + QLatin1Char('/');
    int count = 0;
    for (const Entry &entry : entries) {
        const QString target = root + entry.Name;
        if (entry.Folder) {
            QDir().mkpath(target);
            continue;
        }
        // A file in use is left as it is and kept out of files, so the removal below cannot touch
        // it either.
        if (inUse && inUse(target)) {
            ++count;
            continue;
        }
        QString reason;
        if (!Extract(archive.get(), entry, target, reason)) {
            // A package is used whole or not at all: what came out before goes again.
            error = QStringLiteral("cannot unpack ") + entry.Name + QStringLiteral(": ") + reason;
            // The names are relative, so root goes in front again. The failed entry is not among
            // them, and folders already made stay.
            for (const QString &name : std::as_const(files))
                QFile::remove(root + name);
            files.clear();
            return -1;
        }
        ++count;
        files.append(entry.Name);
    }
    return count;
}

} // namespace PlugInPackage
