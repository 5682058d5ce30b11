// The message settings answer: the profile flag and the note head and tail, escaped twice.
#include "client/MessageSettings.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageSettings, TheAnswerSetsTheProfileFlagAndTheNoteTexts)
{
    struct Case
    {
        const char *code, *settings;
        bool parsed, profilePublic;
        const char *head, *tail;
    };
    // A head's blank and "=" survive because the value is escaped twice.
    const Case cases[] = {
        {"20", "PRIVATE_INFO_OPEN_YN=N", false, true, "", ""},
        {"10", "PRIVATE_INFO_OPEN_YN=N", true, false, "", ""},
        {"10", "PRIVATE_INFO_OPEN_YN=Y", true, true, "", ""},
        {"10", "PRIVATE_INFO_OPEN_YN=n", true, true, "", ""},
        {"10", "", true, true, "", ""},
        {"10", "MESSAGE_HEAD=안녕%2520a%2561b%20MESSAGE_TAIL=bye", true, true, "안녕 a=b", "bye"},
        {"10", "junk MESSAGE_TAIL=t PRIVATE_INFO_OPEN_YN=N", true, false, "", "t"},
    };
    for (const Case &c : cases) {
        const auto settings = MessageSettings::ParseUCR(c.code, c.settings);
        ASSERT_EQ(settings.has_value(), c.parsed) << c.settings;
        if (!settings)
            continue;
        EXPECT_EQ(settings->ProfilePublic, c.profilePublic) << c.settings;
        EXPECT_EQ(settings->NoteHead, QString::fromUtf8(c.head)) << c.settings;
        EXPECT_EQ(settings->NoteTail, QString::fromUtf8(c.tail)) << c.settings;
    }
}

} // namespace
