// The note-key lists of cancellation answers and the message settings of UCR answers, as the
// server writes them.
#include "protocol/SessionTextReaders.h"

#include <gtest/gtest.h>

namespace {

// Quotes protect commas and blanks inside a key, so the third case gives three keys and not five.
// Blanks at the ends are trimmed even within quotes, empty keys are left out, and an unclosed
// quote runs to the end of the text.
TEST(NoteKeyLists, SplitAtCommasAndBlanksWithQuotesTrimmedAndBounded)
{
    const struct
    {
        QByteArray keys;
        QByteArrayList expected;
    } cases[] = {
        {"k1, ,k2", {"k1", "k2"}},
        {"k1,k2 k3", {"k1", "k2", "k3"}},
        {"\"a b\",\"c,d\" e", {"a b", "c,d", "e"}},
        {"\" padded \"", {"padded"}},
        {"", {}},
        {",,  ,", {}},
        {"\"unclosed, rest", {"unclosed, rest"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys.constData());
        EXPECT_EQ(SplitNoteKeys(c.keys), c.expected);
    }
    // A key longer than a key can be is skipped whole; the list stops at its bound.
    EXPECT_EQ(SplitNoteKeys(QByteArray(MaxNoteKeyLength + 1, 'x') + ",ok"), QByteArrayList{"ok"});
    QByteArray many;
    for (int i = 0; i < MaxNoteKeys + 10; ++i)
        many += "k,";
    // The text holds ten keys more than the bound; the surplus is cut off and the keys before it
    // are kept.
    EXPECT_EQ(SplitNoteKeys(many).size(), MaxNoteKeys);
}

// In these texts %61 stands for the equals sign, not for the letter a as in URL encoding. Values
// are decoded a second time: %2520 becomes %20 and then a blank, %2561 becomes %61 and then an
// equals sign.
TEST(MessageSettings, PairsAreDecodedTwiceAndAMissingFlagMeansPublic)
{
    const struct
    {
        const char *what;
        QByteArray segment;
        bool open;
        QString head, tail;
    } cases[] = {
        {"private", "PRIVATE_INFO_OPEN_YN%61N", false, {}, {}},
        {"public", "PRIVATE_INFO_OPEN_YN%61Y", true, {}, {}},
        {"missing flag", "MESSAGE_HEAD%61hi", true, QStringLiteral("hi"), {}},
        {"any other value", "PRIVATE_INFO_OPEN_YN%61x", true, {}, {}},
        {"head and tail escaped twice", "MESSAGE_HEAD%61안녕%2520하세요%20MESSAGE_TAIL%61끝%2561", true,
         QString::fromUtf8("안녕 하세요"), QString::fromUtf8("끝=")},
        {"no pairs at all", "garbage%20=%20%61", true, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TMessageSettings s = ReadMessageSettings(c.segment);
        EXPECT_EQ(s.PrivateInfoOpen, c.open);
        EXPECT_EQ(s.MessageHead, c.head);
        EXPECT_EQ(s.MessageTail, c.tail);
    }
    // The flag says N, yet the result is public: a text over the length bound yields the defaults.
    EXPECT_TRUE(ReadMessageSettings("PRIVATE_INFO_OPEN_YN%61N" + QByteArray(MaxSettingsLength, ' ')).PrivateInfoOpen)
        << "an oversized text is not read";
}

} // namespace
