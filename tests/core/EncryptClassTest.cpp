/*
 * Compares TEncryptClass with a second implementation built from nettle's primitives, and checks
 * its Base64, hex and digest helpers against fixed values. For a reference value,
 * referenceCipherText hashes the key string, picks the cipher for the method and lets
 * referenceEncrypt do the chaining. CryptText takes a key index by reference: depending on its
 * last argument, encryption keeps the given index or draws a new one and hands it back, and
 * decryption needs that same index.
 */
#include "core/EncryptClass.h"
#include "core/SiteSettings.h"

#include <gtest/gtest.h>

#include <nettle/aes.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/twofish.h>

#include <QSet>
#include <functional>

namespace {

using BlockFn = std::function<void(quint8 *)>;

// The construction written out independently: key from the digest, IV = E(0), CBC over whole
// blocks, the tail xored with E(last cipher block), no padding.
QByteArray referenceEncrypt(const QByteArray &plain, const BlockFn &encryptBlock)
{
    QByteArray out;
    // Enciphering sixteen zero bytes in place gives the IV, which then serves as the previous
    // cipher block for the first round.
    quint8 prev[16] = {};
    encryptBlock(prev);
    qsizetype pos = 0;
    for (; pos + 16 <= plain.size(); pos += 16) {
        quint8 b[16];
        for (int j = 0; j < 16; ++j)
            b[j] = quint8(plain[pos + j]) ^ prev[j];
        encryptBlock(b);
        out.append(reinterpret_cast<const char *>(b), 16);
        memcpy(prev, b, 16);
    }
    // For 17 bytes, one block goes through the loop and the last byte is xored with the first byte
    // of E(cipher block). A text under 16 bytes is xored with E(IV). Output is as long as input,
    // and a text of whole blocks skips this step.
    if (pos < plain.size()) {
        encryptBlock(prev);
        for (qsizetype j = 0; pos + j < plain.size(); ++j)
            out.append(char(quint8(plain[pos + j]) ^ prev[j]));
    }
    return out;
}

QByteArray digestOf(const QByteArray &text, bool sha256)
{
    const auto *p = reinterpret_cast<const quint8 *>(text.constData());
    // The length must suit the cipher key set later: 32 bytes for a 256-bit key, 24 for a 192-bit
    // one.
    QByteArray d(sha256 ? 32 : 24, '\0'); // SHA-1 digest plus four zero bytes
    if (sha256) {
        sha256_ctx c;
        sha256_init(&c);
        sha256_update(&c, text.size(), p);
        sha256_digest(&c, 32, reinterpret_cast<quint8 *>(d.data()));
    } else {
        sha1_ctx c;
        sha1_init(&c);
        sha1_update(&c, text.size(), p);
        sha1_digest(&c, 20, reinterpret_cast<quint8 *>(d.data()));
    }
    return d;
}

QByteArray referenceCipherText(quint8 method, int keyIndex, const QByteArray &plain)
{
    const QByteArray keyString = SiteSettings::process().keyString(keyIndex);
    // Methods 1 and 2 use the SHA-256 key, 3 and 4 the padded SHA-1 key. Within each pair the
    // first is AES and the second Twofish.
    const QByteArray key = digestOf(keyString, method == 1 || method == 2);
    const auto *k = reinterpret_cast<const quint8 *>(key.constData());
    if (method == 1) {
        aes256_ctx ctx;
        aes256_set_encrypt_key(&ctx, k);
        return referenceEncrypt(plain, [&](quint8 *b) { aes256_encrypt(&ctx, 16, b, b); });
    }
    if (method == 3) {
        aes192_ctx ctx;
        aes192_set_encrypt_key(&ctx, k);
        return referenceEncrypt(plain, [&](quint8 *b) { aes192_encrypt(&ctx, 16, b, b); });
    }
    twofish_ctx ctx;
    if (method == 2)
        twofish256_set_key(&ctx, k);
    else
        twofish192_set_key(&ctx, k);
    return referenceEncrypt(plain, [&](quint8 *b) { twofish_encrypt(&ctx, 16, b, b); });
}

QByteArray sampleText(int length)
{
    QByteArray t;
    for (int i = 0; i < length; ++i)
        t.append(char(0x41 + (i * 37) % 190)); // ASCII and high bytes alike
    return t;
}

} // namespace

TEST(EncryptClassCryptText, MatchesIndependentConstructionForEveryTailLength)
{
    for (quint8 method : {1, 2, 3, 4}) {
        // Long texts are enciphered in pieces of 48 KiB: lengths around and past a piece too.
        for (int length : {0, 1, 15, 16, 17, 32, 33, 49151, 49152, 49153, 2 * 49152 + 21}) {
            SCOPED_TRACE(testing::Message() << "method " << int(method) << " length " << length);
            const QByteArray plain = sampleText(length);
            int keyIndex = 137 + method;
            // With the last argument true, the given index is used and left unchanged, which lets
            // the reference use the same key.
            const QByteArray cipher = TEncryptClass::CryptText(plain, keyIndex, method, true, true);
            EXPECT_EQ(keyIndex, 137 + method);
            EXPECT_EQ(cipher, referenceCipherText(method, keyIndex, plain).toBase64());
            EXPECT_EQ(QByteArray::fromBase64(cipher).size(), length); // no padding
            EXPECT_EQ(TEncryptClass::CryptText(cipher, keyIndex, method, false, false), plain);
        }
    }
}

TEST(EncryptClassCryptText, RoundTripsEveryMethodWithFreshKeyIndexes)
{
    // The explicit length keeps the zero byte and what follows it. Together the text is 19 + 4100
    // = 4119 bytes, 257 blocks and a tail of 7.
    const QByteArray text = QByteArray("\xEC\x95\x88\xEB\x85\x95 hello\r\n\0tail", 19) + sampleText(4100);
    for (quint8 method : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(method));
        QSet<int> indexes;
        for (int i = 0; i < 40; ++i) {
            // An index outside the table shows whether a new one was really stored, since
            // encryption with the last argument false has to replace it.
            int keyIndex = -1;
            const QByteArray cipher = TEncryptClass::CryptText(text, keyIndex, method, true, false);
            ASSERT_GE(keyIndex, 0);
            ASSERT_LT(keyIndex, 500);
            indexes.insert(keyIndex);
            ASSERT_EQ(TEncryptClass::CryptText(cipher, keyIndex, method, false, false), text);
        }
        // Drawn back to back, the indexes must still spread over the table.
        EXPECT_GT(indexes.size(), 20);
    }
}

TEST(EncryptClassCryptText, OtherMethodsPassTextUnchangedButStillDrawAnIndex)
{
    int keyIndex = -1;
    EXPECT_EQ(TEncryptClass::CryptText("plain text", keyIndex, 7, true, false), "plain text");
    EXPECT_GE(keyIndex, 0);
    EXPECT_LT(keyIndex, 500);
    EXPECT_EQ(TEncryptClass::CryptText("plain text", keyIndex, 255, false, false), "plain text");
    // The buffer has exactly the ten characters of the text and no room for a terminator; the
    // returned length sets the end of the view.
    char out[10];
    EXPECT_EQ(QByteArrayView(out, TEncryptClass::DecryptTextInto("plain text", 0, 255, out)), "plain text");
}

TEST(EncryptClassCryptText, KeyIndexOutsideTheTableGivesNoText)
{
    int good = 3;
    // Made with a valid index, so the empty results below come from the bad index and not from a
    // broken cipher text.
    const QByteArray cipher = TEncryptClass::CryptText("secret", good, 1, true, true);
    for (int bad : {-1, 500, 501, INT_MAX, INT_MIN}) {
        for (quint8 method : {1, 2, 3, 4}) {
            int keyIndex = bad;
            EXPECT_TRUE(TEncryptClass::CryptText(cipher, keyIndex, method, false, false).isEmpty()) << bad;
            keyIndex = bad;
            EXPECT_TRUE(TEncryptClass::CryptText("secret", keyIndex, method, true, true).isEmpty()) << bad;
            // The refused index is left as it was, so the caller still sees the value that was
            // passed in.
            EXPECT_EQ(keyIndex, bad);
        }
        // Base64 alone needs no key.
        int keyIndex = bad;
        EXPECT_EQ(TEncryptClass::CryptText("c2VjcmV0", keyIndex, 0, false, false), "secret");
    }
    // Asking for the key string directly throws, whereas CryptText reports the same bad index by
    // returning an empty text.
    EXPECT_THROW(TEncryptClass::GetKeyString(500), std::out_of_range);
    EXPECT_THROW(TEncryptClass::GetKeyString(-1), std::out_of_range);
}

TEST(EncryptClassCryptText, WrongKeyOrBrokenBase64GivesMeaninglessBytesNotAnError)
{
    int k1 = 10, k2 = 11;
    const QByteArray cipher = TEncryptClass::CryptText("a longer text of several blocks", k1, 3, true, true);
    const QByteArray wrong = TEncryptClass::CryptText(cipher, k2, 3, false, false);
    // Without padding there is nothing to verify after decryption, so a wrong key still gives the
    // full 31 bytes, just not the right ones.
    EXPECT_EQ(wrong.size(), 31);
    EXPECT_NE(wrong, "a longer text of several blocks");
    // The 12 characters form three groups, and each yields 3 bytes even though some characters are
    // outside the Base64 alphabet.
    EXPECT_EQ(TEncryptClass::CryptText("!!not*base64", k1, 3, false, false).size(), 9);
}

TEST(EncryptClassConstructions, NamedConstructionsAreTheMethodsWithATableKey)
{
    const QByteArray key = TEncryptClass::GetKeyString(1);
    const QByteArray text = "user-password";
    int index = 1;
    // The named functions take the key string itself, CryptText its index. Both stand for entry 1
    // here, so the results must be equal.
    EXPECT_EQ(TEncryptClass::RijndaelSHA256(text, key, true), TEncryptClass::CryptText(text, index, 1, true, true));
    EXPECT_EQ(TEncryptClass::TwofishSHA256(text, key, true), TEncryptClass::CryptText(text, index, 2, true, true));
    EXPECT_EQ(TEncryptClass::RijndaelSHA1(text, key, true), TEncryptClass::CryptText(text, index, 3, true, true));
    EXPECT_EQ(TEncryptClass::TwofishSHA1(text, key, true), TEncryptClass::CryptText(text, index, 4, true, true));
    // Any key string works, the empty one too; an empty text stays empty.
    EXPECT_EQ(TEncryptClass::TwofishSHA256(TEncryptClass::TwofishSHA256(text, "kim", true), "kim", false), text);
    EXPECT_EQ(TEncryptClass::RijndaelSHA256(TEncryptClass::RijndaelSHA256(text, "", true), "", false), text);
    EXPECT_TRUE(TEncryptClass::RijndaelSHA1("", key, true).isEmpty());
    EXPECT_TRUE(TEncryptClass::TwofishSHA1("", key, false).isEmpty());
}

TEST(EncryptClassBase64, EncodesAndDecodesWithTheOldDecoderRules)
{
    struct Case
    {
        QByteArray input;
        bool encode;
        QByteArray expected;
    };
    // Decoding works on whole groups of four, each handled for itself: the 7 characters of Zm9vYmF
    // make one group and give foo, while Zg==Zm8= gives f and then fo. Line feeds are dropped when
    // encoding as well, so the input a, line feed, b encodes as ab.
    const Case cases[] = {
        {"", true, ""},
        {"f", true, "Zg=="},
        {"fo", true, "Zm8="},
        {"foo", true, "Zm9v"},
        {"foob", true, "Zm9vYg=="},
        {"foobar", true, "Zm9vYmFy"},
        {QByteArray("\xff\xfe\x00", 3), true, "//4A"},
        {"Zm9vYmFy", false, "foobar"},
        {"Zg==", false, "f"},
        {"Zm8=", false, "fo"},
        {"Zm9", false, ""},              // shorter than one group
        {"Zm9vYmF", false, "foo"},       // 1 to 3 trailing characters are ignored
        {"Zg==Zm8=", false, "ffo"},      // '=' ends each group, not the text
        {"Zm9v\nYmFy", false, "foobar"}, // line feeds are removed first
        {"Zm9v\nYm\nFy\n", false, "foobar"},
        {"\n", true, ""},
        {"a\nb", true, "YWI="},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TEncryptClass::Base64Text(c.input, c.encode), c.expected) << c.input.toStdString();

    // A carriage return is not skipped and spoils the groups after it.
    EXPECT_NE(TEncryptClass::Base64Text("Zm9v\r\nYmFy", false), "foobar");
    // Method 0 of CryptText removes nothing.
    int keyIndex = 0;
    EXPECT_NE(TEncryptClass::CryptText("Zm9v\nYmFy", keyIndex, 0, false, true), "foobar");
    EXPECT_EQ(TEncryptClass::CryptText("foobar", keyIndex, 0, true, true), "Zm9vYmFy");
}

TEST(EncryptClassDigest, Sha256HexAndBytesToHex)
{
    // An empty text gives an empty string here, not the digest that SHA-256 defines for an empty
    // message.
    EXPECT_EQ(TEncryptClass::SHA256Hex(""), "");
    EXPECT_EQ(TEncryptClass::SHA256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(TEncryptClass::SHA256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    const QByteArray bytes("\x00\xab\xff\x10", 4);
    // The second argument is the index of the last byte, not a count: 3 covers four bytes, 1
    // covers two and -1 none. An index past the end stops at the last byte.
    EXPECT_EQ(TEncryptClass::BytesToHex(bytes, 3), "00abff10");
    EXPECT_EQ(TEncryptClass::BytesToHex(bytes, 1), "00ab");
    EXPECT_EQ(TEncryptClass::BytesToHex(bytes, -1), "");
    EXPECT_EQ(TEncryptClass::BytesToHex(bytes, 100), "00abff10");
}
