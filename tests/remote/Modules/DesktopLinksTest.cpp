// The module's table of desktop windows' links.
#include "DesktopTestSupport.h"
#include "fakes/RecordingPortalClient.h"

#include <gtest/gtest.h>

// Exercises how the links of desktop windows join a module and leave it. SetModule enters a link
// in a table keyed by user name regardless of case, so a second link for the same user pushes out
// the first. HoldUI looks a link up and marks it as in use, and each successful hold needs its own
// ReleaseUI. A link told to close while held leaves the table at once, but is closed only by the
// last release.
TEST(DesktopLinks, OneLinkPerUserAndTheNameRules)
{
    TRmtPDesktopControl module;
    RecordingDesktopUI unnamed;
    EXPECT_EQ(messageOf([&] { unnamed.SetModule(&module); }),
              QStringLiteral("Set \"UserName\" before linking to RmtPDesktopControl"));
    EXPECT_EQ(unnamed.Module(), nullptr);

    RecordingDesktopUI first(QStringLiteral("host"));
    RecordingDesktopUI second(QStringLiteral("HOST"));
    first.SetModule(&module);
    second.SetModule(&module);
    EXPECT_EQ(first.Module(), nullptr) << "the older link of that user is unlinked";
    EXPECT_EQ(module.HoldUI(QStringLiteral("host")), &second);
    module.ReleaseUI(&second);

    EXPECT_EQ(messageOf([&] { second.SetUserName(QString()); }),
              QStringLiteral("Can not clear \"UserName\" while linked to RmtPDesktopControl"));
    // Renaming relinks under the new name.
    second.SetUserName(QStringLiteral("other"));
    EXPECT_EQ(module.HoldUI(QStringLiteral("host")), nullptr);
    EXPECT_EQ(module.HoldUI(QStringLiteral("other")), &second);
    module.ReleaseUI(&second);

    // The module going away leaves its links unlinked.
    {
        TRmtPDesktopControl shortLived;
        first.SetModule(&shortLived);
    }
    EXPECT_EQ(first.Module(), nullptr);
}

TEST(DesktopLinks, NotificationsReachEveryLinkInOrderAndALockedLinkClosesLater)
{
    RecordingPortalClient client;
    // Makes the client log the bounds of a batch too, which the check on leaving relies on.
    client.RecordBatches = true;
    TRmtPDesktopControl module;
    module.SetClient(&client);
    std::vector<std::unique_ptr<RecordingDesktopUI>> links;
    for (const char *name : {"b-host", "a-host", "c-host"}) {
        links.push_back(std::make_unique<RecordingDesktopUI>(QString::fromLatin1(name)));
        links.back()->SetModule(&module);
    }
    module.HandleLogOut(nullptr);
    module.HandleError(nullptr, nullptr);
    // Both kinds of error reach a link through Call_Error, hence two "Error" entries in each log.
    module.HandleFatalError(nullptr, nullptr);
    module.NotifyUI_Command(31);
    for (const auto &link : links)
        EXPECT_EQ(link->Log(), QStringList({"LogOut", "Error", "Error", "Command 31"}))
            << link->UserName().toStdString();

    // A link in use answers that its window may not close yet, and closes at the last release.
    RecordingDesktopUI &link = *links[0];
    TRmtAbsPDesktopControlUI *held = module.HoldUI(QStringLiteral("b-host"));
    ASSERT_EQ(held, &link);
    // This is the second hold on the same link, so two releases are needed before it can close.
    EXPECT_EQ(module.HoldUI(QStringLiteral("b-host")), &link);
    EXPECT_FALSE(link.UnlinkAndClose());
    // Both groups are left in one batch, while the link is still held.
    EXPECT_EQ(client.Sent(), QStringList({"batch", "leave desk b-host", "leave idesk b-host", "end batch"}));
    EXPECT_TRUE(link.UnlinkAndClose()) << "already pending";
    EXPECT_EQ(module.HoldUI(QStringLiteral("b-host")), nullptr) << "no longer in the table";
    link.SetUserName(QStringLiteral("renamed"));
    EXPECT_EQ(module.HoldUI(QStringLiteral("renamed")), nullptr) << "a link waiting to close is not linked again";
    module.ReleaseUI(&link);
    // The one entry comes from HandleLogOut above; closing adds the second.
    EXPECT_EQ(link.Log().count(QStringLiteral("LogOut")), 1) << "still held once";
    module.ReleaseUI(&link);
    EXPECT_EQ(link.Log().count(QStringLiteral("LogOut")), 2) << "closed at the last release";

    // An idle link closes at once.
    EXPECT_TRUE(links[1]->UnlinkAndClose());
    EXPECT_EQ(links[1]->Module(), nullptr);
    // A link that has already left its module has nothing to wait for and answers true again.
    EXPECT_TRUE(links[1]->UnlinkAndClose());
}
