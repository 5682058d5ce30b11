#pragma once
// The organisation chart files of the messenger web server: for each organisation a unit zip
// ("TeamClass_<code>_<key>.zip") and a member zip ("TeamMember_<code>_<key>.zip"), each holding
// one UTF-8 XML file of the same stem. Pure functions: they take bytes and give records, so a
// worker thread can run them and the main thread only swaps the result into its lists.

#include "core/BuddyInfoRecord.h"
#include "core/GroupInfoRecord.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace TeamChartFiles {

enum class TKind { Class, Member };

// A zip is refused above this; its XML entry above MaxXmlBytes.
constexpr qint64 MaxZipBytes = 64 * 1024 * 1024;
constexpr qint64 MaxXmlBytes = 256 * 1024 * 1024;
// Attribute values are cut to this many characters.
constexpr int MaxTextChars = 255;

QString Prefix(TKind kind); // "TeamClass" or "TeamMember"
// "<code>_<key>", or empty when either part holds a character that may not reach a file name
// (only letters, digits, '-', '_' and single dots; never "..").
QString Stem(const QString &orgCode, const QString &fileKey);
bool SafeStemPart(const QString &part);
// "TeamClass_<stem>.zip"; the entry inside is the same name ending ".xml".
QString ZipName(TKind kind, const QString &stem);
QString XmlName(const QString &zipName);

// Reads the one entry named entryName out of the zip at zipPath into xml. Other entries (and
// any absolute or ".." path) are never looked at or written anywhere. False with error set
// when the zip cannot be read, lacks the entry, or the entry is larger than maxBytes.
bool ExtractEntry(const QString &zipPath, const QString &entryName, QByteArray &xml, QString &error,
                  qint64 maxBytes = MaxXmlBytes);
// The same for a zip already in memory (the chart downloads, which never reach the disk).
bool ExtractEntryFromBytes(const QByteArray &zip, const QString &entryName, QByteArray &xml, QString &error,
                           qint64 maxBytes = MaxXmlBytes);

// What the scope rule needs of the user, and what the unit pass learns about the user's unit.
struct TScopeUser
{
    QByteArray UserID; // OwnerID of every record
    QString DeptCodes; // the user's unit codes; the whole text is looked up
    int Scope = 14;    // 10, 14, 15 or another value
    QString TeamNameEn, TeamNameCh, TeamNameJa;
};

struct TUnits
{
    std::vector<std::unique_ptr<TGroupInfo>> Units;
    // The user's unit was in the file: its names replace the user's.
    bool OwnUnitFound = false;
    QString TeamNameEn, TeamNameCh, TeamNameJa;
    QString Error; // non-empty: the XML could not be read; Units then holds nothing
};

struct TMembers
{
    std::vector<std::unique_ptr<TBuddyInfo>> Members;
    QString Error;
};

// stop is polled between elements; a true answer ends the pass early with what was read.
using TStop = bool (*)(void *context);

TUnits ParseUnits(const QByteArray &xml, const TScopeUser &user, TStop stop = nullptr, void *context = nullptr);
// user holds the names the unit pass left in the user record.
TMembers ParseMembers(const QByteArray &xml, const TScopeUser &user, TStop stop = nullptr, void *context = nullptr);

// MSG_LEVEL and DLG_LEVEL values: 1 or 2; anything else is 1.
int LevelOf(const QString &value);

} // namespace TeamChartFiles
