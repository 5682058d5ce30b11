#pragma once
// Reads INI files by the rules of the Windows profile functions, which the files our servers
// hand out are written for:
// - "[Section]" lines open sections; "key=value" lines fill them; other lines are ignored.
// - Section and key names compare without regard to ASCII case; the first section of a name
//   and the first key of a name within it win, later repeats are never seen.
// - Names and values lose surrounding blanks; a value enclosed in a pair of the same quote
//   characters loses the pair. Nothing else is interpreted: no escapes, no lists.
// - A key that is present with an empty value reads as empty, not as the default.
// - A section "exists" only when it holds at least one key.
// Text is code page 949 unless the file starts with a UTF-8 byte-order mark.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

using IniSectionValues = QList<QPair<QString, QString>>;

class IniFile
{
public:
    // Larger files are refused: the service files we read are a few kilobytes.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    IniFile() = default;

    // Replaces the contents with the file at path. False, with a reason in error, when it
    // cannot be read or is larger than MaxFileSize.
    bool Load(const QString &path, QString *error = nullptr);
    void SetContents(const QByteArray &bytes);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The value as a whole number, or defaultValue when it is missing or no whole number.
    qint32 ReadInteger(const QString &section, const QString &key, qint32 defaultValue) const;
    qint64 ReadInt64(const QString &section, const QString &key, qint64 defaultValue) const;
    // The names of the sections that hold keys, in file order, each once.
    QStringList Sections() const;
    // The key names of a section in file order, each once.
    QStringList ReadSection(const QString &section) const;
    // The key=value pairs of a section in file order, each key once.
    IniSectionValues ReadSectionValues(const QString &section) const;

    // A whole number as the profile readers convert one: blanks around it, an optional sign,
    // decimal digits or hexadecimal after "$" or "0x"; nullopt for anything else or overflow.
    static std::optional<qint32> ToInt32(const QString &text);
    static std::optional<qint64> ToInt64(const QString &text);

private:
    struct Section
    {
        QString Name;
        IniSectionValues Values; // first occurrence of each key only
    };
    const Section *FindSection(const QString &name) const;

    QList<Section> FSections;
};
