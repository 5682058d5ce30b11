// Enciphered and deciphered files are written whole or not at all: under a file-size limit the
// larger result is refused with the reason, and the file that was there stays byte for byte.
#include "transfer/DmFileEncrypt.h"

#include "fakes/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace ciphered_kept_files {

// The largest file the limited run may write. The 12288 plain bytes exceed it, while the 20 bytes
// of the old target fit.
constexpr qint64 Limit = 4096;
const QString Password = QStringLiteral("CODE9");

// The marker keeps a file that cannot be opened apart from an empty one, so a vanished target
// fails the comparison with a clear text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using CipherRun = void (*)(const TDmFileEncrypt &, const QString &, const QString &, const QString &, bool &,
                           QString &);

// One direction of the cipher. The flag says that the source must be enciphered before the run.
// The plain function pointer accepts the lambdas below because they capture nothing.
struct CipherKind
{
    const char *name;
    CipherRun run;
    bool sourceEnciphered;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CipherKind. Without it a failure would show the struct's raw bytes.
void PrintTo(const CipherKind &kind, std::ostream *out)
{
    *out << kind.name;
}

class CipheredFiles : public ::testing::TestWithParam<CipherKind>
{};

TEST_P(CipheredFiles, AResultThatCannotBeWrittenWholeLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDmFileEncrypt cipher;
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    ASSERT_TRUE(writeAll(plain, QByteArray(3 * Limit, 'p')));
    // Deciphering needs a genuine enciphered source, or it would fail for a reason other than the
    // size. The source is prepared before the limit applies, since it is too large to be written
    // under it.
    if (GetParam().sourceEnciphered) {
        bool failed = true;
        QString text;
        cipher.EncryptFileRijndael(Password, plain, source, failed, text);
        ASSERT_FALSE(failed) << text.toStdString();
    } else {
        ASSERT_TRUE(QFile::copy(plain, source));
    }
    const QByteArray good = "the target as it was";
    ASSERT_TRUE(writeAll(target, good));

    const CipherRun run = GetParam().run;
    const auto reported = runUnderFileSizeLimit(Limit, [&] {
        // Starts as false, unlike the flag in the preparation: a run that reports nothing must
        // count as a missing report.
        bool failed = false;
        QString text;
        run(cipher, Password, source, target, failed, text);
        return failed && text.startsWith(QStringLiteral("File too large"));
    });

    // An empty optional means the limited run gave no answer, so this is asserted before the value
    // is read.
    ASSERT_TRUE(reported.has_value());
    EXPECT_TRUE(*reported) << "the failure was not reported with its reason";
    EXPECT_EQ(readAll(target), good);
}

// The last argument names each case after its kind, as in Kinds/CipheredFiles, ending in
// /Enciphering. GoogleTest requires such names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CipheredFiles,
    ::testing::Values(CipherKind{"Enciphering",
                                 [](const TDmFileEncrypt &cipher, const QString &password, const QString &source,
                                    const QString &target, bool &failed, QString &text) {
                                     cipher.EncryptFileRijndael(password, source, target, failed, text);
                                 },
                                 false},
                      CipherKind{"Deciphering",
                                 [](const TDmFileEncrypt &cipher, const QString &password, const QString &source,
                                    const QString &target, bool &failed, QString &text) {
                                     cipher.DecryptFileRijndael(password, source, target, failed, text);
                                 },
                                 true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace ciphered_kept_files
