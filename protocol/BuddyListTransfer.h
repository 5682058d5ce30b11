#pragma once
// The texts of a member list one user hands another inside a DAT message: "100" a list of buddy
// groups (one line per group: its name, then id and name of each member), "101" a list of
// members (one line of id and name pairs). Tokens are escaped and joined by one blank, lines by
// CR LF. Texts are local (code page 949) as the records hold them. The reader bounds what it
// takes, since the text comes from another user.

#include <QByteArray>
#include <QList>
#include <utility>
#include <vector>

namespace BuddyListTransfer {

inline const QByteArray GroupListType = "100";
inline const QByteArray MemberListType = "101";

// The most rows a received list offers, and the longest decoded id or name it takes (a record
// field); a row with a longer token is dropped.
constexpr int MaxRows = 2000;
constexpr int MaxTokenBytes = 255;

using TMember = std::pair<QByteArray, QByteArray>; // messenger id, name

// One group line: the name and one blank even without members.
QByteArray GroupLine(const QByteArray &groupName, const std::vector<TMember> &members);
// The one line of a member list.
QByteArray MemberLine(const std::vector<TMember> &members);
// Lines joined by CR LF.
QByteArray JoinLines(const QList<QByteArray> &lines);

// A row of a received list: a group with its members (their ids and names, decoded), or one
// member (Ids and Names of one entry). Line is the raw line a group row came from.
struct TReceivedRow
{
    QByteArray Caption; // the group's or member's name, decoded
    std::vector<TMember> Members;
    int MemberCount = 0; // (tokens - 1) / 2 of a group line
};

// Group list: one row per non-empty line. Member list: one row per pair of a line with an even
// number of tokens; odd lines are skipped.
std::vector<TReceivedRow> ParseGroupList(const QByteArray &text);
std::vector<TReceivedRow> ParseMemberList(const QByteArray &text);

} // namespace BuddyListTransfer
