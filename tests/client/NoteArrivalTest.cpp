// Packets of the message servers: which are shown, stored, acknowledged or dropped.

#include "client/NoteArrival.h"
#include "core/BuddyInfoList.h"
#include "core/GroupInfoList.h"
#include "protocol/CSocket_CT_MS.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs one table of packets through DecideNoteArrival and compares the action, window and
// acknowledgement separately, since none follows from another. Kind "1" is acknowledged whether it
// is shown, locked or blocked, while a blocked "2" is dropped without an answer.
TEST(NoteArrival, BlockedSendersAreAcknowledgedAndDroppedLockedNotesAreStoredUnseen)
{
    using A = TNoteArrival;
    struct Case
    {
        // The token can overrule the kind: "1" with an empty token is a note to show, but with "R"
        // it is dropped and not acknowledged.
        const char *token, *kind;
        bool blocked, locked;
        A::TAction action;
        // A locked "1" keeps the action Note with show false, so callers must not take Note to
        // mean that a window opens.
        bool show, ack;
    } cases[] = {
        {"", "1", false, false, A::Note, true, true},   {"", "4", false, false, A::Note, true, true},
        {"", "1", false, true, A::Note, false, true},   {"", "1", true, false, A::Drop, false, true},
        {"", "2", true, false, A::Drop, false, false},  {"", "5", false, false, A::Chat, false, false},
        {"", "8", false, true, A::Chat, false, false},  {"", "3", false, false, A::Drop, false, false},
        {"", "x", false, false, A::Drop, false, false}, {"R", "1", false, false, A::Drop, false, false},
    };
    for (const Case &c : cases) {
        const TNoteArrival got = DecideNoteArrival(c.token, c.kind, c.blocked, c.locked);
        EXPECT_EQ(got.Action, c.action) << c.token << "/" << c.kind << " blocked " << c.blocked << " locked "
                                        << c.locked;
        EXPECT_EQ(got.ShowWindow, c.show) << c.kind << " locked " << c.locked;
        EXPECT_EQ(got.Acknowledge, c.ack) << c.kind << " blocked " << c.blocked;
    }
}

// Either flag alone is enough to block: "upper" has only the first set, "byThem" only the second.
// Blank flags and a sender missing from the list count as not blocked.
TEST(NoteArrival, BlockFlagsEitherWayAnyCase)
{
    // Declared before the list that is given its address, so it is destroyed after it.
    TGroupInfoList groups;
    TBuddyInfoList buddies(&groups);
    const std::tuple<const char *, const char *, const char *> people[] = {
        {"lower", "y", ""}, {"upper", "Y", "N"}, {"byThem", "N", "Y"}, {"open", "N", ""}, {"blank", "", ""}};
    for (const auto &[uid, block, blockedBy] : people) {
        auto buddy = std::make_unique<TBuddyInfo>();
        buddy->SetUID(uid);
        buddy->SetKind(1);
        buddy->SetGroupID("g");
        buddy->SetBlockFlag(block);
        buddy->SetBlockedFlag(blockedBy);
        buddies.AddBuddy(buddy, true);
    }
    EXPECT_TRUE(IsBlockedSender(buddies, "lower"));
    EXPECT_TRUE(IsBlockedSender(buddies, "upper"));
    EXPECT_TRUE(IsBlockedSender(buddies, "byThem"));
    EXPECT_FALSE(IsBlockedSender(buddies, "open"));
    EXPECT_FALSE(IsBlockedSender(buddies, "blank"));
    EXPECT_FALSE(IsBlockedSender(buddies, "stranger"));
}

TEST(NoteArrival, AcknowledgementLineIsByteExact)
{
    // Dots and hyphens pass through unescaped. In the second case the CR LF pair becomes one
    // "%21", and the percent sign becomes "%25", so "s%1" reads "s%251".
    EXPECT_EQ(TCSocket_CT_MS::MSALine("1", "org.kim", "20261213-0001"), QByteArray("MSA 1 org.kim 20261213-0001\r\n"));
    // Blanks, percent signs and line ends inside a value are escaped.
    EXPECT_EQ(TCSocket_CT_MS::MSALine("4", "a b", "s%1\r\n"), QByteArray("MSA 4 a%20b s%251%21\r\n"));
}

} // namespace
