/*
 * Reads directory XML into a tree of units and members, keeps the tick states of that tree and
 * links its members to buddy list records. Parsing appends nodes in file order and then rearranges
 * each unit so that sub-units come first. Parents own their children through unique pointers,
 * while parent links and the record links of members are plain pointers. Tick changes go down from
 * the changed node first and then up through its ancestors, and the selection functions read the
 * resulting states.
 */
#include "contacts/SchoolGroupNodes.h"

#include "core/BuddyInfoList.h"
#include "core/Cp949.h"
#include "transfer/TeamChartFiles.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

// Owner, real and unique id all get the same CP949 bytes. Kind 7 together with that unique id is
// the key Adopt uses to find an existing record, so the two methods must agree on both.
std::unique_ptr<TBuddyInfo> TSchoolGroupMember::MakeRecord(const QString &id, const QString &name,
                                                           const QString &school, const QByteArray &orgCode)
{
    auto record = std::make_unique<TBuddyInfo>();
    const QByteArray uid = Cp949::fromUnicode(id);
    record->SetKind(7);
    record->SetOwnerID(uid);
    record->SetRealID(uid);
    record->SetUID(uid);
    record->SetName(Cp949::fromUnicode(name));
    record->SetStatusCode("NCN");
    record->SetRelationState(3);
    record->SetOrgCode(orgCode);
    record->SetDeptName(Cp949::fromUnicode(school));
    return record;
}

void TSchoolGroupMember::Adopt(TBuddyInfoList &buddies, std::unique_ptr<TBuddyInfo> &record)
{
    // Taken before the call because AddBuddy receives the pointer by reference and record may be
    // empty afterwards.
    TBuddyInfo *added = record.get();
    if (buddies.AddBuddy(record, true) >= 0) {
        Record = added;
        return;
    }
    // The list keeps a person's directory record once: a directory read again, or a member
    // listed under two units, finds the record already there and shares it.
    const std::vector<TBuddyInfo *> earlier =
        record ? buddies.CopiesOf(record->UID(), 7) : std::vector<TBuddyInfo *>();
    // An empty record has no id to search by and ends here as null, as does a refusal with no
    // earlier copy.
    Record = earlier.empty() ? nullptr : earlier.front();
}

// Goes into a sub-unit at the point where it stands among its siblings, which gives tree order.
// The unit is const but its children are not, so callers can change the members they get.
static void CollectMembers(const TSchoolGroupGroup &unit, std::vector<TSchoolGroupMember *> &found)
{
    for (const auto &child : unit.Children) {
        if (child->IsGroup())
            CollectMembers(static_cast<const TSchoolGroupGroup &>(*child), found);
        else
            found.push_back(static_cast<TSchoolGroupMember *>(child.get()));
    }
}

std::vector<TSchoolGroupMember *> TSchoolGroupGroup::Members() const
{
    std::vector<TSchoolGroupMember *> found;
    CollectMembers(*this, found);
    return found;
}

// Takes ownership of the child. The size before the push is the new child's index. The returned
// pointer stays valid while Children grows, because the vector moves only the owning pointers, not
// the nodes.
TSchoolGroupItem *TSchoolGroupGroup::Append(std::unique_ptr<TSchoolGroupItem> child)
{
    child->Parent = this;
    child->Row = int(Children.size());
    Children.push_back(std::move(child));
    return Children.back().get();
}

namespace SchoolGroupChecks {

namespace {

void SetDown(TSchoolGroupItem &node, int state)
{
    node.CheckState = state;
    if (node.IsGroup())
        for (const auto &child : static_cast<TSchoolGroupGroup &>(node).Children)
            SetDown(*child, state);
}

void SyncUp(TSchoolGroupGroup *unit)
{
    for (; unit; unit = unit->Parent) {
        bool any = false, all = true;
        for (const auto &child : unit->Children) {
            any = any || child->CheckState == 1;
            all = all && child->CheckState == 1;
        }
        unit->CheckState = !any ? 0 : all ? 1 : 2;
    }
}

} // namespace

// The node must have its new state before the upward pass, which recomputes each ancestor from its
// direct children. Ticking one of three clear members gives their unit state 2; ticking the other
// two as well gives it 1.
void SetState(TSchoolGroupItem &node, int state)
{
    SetDown(node, state);
    SyncUp(node.Parent);
}

// State 2 counts as not ticked, so the sequence from a partly ticked unit is 2, 1, 0.
void Toggle(TSchoolGroupItem &node)
{
    SetState(node, node.CheckState == 1 ? 0 : 1);
}

// No upward pass is needed, since every node below root and root itself end at 0.
void ClearAll(TSchoolGroupGroup &root)
{
    for (const auto &child : root.Children)
        SetDown(*child, 0);
    root.CheckState = 0;
}

std::vector<TSchoolGroupMember *> CheckedMembers(const TSchoolGroupGroup &root)
{
    std::vector<TSchoolGroupMember *> found = root.Members();
    std::erase_if(found, [](const TSchoolGroupMember *member) { return member->CheckState != 1; });
    return found;
}

// Ticked members whose Record is null are skipped, so the result can be shorter than that of
// CheckedMembers.
TArrBuddyInfo CheckedRecords(const TSchoolGroupGroup &root)
{
    TArrBuddyInfo records;
    for (const TSchoolGroupMember *member : CheckedMembers(root))
        if (member->Record)
            records.push_back(*member->Record);
    return records;
}

} // namespace SchoolGroupChecks

namespace {

// The cut is made on the view, so an overlong value is never copied whole. A missing attribute
// gives an empty string.
QString Attribute(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    return attributes.value(name).left(TSchoolGroupParser::MaxTextChars).toString();
}

// Sub-units before members, each kind in file order; rows follow.
void Arrange(TSchoolGroupGroup &unit)
{
    // The partition must be stable to keep file order within each kind: member A, unit X, member
    // B, unit Y becomes X, Y, A, B. Rows set by Append are then out of date and are renumbered 0
    // to 3.
    std::stable_partition(unit.Children.begin(), unit.Children.end(),
                          [](const std::unique_ptr<TSchoolGroupItem> &child) { return child->IsGroup(); });
    for (size_t i = 0; i < unit.Children.size(); ++i) {
        unit.Children[i]->Row = int(i);
        if (unit.Children[i]->IsGroup())
            Arrange(static_cast<TSchoolGroupGroup &>(*unit.Children[i]));
    }
}

} // namespace

// The lookup tables last for one call, so children already in root are not matched against the new
// input. Elements other than Group and Member create no node, but their content is still read into
// the enclosing unit.
bool TSchoolGroupParser::Parse(const QByteArray &xml, TSchoolGroupGroup &root, QString &error)
{
    QXmlStreamReader reader(xml);
    // One entry per open element: the unit its content goes into.
    std::vector<TSchoolGroupGroup *> open;
    // Siblings already read, by parent: a unit's code, a member's id.
    QHash<QPair<const void *, QString>, TSchoolGroupGroup *> units;
    QSet<QPair<const void *, QString>> members;
    int nodes = 0;
    QString lastSchool;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Every open element counts, not only units: with 64 open, the next start element fails.
        if (open.size() >= size_t(MaxDepth)) {
            error = QStringLiteral("nesting too deep");
            return false;
        }
        TSchoolGroupGroup *current = open.empty() ? &root : open.back();
        const QXmlStreamAttributes a = reader.attributes();
        TSchoolGroupGroup *into = current;
        if (reader.name() == QLatin1StringView("Group")) {
            const QString code = Attribute(a, QLatin1StringView("CODE"));
            // The key includes the parent, so the same code under two parents makes two units. A
            // new key yields a null pointer, filled in below through this reference before the
            // table is touched again.
            TSchoolGroupGroup *&unit = units[{current, code}];
            // A repeated code adds its content to the first unit of that code.
            if (!unit) {
                // Repeated units and members add nothing to the count. Node 500000 is accepted and
                // the next new one ends the parse.
                if (++nodes > MaxNodes) {
                    error = QStringLiteral("too many nodes");
                    return false;
                }
                auto fresh = std::make_unique<TSchoolGroupGroup>();
                fresh->Code = code;
                fresh->Name = Attribute(a, QLatin1StringView("TYPE_NAME")) + QLatin1Char(' ') +
                              Attribute(a, QLatin1StringView("NAME"));
                unit = static_cast<TSchoolGroupGroup *>(current->Append(std::move(fresh)));
            }
            into = unit;
        } else if (reader.name() == QLatin1StringView("Member")) {
            const QString id = Attribute(a, QLatin1StringView("USB_ID"));
            // One lookup: the set grows only for an id new under this unit.
            const qsizetype known = members.size();
            members.insert({current, id});
            // An unchanged size means the id was already listed under this unit, and the first
            // entry is kept. The same id under another unit makes a separate member.
            if (members.size() != known) {
                if (++nodes > MaxNodes) {
                    error = QStringLiteral("too many nodes");
                    return false;
                }
                auto member = std::make_unique<TSchoolGroupMember>();
                member->Id = id;
                member->Name = Attribute(a, QLatin1StringView("USB_NAME"));
                // Members come school by school: one shared text per run of the same school.
                const QStringView school = a.value(QLatin1StringView("SCH_NAME")).left(MaxTextChars);
                if (school != lastSchool)
                    lastSchool = school.toString();
                // Assigning the same QString shares its text buffer, so a run of members from one
                // school holds the text once.
                member->School = lastSchool;
                current->Append(std::move(member));
            }
        }
        // Pushed for every start element, whatever its name, because every end element pops one
        // entry.
        open.push_back(into);
    }
    // Runs before the error check, so a tree cut short by broken XML is also put in order.
    Arrange(root);
    if (reader.hasError()) {
        error = reader.errorString();
        return false;
    }
    return true;
}

// Only the last suffix is dropped: "data/area.01.zip" gives "area.01.xml".
QString TSchoolGroupParser::EntryName(const QString &zipPath)
{
    return QFileInfo(zipPath).completeBaseName() + QStringLiteral(".xml");
}

bool TSchoolGroupParser::ReadArchive(const QString &zipPath, QByteArray &xml, QString &error)
{
    return TeamChartFiles::ExtractEntry(zipPath, EntryName(zipPath), xml, error, MaxXmlBytes);
}

bool TSchoolGroupParser::ReadArchiveBytes(const QByteArray &zip, const QString &zipName, QByteArray &xml,
                                          QString &error)
{
    return TeamChartFiles::ExtractEntryFromBytes(zip, EntryName(zipName), xml, error, MaxXmlBytes);
}
