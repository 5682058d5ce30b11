// File-type icons by extension, one per extension whatever its case.
#include "client/FileIcons.h"

#include <gtest/gtest.h>

namespace {

// Checks that icon indexes are handed out in order of first request after index 0, which the
// folder gets despite its .txt name, and that InitFileIconList returns the list to one entry.
TEST(FileIcons, OneIconPerExtensionWhateverItsCase)
{
    TFileIconList icons;
    EXPECT_EQ(icons.Count(), 1);
    EXPECT_EQ(icons.GetFileIconIndex(true, QStringLiteral("folder.txt")), 0);
    const int upper = icons.GetFileIconIndex(false, QStringLiteral("a.TXT"));
    const int lower = icons.GetFileIconIndex(false, QStringLiteral("b.txt"));
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(icons.Count(), 2);
    // No such file exists, so the extension alone must be enough.
    EXPECT_EQ(icons.GetFileIconIndex(false, QStringLiteral("/nowhere/c.pdf")), 2);
    EXPECT_FALSE(icons.Icon(2).isNull());
    icons.InitFileIconList();
    EXPECT_EQ(icons.Count(), 1);
}

} // namespace
