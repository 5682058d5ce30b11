/*
 * Checks the DES and Blowfish classes from single blocks up to streams. The first tests compare
 * blocks with published vectors, after turning the bytes into the order these classes store. The
 * later ones build on that: they use the block calls to look inside what EncryptString wrote, and
 * then use EncryptString as the measure for EncryptStream. Failures show in three ways: a bad key
 * throws, a bad string decrypts to nothing, and a bad stream returns false.
 */
#include "core/BlockCiphers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <algorithm>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Works on its own copy, so the caller's bytes stay as they were.
QByteArray reversed(QByteArray b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// Byte order within each 4-byte half turned around.
QByteArray halvesReversed(const QByteArray &b)
{
    // The halves keep their places and only the bytes within them turn: 0123456789ABCDEF becomes
    // 67452301EFCDAB89.
    return reversed(b.left(4)) + reversed(b.mid(4, 4));
}

// The cipher overwrites the block in place, so the block is taken by value and must be 8 bytes
// long.
QByteArray encryptOne(TBlockCipher &cipher, QByteArray block)
{
    cipher.EncryptBlock(reinterpret_cast<quint8 *>(block.data()));
    return block;
}

QByteArray decryptOne(TBlockCipher &cipher, QByteArray block)
{
    cipher.DecryptBlock(reinterpret_cast<quint8 *>(block.data()));
    return block;
}

struct Vector
{
    const char *key, *plain, *cipher;
};

// Bytes 7, 138, 13 and so on. The odd step gives 256 different values before any repeats, so
// swapped or repeated neighbouring blocks show up in a comparison.
QByteArray sample(int length)
{
    QByteArray t(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        t[i] = char(i * 131 + 7);
    return t;
}

} // namespace

// Published DES vectors, given in the standard's bit order; our blocks and keys are the same
// numbers stored little-endian.
TEST(BlockCiphersDES, PublishedVectorsThroughLittleEndianBlocks)
{
    const Vector vectors[] = {
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"10316E028C8F3B4A", "0000000000000000", "82DCBAFBDEAB6602"},
        {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"}, // a weak key still works
        {"0000000000000000", "95F8A5E5DD31D900", "8000000000000000"}, // parity bits ignored
    };
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.key);
        // For DES the key is turned around as a whole, like the blocks; the Blowfish test below
        // turns the halves of its blocks and leaves the key alone.
        TDESCipher des(reversed(hex(v.key)), 8);
        EXPECT_EQ(encryptOne(des, reversed(hex(v.plain))), reversed(hex(v.cipher)));
        EXPECT_EQ(decryptOne(des, reversed(hex(v.cipher))), reversed(hex(v.plain)));
    }
    // The first vector written out in stored byte order, and as two words.
    TDESCipher des(hex("F1DFBC9B79573413"), 8);
    EXPECT_EQ(encryptOne(des, hex("EFCDAB8967452301")), hex("05B40A0F5413E885"));
    // The low word is passed first: the plain number 0123456789ABCDEF goes in as 89ABCDEF,
    // 01234567.
    EXPECT_EQ(des.EncryptBlock64(0x89ABCDEF, 0x01234567), 0x85E813540F0AB405ull);
    EXPECT_EQ(des.DecryptBlock64(0x0F0AB405, 0x85E81354), 0x0123456789ABCDEFull);
}

// Published Blowfish vectors (big-endian halves); our halves are little-endian words.
TEST(BlockCiphersBlowfish, PublishedVectorsThroughLittleEndianHalves)
{
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Vector &v : vectors) {
        SCOPED_TRACE(v.key);
        TBlowfishCipher bf(hex(v.key), 8); // key bytes in their given order
        EXPECT_EQ(encryptOne(bf, halvesReversed(hex(v.plain))), halvesReversed(hex(v.cipher)));
        EXPECT_EQ(decryptOne(bf, halvesReversed(hex(v.cipher))), halvesReversed(hex(v.plain)));
    }
    TBlowfishCipher bf(hex("FEDCBA9876543210"), 8);
    EXPECT_EQ(encryptOne(bf, hex("67452301EFCDAB89")), hex("0FABCE0A8DA2A0C6"));
    // Here the left half is the low word, in the arguments and in the result, so the published
    // 0ACEAB0F C6A0A28D comes back with its halves exchanged.
    EXPECT_EQ(bf.EncryptBlock64(0x01234567, 0x89ABCDEF), 0xC6A0A28D0ACEAB0Full);
}

TEST(BlockCiphersKeys, ShortKeysAreRefusedAndLongBlowfishKeysCount)
{
    // Longer than any size declared below, so the refusals of 0 and 7 come from the declared size
    // and not from missing bytes.
    const QByteArray key = sample(60);
    for (int size : {0, 7}) {
        try {
            TDESCipher des(key, size);
            FAIL() << "DES accepted a " << size << "-byte key";
        } catch (const BlockCipherError &e) {
            EXPECT_STREQ(e.what(), "Key must be at least 8 bytes long.");
        }
        EXPECT_THROW(TBlowfishCipher(key, size), BlockCipherError);
    }
    // A declared size larger than the bytes given is refused rather than read past.
    EXPECT_THROW(TDESCipher(key.left(5), 8), BlockCipherError);
    EXPECT_THROW(TBlowfishCipher(key.left(10), 16), BlockCipherError);

    // DES uses 8 bytes; Blowfish uses up to 56.
    const QByteArray block = sample(8);
    TDESCipher des8(key, 8), des16(key, 16);
    // The same result from 8 and 16 bytes shows that DES leaves the rest of a longer key unused.
    // Blowfish differs between 8 and 16 and stops changing at 56.
    EXPECT_EQ(encryptOne(des8, block), encryptOne(des16, block));
    TBlowfishCipher bf8(key, 8), bf16(key, 16), bf56(key, 56), bf60(key, 60);
    EXPECT_NE(encryptOne(bf8, block), encryptOne(bf16, block));
    EXPECT_EQ(encryptOne(bf56, block), encryptOne(bf60, block));
    EXPECT_EQ(des8.MaxKeySize(), 8);
    EXPECT_EQ(bf8.MaxKeySize(), 56);
}

TEST(BlockCiphersPadding, StringsArePaddedWithTheirCount)
{
    TDESCipher des(QByteArray("regkey!!"), 8);
    TBlowfishCipher bf(QByteArray("regkey!!"), 8);
    // The casts give both pointers the common base type, which the list needs to have a single
    // element type.
    for (T64BitBlockCipher *cipher : {static_cast<T64BitBlockCipher *>(&des), static_cast<T64BitBlockCipher *>(&bf)}) {
        for (int length : {0, 1, 7, 8, 9, 4095, 4096}) {
            SCOPED_TRACE(length);
            const QByteArray plain = sample(length);
            const QByteArray enc = cipher->EncryptString(plain);
            // There is at least one byte of padding, so a text of whole blocks grows by a full
            // block: 7 bytes give 8, 8 give 16, and an empty text gives 8.
            ASSERT_EQ(enc.size(), (length / 8 + 1) * 8);
            EXPECT_EQ(enc.size(), cipher->CipherTextSize(length));
            const int padding = 8 - length % 8;
            // Decrypting the last block by itself shows the padding before DecryptString removes
            // it. For a length of 9 these are seven bytes of value 7.
            const QByteArray last = decryptOne(*cipher, enc.right(8));
            EXPECT_EQ(last.right(padding), QByteArray(padding, char(padding)));
            // Blocks are independent of each other.
            if (length >= 8) {
                EXPECT_EQ(enc.left(8), encryptOne(*cipher, plain.left(8)));
            }
            EXPECT_EQ(cipher->DecryptString(enc), plain);
        }
        // Not whole blocks, or a padding count outside 1..8: nothing.
        EXPECT_TRUE(cipher->DecryptString("").isEmpty());
        EXPECT_TRUE(cipher->DecryptString(sample(7)).isEmpty());
        // The 16 encrypted bytes are cut to 12, one and a half blocks.
        EXPECT_TRUE(cipher->DecryptString(cipher->EncryptString("12345678").left(12)).isEmpty());
        EXPECT_TRUE(cipher->DecryptString(encryptOne(*cipher, QByteArray(8, '\0'))).isEmpty());
        EXPECT_TRUE(cipher->DecryptString(encryptOne(*cipher, QByteArray(7, 'a') + char(9))).isEmpty());
        // The count alone decides: a last byte of 8 removes the whole block, though the seven
        // bytes before it are not 8. The result is empty as for a refused text, so an empty string
        // does not tell the two apart.
        EXPECT_EQ(cipher->DecryptString(encryptOne(*cipher, QByteArray(7, 'a') + char(8))), "");
    }
}

TEST(BlockCiphersStreams, ChunkedStreamsMatchBlockByBlockAndReadTheRestOnly)
{
    TBlowfishCipher bf(QByteArray("0123456789"), 10);
    // The lengths lie around 4096 on both sides of the cipher: 4088 plain bytes encrypt to exactly
    // 4096, and 4096 encrypt to 4104.
    for (int length : {0, 5, 8, 4087, 4088, 4095, 4096, 4097, 8192, 10000}) {
        SCOPED_TRACE(length);
        const QByteArray plain = sample(length);
        // The bytes in front, here and before the cipher text below, show that a stream is read
        // from its current position and not from its start.
        QByteArray sourceBytes = "skip" + plain;
        QBuffer source(&sourceBytes);
        source.open(QIODevice::ReadOnly);
        source.seek(4);
        QByteArray enc;
        QBuffer dest(&enc);
        dest.open(QIODevice::WriteOnly);
        bf.EncryptStream(source, dest);
        EXPECT_EQ(enc, bf.EncryptString(plain));

        QByteArray cipherBytes = "xyz" + enc;
        QBuffer in(&cipherBytes);
        in.open(QIODevice::ReadOnly);
        in.seek(3);
        QByteArray back;
        QBuffer out(&back);
        out.open(QIODevice::WriteOnly);
        EXPECT_TRUE(bf.DecryptStream(in, out));
        EXPECT_EQ(back, plain);
    }

    // The data is taken by value because QBuffer needs a modifiable array that outlives the call.
    auto decrypt = [&](QByteArray data, QByteArray &result) {
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        QBuffer out(&result);
        out.open(QIODevice::WriteOnly);
        return bf.DecryptStream(in, out);
    };
    QByteArray result;
    EXPECT_FALSE(decrypt(QByteArray(), result));
    // Nine bytes are not whole blocks, and nothing may have been written by then.
    EXPECT_FALSE(decrypt(bf.EncryptString("abc") + "x", result));
    EXPECT_TRUE(result.isEmpty());
    // A padding count of 0 in the last block of two chunks: the first chunk stands, the last
    // is left out.
    const QByteArray bad = bf.EncryptString(sample(4096)).left(4096) + encryptOne(bf, QByteArray(8, '\0'));
    // False does not mean that nothing was written, so a caller has to discard the output itself
    // if it wants all or nothing.
    EXPECT_FALSE(decrypt(bad, result));
    EXPECT_EQ(result, sample(4096));
}
