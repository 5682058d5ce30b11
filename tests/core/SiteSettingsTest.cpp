/*
 * Checks how the site settings file is parsed, validated and shared within the process. validLines
 * builds a complete file in memory, a test changes or appends lines, and errorOf turns the outcome
 * of the parse into text that can be compared word for word. Line numbers in the expected messages
 * rest on the exact layout of validLines, so a line added there shifts them. The first test
 * instead reads a real file from disk and needs it to be present.
 */
#include "core/SiteSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

namespace {

// 26 letters and 8 digits give the 34 characters that the entry must have; two cases below cut it
// to 33 or put a blank in its middle.
const QByteArray Ident = "AbCdEfGhIjKlMnOpQrStUvWxYz01234567";

// One letter and 19 zero-padded digits make the required 20 characters of A-Z and 0-9, and each
// index gives a different key: 7 becomes K, eighteen zeros and 7.
QString keyOf(int i)
{
    return QStringLiteral("K%1").arg(i, 19, 10, QLatin1Char('0'));
}

// Line 1 comment, 2 blank, 3 identification text, 4 registry key, 5.. keys 0..499.
QList<QByteArray> validLines()
{
    QList<QByteArray> lines{"# test settings", "", "IdentificationText=" + Ident, "RegistryKey=0011223344556677"};
    for (int i = 0; i < SiteSettings::KeyCount; ++i)
        lines.append(QStringLiteral("Key%1=%2").arg(i, 3, 10, QLatin1Char('0')).arg(keyOf(i)).toLatin1());
    return lines;
}

// Gives the message of a refused file, or a fixed text when the parse succeeds. Only
// SiteSettingsError is caught, so an exception of another type escapes and fails the calling test.
// The name test.conf is a mere label, as the text comes from memory.
std::string errorOf(const QList<QByteArray> &lines)
{
    try {
        SiteSettings::parse(lines.join('\n'), QStringLiteral("test.conf"));
    } catch (const SiteSettingsError &e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(SiteSettings, ShippedFileIsCompleteAndIsWhatTheProcessUses)
{
    // The repository's file, or the copy the build places beside the programs.
    const QString source = qEnvironmentVariable("ORLIN_SOURCE_DIR");
    const QString path =
        source.isEmpty() ? SiteSettings::defaultPath() : QDir(source).filePath(QStringLiteral("site/orlin.conf"));
    const SiteSettings shipped = SiteSettings::fromFile(path);
    QSet<QByteArray> keys;
    for (int i = 0; i < SiteSettings::KeyCount; ++i)
        keys.insert(shipped.keyString(i));
    // A set drops duplicates, so the count reaches KeyCount only when no two keys are equal.
    EXPECT_EQ(keys.size(), SiteSettings::KeyCount);
    EXPECT_EQ(shipped.registryKey().size(), 8);
    EXPECT_EQ(shipped.identificationText().size(), 34);
    EXPECT_EQ(shipped.webServer(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(shipped.webServerAccount().User, QStringLiteral("plomb_vexira"));
    EXPECT_EQ(shipped.webServerAccount().Password, QStringLiteral("quorl_denbask_zi"));
    EXPECT_EQ(shipped.fileServerAccount().User, QStringLiteral("kv_tromel_uspin"));
    EXPECT_EQ(shipped.fileServerAccount().Password, QStringLiteral("ju_wandle_ox"));

    const SiteSettings &process = SiteSettings::process();
    EXPECT_EQ(process.keyString(0), shipped.keyString(0));
    EXPECT_EQ(process.keyString(499), shipped.keyString(499));
    // The settings are already loaded at this point, so the same object comes back and a path that
    // does not exist raises no error.
    EXPECT_EQ(&SiteSettings::loadProcessSettings(QStringLiteral("/nonexistent/other.conf")), &process); // read once
}

TEST(SiteSettings, ReadsEntriesCommentsAndLineEndings)
{
    QList<QByteArray> lines = validLines();
    lines[1] = "  # indented comment\r";
    // Blanks around the name and the value and the trailing carriage return must all be dropped,
    // leaving msg.example.org.
    lines.append("  WebServer =  msg.example.org \r");
    lines.append("CallRouter=10.20.30.40");
    lines.append("Relay.Address=10.1.2.3:6940");
    lines.append("EmptyValue=");
    // The line splits at its first equals sign, so the value is a=b.
    lines.append("Text=a=b");
    const SiteSettings s = SiteSettings::parse(lines.join('\n'), QStringLiteral("test.conf"));
    EXPECT_EQ(s.keyString(0), keyOf(0).toLatin1());
    EXPECT_EQ(s.keyString(499), keyOf(499).toLatin1());
    EXPECT_THROW(s.keyString(500), std::out_of_range);
    EXPECT_THROW(s.keyString(-1), std::out_of_range);
    EXPECT_EQ(s.registryKey(), QByteArray::fromHex("0011223344556677"));
    EXPECT_EQ(s.identificationText(), Ident);
    EXPECT_EQ(s.webServer(), QStringLiteral("msg.example.org"));
    EXPECT_EQ(s.callRouter(), QStringLiteral("10.20.30.40"));
    EXPECT_EQ(s.value(QStringLiteral("Relay.Address")), QStringLiteral("10.1.2.3:6940"));
    EXPECT_EQ(s.value(QStringLiteral("Text")), QStringLiteral("a=b"));
    EXPECT_TRUE(s.contains(QStringLiteral("EmptyValue")));
    EXPECT_FALSE(s.contains(QStringLiteral("relay.address"))); // names are case-sensitive
    EXPECT_EQ(s.value(QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));

    // The web server defaults to the local machine.
    EXPECT_EQ(SiteSettings::parse(validLines().join('\n'), QStringLiteral("t")).webServer(),
              QStringLiteral("127.0.0.1"));
}

TEST(SiteSettings, BadFilesNameFileAndLineButNeverTheValue)
{
    struct Case
    {
        int line; // 1-based line to replace, 0 to append, negative to remove line -line
        QByteArray text;
        std::string error;
    };
    // Several lengths sit one off the limit: 31 characters against 30, 101 against 100, 63
    // hexadecimal digits against 64. The addend list with a trailing comma is refused although
    // five numbers stand before it.
    const Case cases[] = {
        {5, "Key000=ABCDEFGHIJ", "test.conf:5: Key000 must be 20 characters of A-Z and 0-9"},
        {6, "Key001=abcdefghijklmnopqrst", "test.conf:6: Key001 must be 20 characters of A-Z and 0-9"},
        {7, "Key002=ABCDEFGHIJKLMNOPQRS-", "test.conf:7: Key002 must be 20 characters of A-Z and 0-9"},
        {8, "Key003 ABCDEFGHIJKLMNOPQRST", "test.conf:8: expected Name=Value"},
        {0, "Key003=ABCDEFGHIJKLMNOPQRST", "test.conf:505: Key003 appears again (first on line 8)"},
        {-504, "", "test.conf: Key499 is missing"},
        {-3, "", "test.conf: IdentificationText is missing"},
        {4, "RegistryKey=00112233445566", "test.conf:4: RegistryKey must be 16 hexadecimal digits"},
        {4, "RegistryKey=00112233445566GG", "test.conf:4: RegistryKey must be 16 hexadecimal digits"},
        {3, "IdentificationText=" + Ident.left(33),
         "test.conf:3: IdentificationText must be 34 printable ASCII characters without blanks"},
        {3, "IdentificationText=" + Ident.left(16) + " " + Ident.mid(17),
         "test.conf:3: IdentificationText must be 34 printable ASCII characters without blanks"},
        {2, "Bad Name=1", "test.conf:2: invalid entry name"},
        {2, "=1", "test.conf:2: invalid entry name"},
        {2, "FileServerUser=" + QByteArray(31, 'u'),
         "test.conf:2: FileServerUser must be at most 30 printable ASCII characters without blanks"},
        {2, "FileServerPassword=" + QByteArray(101, 'p'),
         "test.conf:2: FileServerPassword must be at most 100 printable ASCII characters without blanks"},
        {2, "WebServerPassword=se cret",
         "test.conf:2: WebServerPassword must be at most 255 printable ASCII "
         "characters without blanks"},
        // The values later parts read are checked where they stand, whichever program reads them.
        {0, "PlugInPublicKey=" + QByteArray(63, 'a'), "test.conf:505: PlugInPublicKey must be 64 hexadecimal digits"},
        {0, "PlugInPublicKey=" + QByteArray(63, 'a') + "z",
         "test.conf:505: PlugInPublicKey must be 64 hexadecimal digits"},
        {0, "RemoteGateSecureKey=61 83",
         "test.conf:505: RemoteGateSecureKey must be printable ASCII characters without blanks"},
        {0, "RemoteGateControlAddends=37,29,23,15",
         "test.conf:505: RemoteGateControlAddends must be five numbers, for 5 to 9 digits, each keeping the check "
         "number at two digits"},
        {0, "RemoteGateControlAddends=37,29,23,15,12,",
         "test.conf:505: RemoteGateControlAddends must be five numbers, for 5 to 9 digits, each keeping the check "
         "number at two digits"},
        {0, "RemoteSettingsKey=", "test.conf:505: RemoteSettingsKey must be printable ASCII characters"},
        {0, "RemoteSettingsKey=key\tkey", "test.conf:505: RemoteSettingsKey must be printable ASCII characters"},
        {0, "RemoteProgramVendor=Kestrova\\Remote",
         "test.conf:505: RemoteProgramVendor must be printable ASCII characters without a backslash"},
        {0, "RemoteServerValue3=DPimpgBajM1yNqK6t+qXQ3j",
         "test.conf:505: RemoteServerValue3 must be 24 characters of Base64"},
        {0, "TrafficCopy=yes", "test.conf:505: TrafficCopy must be 0 or 1"},
        {0, "InitialPassword=k7 0948",
         "test.conf:505: InitialPassword must be printable ASCII characters without blanks"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<QByteArray> lines = validLines();
        if (c.line > 0)
            lines[c.line - 1] = c.text;
        else if (c.line == 0)
            lines.append(c.text);
        else
            lines.removeAt(-c.line - 1);
        const std::string error = errorOf(lines);
        EXPECT_EQ(error, c.error);
        const qsizetype eq = c.text.indexOf('=');
        // Skips lines without a value: searching for an empty text finds it at position 0, which
        // would fail the check below whatever the message says.
        if (eq >= 0 && eq + 1 < c.text.size()) {
            // The whole value after the first equals sign must not turn up in the message. A new
            // case needs a value that the rule's own wording does not contain; a plain 0 would
            // match the one in "A-Z and 0-9".
            EXPECT_EQ(error.find(c.text.mid(eq + 1).toStdString()), std::string::npos);
        }
    }

    // What a program cannot do without is named by the file and the entry; an empty optional
    // address, the shipped forms and a good addend set pass.
    QList<QByteArray> lines = validLines();
    // A blank after a comma is allowed in the addend list, and an empty HomePage passes where an
    // empty RemoteSettingsKey is refused.
    lines << "RemoteGateSecureKey=6183"
          << "RemoteGateControlAddends=37, 29,23,15,12"
          << "HomePage="
          << "SchoolGroupUrl=https://dir.example.org/school.zip"
          << "RemoteSettingsKey=Mav Pelkuzo 4.6";
    const SiteSettings site = SiteSettings::parse(lines.join('\n'), QStringLiteral("test.conf"));
    EXPECT_NO_THROW(site.require({"RemoteGateSecureKey", "RemoteGateControlAddends", "RemoteSettingsKey"}));
    try {
        // PlugInPublicKey and RemoteRelayAddress are both absent; the message names the first in
        // the order asked, and has no line number because no line can be blamed.
        site.require({"RemoteGateSecureKey", "PlugInPublicKey", "RemoteRelayAddress"});
        ADD_FAILURE() << "no error";
    } catch (const SiteSettingsError &e) {
        EXPECT_STREQ(e.what(), "test.conf: PlugInPublicKey is missing");
    }

    try {
        SiteSettings::fromFile(QStringLiteral("/nonexistent/orlin.conf"));
        FAIL() << "no error";
    } catch (const SiteSettingsError &e) {
        // rfind with position 0 matches only at the start, so the message may go on with a reason
        // that differs between systems.
        EXPECT_EQ(std::string(e.what()).rfind("/nonexistent/orlin.conf: cannot be read", 0), 0u) << e.what();
    }
}

// Each address is judged as the programs use it: a value that cannot work stops the start with its
// file and line, a home page that is no web address is kept (and only not opened).
TEST(SiteSettings, AddressesAreJudgedAsTheProgramsUseThem)
{
    const std::string bareHost = " must be a host name or IPv4 address alone, without a scheme, a port or a path";
    const std::string webAddress = " must be an http or https address, or empty";
    const std::string router = " must be an IPv4 address of four numbers with dots, without a port";
    struct Case
    {
        QByteArray name, value;
        std::string rule; // empty: accepted
    };
    // The entry decides what is accepted: a host name passes as WebServer but not as CallRouter,
    // which needs four numbers. An empty WebServer is refused, though leaving the entry out gives
    // 127.0.0.1.
    const Case cases[] = {
        // The web server's host goes into "http://<host>:6935/...".
        {"WebServer", "msg.example.org", ""},
        {"WebServer", "10.1.2.3", ""},
        {"WebServer", "회사.example", ""},
        {"WebServer", "http://127.0.0.1", bareHost},
        {"WebServer", "127.0.0.1:6935", bareHost},
        {"WebServer", "msg.example.org/orlin", bareHost},
        {"WebServer", "[::1]", bareHost},
        {"WebServer", "300.1.2.3", bareHost},
        {"WebServer", "", bareHost},
        {"WebServer", "msg example", bareHost},
        // The remote-control relay goes to the viewer and the host program with port 7004.
        {"RemoteRelayAddress", "gate.example.org", ""},
        {"RemoteRelayAddress", "https://gate.example.org", bareHost},
        {"RemoteRelayAddress", "10.0.0.1:7004", bareHost},
        // The call relay takes datagrams at its address as it stands: no name is looked up.
        {"CallRouter", "10.20.30.40", ""},
        {"CallRouter", "relay.example.org", router},
        {"CallRouter", "10.0.0.1:8522", router},
        {"CallRouter", "10.1", router},
        // A home page opens only as a web address; any other value is no fault of the file.
        {"HomePage", "www.example.org", ""},
        {"HomePage", "intranet/start.html", ""},
        {"HomePage", "http://회사.example/", ""},
        {"HomePage", "ftp://example.org/", ""},
        // The school-group archive is downloaded: it must be a web address.
        {"SchoolGroupUrl", "https://학교.example/school.zip", ""},
        {"SchoolGroupUrl", "dir.example.org/school.zip", webAddress},
        {"SchoolGroupUrl", "http://", webAddress},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + '=' + c.value).toStdString());
        QList<QByteArray> lines = validLines();
        lines.append(c.name + '=' + c.value);
        const std::string expected = c.rule.empty() ? "(no error)" : "test.conf:505: " + c.name.toStdString() + c.rule;
        EXPECT_EQ(errorOf(lines), expected);
    }
}
