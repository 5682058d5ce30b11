/*
 * Checks the stored form of encrypted registry values from both sides: tests write through
 * TEncryptedRegistry and inspect the raw bytes with a plain platform::Registry, or plant raw bytes
 * and read them back through the encrypted one. The fixture opens both on the same key path and
 * keeps a DES cipher of its own with the same key, so blocks can be built and taken apart without
 * the class under test. The last test enters through TEncryptClass::RegistryString instead and
 * shows which cipher, if any, a mode uses.
 */
#include "core/EncryptedRegistry.h"
#include "core/EncryptClass.h"
#include "core/uEncryptKey.h"
#include "fakes/TemporaryRegistryDir.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

const QString KeyPath = QStringLiteral("\\Software\\Tavin Messenger");
const QByteArray CipherKey("k3y!bYtE");

class EncryptedRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        reg = TEncryptedRegistry::Create<TDESCipher>(CipherKey, 8);
        ASSERT_TRUE(reg->OpenKey(KeyPath, true));
        plain.openKey(KeyPath, true);
    }

    // Needs at least 8 bytes. The array is taken by value and data() detaches it, so the caller's
    // bytes stay unencrypted.
    QByteArray encryptBlock(QByteArray block)
    {
        des.EncryptBlock(reinterpret_cast<quint8 *>(block.data()));
        return block;
    }
    // Decrypts each 8-byte block on its own, with no chaining between blocks. A tail shorter than
    // 8 bytes is returned as it came, because the loop stops once i + 8 passes the size.
    QByteArray decryptBlocks(QByteArray data)
    {
        for (qsizetype i = 0; i + 8 <= data.size(); i += 8)
            des.DecryptBlock(reinterpret_cast<quint8 *>(data.data() + i));
        return data;
    }

    TemporaryRegistryDir dir;
    std::unique_ptr<TEncryptedRegistry> reg;
    platform::Registry plain;
    TDESCipher des{CipherKey, 8};
};

// The step 29 is odd, so the byte values repeat only after 256 positions and long samples hold
// zero and high bytes too: 3, 32, 61 and so on. A text cut at a zero byte would show up.
QByteArray sample(int length)
{
    QByteArray t(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        t[i] = char(i * 29 + 3);
    return t;
}

} // namespace

TEST_F(EncryptedRegistryTest, StoredValueHasHeaderAndPaddedBlocks)
{
    struct Case
    {
        int length, storedSize, padding;
    };
    // Stored size is the 8-byte header plus the text padded up to the next multiple of 8, with a
    // full extra block when it already is one: 7 gives 8 + 8 = 16 with padding 1, 8 gives 8 + 16 =
    // 24 with padding 8, 10001 gives 8 + 10008 with padding 7.
    for (const Case &c : {Case{0, 16, 8}, Case{7, 16, 1}, Case{8, 24, 8}, Case{4088, 4104, 8}, Case{4095, 4104, 1},
                          Case{4096, 4112, 8}, Case{10001, 10016, 7}}) {
        SCOPED_TRACE(c.length);
        const QByteArray text = sample(c.length);
        reg->WriteString(QStringLiteral("V"), text);
        ASSERT_EQ(plain.valueType(QStringLiteral("V")), platform::RegValueType::Binary);
        const QByteArray raw = plain.readBinary(QStringLiteral("V"));
        ASSERT_EQ(raw.size(), c.storedSize);
        EXPECT_EQ(raw[0], 1);
        EXPECT_EQ(qFromLittleEndian<qint32>(raw.constData() + 4), c.length);
        const QByteArray data = decryptBlocks(raw.mid(8));
        EXPECT_EQ(data.left(c.length), text);
        EXPECT_EQ(data.back(), char(c.padding));
        EXPECT_EQ(reg->ReadString(QStringLiteral("V")), text);
    }
}

TEST_F(EncryptedRegistryTest, ReadsAHandMadeValue)
{
    // Type 2, unused bytes with any value, N = 3, filler bytes of no meaning, padding count 5.
    const QByteArray raw =
        QByteArray::fromHex("02AABBCC03000000") + encryptBlock(QByteArray("abc\x00\x7F\xFF\x01\x05", 8));
    plain.writeBinary(QStringLiteral("Hand"), raw);

    EXPECT_EQ(reg->ReadString(QStringLiteral("Hand")), "abc"); // binary data reads as text too
    QByteArray data;
    quint8 type = 0;
    // The limit of 2 cuts the copied bytes, while the return value is still the full length 3.
    EXPECT_EQ(reg->ReadData(QStringLiteral("Hand"), data, type, 2), 3);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(data, "ab");
    // DataSize counts the raw value, header 8 plus block 8, not the text length.
    EXPECT_EQ(reg->GetDataInfo(QStringLiteral("Hand")).DataSize, 16);
    EXPECT_EQ(reg->GetCurrentPath(), QStringLiteral("Software\\Tavin Messenger"));
}

TEST_F(EncryptedRegistryTest, DamagedOrForeignValuesNeverReadPastTheirEnd)
{
    // A valid block for an empty text, all eight bytes being padding, so the cases fail through
    // their header or a missing block. In Longer the header claims 0x14 = 20 bytes where one block
    // of 8 follows.
    const QByteArray block = encryptBlock(QByteArray(8, '\x08'));
    struct Case
    {
        const char *name;
        QByteArray raw;
        const char *error; // nullptr: an empty text and no error
    };
    const Case cases[] = {
        {"Type3", QByteArray::fromHex("0300000000000000") + block, "Invalid data type for 'Type3'"},
        {"Type0", QByteArray::fromHex("0000000000000000") + block, "Invalid data type for 'Type0'"},
        {"Longer", QByteArray::fromHex("0100000014000000") + block, "Damaged value for 'Longer'"},
        {"Huge", QByteArray::fromHex("01000000FFFFFF7F") + block, "Damaged value for 'Huge'"},
        {"Negative", QByteArray::fromHex("01000000FFFFFFFF") + block, "Damaged value for 'Negative'"},
        {"NoBlock", QByteArray::fromHex("0100000000000000"), "Damaged value for 'NoBlock'"},
        {"Stub", QByteArray::fromHex("010000"), "Damaged value for 'Stub'"},
        {"Empty", QByteArray(), "Damaged value for 'Empty'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plain.writeBinary(QString::fromLatin1(c.name), c.raw);
        try {
            reg->ReadString(QString::fromLatin1(c.name));
            ADD_FAILURE() << "no error";
        } catch (const platform::RegistryError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }

    // A plain string value or a missing one is simply no text.
    plain.writeString(QStringLiteral("Plain"), QStringLiteral("hello"));
    EXPECT_EQ(reg->ReadString(QStringLiteral("Plain")), "");
    EXPECT_EQ(reg->ReadString(QStringLiteral("Missing")), "");
    // Both outputs start with leftovers to show that a missing value clears them as well as
    // returning -1.
    QByteArray data = "old";
    quint8 type = 9;
    EXPECT_EQ(reg->ReadData(QStringLiteral("Missing"), data, type, 100), -1);
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(type, 0);
}

TEST_F(EncryptedRegistryTest, RegistryStringKeepsLoginTextsAcrossModes)
{
    const QByteArray text = "\xEA\xB9\x80 user@example";
    // Mode 9 stands for a number without a cipher of its own; like 0 it ends up as a plain string.
    for (quint8 mode : {0, 1, 2, 9}) {
        SCOPED_TRACE(int(mode));
        const QString name = QStringLiteral("Temp%1").arg(mode);
        QByteArray value = text;
        EXPECT_TRUE(TEncryptClass::RegistryString(mode, platform::RootKey::CurrentUser, KeyPath, name, value, true));
        QByteArray back;
        EXPECT_TRUE(TEncryptClass::RegistryString(mode, platform::RootKey::CurrentUser, KeyPath, name, back, false));
        EXPECT_EQ(back, text);
    }
    // Modes 1 and 2 are DES and Blowfish with the site's registry key; others a plain string.
    const QByteArray key = RegistryCipherKey();
    ASSERT_EQ(key.size(), 8);
    TEncryptedRegistry desReg(std::make_unique<TDESCipher>(key, 8));
    TEncryptedRegistry bfReg(std::make_unique<TBlowfishCipher>(key, 8));
    ASSERT_TRUE(desReg.OpenKey(KeyPath, false));
    ASSERT_TRUE(bfReg.OpenKey(KeyPath, false));
    EXPECT_EQ(desReg.ReadString(QStringLiteral("Temp1")), text);
    EXPECT_EQ(bfReg.ReadString(QStringLiteral("Temp2")), text);
    EXPECT_EQ(plain.readString(QStringLiteral("Temp0")), QString::fromUtf8(text));
    EXPECT_EQ(plain.readString(QStringLiteral("Temp9")), QString::fromUtf8(text));

    // Reading a missing value opens (creates) the key and gives no text.
    QByteArray value = "stale";
    EXPECT_TRUE(TEncryptClass::RegistryString(1, platform::RootKey::CurrentUser, KeyPath + QStringLiteral("\\New"),
                                              QStringLiteral("TempLoginID"), value, false));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(plain.keyExists(KeyPath + QStringLiteral("\\New")));
}
