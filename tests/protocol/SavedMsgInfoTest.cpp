/*
 * Exercises a store that queues key pairs by kind, and the user record that holds the protocol
 * stores. Add takes its entry through a reference to the caller's unique_ptr, so the caller can
 * see from its own pointer whether the entry was taken. TakeFirst hands the keys back oldest
 * first. The last test fills two stores of a user record and checks that Reset empties them.
 */
#include "protocol/SavedMsgInfo.h"
#include "core/UserInfo.h"
#include "protocol/DatPacketInfo.h"
#include "protocol/LinkInfo.h"
#include "protocol/UserStores.h"
#include "protocol/uMsgPacketInfo.h"

#include <QFont>
#include <gtest/gtest.h>

static std::unique_ptr<TSavedMsgData> Saved(const QByteArray &kind, const QByteArray &key1, const QByteArray &key2)
{
    return std::make_unique<TSavedMsgData>(TSavedMsgData{kind, key1, key2});
}

TEST(SavedMsgInfo, QueuesKeepOneEntryPerKeyPairInArrivalOrder)
{
    TSavedMsgInfo saved;
    auto a = Saved("1", "k", "s");
    EXPECT_EQ(saved.Add(a), 1);
    auto again = Saved("1", "k", "s");
    // A repeated pair gets the same 1 as a first entry; what tells them apart is the caller's
    // pointer, which stays set.
    EXPECT_EQ(saved.Add(again), 1);
    EXPECT_NE(again, nullptr); // not taken
    auto other = Saved("7", "k", "s");
    EXPECT_EQ(saved.Add(other), -1);
    std::unique_ptr<TSavedMsgData> none;
    EXPECT_EQ(saved.Add(none), -1);

    std::unique_ptr<TSavedMsgData> entries[] = {Saved("4", "a1", "a2"), Saved("4", "b1", "b2")};
    for (auto &entry : entries)
        saved.Add(entry);
    const TSavedMsgData *found = nullptr;
    EXPECT_EQ(saved.Find("4", "b1", "b2", &found), 1);
    EXPECT_EQ(found->Key1, "b1");
    // The pair is queued under kind 4, so kind 1 has no match, and the output pointer is cleared
    // instead of keeping the earlier find.
    EXPECT_EQ(saved.Find("1", "b1", "b2", &found), -1);
    EXPECT_EQ(found, nullptr);

    QByteArray key1, key2;
    // The result counts the entries before the removal: 2, then 1, then 0 with both keys emptied.
    EXPECT_EQ(saved.TakeFirst("4", key1, key2), 2);
    EXPECT_EQ(key1 + key2, "a1a2");
    EXPECT_EQ(saved.TakeFirst("4", key1, key2), 1);
    EXPECT_EQ(key1 + key2, "b1b2");
    EXPECT_EQ(saved.TakeFirst("4", key1, key2), 0);
    EXPECT_TRUE(key1.isEmpty() && key2.isEmpty());
    EXPECT_EQ(saved.TakeFirst("7", key1, key2), 0);
}

TEST(SavedMsgInfo, ClearByKind)
{
    TSavedMsgInfo saved;
    std::unique_ptr<TSavedMsgData> entries[] = {Saved("1", "a", "b"), Saved("4", "a", "b")};
    for (auto &entry : entries)
        saved.Add(entry);
    saved.Clear("7");
    EXPECT_EQ(saved.Count("1") + saved.Count("4"), 2);
    saved.Clear("4");
    EXPECT_EQ(saved.Count("4"), 0);
    EXPECT_EQ(saved.Count("1"), 1);
    // Unlike the unused kind 7 above, an empty kind clears what is left, here kind 1.
    saved.Clear({});
    EXPECT_EQ(saved.Count("1"), 0);
}

TEST(UserStores, TheUserRecordOwnsAndEmptiesTheProtocolStores)
{
    TUserInfo user{QFont(), QString()};
    InstallUserStores(user);
    ASSERT_NE(user.Store<TDatPacketInfo>(), nullptr);
    ASSERT_NE(user.Store<TMsgPacketInfo>(), nullptr);
    auto link = std::make_unique<TLinkUrlData>();
    link->UrlID = "u";
    user.Store<TLinkInfo>()->AddLinkUrl(link);
    auto note = std::make_unique<TSavedMsgData>(TSavedMsgData{"1", "k", "s"});
    user.Store<TSavedMsgInfo>()->Add(note);
    user.Reset();
    EXPECT_TRUE(user.Store<TLinkInfo>()->LinkUrls().empty());
    EXPECT_EQ(user.Store<TSavedMsgInfo>()->Count("1"), 0);
}
