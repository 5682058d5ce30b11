#pragma once
// The school-group directory's nodes: units holding sub-units and members in file order, each
// with a tick state (0 clear, 1 ticked, 2 partly ticked), and the reader that fills them from the
// directory's XML. A member becomes a kind-7 record of the user's buddy list when materialized,
// so presence answers and other windows can use it: the records are made wherever the nodes
// were read (a worker), and the list takes them on the main thread.

#include "core/BuddyInfoRecord.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class TBuddyInfoList;
class TSchoolGroupGroup;
class TSchoolGroupMember;

class TSchoolGroupItem
{
public:
    virtual ~TSchoolGroupItem() = default;
    TSchoolGroupGroup *Parent = nullptr;
    // Position among the parent's children, kept for the tree model.
    int Row = 0;
    int CheckState = 0;

    virtual bool IsGroup() const = 0;
    // The node's text in the tree.
    virtual QString Text() const = 0;
};

class TSchoolGroupMember : public TSchoolGroupItem
{
public:
    QString Id, Name, School;
    // The record in the buddy list, or null when the list refused it.
    TBuddyInfo *Record = nullptr;

    bool IsGroup() const override { return false; }
    QString Text() const override { return School + QLatin1Char(' ') + Name; }
    // The kind-7 record of a member with these texts. Touches no list: safe on any thread.
    static std::unique_ptr<TBuddyInfo> MakeRecord(const QString &id, const QString &name, const QString &school,
                                                  const QByteArray &orgCode);
    // Hands the member's record to the list. When the list holds that person's directory record
    // already, the member takes that one; Record stays null when the list refuses the record
    // otherwise (a refused record stays with the caller).
    void Adopt(TBuddyInfoList &buddies, std::unique_ptr<TBuddyInfo> &record);
};

class TSchoolGroupGroup : public TSchoolGroupItem
{
public:
    QString Code, Name;
    // Sub-units first, then members, each in file order (the reader keeps that order).
    std::vector<std::unique_ptr<TSchoolGroupItem>> Children;
    bool Expanded = false;

    bool IsGroup() const override { return true; }
    QString Text() const override { return Name; }
    // Every member below, in tree order.
    std::vector<TSchoolGroupMember *> Members() const;

    TSchoolGroupItem *Append(std::unique_ptr<TSchoolGroupItem> child);
    void Clear() { Children.clear(); }
};

namespace SchoolGroupChecks {

// A unit takes the state down to every node below it; a member's ancestors follow upwards.
void SetState(TSchoolGroupItem &node, int state);
// A unit not ticked becomes ticked, else clear; a member toggles.
void Toggle(TSchoolGroupItem &node);
void ClearAll(TSchoolGroupGroup &root);
// The ticked members in tree order.
std::vector<TSchoolGroupMember *> CheckedMembers(const TSchoolGroupGroup &root);
// Copies of the records of the ticked members that have one.
TArrBuddyInfo CheckedRecords(const TSchoolGroupGroup &root);

} // namespace SchoolGroupChecks

// Reads the directory's XML into a root unit.
class TSchoolGroupParser
{
public:
    // Bounds of outside input: the nesting of units and the number of nodes.
    static constexpr int MaxDepth = 64;
    static constexpr int MaxNodes = 500000;
    // Attribute values are cut to this many characters.
    static constexpr int MaxTextChars = 255;
    // The XML entry of an archive is never read past this.
    static constexpr qint64 MaxXmlBytes = 64 * 1024 * 1024;

    // False with error set when the XML is broken or over a bound; root then holds what was read
    // before the fault.
    static bool Parse(const QByteArray &xml, TSchoolGroupGroup &root, QString &error);
    // The XML entry of a directory archive: only the entry named like the archive with ".xml",
    // read into memory up to MaxXmlBytes; nothing is written to disk.
    static bool ReadArchive(const QString &zipPath, QByteArray &xml, QString &error);
    static bool ReadArchiveBytes(const QByteArray &zip, const QString &zipName, QByteArray &xml, QString &error);
    static QString EntryName(const QString &zipPath);
};
