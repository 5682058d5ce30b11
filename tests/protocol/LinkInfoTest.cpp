/*
 * Checks the store of link folders and links against entries built by two small helpers. An entry
 * goes in as a unique_ptr passed by reference, and its key decides whether it is taken or refused
 * with -1: id and type for a folder, url id, folder id and type for a link. Successful folder adds
 * and the deletes answer with the number of entries then held, so the expected values depend on
 * the order of the calls before them.
 */
#include "protocol/LinkInfo.h"

#include <gtest/gtest.h>

static std::unique_ptr<TLinkGroupData> Folder(const QByteArray &id, quint8 type, const QByteArray &name)
{
    auto group = std::make_unique<TLinkGroupData>();
    group->GroupID = id;
    group->LinkType = type;
    group->GroupName = name;
    return group;
}

static std::unique_ptr<TLinkUrlData> Link(const QByteArray &id, const QByteArray &group, quint8 type,
                                          const QByteArray &name = "a", const QByteArray &path = "b")
{
    auto url = std::make_unique<TLinkUrlData>();
    url->UrlID = id;
    url->GroupID = group;
    url->LinkType = type;
    url->Name = name;
    url->Path = path;
    return url;
}

TEST(LinkInfo, FoldersAreKeyedByIdAndType)
{
    TLinkInfo links;
    auto first = Folder("f1", 1, "Work");
    EXPECT_EQ(links.AddLinkGroup(first, true), 1);
    auto same = Folder("f1", 1, "Other");
    EXPECT_EQ(links.AddLinkGroup(same, false), -1);
    // A refused folder stays with the caller, so the pointer is still set after the -1.
    ASSERT_NE(same, nullptr);
    auto otherType = Folder("f1", 2, "Work");
    EXPECT_EQ(links.AddLinkGroup(otherType, false), 2);
    std::unique_ptr<TLinkGroupData> none;
    EXPECT_EQ(links.AddLinkGroup(none, false), -1);

    EXPECT_EQ(links.GetLinkGroup("f1", 1)->GroupName, "Work");
    EXPECT_EQ(links.GetLinkGroup("F1", 1), nullptr);
    EXPECT_TRUE(links.ExistLinkGroupName("Work", 2));
    // This name came in with the refused duplicate, so the stored folder must not have taken it
    // over.
    EXPECT_FALSE(links.ExistLinkGroupName("Other", 1));
    EXPECT_EQ(links.GetLinkGroupCount(1), 1);
    EXPECT_EQ(links.ResetLinkGroup(), -1);
    EXPECT_EQ(links.LinkGroups().size(), 2u);
    QByteArray name;
    TLinkInfo::GetLinkGroupName(nullptr, name);
    EXPECT_TRUE(name.isEmpty());
}

TEST(LinkInfo, LinksAndDeletes)
{
    TLinkInfo links;
    auto folder = Folder("f1", 1, "Work");
    links.AddLinkGroup(folder, false);
    std::unique_ptr<TLinkUrlData> added[] = {Link("u1", "f1", 1, "mail"), Link("u2", "f1", 1), Link("u1", "f1", 2),
                                             Link("u3", "f2", 1)};
    for (auto &link : added)
        ASSERT_GT(links.AddLinkUrl(link), 0);
    auto dup = Link("u1", "f1", 1);
    EXPECT_EQ(links.AddLinkUrl(dup), -1);

    QByteArray text;
    TLinkInfo::GetLinkUrlText(links.GetLinkUrl("u2", "f1", 1), text);
    EXPECT_EQ(text, "a\r\nb");
    // The buffer still holds the previous result, so this shows that a null link clears it.
    TLinkInfo::GetLinkUrlText(nullptr, text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(links.ExistLinkUrlName("mail", "f1", 1));
    EXPECT_FALSE(links.ExistLinkUrlName("mail", "f1", 2));

    EXPECT_EQ(links.DeleteLinkGroup("f1", 1), 0);
    EXPECT_EQ(links.LinkUrls().size(), 4u); // the folder's links stay
    EXPECT_EQ(links.DeleteLinkUrl("f1", "u1", 2), 3);
    // Of the three links left, u1 and u2 are in f1 with type 1; u3 in f2 remains, hence 1.
    EXPECT_EQ(links.DeleteLinkUrlsOfGroup("f1", 1), 1);
    EXPECT_EQ(links.GetLinkUrl("u3", "f2", 1)->UrlID, "u3");
    links.Reset();
    EXPECT_TRUE(links.LinkUrls().empty());
}
