// The clipboard as the data set peers exchange, against sets written out by hand, and what a
// peer's set may put on this desktop's clipboard.

#include "remote/Modules/rmtScrUtils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

using namespace rmtScrUtils;

namespace {

// A literal with its zero bytes.
template<std::size_t N> QByteArray bytes(const char (&text)[N])
{
    // N counts the literal's terminating zero, so it is left off: "?\0" has N = 3 and gives 2
    // bytes. Passing the length keeps embedded zeros, where a plain char pointer would end at the
    // first.
    return QByteArray(text, qsizetype(N - 1));
}

const QString Hangul = QStringLiteral("\uD55C");

// 1 x 2 pixels, red above blue, as a 24-bit bottom-up bitmap: blue's row first, rows padded to 4.
const QByteArray RedOverBlue = QByteArray::fromHex("28000000 01000000 02000000 0100 1800 00000000 08000000"
                                                   "00000000 00000000 00000000 00000000"
                                                   "FF000000 0000FF00");

// The same picture as RedOverBlue, but QImage counts rows from the top, so red is row 0.
QImage redOverBlue()
{
    QImage image(1, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(0, 0, 255));
    return image;
}

// Hands a fresh QMimeData to fill and returns the set made from it.
QByteArray setOf(std::function<void(QMimeData &)> fill)
{
    QMimeData mime;
    fill(mime);
    return ClipboardSetFromMime(mime);
}

} // namespace

TEST(ClipboardSet, ReadAsPeersExpectIt)
{
    EXPECT_EQ(setOf([](QMimeData &) {}), "DS=0;ROWS=0;");
    // Text travels twice. Row 13 is UTF-16, low byte first: 5C D5 plus a two-byte zero, 4 bytes.
    // Row 1 is the Korean code page: C7 D1 plus one zero, 3 bytes.
    EXPECT_EQ(setOf([](QMimeData &m) { m.setText(Hangul); }),
              bytes("DS=2;fmt:I,0,F;data:S,0,F;ROWS=2;AR=2;I=13;S=4\"\x5C\xD5\0\0\";AR=2;I=1;S=3\"\xC7\xD1\0\";"));
    // 48 bytes are the 40-byte bitmap header and two rows of 4: three colour bytes and one of
    // padding each.
    EXPECT_EQ(setOf([](QMimeData &m) { m.setImageData(redOverBlue()); }),
              "DS=2;fmt:I,0,F;data:S,0,F;ROWS=1;AR=2;I=8;S=48\"" + RedOverBlue + "\";");
    // A format known by name uses the text column "form" in place of the numeric "fmt".
    EXPECT_EQ(setOf([](QMimeData &m) { m.setData(QStringLiteral("text/x-memo"), "memo"); }),
              "DS=2;form:S,0,F;data:S,0,F;ROWS=1;AR=2;T=11\"text/x-memo\";S=4\"memo\";");

    // HTML travels with the header of byte offsets that Windows programs read.
    const QByteArray html = setOf([](QMimeData &m) { m.setHtml(QStringLiteral("<b>x</b>")); });
    // The header itself takes 105 bytes, hence StartHTML. The fragment runs from 139 to 147, the 8
    // bytes of "<b>x</b>".
    const qsizetype at = html.indexOf("Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000181\r\n"
                                      "StartFragment:0000000139\r\nEndFragment:0000000147\r\n<html>");
    ASSERT_NE(at, -1) << html.toStdString();
    // Offsets count from the "V" of Version, not from the start of the set.
    EXPECT_EQ(html.mid(at + 139, 8), "<b>x</b>");
    EXPECT_TRUE(html.startsWith("DS=2;form:S,0,F;data:S,0,F;ROWS=1;AR=2;T=11\"HTML Format\";"));
}

TEST(ClipboardSet, WrittenFromAPeersSet)
{
    const auto mimeOf = [](const QByteArray &set) {
        return MimeFromClipboardSet(set);
    };

    // The code-page row holds "?", so choosing the wrong row would show in the text.
    auto text = mimeOf(bytes("DS=2;fmt:I,0,F;data:S,0,F;ROWS=2;AR=2;I=13;S=4\"\x5C\xD5\0\0\";AR=2;I=1;S=2\"?\0\";"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), Hangul) << "the Unicode row wins over the code-page row";
    text = mimeOf(bytes("DS=2;fmt:I,0,F;data:S,0,F;ROWS=1;AR=2;I=1;S=3\"\xC7\xD1\0\";"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), Hangul);

    const auto image = mimeOf("DS=2;fmt:I,0,F;data:S,0,F;ROWS=1;AR=2;I=8;S=48\"" + RedOverBlue + "\";");
    ASSERT_TRUE(image);
    const QImage picture = qvariant_cast<QImage>(image->imageData());
    ASSERT_EQ(picture.size(), QSize(1, 2));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(0, 1), qRgb(0, 0, 255));

    // The offsets alone mark the fragment here, with no comment markers around it: 105 header
    // bytes plus 8 of HTML make 113.
    const QByteArray cfHtml = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000113\r\n"
                              "StartFragment:0000000105\r\nEndFragment:0000000113\r\n<i>y</i>";
    const auto html = mimeOf("DS=2;form:S,0,F;data:S,0,F;ROWS=1;AR=2;T=11\"HTML Format\";S=113\"" + cfHtml + "\";");
    ASSERT_TRUE(html);
    EXPECT_EQ(html->html(), QStringLiteral("<i>y</i>"));

    // The Windows name "Rich Text Format" becomes the MIME type text/rtf, while text/x-memo keeps
    // its name.
    const auto named = mimeOf("DS=2;form:S,0,F;data:S,0,F;ROWS=2;AR=2;T=16\"Rich Text Format\";S=6\"{\\rtf}\";"
                              "AR=2;T=11\"text/x-memo\";S=4\"memo\";");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->data(QStringLiteral("text/rtf")), "{\\rtf}");
    EXPECT_EQ(named->data(QStringLiteral("text/x-memo")), "memo");

    // Formats outside the table never reach the desktop.
    EXPECT_FALSE(mimeOf("DS=3;form:S,0,F;fmt:I,0,F;data:S,0,F;ROWS=3;AR=3;T=16\"Ole Private Data\";X=;S=1\"x\";"
                        "AR=3;X=;I=2;S=1\"x\";AR=3;T=22\"application/x-qt-image\";X=;S=1\"x\";"));
    EXPECT_FALSE(mimeOf("DS=0;ROWS=0;"));
    EXPECT_FALSE(mimeOf({}));

    // The rows stop at the budget.
    const auto budgeted = MimeFromClipboardSet("DS=2;form:S,0,F;data:S,0,F;ROWS=2;AR=2;T=6\"text/a\";S=6\"123456\";"
                                               "AR=2;T=6\"text/b\";S=6\"123456\";",
                                               10);
    ASSERT_TRUE(budgeted);
    EXPECT_TRUE(budgeted->hasFormat(QStringLiteral("text/a")));
    EXPECT_FALSE(budgeted->hasFormat(QStringLiteral("text/b")));
}

// Works on the application's real clipboard, so the steps depend on their order and replace what
// was there.
TEST(ClipboardSet, TheDesktopClipboard)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(Hangul);
    const QByteArray set = ReadClipboardSet();
    EXPECT_TRUE(set.startsWith("DS=2;fmt:I,0,F;data:S,0,F;ROWS=2;AR=2;I=13;"));

    // MimeFromClipboardSet returns null for this set, yet writing it must still clear the
    // clipboard. The set read above is kept to be written back afterwards.
    WriteClipboardSet("DS=0;ROWS=0;");
    EXPECT_EQ(ReadClipboardSet(), "DS=0;ROWS=0;") << "the empty set only empties the clipboard";
    WriteClipboardSet(set);
    EXPECT_EQ(clipboard->text(), Hangul);

    // No value means that the clipboard holds no files; at this point it holds text.
    EXPECT_EQ(ReadClipboardFiles(), std::nullopt);
    // setMimeData takes ownership, so files must not be deleted here. The https address is no
    // local file and is left out of the list.
    auto files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://x/y"))});
    clipboard->setMimeData(files);
    EXPECT_EQ(ReadClipboardFiles(), QStringList{QStringLiteral("/tmp/a b.txt")});

    EXPECT_FALSE(GetLocalComputerName().isEmpty());
    EXPECT_FALSE(GetLocalUserName().isEmpty());
    EXPECT_FALSE(PostCtrlAltDel(true));
    TOSVersionInfo version;
    EXPECT_TRUE(SafeGetVersion(version));
    EXPECT_GT(version.dwMajorVersion, 0u);
}
