// The call cipher against bytes worked out by hand, and the control keys that end enciphered
// bodies.
#include "RmtTestSupport.h"
#include "core/SiteSettings.h"
#include "remote/Lib/RmtCryptClient.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const TRmtControlAddends Addends{37, 29, 23, 15, 12};

QByteArray AllBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

} // namespace

TEST(Crypt, GoldenBytes)
{
    struct Case
    {
        const char *what;
        QByteArray key, plain, cipher;
    } cases[] = {
        // One-byte key: 'A' (65) for every data byte; masks 65, 2, 0x85.
        {"one-byte key", "A", "AAA", QByteArray::fromHex("0043C4")},
        // Key bytes sum to 0x101: the mask 1^1 is 0, so the sum gets the addend 0x103 once.
        {"zero mask at set-up", QByteArray::fromHex("8081"), QByteArray(2, '\0'), QByteArray::fromHex("0686")},
        // 300 x 255 = 0x12AD4 folds once to 0x2AD5 (mask 0xFF); unfolded the mask would be 0xFE.
        {"folded key sum", QByteArray(300, '\xFF'), QByteArray(2, '\0'), QByteArray::fromHex("FFFF")},
        {"empty key", "", "abc", "abc"},
        {"empty data", "A", "", ""},
    };
    for (const Case &c : cases) {
        QByteArray data = c.plain;
        CryptString(data, c.key);
        EXPECT_EQ(data, c.cipher) << c.what;
        DeCryptString(data, c.key);
        EXPECT_EQ(data, c.plain) << c.what;
    }
}

TEST(Crypt, StreamContinuesAcrossCallsAndDependsOnEveryByte)
{
    const QByteArray key = QByteArray("\0k\xFF", 3) + AllBytes();
    const QByteArray plain = AllBytes() + AllBytes();
    QByteArray whole = plain;
    CryptString(whole, key);
    ASSERT_EQ(whole.size(), plain.size());

    for (qsizetype split : {qsizetype(1), qsizetype(255), qsizetype(511)}) {
        TRmtCrypt cipher(key);
        QByteArray first = plain.left(split), second = plain.mid(split);
        cipher.Crypt(first);
        cipher.Crypt(second);
        EXPECT_EQ(first + second, whole) << split;

        TRmtCrypt reader(key);
        QByteArray a = first, b = second;
        reader.DeCrypt(a);
        reader.DeCrypt(b);
        EXPECT_EQ(a + b, plain) << split;
    }

    // Same prefix, same bytes; from the first differing byte on, different bytes.
    QByteArray other = plain;
    other[100] = char(other[100] ^ 1);
    CryptString(other, key);
    EXPECT_EQ(other.left(100), whole.left(100));
    EXPECT_NE(other.mid(101, 16), whole.mid(101, 16));

    // A reader that missed a byte loses the stream.
    TRmtCrypt late(key);
    QByteArray skipped = whole.mid(1);
    late.DeCrypt(skipped);
    EXPECT_NE(skipped.left(16), plain.mid(1, 16));

    // SetKey with the same key restarts the stream.
    TRmtCrypt again(key);
    QByteArray once = plain.left(10);
    again.Crypt(once);
    again.SetKey(key);
    QByteArray twice = plain.left(10);
    again.Crypt(twice);
    EXPECT_EQ(once, twice);
}

TEST(ControlKey, FormCheckNumberAndCounter)
{
    int sequence = 0;
    QSet<qsizetype> lengths;
    for (int i = 1; i <= 250; ++i) {
        const QByteArray key = RmtControlKey::Next(sequence, Addends);
        lengths.insert(key.size());
        ASSERT_TRUE(key.size() >= 9 && key.size() <= 13) << key.constData();
        int sum = 0;
        for (qsizetype d = 4; d < key.size(); ++d)
            sum += key[d] - '0';
        EXPECT_EQ(key.left(2).toInt(), sum + Addends[std::size_t(key.size() - 9)]) << key.constData();
        EXPECT_EQ(key.mid(2, 2).toInt(), (i - 1) % 99 + 1) << key.constData();
        EXPECT_TRUE(RmtControlKey::Valid(key, Addends));
    }
    EXPECT_EQ(lengths.size(), 5);
    sequence = 99;
    EXPECT_EQ(RmtControlKey::Next(sequence, Addends).mid(2, 2), "01");

    struct Case
    {
        QByteArray key;
        bool valid;
    } cases[] = {
        {"370100000", true},       // 5 digits, sum 0 + 37
        {"520112345", true},       // 5 digits, sum 15 + 37
        {"5799123456789", true},   // 9 digits, sum 45 + 12
        {"530112345", false},      // check number off by one
        {"52011234", false},       // 4 random digits
        {"57991234567890", false}, // 10 random digits
        {"520012345", false},      // counter 00 is never sent
        {"52011234x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RmtControlKey::Valid(c.key, Addends), c.valid) << c.key.constData();

    // The trailer is the run of digits at the end, at most 13 long.
    EXPECT_EQ(RmtControlKey::TrailerStart("key\r370100000"), 4);
    EXPECT_EQ(RmtControlKey::TrailerStart(QByteArray("z\0", 2) + "5799123456789"), 2);
    EXPECT_EQ(RmtControlKey::TrailerStart("9995799123456789"), 3);
    EXPECT_EQ(RmtControlKey::TrailerStart("x\r12345678"), -1);
}

TEST(ControlKey, AddendsComeFromTheSiteSettings)
{
    const GateCipherSettings shipped = GateCipherSettings::FromSite(SiteSettings::process());
    EXPECT_EQ(shipped.SecureKey, "6183");
    EXPECT_TRUE(GateCipherSettings::AddendsValid(shipped.Addends));

    QFile file(SiteSettings::defaultPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    const QByteArray line = "RemoteGateControlAddends=" + [&] {
        QByteArray numbers;
        for (int a : shipped.Addends)
            numbers += (numbers.isEmpty() ? "" : ",") + QByteArray::number(a);
        return numbers;
    }();
    ASSERT_TRUE(contents.contains(line));
    // Each addend must keep the check number at two digits: 9 + 0 and 19 + 81 do not.
    for (const QByteArray bad : {QByteArray("9,29,23,15,12"), QByteArray("37,29,23,15,19"), QByteArray("37,29,23"),
                                 QByteArray("37,29,23,15,x")}) {
        QByteArray changed = contents;
        changed.replace(line, "RemoteGateControlAddends=" + bad);
        try {
            GateCipherSettings::FromSite(SiteSettings::parse(changed, QStringLiteral("test.conf")));
            ADD_FAILURE() << bad.constData();
        } catch (const SiteSettingsError &e) {
            EXPECT_FALSE(QByteArray(e.what()).contains(bad)) << "the value stays out of messages";
        }
    }
}
