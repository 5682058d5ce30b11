#pragma once
// The deployment's settings file, shipped beside the programs ("orlin.conf"): the cipher key
// table, the registry key, the identification text, the messenger web server's address and
// whatever later parts of the program add. Read once at start; its values are never logged.
//
// Format: one "Name=Value" per line; blank lines and lines starting with '#' are ignored;
// blanks around name and value are dropped; names are case-sensitive and may appear once.
// Every value the file defines is checked where it stands, whichever program reads it; a value a
// program cannot do without is asked for by that program at its start (require).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <initializer_list>
#include <optional>
#include <stdexcept>

struct SiteSettingsError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A service account that every client of a deployment shares; empty when the site sets none.
struct SiteAccount
{
    QString User;
    QString Password;
};

class SiteSettings
{
public:
    static constexpr int KeyCount = 500;
    static constexpr int KeyLength = 20;
    static constexpr int RegistryKeyLength = 8;
    static constexpr int IdentificationTextLength = 34;
    static constexpr int PublicKeyHexDigits = 64;
    // RemoteGateControlAddends: the addends of the control keys' check numbers for 5..9 digits.
    using ControlAddends = std::array<int, 5>;
    static constexpr int ControlKeyMinDigits = 5;

    // Reads and checks a settings file; SiteSettingsError names the file and the line.
    static SiteSettings fromFile(const QString &path);
    // The same for contents already in memory; fileName only appears in messages.
    static SiteSettings parse(const QByteArray &contents, const QString &fileName);

    // "<application folder>/orlin.conf".
    static QString defaultPath();
    // The process's settings. The program entry calls loadProcessSettings() once at start to
    // report a bad file; otherwise the first use reads defaultPath(). Throws SiteSettingsError
    // when the file cannot be read; once loaded the settings never change.
    static const SiteSettings &process();
    static const SiteSettings &loadProcessSettings(const QString &path = defaultPath());
    // Makes settings read ahead (on another thread) the process's, unless some were loaded before.
    static const SiteSettings &adoptProcessSettings(SiteSettings settings);

    // Entry index (0..KeyCount-1) of the cipher key table; std::out_of_range otherwise.
    QByteArray keyString(int index) const;
    QByteArray registryKey() const { return m_registryKey; }
    QByteArray identificationText() const { return m_identificationText; }
    QString webServer() const { return m_webServer; }
    // CallRouter: the relay of the UDP call paths (port value 8522 there).
    QString callRouter() const { return m_callRouter; }
    // WebServerUser / WebServerPassword: basic authentication of downloads from the web server.
    SiteAccount webServerAccount() const { return m_webAccount; }
    // FileServerUser / FileServerPassword: the login record of uploads to the file server; the
    // user fits 30 bytes and the password 100 bytes of that record.
    SiteAccount fileServerAccount() const { return m_fileAccount; }

    // SiteSettingsError naming the file and the first of names the file lacks.
    void require(std::initializer_list<const char *> names) const;
    // Each addend keeps the check number (digit sum plus addend) at two digits.
    static bool controlAddendsValid(const ControlAddends &addends);
    // "a,b,c,d,e" as checked addends; none when the text is not that.
    static std::optional<ControlAddends> parseControlAddends(const QString &text);

    // Generic access for entries that later parts add.
    bool contains(const QString &name) const { return m_values.contains(name); }
    QString value(const QString &name, const QString &fallback = QString()) const;

private:
    SiteSettings() = default;

    QString m_fileName;
    QHash<QString, QString> m_values;
    std::array<QByteArray, KeyCount> m_keys;
    QByteArray m_registryKey;
    QByteArray m_identificationText;
    QString m_webServer;
    QString m_callRouter;
    SiteAccount m_webAccount;
    SiteAccount m_fileAccount;
};
