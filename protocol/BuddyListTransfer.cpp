/*
 * Writes and reads the text form of buddy groups and member lists. The writers escape each name
 * and id before joining them with blanks, and JoinLines puts group lines together. Both parsers
 * share one line walker, which splits the text into views, and one bounded decoder, whose results
 * are copied into the rows.
 */
#include "protocol/BuddyListTransfer.h"

#include "core/uType.h"

namespace BuddyListTransfer {

namespace {

void AppendToken(QByteArray &line, const QByteArray &token)
{
    line += ' ';
    line += EncodeDOP(token);
}

// Calls take(line tokens) for every line, at most MaxRows times in total by its own count.
template<class Take> void ForEachLine(const QByteArray &text, Take &&take)
{
    std::vector<QByteArrayView> lines;
    SplitToViews(text, "\r\n", lines);
    std::vector<QByteArrayView> tokens;
    for (QByteArrayView line : lines) {
        if (line.isEmpty())
            continue;
        tokens.clear();
        SplitToViews(line, " ", tokens);
        // A false from take ends the whole text, not just this line; the parsers use it once
        // MaxRows is reached.
        if (!take(tokens))
            return;
    }
}

bool Decoded(QByteArrayView token, QByteArray &out)
{
    // Refuses a token of more than 765 bytes before decoding it; the check after decoding then
    // applies the real limit of 255.
    if (token.size() > MaxTokenBytes * 3)
        return false;
    out = DecodeDOPFrom(token);
    return out.size() <= MaxTokenBytes;
}

} // namespace

QByteArray MemberLine(const std::vector<TMember> &members)
{
    QByteArray line;
    for (const TMember &member : members) {
        // Blanks go between members only, giving "id1 name1 id2 name2".
        if (&member != &members.front())
            line += ' ';
        line += EncodeDOP(member.first);
        AppendToken(line, member.second);
    }
    return line;
}

QByteArray GroupLine(const QByteArray &groupName, const std::vector<TMember> &members)
{
    return EncodeDOP(groupName) + ' ' + MemberLine(members);
}

QByteArray JoinLines(const QList<QByteArray> &lines)
{
    return lines.join("\r\n");
}

std::vector<TReceivedRow> ParseGroupList(const QByteArray &text)
{
    std::vector<TReceivedRow> rows;
    ForEachLine(text, [&](const std::vector<QByteArrayView> &tokens) {
        TReceivedRow row;
        if (!Decoded(tokens[0], row.Caption))
            return true;
        // Five tokens give (5 - 1) / 2 = 2 members; a sixth has no partner and is ignored.
        row.MemberCount = int((tokens.size() - 1) / 2);
        for (int k = 0; k < row.MemberCount; ++k) {
            TMember member;
            // One bad member drops the whole group, but the lines after it are still read.
            if (!Decoded(tokens[2 * k + 1], member.first) || !Decoded(tokens[2 * k + 2], member.second))
                return true;
            row.Members.push_back(std::move(member));
        }
        rows.push_back(std::move(row));
        return int(rows.size()) < MaxRows;
    });
    return rows;
}

std::vector<TReceivedRow> ParseMemberList(const QByteArray &text)
{
    std::vector<TReceivedRow> rows;
    ForEachLine(text, [&](const std::vector<QByteArrayView> &tokens) {
        if (tokens.size() % 2 != 0)
            return true;
        for (size_t k = 0; k + 1 < tokens.size(); k += 2) {
            TMember member;
            // Here a bad pair costs only itself, and the next pair of the line is tried.
            if (!Decoded(tokens[k], member.first) || !Decoded(tokens[k + 1], member.second))
                continue;
            TReceivedRow row;
            // Copied before the member is moved into the row below, which may leave its name
            // empty.
            row.Caption = member.second;
            row.MemberCount = 1;
            row.Members.push_back(std::move(member));
            rows.push_back(std::move(row));
            if (int(rows.size()) >= MaxRows)
                return false;
        }
        return true;
    });
    return rows;
}

} // namespace BuddyListTransfer
