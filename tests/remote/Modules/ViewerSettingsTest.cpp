// The viewer's settings file, its configurations and where its passwords go.
#include "ViewerTestSupport.h"
#include "fakes/FileSizeLimit.h"
#include "remote/Lib/RmtCrypt.h"
#include "remote/Modules/ViewerSettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The file as the format defines it: enciphered text, its length (LE), "@RMT@".
QByteArray FileOf(QByteArray text, qint32 lengthDelta = 0)
{
    // The parameter is a copy, so enciphering it in place leaves the caller's text alone. The
    // length is taken afterwards because the frame states the size of the enciphered bytes, not of
    // the plain text.
    CryptString(text, ViewerSettingsKey);
    // A delta other than 0 gives a frame whose length disagrees with its text, while the rest of
    // the file stays valid.
    const qint32 length = qint32(text.size()) + lengthDelta;
    QByteArray frame(4, '\0');
    // Lowest byte first: a length of 300 (0x012C) becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        frame[i] = char((length >> (8 * i)) & 0xFF);
    return text + frame + "@RMT@";
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives the same empty array as an empty one, so a test that
    // compares two reads must first assert that the first is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A fatal assertion leaves only this helper; the calling test records the failure and runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray Deciphered(const QByteArray &file)
{
    // Drops the 4 length bytes and the 5 of "@RMT@" without checking them, so the input must have
    // at least nine bytes.
    QByteArray text = file.chopped(9);
    DeCryptString(text, ViewerSettingsKey);
    return text;
}

// Each test gets a fresh fixture. The order of the members matters: the form and the path are both
// made from the harness, so it must be declared first, and it is then destroyed after the form.
class ViewerSettings : public ::testing::Test
{
protected:
    ViewerWindowHarness harness;
    std::unique_ptr<TControlMainForm> form = harness.MakeForm();
    const QString settingsFile = harness.home.path() + QStringLiteral("/OrlinViewer.inf");
};

} // namespace

TEST_F(ViewerSettings, SavedFileHoldsTheRecordFieldByFieldWithThePasswordsInTheStore)
{
    TRmtHttpPortalClient &client = form->PClient();
    client.SetGateAddr(QStringLiteral("127.0.0.5"));
    client.SetGatePort(QStringLiteral("7004"));
    client.SetGate_Proxy(true);
    client.SetGate_ProxyAddr(QStringLiteral("http://p:8080"));
    client.SetGate_ProxyUserName(QStringLiteral("pu"));
    client.SetGate_ProxyPassword(QStringLiteral("ppw"));
    client.SetDataSecureKey(QStringLiteral("6183"));
    form->eUserName->setText(QStringLiteral("kim"));
    form->ePassword->setText(QStringLiteral("pw1"));
    form->xSavePassword->setChecked(true);
    form->move(100, 50);
    form->SaveSettings(QStringLiteral("-"));

    // RE gives the number of fields directly inside a record: 29 here, with MainForm counted as
    // one, and 10 within MainForm. Strings carry their length before the quote, and a field with
    // no value still keeps its name and type. Left and Top come from the move(100, 50) above;
    // Right and Bottom follow from a window of 690 by 260, so a new default size changes this
    // text.
    const QByteArray record =
        "RE=29;Address:S=9\"127.0.0.5\";Port:S=4\"7004\";Proxy:B=T;WinHTTP:B=;SSL:B=;DLL:S=;"
        "ProxyAddr:T=13\"http://p:8080\";ProxyPassword:T=;ProxyUsername:T=2\"pu\";Compress:I=;"
        "UserName:T=3\"kim\";Password:T=;SavePassword:B=T;AutoConnect:B=;AutoLogin:B=;MapKeys:B=T;"
        "SmoothView:B=T;ExactCursor:B=T;ControlMode:I=3;HideWallpaper:B=;ReduceColors:B=;WithExplorer:B=;"
        "FullScreen:B=;BeepOnErrors:B=T;Priority:I=1;PingGatewayIntervalInSec:I=10;"
        "RealName:T=11\"02-555-0100\";Organization:T=10\"Kesto Corp\";"
        "MainForm:RE=10;Flags:I=;ShowCmd:I=1;Left:I=100;Top:I=50;Right:I=790;Bottom:I=310;"
        "ptMinPosition.X:I=-1;ptMinPosition.Y:I=-1;ptMaxPosition.X:I=-1;ptMaxPosition.Y:I=-1;";
    const QByteArray written = ReadAll(settingsFile);
    EXPECT_EQ(Deciphered(written), record);
    // Deciphered() skips the last nine bytes, so this second comparison is what checks the length
    // and trailer.
    EXPECT_EQ(written, FileOf(record));
    EXPECT_FALSE(written.contains("6183"));
    // With the owner's read and write bits masked out, anything left would be access for group or
    // others, or an execute bit.
    EXPECT_EQ(QFile(settingsFile).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadUser | QFileDevice::WriteUser),
              0);
    // The name of the secret contains the full path of the settings file, which keeps the
    // passwords of different configurations apart.
    EXPECT_EQ(harness.secrets.secrets.value(QStringLiteral("OrlinRemoteControl %1 Password").arg(settingsFile)),
              QStringLiteral("pw1"));
    EXPECT_EQ(harness.secrets.secrets.value(QStringLiteral("OrlinRemoteControl %1 ProxyPassword").arg(settingsFile)),
              QStringLiteral("ppw"));
    EXPECT_EQ(ReadAll(harness.home.path() + QStringLiteral("/OrlinViewer.lst")), QByteArray("Default\r\nTest1\r\n"));

    // Without "Save Password" the field and the stored password go.
    form->xSavePassword->setChecked(false);
    form->SaveSettings(QStringLiteral("-"));
    // The search text runs on into SavePassword because "Password:T=;" alone would also match the
    // end of the ProxyPassword field.
    EXPECT_FALSE(Deciphered(ReadAll(settingsFile)).contains("Password:T=;SavePassword"));
    EXPECT_FALSE(harness.secrets.secrets.contains(QStringLiteral("OrlinRemoteControl %1 Password").arg(settingsFile)));
}

TEST_F(ViewerSettings, AnOlderFileIsReadWithItsPasswordsWhichMoveToTheStoreAtTheNextSave)
{
    // Six fields in another order than a save writes them: ProxyPassword comes last here, and must
    // still be found.
    WriteAll(settingsFile, FileOf("RE=6;Address:S=9\"127.0.0.9\";Port:S=3\"443\";UserName:T=3\"lee\";"
                                  "Password:T=3\"old\";SavePassword:B=T;ProxyPassword:T=4\"pold\";"));
    // Set before the load so that the empty key expected below shows that loading clears it.
    form->PClient().SetDataSecureKey(QStringLiteral("6183"));
    form->LoadSettings();

    TRmtHttpPortalClient &client = form->PClient();
    EXPECT_EQ(client.GetGateAddr(), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(client.GetLoginUserName(), QStringLiteral("lee"));
    EXPECT_EQ(client.GetLoginPassword(), QStringLiteral("old"));
    EXPECT_EQ(client.GetGate_ProxyPassword(), QStringLiteral("pold"));
    EXPECT_EQ(client.GetDataSecureKey(), QString()); // never in a file of ours
    EXPECT_EQ(form->ePassword->text(), QStringLiteral("old"));
    EXPECT_EQ(form->btnGateway->text(), QStringLiteral("127.0.0.9:443"));
    EXPECT_TRUE(form->xSavePassword->isChecked());
    EXPECT_FALSE(form->xKeyMapping->isChecked()); // absent fields read as False

    form->SaveSettings(QStringLiteral("-"));
    const QByteArray text = Deciphered(ReadAll(settingsFile));
    EXPECT_TRUE(text.contains("ProxyPassword:T=;")) << text.toStdString();
    EXPECT_TRUE(text.contains("Password:T=;SavePassword:B=T;")) << text.toStdString();
    EXPECT_EQ(harness.secrets.secrets.value(QStringLiteral("OrlinRemoteControl %1 Password").arg(settingsFile)),
              QStringLiteral("old"));

    // Read back from the store on the next load.
    form->ePassword->clear();
    // The field was emptied and the file now has no password text, so "old" can only come from the
    // store.
    form->LoadSettings();
    EXPECT_EQ(form->ePassword->text(), QStringLiteral("old"));
    EXPECT_EQ(client.GetGate_ProxyPassword(), QStringLiteral("pold"));
}

TEST_F(ViewerSettings, FilesThatAreNotOneWholeRecordAreIgnored)
{
    const QByteArray good = "RE=1;Address:S=9\"127.0.0.9\";";
    // The control: the unaltered record decodes, so each refusal below is due to that case's own
    // change.
    ASSERT_NE(ViewerSettingsFile::Decode(FileOf(good), ViewerSettingsKey), nullptr);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // Each case breaks one rule. The explicit size 9 is needed because the leading zero bytes
    // would otherwise end the string at once. In the last case the stated 1048576 matches the 1 <<
    // 20 characters, so only the total size, a little above 1 MiB, is wrong.
    const Case cases[] = {
        {"nine bytes", QByteArray("\0\0\0\0@RMT@", 9)},
        {"length one more", FileOf(good, 1)},
        {"length one less", FileOf(good, -1)},
        {"no trailer", FileOf(good).chopped(1) + "#"},
        {"shorter than the frame", QByteArray("@RMT@")},
        {"more after the record", FileOf(good + "I=1;")},
        {"not a record", FileOf("I=5;")},
        {"above 1 MiB", FileOf("RE=1;a:S=1048576\"" + QByteArray(1 << 20, 'x') + "\";")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ViewerSettingsFile::Decode(c.bytes, ViewerSettingsKey), nullptr) << c.name;

    // The settings in use stay.
    form->PClient().SetGateAddr(QStringLiteral("10.1.1.1"));
    WriteAll(settingsFile, FileOf(good, 1));
    form->LoadSettings();
    EXPECT_EQ(form->PClient().GetGateAddr(), QStringLiteral("10.1.1.1"));
}

TEST_F(ViewerSettings, ConfigurationsHaveTheirOwnFilesAndTheDefaultOneStays)
{
    EXPECT_EQ(form->GetSettingsFileName(QStringLiteral("Office")), harness.home.path() + "/OrlinViewerOffice.inf");
    EXPECT_EQ(form->GetSettingsFileName(QStringLiteral("-")), settingsFile);

    // Must be in place before Button3Click, which opens the dialog. The list holds Default and
    // Test1 at that point, and the suggested name carries the number 3.
    harness.onDialog = [](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        EXPECT_EQ(input->textValue(), QStringLiteral("Config 3"));
        input->setTextValue(QStringLiteral("Office"));
        return true;
    };
    form->PClient().SetGateAddr(QStringLiteral("10.0.0.1"));
    form->Button3Click();
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Office"));
    EXPECT_EQ(form->FConfigName, QStringLiteral("Office"));
    // An empty name means the current configuration, whereas "-" means the default one.
    EXPECT_EQ(form->GetSettingsFileName(QString()), harness.home.path() + "/OrlinViewerOffice.inf");
    EXPECT_EQ(ReadAll(harness.home.path() + QStringLiteral("/OrlinViewer.lst")),
              QByteArray("Default\r\nTest1\r\nOffice\r\n"));

    // Each configuration keeps its own address.
    form->PClient().SetGateAddr(QStringLiteral("10.0.0.2"));
    // Nothing here calls SaveSettings: the addresses come back only because Button3Click and
    // ComboBox1Change keep the outgoing configuration's settings themselves. Index 0 is Default, 1
    // is Test1 and 2 is Office.
    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox1Change();
    EXPECT_EQ(form->PClient().GetGateAddr(), QStringLiteral("10.0.0.1"));
    form->ComboBox1->setCurrentIndex(2);
    form->ComboBox1Change();
    EXPECT_EQ(form->PClient().GetGateAddr(), QStringLiteral("10.0.0.2"));

    form->ComboBox1->setCurrentIndex(0);
    form->ComboBox1Change();
    form->Button2Click();
    EXPECT_EQ(harness.messages.value(0), QStringLiteral("기본 구성 삭제 권한이 없습니다."));
    form->ComboBox1->setCurrentIndex(2);
    harness.answer = QMessageBox::No;
    form->Button2Click();
    EXPECT_EQ(form->ComboBox1->count(), 3);
    harness.answer = QMessageBox::Yes;
    form->Button2Click();
    // Message 0 was the refusal and message 1 the question answered with No, so the question
    // answered with Yes is message 2.
    EXPECT_EQ(harness.messages.value(2), QStringLiteral("Office 을 삭제 하시겠습니까?"));
    EXPECT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->FConfigName, QStringLiteral("-"));
    // Deleting takes the configuration off the list but leaves its settings file on disk.
    EXPECT_TRUE(QFile::exists(harness.home.path() + "/OrlinViewerOffice.inf"));

    // A new window reads the list.
    auto second = harness.MakeForm();
    // The list on disk had three lines after Button3Click, so a count of 2 shows that the deletion
    // was written there too.
    EXPECT_EQ(second->ComboBox1->count(), 2);
}

// A save that cannot be written whole (a full disk, a file-size limit) keeps the good file and
// tells the person who changed the option; both the settings file and the list of
// configurations are written this way.
TEST_F(ViewerSettings, ASaveThatFallsShortKeepsTheOldFilesAndTellsThePerson)
{
    struct Case
    {
        const char *name;
        std::function<void(TControlMainForm &)> grow;
        const char *fileThatFails;
    };
    // Each case pushes one file past the 4096 limit and leaves the other below it: 6000 characters
    // of user name for the settings, or 200 names of 22 to 24 characters plus line ends, about
    // 5100 bytes, for the list.
    const Case cases[] = {
        {"settings", [](TControlMainForm &f) { f.eUserName->setText(QString(6000, QLatin1Char('u'))); },
         "/OrlinViewer.inf"},
        {"list",
         [](TControlMainForm &f) {
             for (int i = 0; i < 200; ++i)
                 f.ComboBox1->addItem(QStringLiteral("configuration number %1").arg(i));
         },
         "/OrlinViewer.lst"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each case, so that files and messages of the first cannot count in the
        // second.
        ViewerWindowHarness local;
        auto window = local.MakeForm();
        window->eUserName->setText(QStringLiteral("kim"));
        window->SaveSettings(QStringLiteral("-"));
        const QString settings = local.home.path() + QStringLiteral("/OrlinViewer.inf");
        const QString list = local.home.path() + QStringLiteral("/OrlinViewer.lst");
        const QByteArray goodSettings = ReadAll(settings), goodList = ReadAll(list);
        // Without these checks two missing files would compare as equal further down.
        ASSERT_FALSE(goodSettings.isEmpty());
        ASSERT_FALSE(goodList.isEmpty());
        ASSERT_TRUE(local.messages.isEmpty());

        c.grow(*window);
        {
            // The inner block confines the limit to the one save that the click sets off.
            ScopedFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            window->xBeepOnErrors->click();
        }
        // The settings go first: when only the list falls short, the new settings stand.
        if (QLatin1String(c.fileThatFails).endsWith(QLatin1String(".inf")))
            EXPECT_EQ(ReadAll(settings), goodSettings);
        EXPECT_EQ(ReadAll(list), goodList);
        // One message for the whole save, although it covers two files. The assertion is fatal
        // because the next lines index the list.
        ASSERT_EQ(local.messages.size(), 1);
        EXPECT_TRUE(local.messages[0].startsWith(QStringLiteral("설정을 저장하지 못했습니다.")));
        EXPECT_TRUE(local.messages[0].contains(QLatin1String(c.fileThatFails)));
    }
}
