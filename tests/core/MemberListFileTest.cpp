// The member-list file: its exact bytes, a file written by hand, the refusals in the order the
// import reports them, and the bounds of the reader.
#include "core/MemberListFile.h"
#include "core/Cp949.h"

#include <gtest/gtest.h>

namespace {

using namespace MemberListFile;

const QString Product = QStringLiteral("Tavin Messenger");
// Read compares this and Product with the attributes of the Messenger element, so both must stay
// equal to the text in HandWritten.
const QString Code = QStringLiteral("vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5");

// Packs any XML as a list file without using Write: CP949 bytes, then Base64, then one line end.
// That gives the tests an independent expectation and lets them build documents that Write would
// not produce.
QByteArray FileOf(const QString &xml)
{
    return Cp949::fromUnicode(xml).toBase64() + "\r\n";
}

// Compared with the output of Write byte by byte, so indentation, attribute order and line ends
// count. Other tests make their variants by replacing pieces of this text, and a replacement that
// finds nothing changes nothing; after an edit here, check those search texts too.
const char *const HandWritten = "<?xml version=\"1.0\" encoding=\"euc-kr\" standalone=\"no\"?>\r\n"
                                "<Root>\r\n"
                                "  <Messenger Name=\"Tavin Messenger\" Code=\"vBb30VHmqHq9vmQqvgMx75ZDjSkyvSeSe5\" "
                                "UID=\"kim\"/>\r\n"
                                "  <Group>\r\n"
                                "    <GroupNode GID=\"G1\" Name=\"동료\" PGID=\"\" GType=\"1\"/>\r\n"
                                "    <GroupNode GID=\"G3\" Name=\"R&amp;D &lt;팀&gt; &quot;A&quot;\" PGID=\"G1\" "
                                "GType=\"1\"/>\r\n"
                                "  </Group>\r\n"
                                "  <Buddy>\r\n"
                                "    <BuddyNode BID=\"lee\" GID=\"G1\" Name=\"이영희\" GType=\"1\"/>\r\n"
                                "    <BuddyNode BID=\"lee\" GID=\"G3\" Name=\"이영희\" GType=\"1\"/>\r\n"
                                "  </Buddy>\r\n"
                                "</Root>\r\n";

// The same data as HandWritten. The second group's name needs &, < , > and the quotation mark
// escaped, and its PGID points to the first group. The buddy "lee" is listed once per group, and
// both entries must be kept.
Contents Sample()
{
    Contents c;
    c.ProductName = Product;
    c.Code = Code;
    c.UID = QStringLiteral("kim");
    c.Groups = {{QStringLiteral("G1"), QString::fromUtf8("동료"), QString(), 1},
                {QStringLiteral("G3"), QString::fromUtf8("R&D <팀> \"A\""), QStringLiteral("G1"), 1}};
    c.Buddies = {{QStringLiteral("lee"), QStringLiteral("G1"), QString::fromUtf8("이영희"), 1},
                 {QStringLiteral("lee"), QStringLiteral("G3"), QString::fromUtf8("이영희"), 1}};
    return c;
}

TEST(MemberListFile, TheFileIsOneBase64LineOfTheCp949Document)
{
    const QByteArray file = Write(Sample());
    EXPECT_EQ(file, FileOf(QString::fromUtf8(HandWritten)));
    EXPECT_TRUE(file.endsWith("\r\n"));
    // The Base64 text may not be wrapped: the only line feed is the one at the end.
    EXPECT_EQ(file.count('\n'), 1);
    // Hangul travels as CP949 bytes: "동료" is B5 BF B7 E1.
    EXPECT_TRUE(QByteArray::fromBase64(file).contains("Name=\"\xB5\xBF\xB7\xE1\""));
}

// Leaving out an empty list would make the program refuse its own file, because Read answers
// NoGroup or NoBuddy when an element is absent.
TEST(MemberListFile, EmptyListsAreStillWrittenAsElements)
{
    Contents c = Sample();
    c.Groups.clear();
    c.Buddies.clear();
    const QString xml = XmlText(c);
    EXPECT_TRUE(xml.contains(QStringLiteral("\r\n  <Group/>\r\n  <Buddy/>\r\n</Root>\r\n"))) << xml.toStdString();
    const ReadResult read = Read(Write(c), Product, Code);
    EXPECT_EQ(read.Error, Refusal::None);
}

// Reading is tested first on text that Write had no part in, so a mistake shared by both
// directions can't hide.
TEST(MemberListFile, AHandWrittenFileReadsAndNamesSurviveARoundTrip)
{
    const ReadResult read = Read(FileOf(QString::fromUtf8(HandWritten)), Product, Code);
    ASSERT_EQ(read.Error, Refusal::None) << read.Detail.toStdString();
    ASSERT_EQ(read.File.Groups.size(), 2u);
    EXPECT_EQ(read.File.Groups[1].Name, QString::fromUtf8("R&D <팀> \"A\""));
    EXPECT_EQ(read.File.Groups[1].PGID, QStringLiteral("G1"));
    ASSERT_EQ(read.File.Buddies.size(), 2u);
    EXPECT_EQ(read.File.Buddies[1].GID, QStringLiteral("G3"));
    EXPECT_EQ(read.File.UID, QStringLiteral("kim"));

    // Names outside the code page and line breaks come back as they went.
    Contents odd = Sample();
    // An XML parser turns a raw tab or line break inside an attribute into spaces, so these have
    // to be written as character references. The emoji takes two UTF-16 units in a QString and
    // must come back as the same pair.
    odd.Groups[0].Name = QString::fromUtf8("가족 ☃ 😀\t줄\r\n바꿈 é");
    const ReadResult back = Read(Write(odd), Product, Code);
    ASSERT_EQ(back.Error, Refusal::None) << back.Detail.toStdString();
    EXPECT_EQ(back.File.Groups[0].Name, odd.Groups[0].Name);
}

// Each case spoils one thing in a good file, except "wrong code before no Group", which spoils two
// and expects the earlier check to win. Plain "hello" is valid Base64, so it passes the first
// check and fails as XML. "cut short" drops 12 characters, which leaves the closing Buddy tag
// without its bracket.
TEST(MemberListFile, RefusalsComeInTheImportsOrder)
{
    const QString good = QString::fromUtf8(HandWritten);
    // QString::replace changes the string it is called on, so each case starts from a copy of
    // good.
    const auto replaced = [&good](const char *from, const char *to) {
        return QString(good).replace(QString::fromUtf8(from), QString::fromUtf8(to));
    };
    const struct
    {
        const char *Case;
        QByteArray File;
        Refusal Expected;
    } cases[] = {
        {"empty file", QByteArray(), Refusal::NotAList},
        {"not Base64", "this is not base64!\r\n", Refusal::NotAList},
        {"Base64 of nothing", "\r\n", Refusal::NotAList},
        {"not XML", QByteArray("hello").toBase64(), Refusal::Unreadable},
        {"no Messenger", FileOf(replaced("<Messenger ", "<Messenger2 ")), Refusal::NoMessenger},
        {"another product", FileOf(replaced("Name=\"Tavin Messenger\"", "Name=\"tavin messenger\"")),
         Refusal::WrongName},
        {"no Name", FileOf(replaced("Name=\"Tavin Messenger\" ", "")), Refusal::WrongName},
        {"another code", FileOf(replaced("Code=\"vBb30", "Code=\"xBb30")), Refusal::WrongCode},
        {"wrong code before no Group",
         FileOf(replaced("Code=\"vBb30", "Code=\"xBb30")
                    .replace(QStringLiteral("<Group>"), QStringLiteral("<Grp>"))
                    .replace(QStringLiteral("</Group>"), QStringLiteral("</Grp>"))),
         Refusal::WrongCode},
        {"no Group", FileOf(replaced("<Group>", "<Grp>").replace(QStringLiteral("</Group>"), QStringLiteral("</Grp>"))),
         Refusal::NoGroup},
        {"no Buddy", FileOf(replaced("<Buddy>", "<Bud>").replace(QStringLiteral("</Buddy>"), QStringLiteral("</Bud>"))),
         Refusal::NoBuddy},
        {"a DTD", FileOf(replaced("<Root>", "<!DOCTYPE Root [<!ENTITY x \"y\">]>\r\n<Root>")), Refusal::Unreadable},
        {"an unknown entity", FileOf(replaced("Name=\"동료\"", "Name=\"&x;\"")), Refusal::Unreadable},
        {"cut short", FileOf(good.left(good.size() - 12)), Refusal::Unreadable},
    };
    for (const auto &c : cases) {
        const ReadResult read = Read(c.File, Product, Code);
        EXPECT_EQ(read.Error, c.Expected) << c.Case;
        // Detail goes with Unreadable alone: it must be filled for that refusal and empty for all
        // other results, success included.
        EXPECT_EQ(read.Error == Refusal::Unreadable, !read.Detail.isEmpty()) << c.Case;
    }
}

// A node that can't be used is skipped and does not make the whole file fail, so the two good
// groups and two good buddies remain.
TEST(MemberListFile, NodesAnImportCannotUseAreLeftOut)
{
    QString xml = QString::fromUtf8(HandWritten);
    // In turn: a GType that is no number, no PGID at all, a GType of 3, and a wrong element name.
    // An empty PGID is fine, as G1 shows; an absent one is not.
    xml.replace(QStringLiteral("  </Group>"),
                QStringLiteral("    <GroupNode GID=\"G4\" Name=\"x\" PGID=\"\" GType=\"one\"/>\r\n"
                               "    <GroupNode GID=\"G5\" Name=\"x\" GType=\"1\"/>\r\n"
                               "    <GroupNode GID=\"G6\" Name=\"x\" PGID=\"\" GType=\"3\"/>\r\n"
                               "    <Other GID=\"G7\" Name=\"x\" PGID=\"\" GType=\"1\"/>\r\n"
                               "  </Group>"));
    // The first node has no Name attribute, the second has an empty GType.
    xml.replace(QStringLiteral("  </Buddy>"),
                QStringLiteral("    <BuddyNode BID=\"a\" GID=\"G1\" GType=\"1\"/>\r\n"
                               "    <BuddyNode BID=\"b\" GID=\"G1\" Name=\"\" GType=\"\"/>\r\n"
                               "  </Buddy>"));
    const ReadResult read = Read(FileOf(xml), Product, Code);
    ASSERT_EQ(read.Error, Refusal::None);
    EXPECT_EQ(read.File.Groups.size(), 2u);
    EXPECT_EQ(read.File.Buddies.size(), 2u);
}

TEST(MemberListFile, TheReaderIsBounded)
{
    // The sample has 8 elements, 3 levels deep.
    const QByteArray file = FileOf(QString::fromUtf8(HandWritten));
    // The first case sits exactly on all three limits and is accepted; each of the others lowers
    // one limit by one and is refused. FileBytes counts the Base64 text as stored, not the decoded
    // document.
    const struct
    {
        Limits Bounds;
        Refusal Expected;
    } cases[] = {{{file.size(), 8, 3}, Refusal::None},
                 {{file.size() - 1, 8, 3}, Refusal::Unreadable},
                 {{file.size(), 7, 3}, Refusal::Unreadable},
                 {{file.size(), 8, 2}, Refusal::Unreadable}};
    for (const auto &c : cases)
        EXPECT_EQ(Read(file, Product, Code, c.Bounds).Error, c.Expected)
            << c.Bounds.FileBytes << ' ' << c.Bounds.Nodes << ' ' << c.Bounds.Depth;
    // Without a Limits argument the built-in bounds apply, and one byte above MaxFileBytes is too
    // much.
    EXPECT_EQ(Read(QByteArray(MaxFileBytes + 1, 'A'), Product, Code).Error, Refusal::Unreadable);
}

} // namespace
