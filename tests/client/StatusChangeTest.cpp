// The own-presence request: the line, repeats, and the question before going offline.

#include "client/StatusChange.h"

#include <QByteArrayList>
#include <gtest/gtest.h>

namespace {

TEST(StatusChange, RepeatsAreDroppedAndOfflineWithOpenWorkAsksFirst)
{
    QByteArrayList sent;
    bool openWork = true, answer = false;
    int asked = 0, closed = 0;
    // The four functions in order: is work open, ask the person, close the work, send the line.
    // They capture by reference, so the test can change openWork and answer between steps.
    TStatusChange csn({[&] { return openWork; },
                       [&](const QString &question) {
                           ++asked;
                           EXPECT_EQ(question, TStatusChange::OfflineQuestion);
                           return answer;
                       },
                       [&] { ++closed; },
                       [&](const QByteArray &line) {
                           sent << line;
                       }});

    EXPECT_TRUE(csn.SendCSN(true, "BSY", "회의 중"));
    EXPECT_FALSE(csn.SendCSN(true, "BSY", "회의 중"));
    // With confirmation asked for, the first field stays empty, hence two spaces; without it the
    // field is 1, as in the ONL line below. A space inside the message becomes %20.
    EXPECT_EQ(sent, QByteArrayList{QByteArray("CSN  BSY ") + QByteArray("회의%20중") + "\r\n"});
    EXPECT_EQ(asked, 0) << "busy is an online code";

    // Declined: nothing sent, and the same pair is not asked about again.
    EXPECT_FALSE(csn.SendCSN(true, "OFF", {}));
    EXPECT_FALSE(csn.SendCSN(true, "OFF", {}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sent.size(), 1);

    answer = true;
    // Going online in between makes the next OFF a new request; straight after the declined one it
    // would be dropped as a repeat.
    EXPECT_TRUE(csn.SendCSN(false, "ONL", {}));
    EXPECT_TRUE(csn.SendCSN(true, "OFF", {}));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sent.mid(1), (QByteArrayList{"CSN 1 ONL \r\n", "CSN  OFF \r\n"}));

    // Without open work no question; without confirmation never.
    openWork = false;
    EXPECT_TRUE(csn.SendCSN(true, "ONL", {}));
    EXPECT_TRUE(csn.SendCSN(true, "OFF", "x"));
    EXPECT_EQ(asked, 2);
}

// The state beforehand is BSY with the message "old". Echo 1 applies when status or message
// differs and shows the server's message. An empty echo looks at the status alone and keeps "old",
// so AAW with "server" still shows "old".
TEST(StatusChange, AnswerChangesOnlyWhatDiffers)
{
    struct Case
    {
        const char *echo, *status, *message;
        bool apply;
        const char *shown;
    } cases[] = {
        {"1", "BSY", "old", false, ""},   {"1", "BSY", "new", true, "new"},   {"1", "ONL", "old", true, "old"},
        {"", "BSY", "server", false, ""}, {"", "AAW", "server", true, "old"},
    };
    for (const Case &c : cases) {
        QString shown;
        EXPECT_EQ(TStatusChange::ReceiveCSN(c.echo, c.status, QString::fromUtf8(c.message), "BSY",
                                            QStringLiteral("old"), shown),
                  c.apply)
            << c.echo << "/" << c.status << "/" << c.message;
        // The shown text is compared just for answers that apply; otherwise its content is left
        // open.
        if (c.apply)
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
    }
}

} // namespace
