/*
 * Checks how TCommonClass stores a font in the registry, switches auto-start on and off and hands
 * text to the window of another program. The fixture opens a registry key before each test and
 * closes it afterwards, and its temporary directory also holds the config and ipc folders of the
 * later tests. Both font tests share one 64-byte sample, compared byte for byte on writing and
 * decoded on reading, so a layout change shows in both directions. The last two tests change
 * process-wide settings, which they reset at their end.
 */
#include "core/CommonClass.h"
#include "fakes/TemporaryRegistryDir.h"
#include "platform/Programs.h"
#include "platform/Registry.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

namespace {

class CommonClassRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a key that
        // did not open.
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(reg.openKey(QStringLiteral("\\Software\\Tavin Messenger"), true));
    }
    void TearDown() override { reg.closeKey(); }

    // Declared before reg and therefore destroyed after it, so the directory is still there while
    // the registry object is torn down.
    TemporaryRegistryDir tmp{QStringLiteral("reg")};
    platform::Registry reg;
};

// 굴림 9 pt, bold italic, colour RGB(0x12, 0x34, 0x56), written out field by field.
const QByteArray gulimValue = QByteArray::fromHex("12345600"    // colour 0x00BBGGRR
                                                  "F4FFFFFF"    // height -12 (9 pt at 96 dpi)
                                                  "00000000"    // width
                                                  "00000000"    // escapement
                                                  "00000000"    // orientation
                                                  "BC020000"    // weight 700
                                                  "01000001"    // italic, underline, strike-out, charset
                                                  "00000000"    // precisions, quality, pitch and family
                                                  "B1BCB8B2") + // face name in code page 949
                              QByteArray(28, '\0');

TEST_F(CommonClassRegistry, FontValueBytes)
{
    QFont font(QString::fromUtf8("굴림"));
    // 9 pt at 96 dpi is 9 * 96 / 72 = 12 pixels, stored as -12, which is F4 FF FF FF in
    // little-endian order.
    font.setPointSize(9);
    font.setBold(true);
    font.setItalic(true);
    // Nine groups of 4 bytes make 36, and 28 zero bytes bring it to 64; the face name thus fills 4
    // + 28 = 32 bytes.
    ASSERT_EQ(gulimValue.size(), 64);
    EXPECT_EQ(TCommonClass::FontToValue(font, QColor(0x12, 0x34, 0x56)).toHex(), gulimValue.toHex());
    ASSERT_TRUE(TCommonClass::WriteFontToRegistry(reg, QStringLiteral("ChatFont"), font, QColor(0x12, 0x34, 0x56)));
    EXPECT_EQ(reg.readBinary(QStringLiteral("ChatFont")), gulimValue);
}

TEST_F(CommonClassRegistry, ReadFontUsesOnlyAValueOfExactly64Bytes)
{
    QFont font;
    QColor color;
    reg.writeBinary(QStringLiteral("Font64"), gulimValue);
    ASSERT_TRUE(TCommonClass::ReadFontFromRegistry(reg, QStringLiteral("Font64"), font, color));
    EXPECT_EQ(font.family(), QString::fromUtf8("굴림"));
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_EQ(color, QColor(0x12, 0x34, 0x56));

    // Values that differ from the sample in every respect, so a partial read before the refusal
    // would show up.
    QFont untouched(QStringLiteral("Sans"), 11);
    QColor keep(Qt::red);
    reg.writeBinary(QStringLiteral("Font60"), gulimValue.left(60));
    EXPECT_FALSE(TCommonClass::ReadFontFromRegistry(reg, QStringLiteral("Font60"), untouched, keep));
    EXPECT_FALSE(TCommonClass::ReadFontFromRegistry(reg, QStringLiteral("NoSuchFont"), untouched, keep));
    EXPECT_EQ(untouched.family(), QStringLiteral("Sans"));
    EXPECT_EQ(untouched.pointSize(), 11);
    EXPECT_EQ(keep, QColor(Qt::red));
    // One byte too many raises an error, while a short or missing value only returns false.
    reg.writeBinary(QStringLiteral("Font65"), gulimValue + 'x');
    EXPECT_THROW(TCommonClass::ReadFontFromRegistry(reg, QStringLiteral("Font65"), untouched, keep),
                 platform::RegistryError);
}

TEST_F(CommonClassRegistry, AutoRunIsADesktopEntry)
{
    // A null result means the variable was not set at all, which the end of the test tells apart
    // from an empty value.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("config"))));
    const QString entry = tmp.filePath(QStringLiteral("config/autostart/Tavin Messenger.desktop"));

    // The path holds a space, $, a quote and %. Quoting puts a backslash before $ and the quote,
    // the string escaping of desktop entries doubles that backslash, and % is doubled because it
    // starts a field code.
    TCommonClass::SetAutoRun(QStringLiteral("Tavin Messenger"), QStringLiteral("/opt/or lin/Orlin$1\"%"), true);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[Desktop Entry]\nType=Application\nName=Tavin Messenger\n"
                                         "Exec=\"/opt/or lin/Orlin\\\\$1\\\\\"%%\"\n"
                                         "X-GNOME-Autostart-enabled=true\nTerminal=false\n"));
    file.close();
    TCommonClass::SetAutoRun(QStringLiteral("Tavin Messenger"), QString(), false);
    EXPECT_FALSE(QFile::exists(entry));
    // Joined unchecked, this name would lead out of the autostart folder to config/escape.desktop.
    TCommonClass::SetAutoRun(QStringLiteral("../escape"), QStringLiteral("/bin/true"), true);
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("config/escape.desktop"))));

    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(CommonClassRegistry, SendCopyDataTextHandsCodePageTextToTheWindow)
{
    const QString folder = tmp.filePath(QStringLiteral("ipc"));
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform::setProgramsFolder(folder);

    // With no such window yet, the call must leave result alone; 5 could not come from the handler
    // below, which returns 1.
    qintptr result = 5;
    TCommonClass::SendCopyDataText(QStringLiteral("TFrm_Main"), QString::fromUtf8("Tavin군 메신저"),
                                   QStringLiteral("/islogon"), result);
    EXPECT_EQ(result, 5);

    QObject target;
    platform::ProgramWindow window(QStringLiteral("TFrm_Main"), QString::fromUtf8("Tavin군 메신저"), &target);
    QByteArray got;
    quint32 kind = 0;
    window.setCopyDataHandler([&](quint32 dwData, const QByteArray &data) {
        kind = dwData;
        got = data;
        return qintptr(1);
    });
    TCommonClass::SendCopyDataText(QStringLiteral("TFrm_Main"), QString::fromUtf8("Tavin군 메신저"),
                                   QString::fromUtf8("/sendmsg 김"), result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kind, 1001u);
    // 9 characters up to the space, 2 bytes for the Korean syllable and the closing zero make 12.
    // The length is given because the zero counts as data.
    EXPECT_EQ(got, QByteArray("/sendmsg \xB1\xE8\0", 12));
    platform::setProgramsFolder(QString());
}

} // namespace
