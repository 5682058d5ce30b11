/*
 * Turns the text of a settings file into a checked SiteSettings and keeps the one instance the
 * process works with. parse first collects the entries with their line numbers, then tests the
 * known ones one after another; the first that breaks a rule ends it through fail, which throws,
 * so a returned object has passed all of these tests. loadProcessSettings, adoptProcessSettings
 * and process share one pointer under one mutex. Whichever stores an object first wins, and the
 * references handed out stay good because that object is not replaced.
 */
#include "core/SiteSettings.h"

#include "platform/UdpSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QUrl>
#include <algorithm>
#include <memory>

namespace {

// Throws "file:line: message", or "file: message" when line is 0, which stands for a fault without
// a line, such as a missing entry. It does not return, so the checks in parse simply go on behind
// it.
[[noreturn]] void fail(const QString &fileName, int line, const QString &message)
{
    const QString where =
        line > 0 ? QStringLiteral("%1:%2: ").arg(fileName).arg(line) : fileName + QStringLiteral(": ");
    throw SiteSettingsError((where + message).toStdString());
}

bool isKeyText(const QString &text)
{
    if (text.size() != SiteSettings::KeyLength)
        return false;
    for (QChar c : text) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// Printable ASCII without blanks: the text travels as one segment of a command line.
bool isToken(const QString &text)
{
    // Accepts 0x21 to 0x7E. Empty text fails below, so a caller that allows it has to test for it
    // first.
    for (QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return !text.isEmpty();
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isName(const QString &name)
{
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_' && c != u'.')
            return false;
    }
    return !name.isEmpty();
}

bool isHexText(const QString &text, int digits)
{
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](QChar c) { return isHexDigit(c); });
}

// Printable ASCII with blanks inside (the value itself is trimmed).
bool isPrintableText(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return !text.isEmpty();
}

// An address a program downloads from: empty, or an http or https address with a host, as QUrl
// reads it (a host name in any script is taken to its ASCII form; blanks are refused).
bool isWebAddressOrEmpty(const QString &text)
{
    if (text.isEmpty())
        return true;
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && (url.scheme() == u"http" || url.scheme() == u"https");
}

// A bare host, where the programs build the address around it ("http://<host>:6935/...") or hand
// it to a connection with a port of their own: a scheme, a port or a path there cannot work. QUrl
// judges the host (names in any script, IPv4 in its usual forms). The servers are reached over
// IPv4 only, and a name whose last label is a number is a mistyped IPv4 address (no top-level
// domain is numeric), which no name server answers.
bool isBareHost(const QString &text)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(text, QUrl::StrictMode);
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty() || host.contains(u':'))
        return false;
    bool numeric = false;
    host.section(u'.', -1).toUInt(&numeric);
    return !numeric || QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
}

const char *const BareHostRule = "must be a host name or IPv4 address alone, without a scheme, a port or a path";

bool isBase64Of24(const QString &text)
{
    if (text.size() != 24)
        return false;
    for (QChar c : text) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'/' || c == u'='))
            return false;
    }
    return true;
}

// The values beyond the key table that the file may define, each checked where it stands.
struct ValueRule
{
    const char *Name;
    bool (*Valid)(const QString &);
    const char *Rule;
};

// The entries here are optional: parse tests one only when the file has it. An entry with nothing
// after '=' is tested as empty text, which only the rules for InitialPassword and SchoolGroupUrl
// accept.
const ValueRule valueRules[] = {
    {"PlugInPublicKey", [](const QString &v) { return isHexText(v, SiteSettings::PublicKeyHexDigits); },
     "must be 64 hexadecimal digits"},
    {"RemoteGateSecureKey", isToken, "must be printable ASCII characters without blanks"},
    {"RemoteGateControlAddends", [](const QString &v) { return SiteSettings::parseControlAddends(v).has_value(); },
     "must be five numbers, for 5 to 9 digits, each keeping the check number at two digits"},
    {"RemoteSettingsKey", isPrintableText, "must be printable ASCII characters"},
    {"RemoteRelayAddress", isBareHost, BareHostRule},
    {"RemoteProgramVendor", [](const QString &v) { return isPrintableText(v) && !v.contains(u'\\'); },
     "must be printable ASCII characters without a backslash"},
    {"RemoteServerValue1", isBase64Of24, "must be 24 characters of Base64"},
    {"RemoteServerValue2", isBase64Of24, "must be 24 characters of Base64"},
    {"RemoteServerValue3", isBase64Of24, "must be 24 characters of Base64"},
    {"TrafficCopy", [](const QString &v) { return v == u"0" || v == u"1"; }, "must be 0 or 1"},
    {"InitialPassword", [](const QString &v) { return v.isEmpty() || isToken(v); },
     "must be printable ASCII characters without blanks"},
    {"SchoolGroupUrl", isWebAddressOrEmpty, "must be an http or https address, or empty"},
};

// Padded to three digits: 0 gives Key000, 499 gives Key499.
QString keyName(int index)
{
    return QStringLiteral("Key%1").arg(index, 3, 10, QLatin1Char('0'));
}

QMutex processMutex;
// Set at most once and const, so references to it can be used without the mutex.
std::unique_ptr<const SiteSettings> processSettings;

} // namespace

SiteSettings SiteSettings::fromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path, 0, QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    return parse(file.readAll(), path);
}

SiteSettings SiteSettings::parse(const QByteArray &contents, const QString &fileName)
{
    SiteSettings s;
    s.m_fileName = fileName;
    QHash<QString, int> lineOf;
    const QList<QByteArray> lines = contents.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        // Trimming also removes the '\r' of Windows line ends.
        const QByteArray line = lines[i].trimmed();
        // A '#' further along belongs to the value.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Splits at the first '=', so a value may contain more of them, as Base64 padding does.
        const int eq = line.indexOf('=');
        if (eq < 0)
            fail(fileName, lineNo, QStringLiteral("expected Name=Value"));
        const QString name = QString::fromUtf8(line.left(eq).trimmed());
        if (!isName(name))
            fail(fileName, lineNo, QStringLiteral("invalid entry name"));
        if (lineOf.contains(name))
            fail(fileName, lineNo, QStringLiteral("%1 appears again (first on line %2)").arg(name).arg(lineOf[name]));
        lineOf.insert(name, lineNo);
        // Names without a rule are kept as well and can be read through value.
        s.m_values.insert(name, QString::fromUtf8(line.mid(eq + 1).trimmed()));
    }

    // Known entries are checked here so that a bad file stops the program at start.
    auto required = [&](const QString &name) {
        // Tells a missing entry from an empty one; the empty one fails later, in the caller's
        // length test.
        if (!s.m_values.contains(name))
            fail(fileName, 0, QStringLiteral("%1 is missing").arg(name));
        return s.m_values.value(name);
    };
    for (int i = 0; i < KeyCount; ++i) {
        const QString name = keyName(i);
        if (!isKeyText(required(name)))
            fail(fileName, lineOf[name],
                 QStringLiteral("%1 must be %2 characters of A-Z and 0-9").arg(name).arg(KeyLength));
        s.m_keys[i] = s.m_values[name].toLatin1();
    }

    const QString regKey = required(QStringLiteral("RegistryKey"));
    const bool hexOnly = std::all_of(regKey.begin(), regKey.end(), [](QChar c) { return isHexDigit(c); });
    // all_of is true for empty text, so the length has to be tested too. Both tests come before
    // fromHex, which skips characters that are not hex digits and would return a shorter key
    // without a complaint.
    if (regKey.size() != 2 * RegistryKeyLength || !hexOnly)
        fail(fileName, lineOf[QStringLiteral("RegistryKey")],
             QStringLiteral("RegistryKey must be %1 hexadecimal digits").arg(2 * RegistryKeyLength));
    s.m_registryKey = QByteArray::fromHex(regKey.toLatin1());

    const QString ident = required(QStringLiteral("IdentificationText"));
    if (ident.size() != IdentificationTextLength || !isToken(ident))
        fail(fileName, lineOf[QStringLiteral("IdentificationText")],
             QStringLiteral("IdentificationText must be %1 printable ASCII characters without blanks")
                 .arg(IdentificationTextLength));
    s.m_identificationText = ident.toLatin1();

    // The default applies only when the entry is absent; "WebServer=" stays empty and is refused
    // below.
    s.m_webServer = s.m_values.value(QStringLiteral("WebServer"), QStringLiteral("127.0.0.1"));
    if (!isBareHost(s.m_webServer))
        fail(fileName, lineOf[QStringLiteral("WebServer")],
             QStringLiteral("WebServer ") + QLatin1String(BareHostRule));

    // The call paths send their datagrams to this address as it stands; no name is looked up.
    s.m_callRouter = s.m_values.value(QStringLiteral("CallRouter"), QStringLiteral("127.0.0.1"));
    if (!platform::IsDottedAddress(s.m_callRouter))
        fail(fileName, lineOf[QStringLiteral("CallRouter")],
             QStringLiteral("CallRouter must be an IPv4 address of four numbers with dots, without a port"));

    // Both parts are optional and tested independently of each other; an absent one is empty, like
    // an entry without a value. The limits count bytes, which for isToken text equals characters.
    auto account = [&](const QString &prefix, int maxUser, int maxPassword) {
        SiteAccount a;
        const QString userName = prefix + QStringLiteral("User");
        const QString passwordName = prefix + QStringLiteral("Password");
        a.User = s.m_values.value(userName);
        a.Password = s.m_values.value(passwordName);
        if (!a.User.isEmpty() && (!isToken(a.User) || a.User.toUtf8().size() > maxUser))
            fail(fileName, lineOf[userName],
                 QStringLiteral("%1 must be at most %2 printable ASCII characters without blanks")
                     .arg(userName)
                     .arg(maxUser));
        // The password's value never appears in a message.
        if (!a.Password.isEmpty() && (!isToken(a.Password) || a.Password.toUtf8().size() > maxPassword))
            fail(fileName, lineOf[passwordName],
                 QStringLiteral("%1 must be at most %2 printable ASCII characters without blanks")
                     .arg(passwordName)
                     .arg(maxPassword));
        return a;
    };
    s.m_webAccount = account(QStringLiteral("WebServer"), 255, 255);
    s.m_fileAccount = account(QStringLiteral("FileServer"), 30, 100);

    for (const ValueRule &rule : valueRules) {
        const QString name = QString::fromLatin1(rule.Name);
        if (s.m_values.contains(name) && !rule.Valid(s.m_values.value(name)))
            fail(fileName, lineOf[name], name + QLatin1Char(' ') + QLatin1String(rule.Rule));
    }
    return s;
}

// Tests presence only: an entry with an empty value counts as there.
void SiteSettings::require(std::initializer_list<const char *> names) const
{
    for (const char *name : names) {
        if (!m_values.contains(QLatin1String(name)))
            fail(m_fileName, 0, QStringLiteral("%1 is missing").arg(QLatin1String(name)));
    }
}

// A number of d digits has a digit sum from 0 to 9 * d, so the addend must be at least 10 and at
// most 99 - 9 * d. For 5 digits that is 10 to 54, for 9 digits 10 to 18.
bool SiteSettings::controlAddendsValid(const ControlAddends &addends)
{
    for (std::size_t i = 0; i < addends.size(); ++i) {
        const int digits = ControlKeyMinDigits + int(i);
        if (addends[i] < 10 || addends[i] + 9 * digits > 99)
            return false;
    }
    return true;
}

// Needs exactly five parts and allows blanks around each. "10,10,10,10,18" passes; with 19 at the
// end it fails, since 19 + 81 is 100.
std::optional<SiteSettings::ControlAddends> SiteSettings::parseControlAddends(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    ControlAddends addends{};
    if (parts.size() != int(addends.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < addends.size(); ++i) {
        bool ok = false;
        addends[i] = parts[qsizetype(i)].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!controlAddendsValid(addends))
        return std::nullopt;
    return addends;
}

QString SiteSettings::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orlin.conf"));
}

const SiteSettings &SiteSettings::loadProcessSettings(const QString &path)
{
    // Held while the file is read, so a second thread waits instead of reading it again. Once
    // settings are loaded path has no effect; when fromFile throws, the pointer stays empty and a
    // later call tries again.
    QMutexLocker lock(&processMutex);
    if (!processSettings)
        processSettings = std::make_unique<const SiteSettings>(fromFile(path));
    return *processSettings;
}

// The result may be settings loaded earlier, so the caller should go on with the returned
// reference, not with what it passed in.
const SiteSettings &SiteSettings::adoptProcessSettings(SiteSettings settings)
{
    QMutexLocker lock(&processMutex);
    if (!processSettings)
        processSettings = std::make_unique<const SiteSettings>(std::move(settings));
    return *processSettings;
}

const SiteSettings &SiteSettings::process()
{
    {
        // The inner block releases the mutex before loadProcessSettings locks it again; QMutex is
        // not recursive, and holding it would deadlock. If another thread loads in between, that
        // function finds the pointer set.
        QMutexLocker lock(&processMutex);
        if (processSettings)
            return *processSettings;
    }
    return loadProcessSettings(defaultPath());
}

QByteArray SiteSettings::keyString(int index) const
{
    if (index < 0 || index >= KeyCount)
        throw std::out_of_range("key index outside the key table");
    return m_keys[index];
}

// The fallback is for an absent name only; an empty value is returned as it is.
QString SiteSettings::value(const QString &name, const QString &fallback) const
{
    return m_values.value(name, fallback);
}
