#pragma once
// The member-list file (".nbl"): the user's buddy groups and buddies as an XML document in code
// page 949, Base64-encoded as a whole on one line ended by CR LF. The product name and the
// deployment's identification text inside it keep files of other messengers out.

#include <QByteArray>
#include <QString>
#include <vector>

namespace MemberListFile {

inline constexpr qsizetype MaxFileBytes = 16 * 1024 * 1024;
inline constexpr qsizetype MaxNodes = 200000;
inline constexpr int MaxDepth = 16;

// What a file may hold: its size, its elements in all and their nesting.
struct Limits
{
    qsizetype FileBytes = MaxFileBytes;
    qsizetype Nodes = MaxNodes;
    int Depth = MaxDepth;
};

struct GroupNode
{
    QString GID, Name, PGID;
    int GType = 1;
};
struct BuddyNode
{
    QString BID, GID, Name;
    int GType = 1;
};
struct Contents
{
    QString ProductName; // "Tavin Messenger"
    QString Code;        // the identification text
    QString UID;         // the id typed at login
    std::vector<GroupNode> Groups;
    std::vector<BuddyNode> Buddies;
};

// The document's text, declaration and two-blank indentation, lines ended by CR LF.
QString XmlText(const Contents &contents);
// The file's bytes.
QByteArray Write(const Contents &contents);

enum class Refusal {
    None,
    NotAList, // not Base64, or nothing inside
    NoMessenger,
    WrongName,
    WrongCode,
    NoGroup,
    NoBuddy,
    Unreadable // not well-formed XML, a DTD, or past the bounds; Detail says which
};
struct ReadResult
{
    Refusal Error = Refusal::None;
    QString Detail;
    // Only the group and buddy nodes an import takes: named as they must be, with all four
    // attributes, and GType 1.
    Contents File;
};
// Parses a file in memory, checking in the order the import reports them.
ReadResult Read(const QByteArray &fileBytes, const QString &productName, const QString &code,
                const Limits &limits = Limits());

} // namespace MemberListFile
