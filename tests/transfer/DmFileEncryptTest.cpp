// The ".enc1" format against bytes computed here with raw AES, round trips and the error texts.

#include "transfer/DmFileEncrypt.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <nettle/aes.h>
#include <nettle/sha2.h>

namespace {

// Checks file encryption against a second implementation of the format written here with nettle.
// With salt and vector fixed through the module's random hook, its output must equal expectedEnc1
// byte for byte; with real random bytes, only round trips and differing ciphertexts can be
// checked. Failures are checked through the flag and text that each call hands back, together with
// the names left in the temporary folder. The last test needs no files and covers what is derived
// from a file name alone.
const QByteArray Salt = QByteArray::fromHex("0102030405060708");
const QByteArray Iv = QByteArray::fromHex("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

// A file that cannot be opened reads as a marker text, so it is not mistaken for an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A failed assertion leaves only this helper, not the calling test, which carries on and fails
// later at the absent file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return b;
}

// The format written out from its definition: SHA-256(salt + password) keys AES-256; full blocks
// are CBC from the vector, a tail of k bytes is XORed with E(last chaining value).
QByteArray expectedEnc1(const QByteArray &plain, const QByteArray &password)
{
    quint8 key[32];
    sha256_ctx sha;
    sha256_init(&sha);
    // The salt comes first; swapping the two would give a different key.
    const QByteArray keyInput = Salt + password;
    sha256_update(&sha, keyInput.size(), reinterpret_cast<const quint8 *>(keyInput.constData()));
    sha256_digest(&sha, 32, key);
    aes256_ctx aes;
    aes256_set_encrypt_key(&aes, key);

    // Salt and vector stand unencrypted at the front, 8 + 16 bytes. This is why every encrypted
    // file is 24 bytes longer than its source.
    QByteArray out = Salt + Iv;
    quint8 cv[16];
    memcpy(cv, Iv.constData(), 16);
    qsizetype i = 0;
    // cv holds the previous ciphertext block, or the vector at the start, and each encryption
    // overwrites it for the next round.
    for (; i + 16 <= plain.size(); i += 16) {
        quint8 block[16];
        for (int j = 0; j < 16; ++j)
            block[j] = quint8(plain[i + j]) ^ cv[j];
        aes256_encrypt(&aes, 16, cv, block);
        out.append(reinterpret_cast<const char *>(cv), 16);
    }
    // There is no padding: a tail keeps its length. For 5 bytes, i is still 0, so they are XORed
    // with the encrypted vector and the file has 29 bytes. A length divisible by 16 skips this
    // step.
    if (i < plain.size()) {
        aes256_encrypt(&aes, 16, cv, cv);
        for (qsizetype j = 0; i + j < plain.size(); ++j)
            out.append(char(quint8(plain[i + j]) ^ cv[j]));
    }
    return out;
}

// Every call of the module reports through failed and result: the path of the finished file on
// success, the error text otherwise. They are kept between calls, so a test that expects a failure
// has to reset them first.
class FileEncrypt : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Only the final names: a temporary beside a target would show here.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    TDmFileEncrypt module;
    bool failed = false;
    QString result;
};

TEST_F(FileEncrypt, CiphertextsEqualTheFormatComputedWithRawAes)
{
    // Replaces the random source. The two requests are told apart only by their length, 8 bytes
    // for the salt and otherwise the vector.
    module.RandomBytes = [](int n) {
        return n == TDmFileEncrypt::SaltBytes ? Salt : Iv;
    };
    // 5 is only a tail, 16 is one full block without a tail, and 8195 is 512 blocks and a tail of
    // 3.
    for (const int size : {5, 16, 8195}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomBytes(size);
        writeFile(path(QStringLiteral("plain")), plain);
        // The folders sub/dir do not exist in the fresh temporary folder; encrypting creates them.
        // Decrypting into a missing folder fails instead, as a later test shows.
        module.EncryptFileRijndael(QStringLiteral("CODE123"), path(QStringLiteral("plain")),
                                   path(QStringLiteral("sub/dir/x.enc1")), failed, result);
        ASSERT_FALSE(failed) << result.toStdString();
        EXPECT_EQ(result, path(QStringLiteral("sub/dir/x.enc1")));
        const QByteArray enc = readFile(result);
        EXPECT_EQ(enc.size(), size + 24);
        EXPECT_EQ(enc.toHex(), expectedEnc1(plain, "CODE123").toHex());
    }
}

TEST_F(FileEncrypt, RoundTripsAtEveryLengthAndTwoEncryptionsDiffer)
{
    for (const int size : {0, 5, 16, 8192, 8195, 1 << 20}) {
        SCOPED_TRACE(size);
        const QByteArray plain = randomBytes(size);
        writeFile(path(QStringLiteral("plain.bin")), plain);
        module.EncryptFile(1, QStringLiteral("pw"), path(QStringLiteral("plain.bin")), path(QStringLiteral("a.enc1")),
                           failed, result);
        ASSERT_FALSE(failed) << result.toStdString();
        module.EncryptFile(1, QStringLiteral("pw"), path(QStringLiteral("plain.bin")), path(QStringLiteral("b.enc1")),
                           failed, result);
        ASSERT_FALSE(failed);
        // Same input and password, but a new salt and vector for each file. Even with size 0 the
        // two files differ, since they consist of just those 24 bytes.
        EXPECT_NE(readFile(path(QStringLiteral("a.enc1"))), readFile(path(QStringLiteral("b.enc1"))));
        EXPECT_EQ(readFile(path(QStringLiteral("a.enc1"))).size(), size + 24);

        module.DecryptFile(1, QStringLiteral("pw"), path(QStringLiteral("b.enc1")), path(QStringLiteral("out.bin")),
                           failed, result);
        ASSERT_FALSE(failed) << result.toStdString();
        EXPECT_EQ(result, path(QStringLiteral("out.bin")));
        // Compared as a truth value, so a mismatch does not print up to a megabyte of bytes.
        EXPECT_TRUE(readFile(result) == plain);

        // No check of the password: a wrong one yields garbage of the right length.
        module.DecryptFileRijndael(QStringLiteral("wrong"), path(QStringLiteral("a.enc1")),
                                   path(QStringLiteral("out.bin")), failed, result);
        EXPECT_FALSE(failed);
        EXPECT_EQ(readFile(result).size(), size);
        // An empty file has no content that a wrong password could change.
        if (size > 0)
            EXPECT_NE(readFile(result), plain);
    }
    EXPECT_EQ(files(), (QStringList{"a.enc1", "b.enc1", "out.bin", "plain.bin"}));
}

TEST_F(FileEncrypt, FailuresCarryTheirTextAndLeaveNoFileUnderTheTargetName)
{
    const QString missing = path(QStringLiteral("missing.txt"));
    const QString target = path(QStringLiteral("t.out"));
    // One byte short of the 24 that hold salt and vector, so reading fails before any data.
    writeFile(path(QStringLiteral("short.enc1")), QByteArray(23, 'x'));
    writeFile(path(QStringLiteral("plain")), "abc");
    // Several pieces long, so that the cancel callback is asked again before the end of the file
    // is reached.
    writeFile(path(QStringLiteral("long.enc1")), QByteArray(24 + 3 * TDmFileEncrypt::PieceBytes, 'y'));
    int asked = 0; // a stop asked for once the first piece is through

    // The expected text ends in a path, and which one depends on the case: an unknown type names
    // the source when encrypting but the target when decrypting. An empty text stands for a
    // message whose beginning is left open and whose end must be the target path.
    const struct
    {
        std::function<void()> call;
        QString text;
    } cases[] = {
        {[&] { module.EncryptFile(1, "p", missing, target, failed, result); },
         QStringLiteral("Not Exists OriFile : ") + missing},
        {[&] { module.DecryptFile(1, "p", missing, target, failed, result); },
         QStringLiteral("Not Exists EncFile : ") + missing},
        {[&] { module.EncryptFile(2, "p", path("plain"), target, failed, result); },
         QStringLiteral("Undefined Encrypt Type : ") + path("plain")},
        {[&] { module.DecryptFile(7, "p", path("plain"), target, failed, result); },
         QStringLiteral("Undefined Encrypt Type : ") + target},
        {[&] { module.DecryptFile(1, "p", path("short.enc1"), target, failed, result); },
         QStringLiteral("Stream read error : ") + target},
        {[&] { module.DecryptFile(1, "p", path("long.enc1"), target, failed, result, [&] { return asked++ > 0; }); },
         QStringLiteral("Cancelled : ") + target},
        {[&] { module.DecryptFile(1, "p", path("plain"), path("no/such/dir/t.out"), failed, result); }, QString()},
    };
    for (const auto &c : cases) {
        // Both are set to wrong values before each call, so leftovers of the previous case cannot
        // pass.
        failed = false;
        result = QStringLiteral("stale");
        c.call();
        EXPECT_TRUE(failed);
        if (!c.text.isEmpty())
            EXPECT_EQ(result, c.text);
        else
            EXPECT_TRUE(result.endsWith(QStringLiteral(" : ") + path("no/such/dir/t.out"))) << result.toStdString();
    }
    // The callback answers false the first time and true the second, and must not be asked again
    // after that.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(files(), (QStringList{"long.enc1", "plain", "short.enc1"}));

    // Type 0 writes nothing and hands back the file it was given.
    module.EncryptFile(0, "p", path("plain"), target, failed, result);
    EXPECT_FALSE(failed);
    EXPECT_EQ(result, path("plain"));
    // With type 0 the result is the source path in this direction too, so callers must use result
    // and not assume their target exists.
    module.DecryptFile(0, "p", path("plain"), target, failed, result);
    EXPECT_EQ(result, path("plain"));
    EXPECT_FALSE(QFile::exists(target));
}

TEST(FileEncryptNames, TypesExtensionsAndPasswordsFromNames)
{
    // The password lies between the last "_" before the opening bracket and that bracket:
    // "a_b_c(2).ENC1" gives "c". Without a bracket it runs to the end of the name, extension
    // included. The type depends on how the name ends, in any letter case, so "dir.enc1/a_b" is 0
    // and has no password.
    const struct
    {
        const char *name;
        quint8 type;
        const char *password;
    } names[] = {
        {"id_CODE(0).enc1", 1, "CODE"}, {"a_b_c(2).ENC1", 1, "c"},
        {"a_xyz.enc1", 1, "xyz.enc1"},  {"nounderscore(1).enc1", 1, ""},
        {"a_b(1).txt", 0, ""},          {"dir.enc1/a_b", 0, ""},
        {"C:\\x\\a_b(1).Enc1", 1, "b"}, {"", 0, ""},
        // The composer's names carry a random part with its own "_" inside the brackets.
        {"kim_N20240303(Xy7_0).enc1", 1, "N20240303"}, {"kim_lee_CODE(a_b_1).enc1", 1, "CODE"},
        {"(x_1).enc1", 1, ""},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(TDmFileEncrypt::GetEncryptTypeByFileExt(QString::fromUtf8(n.name)), n.type);
        EXPECT_EQ(TDmFileEncrypt::GetPasswordFromFileName(QString::fromUtf8(n.name)), QString::fromUtf8(n.password));
    }
    EXPECT_EQ(TDmFileEncrypt::GetFileExtByEncryptType(1), QStringLiteral(".enc1"));
    EXPECT_EQ(TDmFileEncrypt::GetFileExtByEncryptType(0), QString());
    // An unknown type gives an empty extension, just like type 0, and no error.
    EXPECT_EQ(TDmFileEncrypt::GetFileExtByEncryptType(7), QString());
}

} // namespace
