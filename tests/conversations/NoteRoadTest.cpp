// Addressing a note and the notices after its delivery.
#include "conversations/NoteRoad.h"

#include "core/Cp949.h"

#include <gtest/gtest.h>

using namespace noteroad;

namespace {

// The name is the id in upper case, encoded as CP949. The defaults describe an online, unblocked
// person, so a test spells out a status or block flag only where that is what it varies.
TBuddyInfo Person(const char *id, const char *status = "ONL", const char *blocked = "N")
{
    TBuddyInfo b;
    b.SetUID(id);
    b.SetName(Cp949::fromUnicode(QString::fromLatin1(id).toUpper()));
    b.SetStatusCode(status);
    b.SetBlockFlag(blocked);
    return b;
}

// The ids count up from 1000000000 and keep their last `width` digits, so width 10 gives
// 1000000000,1000000001 and so on. Each call starts at the same number, so two lists built here
// share their ids.
QByteArray Ids(int count, int width)
{
    QByteArrayList ids;
    for (int i = 0; i < count; ++i)
        ids << QByteArray::number(1000000000 + i).right(width);
    return ids.join(',');
}

} // namespace

TEST(NoteRoad, EachPersonIsAddressedOnceInTheFirstListThatNamesThem)
{
    const TArrBuddyInfo recv{Person("a"), Person(""), Person("b", "OFF"), Person("c", "ONL", "Y")};
    const TArrBuddyInfo ref{Person("a"), Person("d")};
    const TArrBuddyInfo href{Person("d"), Person("e"), Person("a")};

    // Without offline people "b" is left out, and so are the empty id and the blocked "c". "a"
    // counts as a receiver only, "d" stays with the second list, and "e" is all the third list
    // adds: three people.
    const TAddressees online = Addressees(recv, ref, href, false);
    EXPECT_EQ(online.RecvIds, "a");
    EXPECT_EQ(online.RefIds, "d");
    EXPECT_EQ(online.HRefIds, "e");
    ASSERT_EQ(online.Count(), 3);
    EXPECT_EQ(online.People[1].Kind, 'F');
    EXPECT_EQ(online.People[2].Kind, 'H');

    // Letting offline people in adds "b" and nobody else; "c" is blocked and stays out, which
    // makes a, b, d and e.
    const TAddressees all = Addressees(recv, ref, href, true);
    EXPECT_EQ(all.RecvIds, "a,b");
    EXPECT_EQ(all.Count(), 4);

    // Everyone blocked or offline: nobody is addressed.
    EXPECT_EQ(Addressees({Person("x", "OFF"), Person("y", "ONL", "Y")}, {}, {}, false).Count(), 0);
}

TEST(NoteRoad, ShortNoticeListsGoAsTheJoinedTextLongOnesInBatchesWithoutEmptyIds)
{
    const struct
    {
        QByteArray recv, ref, href;
        QList<QByteArray> batches;
    } shortLists[] = {
        {"EXT.demo2", "", "", {"EXT.demo2,,"}},
        {"a,b", "", "c", {"a,b,,c"}},
        {"", "c", "", {",c,"}},
        {"", "", "", {}},
    };
    for (const auto &c : shortLists)
        EXPECT_EQ(NoticeBatches(c.recv, c.ref, c.href), c.batches) << c.recv.constData();

    const struct
    {
        QByteArray recv, ref, href;
        QList<int> idsPerBatch;
    } cases[] = {
        {Ids(30, 10), "", "", {19, 11}},
        {Ids(10, 10), Ids(10, 10), Ids(10, 10), {19, 11}},
    };
    for (const auto &c : cases) {
        // 19 ids of ten characters with 18 commas make 208 bytes, and a twentieth would make 219,
        // so 30 ids split into 19 and 11. In the second case the three lists hold the same ten ids
        // and still give 30: repeats are not dropped here.
        const QList<QByteArray> batches = NoticeBatches(c.recv, c.ref, c.href);
        ASSERT_EQ(batches.size(), c.idsPerBatch.size()) << c.recv.constData();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i].count(',') + 1, c.idsPerBatch[i]);
            EXPECT_FALSE(batches[i].contains(",,") || batches[i].startsWith(',') || batches[i].endsWith(','));
        }
    }
    EXPECT_EQ(NoticeBatches(Ids(30, 10), "", "").first().size(), 208);
}

TEST(NoteRoad, LinesAndCounts)
{
    // The space inside the key becomes %20, since a bare space separates the fields of the line.
    EXPECT_EQ(NMSLine(QStringLiteral("127.0.0.220"), "N 1"), QByteArray("NMS 127.0.0.220 N%201\r\n"));
    EXPECT_EQ(MKRLine("20240303090507123ABC"), QByteArray("MKR 20240303090507123ABC\r\n"));
    EXPECT_EQ(CountsText(2, 1, QStringLiteral("see HTTP://a and http://b"), false), QStringLiteral("F:2,V:1,U:2"));
    EXPECT_EQ(CountsText(0, 0, QStringLiteral("http://a"), true), QStringLiteral("F:0,V:0,U:0"));
}
