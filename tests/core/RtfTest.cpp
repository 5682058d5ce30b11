/*
 * Checks Rtf::Write, Rtf::Read and the bitmap helpers against each other and against fixed RTF
 * text. Most tests build or receive RTF, read it into a fresh document and compare the lines from
 * Describe. A round trip alone would miss an error made alike on both sides, so exact strings and
 * hand-built picture bytes pin the format itself. The bounds tests use small limits and a
 * temporary log directory, so that input past a limit can be seen to fall back to plain text and
 * to be logged.
 */
#include "core/Rtf.h"
#include "RichTextDescribe.h"
#include "core/AppInfo.h"
#include "core/CommonClass.h"
#include "core/LogThread.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <functional>
#include <gtest/gtest.h>

using richtext_test::Describe;
using richtext_test::PixelsOf;

namespace {

// Left out, the colour is an invalid QColor, which Describe shows as "auto".
TTextAttributes Font(const QString &name, qreal size, QColor color = {}, bool bold = false, bool italic = false,
                     bool underline = false, bool strike = false)
{
    return TTextAttributes{name, size, color, bold, italic, underline, strike};
}

const QString Gulim = QStringLiteral("굴림");

// A picture whose pixels all differ, so a swapped channel or a flipped row shows.
QImage Pattern(int width, int height)
{
    // Pixel (0,1), for example, is red 10, green 80, blue 6. Channels wrap at 256 in larger
    // pictures, but not so that two columns or rows of the 22 x 22 one look alike.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 * x + 10, 60 * y + 20, 5 * (x + y) + 1));
    return image;
}

QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex();
}

QByteArray PngBytes(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A 24-bit bottom-up bitmap header of width x height, written out field by field.
QByteArray DibHeader(int width, int height, int bits = 24, int colours = 0)
{
    // Forty bytes in all. Height is positive, which means the bottom row comes first; colours is
    // the number of palette entries that follow the header.
    QByteArray h;
    const auto u32 = [&h](quint32 v) {
        for (int i = 0; i < 4; ++i)
            h.append(char((v >> (8 * i)) & 0xFF));
    };
    u32(40);
    u32(width);
    u32(height);
    // The length is given because the literal holds a zero byte, at which append would otherwise
    // stop.
    h.append("\x01\x00", 2);
    // The bit count is a 16-bit field: this is its low byte and the next its high one.
    h.append(char(bits));
    h.append('\0');
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    u32(colours);
    u32(0);
    return h;
}

// Reads RTF into an empty document of its own, so the document holds only what the reader made of
// the input.
struct ReadBack
{
    QTextDocument document;
    Rtf::ReadResult result;
    explicit ReadBack(const QByteArray &rtf, const Rtf::Limits &limits = {})
    {
        QTextCursor cursor(&document);
        result = Rtf::Read(cursor, rtf, Rtf::Mode::Document, limits);
    }
    QString Text() const { return TRichEdit::TextOf(&document); }
};

// Each case builds a document, writes it, reads it back and writes it again. The descriptions must
// match, and the second RTF must equal the first byte for byte.
TEST(Rtf, WriterAndReaderGiveTheSameDocument)
{
    struct Case
    {
        const char *name;
        std::function<void(QTextCursor &)> build;
    };
    const auto text = [](QTextCursor &c, const QString &t, const TTextAttributes &a) {
        c.insertText(t, a.ToFormat());
    };
    const auto paragraph = [](QTextCursor &c, Qt::Alignment align, qreal first, qreal left) {
        QTextBlockFormat f;
        f.setAlignment(align);
        f.setTextIndent(first);
        f.setLeftMargin(left);
        c.insertBlock(f);
    };
    const Case cases[] = {
        {"empty",
         [](QTextCursor &) {
         }},
        {"ascii with the characters RTF escapes",
         [&](QTextCursor &c) {
             text(c, QStringLiteral("Hello, {world} \\ back"), Font("Arial", 10));
         }},
        {"Korean",
         [&](QTextCursor &c) {
             // The last syllable has an ASCII letter as its second byte in code page 949 (81 41),
             // so it shows whether lead and trail bytes stay paired.
             text(c, QStringLiteral("안녕하세요 가나다 갂"), Font(Gulim, 9));
         }},
        {"scripts beyond code page 949",
         [&](QTextCursor &c) {
             // The emoji is a surrogate pair, so both of its UTF-16 units must survive.
             text(c, QStringLiteral("한글 אבג 😀 € ★ café"), Font(Gulim, 9));
         }},
        {"fonts and sizes",
         [&](QTextCursor &c) {
             text(c, QStringLiteral("굴림 "), Font(Gulim, 9));
             // 9.5 points is 19 half points, the unit RTF counts sizes in.
             text(c, QStringLiteral("돋움 "), Font(QStringLiteral("돋움"), 9.5));
             text(c, QStringLiteral("Arial "), Font("Arial", 32));
             text(c, QStringLiteral("맑은"), Font(QStringLiteral("Malgun Gothic"), 12));
         }},
        {"colours and styles",
         [&](QTextCursor &c) {
             text(c, QStringLiteral("red bold "), Font(Gulim, 9, QColor(255, 0, 0), true));
             text(c, QStringLiteral("blue italic "), Font(Gulim, 9, QColor(0, 0, 255), false, true));
             text(c, QStringLiteral("underline "), Font(Gulim, 9, QColor(0, 130, 0), false, false, true));
             text(c, QStringLiteral("strike "), Font(Gulim, 9, {}, false, false, false, true));
             text(c, QStringLiteral("all"), Font(Gulim, 9, QColor(0x84, 0, 0x84), true, true, true, true));
             text(c, QStringLiteral(" red again"), Font(Gulim, 9, QColor(255, 0, 0)));
         }},
        {"paragraphs",
         [&](QTextCursor &c) {
             text(c, QStringLiteral("첫 줄\tand a tab"), Font(Gulim, 9));
             paragraph(c, Qt::AlignHCenter, 0, 0);
             text(c, QStringLiteral("centred"), Font(Gulim, 9));
             // This paragraph stays empty, so the round trip must not drop it.
             paragraph(c, Qt::AlignLeft, 0, 0);
             paragraph(c, Qt::AlignRight, 4, 10);
             // A line separator breaks the line inside the paragraph, so no new P line appears.
             text(c, QStringLiteral("right") + QChar::LineSeparator + QStringLiteral("soft break"), Font(Gulim, 9));
             paragraph(c, Qt::AlignLeft, 0, 0);
         }},
        {"an emoticon picture",
         [&](QTextCursor &c) {
             text(c, QStringLiteral("안녕"), Font(Gulim, 9));
             TRichEdit::InsertPicture(c, Pattern(22, 22), QStringLiteral("emoticon:EMO_5"), 5, {});
             // Two equal pictures side by side share one fragment, which must still be written as
             // two.
             TRichEdit::InsertPicture(c, Pattern(22, 22), QStringLiteral("emoticon:EMO_5"), 5, {});
             text(c, QStringLiteral("하세요"), Font(Gulim, 9));
         }},
        {"a bitmap, once at its size and once shown larger",
         [&](QTextCursor &c) {
             TRichEdit::InsertPicture(c, Pattern(3, 2), QStringLiteral("a"), -1, {});
             // The picture has 5 x 3 pixels but is shown at 44 x 30, so the shown size has to
             // travel apart from the pixels.
             QTextImageFormat larger;
             larger.setName(QStringLiteral("b"));
             larger.setWidth(44);
             larger.setHeight(30);
             c.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("b")), Pattern(5, 3));
             c.insertImage(larger);
         }},
    };
    for (const Case &test : cases) {
        QTextDocument original;
        QTextCursor cursor(&original);
        test.build(cursor);
        const QByteArray rtf = Rtf::Write(original);
        ReadBack back(rtf);
        EXPECT_TRUE(back.result.Rich) << test.name << ": " << back.result.Error.toStdString();
        EXPECT_EQ(Describe(back.document), Describe(original)) << test.name << "\n" << rtf.constData();
        EXPECT_EQ(Rtf::Write(back.document), rtf) << test.name;
    }
}

TEST(Rtf, WriterSpellsTheDocumentAsTheRichEditDoes)
{
    QTextDocument document;
    QTextCursor c(&document);
    c.insertText(QStringLiteral("가a{"), Font(Gulim, 9, QColor(255, 0, 0), true).ToFormat());
    c.insertText(QStringLiteral("א"), Font("Arial", 10).ToFormat());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText(QStringLiteral("x"), Font("Arial", 10).ToFormat());

    EXPECT_EQ(Rtf::Write(document),
              QByteArray("{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}"
                         "{\\f1\\fnil\\fcharset0 Arial;}}\r\n"
                         "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                         "\\uc1\\pard{\\f0\\fs18\\cf1\\b \\'b0\\'a1a\\{}{\\f1\\fs20 \\u1488?}\\par\r\n"
                         "\\pard\\qc{\\f1\\fs20 x}\\par\r\n"
                         "}"));
}

TEST(Rtf, ReadsWhatAWindowsRichEditWrites)
{
    // Pixels are stored blue, green, red. Two of them take 6 bytes, padded to 8 because rows end
    // on a multiple of four.
    const QByteArray dib = DibHeader(2, 1) + QByteArray::fromHex("0000ffff00000000"); // red, blue, padding
    // The generator and language words leave no trace. The object shows only a metafile, so its
    // paragraph comes out empty. Indents are in twips, 20 to the point: \fi-60 gives -3 and \li240
    // gives 12.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042{\\fonttbl{\\f0\\fnil\\fcharset129 "
        "\\'b1\\'bc\\'b8\\'b2;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs18\\'b0\\'a1\\'b3\\'aa "
        "\\cf1\\b\\f1 red\\cf0\\b0\\f0  \\u1488?\\par\r\n"
        "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw100\\objh100{\\*\\objdata 01050000}"
        "{\\result{\\pict\\wmetafile8 0100}}}\\par\r\n"
        "\\qc\\fi-60\\li240{\\pict\\dibitmap0\\picw2\\pich1 " +
        Hex(dib) + "}\\par\r\n}\r\n";
    ReadBack back(rtf);
    ASSERT_TRUE(back.result.Rich) << back.result.Error.toStdString();

    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    EXPECT_EQ(Describe(back.document), (QStringList{
                                           "P left fi=0 li=0",
                                           "T \"가나 \" 굴림 9pt auto ----",
                                           "T \"red\" Arial 9pt #ff0000 B---",
                                           "T \" א\" 굴림 9pt auto ----",
                                           "P left fi=0 li=0",
                                           "P centre fi=-3 li=12",
                                           "I tag=-1 shown 2x1 " + PixelsOf(picture),
                                       }));
}

TEST(Rtf, PictureTextOfADrawingIsTheBitmapInLowerCaseHex)
{
    QImage pad(1, 1, QImage::Format_RGB32);
    pad.setPixel(0, 0, qRgb(0x12, 0x34, 0xAB));
    const QByteArray text = Rtf::PictureText(pad);
    // Header: size 40, width 1, height 1, one plane, 24 bits, uncompressed, 4 bytes of bits,
    // nothing else; then the pixel as blue, green, red and one byte of row padding.
    EXPECT_EQ(text, QByteArray("{\\rtf1 {\\pict\\dibitmap "
                               "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                               "ab341200"
                               " }}"));
    // The opening is 23 characters and the end is 3; between them stand 40 header and 4 pixel
    // bytes at two hex digits each, 114 in all.
    EXPECT_EQ(text.size(), 23 + 2 * (40 + 4) + 3);

    // Rows go bottom first, and the text reads back as the same picture.
    const QImage drawing = Pattern(3, 2);
    ReadBack back(Rtf::PictureText(drawing));
    ASSERT_TRUE(back.result.Rich);
    EXPECT_EQ(Describe(back.document).last(), "I tag=-1 shown 3x2 " + PixelsOf(drawing));
    // The first pixel after the 40-byte header belongs to the bottom row, y = 1.
    EXPECT_EQ(Rtf::Dib(drawing).mid(40, 3), QByteArray::fromHex("06500a")); // (0,1): blue, green, red
}

TEST(Rtf, ReadsTheKindsOfPictures)
{
    const QImage pattern = Pattern(4, 3);
    // Matches the bits f0: the four set bits are white and the four clear ones black.
    QImage mono(8, 1, QImage::Format_RGB32);
    for (int x = 0; x < 8; ++x)
        mono.setPixel(x, 0, x < 4 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    QImage grey(2, 1, QImage::Format_RGB32);
    grey.setPixel(0, 0, qRgb(0x10, 0x20, 0x30));
    grey.setPixel(1, 0, qRgb(0xA0, 0xB0, 0xC0));
    // Palette entries are blue, green, red and a zero byte, so 30201000 is the colour (10, 20, 30)
    // in hex. The row holds the indices 0 and 1 and two bytes of padding.
    const QByteArray paletted = DibHeader(2, 1, 8, 2) + QByteArray::fromHex("30201000c0b0a000") +
                                QByteArray::fromHex("00010000"); // two palette entries, one row

    struct Case
    {
        const char *name;
        QByteArray pict;
        QString expected; // empty: no picture, the text stays
    };
    // A goal size is in twips, 15 to a pixel here: 120 x 90 shows as 8 x 6, while the pixels stay
    // 4 x 3. After \bin the given number of bytes is raw, so braces among them don't close the
    // group.
    const Case cases[] = {
        {"8-bit bitmap with a palette", "\\dibitmap0 " + Hex(paletted), "I tag=-1 shown 2x1 " + PixelsOf(grey)},
        {"monochrome device bitmap", "\\wbitmap0\\picw8\\pich1\\wbmbitspixel1\\wbmplanes1\\wbmwidthbytes2 f000",
         "I tag=-1 shown 8x1 " + PixelsOf(mono)},
        {"PNG shown at its goal size", "\\pngblip\\picwgoal120\\pichgoal90 " + Hex(PngBytes(pattern)),
         "I tag=-1 shown 8x6 " + PixelsOf(pattern)},
        {"PNG as binary", "\\pngblip\\bin" + QByteArray::number(PngBytes(pattern).size()) + " " + PngBytes(pattern),
         "I tag=-1 shown 4x3 " + PixelsOf(pattern)},
        {"metafile", "\\wmetafile8\\picw10\\pich10 0100090000", QString()},
    };
    for (const Case &test : cases) {
        // The letters on both sides show that reading resumes in the right place after the
        // picture.
        ReadBack back("{\\rtf1 a{\\pict" + test.pict + "}b}");
        ASSERT_TRUE(back.result.Rich) << test.name << ": " << back.result.Error.toStdString();
        const QStringList lines = Describe(back.document);
        if (test.expected.isEmpty())
            EXPECT_EQ(lines.size(), 2) << test.name;
        else
            EXPECT_TRUE(lines.contains(test.expected)) << test.name << "\n" << lines.join('\n').toStdString();
        EXPECT_EQ(back.Text(), QStringLiteral("ab")) << test.name;
    }

    // JPEG is lossy: its size is what can be checked.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    Pattern(16, 8).save(&buffer, "JPEG");
    ReadBack back("{\\rtf1{\\pict\\jpegblip " + Hex(jpeg) + "}}");
    ASSERT_TRUE(back.result.Rich);
    // The first size is the shown one, the second that of the decoded pixels; the hash after it is
    // left unchecked.
    EXPECT_TRUE(Describe(back.document).last().startsWith(QStringLiteral("I tag=-1 shown 16x8 16x8")));
}

TEST(Rtf, SkipsWhatIsNotShownAndKeepsTheText)
{
    struct Case
    {
        const char *rtf;
        const char *text;
    };
    const Case cases[] = {
        {"{\\rtf1 a{\\*\\unknown secret}b}", "ab"},
        {"{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt click}}}", "click"},
        {"{\\rtf1 {\\field{\\fldinst {INCLUDEPICTURE \"http://x/y.png\"}}{\\fldrslt alt}}}", "alt"},
        {"{\\rtf1 a{\\object\\objemb{\\*\\objdata 0102}{\\result{\\pict\\wmetafile8 0100}}}b}", "ab"},
        {"{\\rtf1 a{\\info{\\title T}{\\author X}}{\\stylesheet{\\s1 Heading;}}b}", "ab"},
        {"{\\rtf1 a{\\*\\x \\bin3 }}}}b}", "ab"},
        {"{\\rtf1 a\\lang1042\\highlight1 b\\sect c}", "abc"},
        {"{\\rtf1 abc", "abc"},
        {"{\\rtf1 a}}}b", "a"},
        {"  \r\n{\\rtf1\\uc2\\u44032\\'b0\\'a1x}", "가x"},
        {"{\\rtf1 \\'81A\\'b0\\'a1}", "갂가"},
        {"{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 caf\\'e9 \\'80}", "café €"},
        {"{\\rtf1 a\\par b\\line c\\tab d\\~e\\emdash\\{\\}\\\\}", "a\r\nb\r\nc\td\u00a0e—{}\\"},
        {"{\\rtf1 a\\u7?b\\u65532?c\\u-4?d}", "abcd"},
        {"{\\rtf1 a\\u9999999999999?b\\fs-5 c\\f99999999999 d}", "a\u9400bcd"},
    };
    for (const Case &test : cases) {
        ReadBack back(test.rtf);
        EXPECT_TRUE(back.result.Rich) << test.rtf;
        EXPECT_EQ(back.Text(), QString::fromUtf8(test.text)) << test.rtf;
    }
}

class RtfBounds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Sends the error log into the temporary directory, where ErrorLog reads it.
        TAppInfo info;
        info.LogSubDir = QStringLiteral("LOG");
        info.DataDir = dir.path() + QLatin1Char('/');
        SetAppInfo(info);
        limits.MaxInput = 4096;
        limits.MaxDepth = 8;
        limits.MaxFonts = 2;
        limits.MaxColors = 2;
        limits.MaxPictureBytes = 1024;
        limits.MaxPictureSide = 16;
        limits.MaxPicturePixels = 300;
    }
    void TearDown() override
    {
        // Flush comes first, while the application info that names the log directory is still set.
        TLogThread::Flush();
        ClearAppInfo();
    }
    // Flushes before reading, so lines still waiting in the log thread are counted. Gives an empty
    // array when the file can't be opened.
    QByteArray ErrorLog()
    {
        TLogThread::Flush();
        QFile f(dir.filePath(QStringLiteral("LOG/ERROR") + TCommonClass::DatedFileName(QStringLiteral(".log"))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    Rtf::Limits limits;
};

TEST_F(RtfBounds, InputBreakingABoundGivesItsPlainTextAndOneLogLine)
{
    // One such square is within each limit: side 16, 256 pixels, 40 + 768 bytes. Two make 512
    // pixels against 300, so only the sum over the document breaks a bound.
    const QByteArray square = Hex(DibHeader(16, 16) + QByteArray(16 * 48, '\x7f'));
    struct Case
    {
        const char *name;
        QByteArray rtf;
        QString text;
    };
    // Each case breaks a bound or holds a picture that can't be read. The hex picture has 2100
    // digits, 1050 bytes against 1024. The automatic colour counts, so two named ones make three.
    // A row 17 pixels wide takes 51 bytes, padded to 52. Input is cut at 4096 bytes, 7 of which
    // are the opening, leaving 4089 letters.
    const Case cases[] = {
        {"nesting", "{\\rtf1 a{{{{{{{{{{b}}}}}}}}}}c\\par d}", "ac\nd"},
        {"fonts", "{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}{\\f2 C;}}x}", "x"},
        {"colours", "{\\rtf1{\\colortbl;\\red1;\\red2;}y}", "y"},
        {"picture bytes", "{\\rtf1 p{\\pict\\pngblip " + QByteArray(2100, 'a') + "}q}", "pq"},
        {"picture bytes as binary", "{\\rtf1 p{\\pict\\pngblip\\bin1100 " + QByteArray(1100, '}') + "}q}", "pq"},
        {"bits per pixel", "{\\rtf1 p{\\pict\\dibitmap0 " + Hex(DibHeader(1, 1, 7) + "0000") + "}q}", "pq"},
        {"bitmap side", "{\\rtf1 p{\\pict\\dibitmap0 " + Hex(DibHeader(17, 1) + QByteArray(52, 0)) + "}q}", "pq"},
        {"bitmap bits missing", "{\\rtf1 p{\\pict\\dibitmap0 " + Hex(DibHeader(2, 2) + "000000") + "}q}", "pq"},
        {"palette too large", "{\\rtf1 p{\\pict\\dibitmap0 " + Hex(DibHeader(1, 1, 1, 3) + QByteArray(16, 0)) + "}q}",
         "pq"},
        {"device bitmap rows missing", "{\\rtf1 p{\\pict\\wbitmap0\\picw8\\pich4\\wbmwidthbytes2 0000}q}", "pq"},
        {"unreadable PNG", "{\\rtf1 p{\\pict\\pngblip 89504e470d0a1a0a}q}", "pq"},
        {"pixels together", "{\\rtf1 p{\\pict\\dibitmap " + square + "}{\\pict\\dibitmap " + square + "}q}", "pq"},
        {"input size", "{\\rtf1 " + QByteArray(5000, 'z') + "}", QString(4096 - 7, QLatin1Char('z'))},
    };
    for (const Case &test : cases) {
        QTextDocument document;
        QTextCursor cursor(&document);
        // Text already in the document must survive the fallback, which may replace only what the
        // read itself put in.
        cursor.insertText(QStringLiteral("before "));
        const Rtf::ReadResult result = Rtf::Read(cursor, test.rtf, Rtf::Mode::Document, limits);
        EXPECT_FALSE(result.Rich) << test.name;
        EXPECT_FALSE(result.Error.isEmpty()) << test.name;
        EXPECT_EQ(document.toPlainText(), QStringLiteral("before ") + test.text) << test.name;
        EXPECT_EQ(cursor.position(), document.characterCount() - 1) << test.name;
        // Each description opens with a P line, so a picture line would follow a line break. Even
        // the first of the two squares, which fitted by itself, must be gone.
        EXPECT_FALSE(Describe(document).join('\n').contains(QLatin1String("\nI "))) << test.name;
    }
    // One line for each case, so neither a second report of the same input nor a silent fallback
    // passes.
    EXPECT_EQ(ErrorLog().count("Rtf.Read > "), qsizetype(std::size(cases)));

    // Text that is no RTF is plain text, not an error.
    QTextDocument document;
    QTextCursor cursor(&document);
    const Rtf::ReadResult plain = Rtf::Read(cursor, QByteArray("plain 한글\r\nline"), Rtf::Mode::Document, limits);
    EXPECT_FALSE(plain.Rich);
    EXPECT_TRUE(plain.Error.isEmpty());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("plain 한글\nline"));
    // Gives the same text as the nesting case without needing a document: "b" lies eleven groups
    // deep against a limit of 8 and is left out.
    EXPECT_EQ(Rtf::PlainText("{\\rtf1 a{{{{{{{{{{b}}}}}}}}}}c\\par d}", limits), QStringLiteral("ac\nd"));
}

TEST(Rtf, ASelectionKeepsItsParagraphAndBreaksOnEveryMark)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextBlockFormat indented;
    indented.setTextIndent(4);
    cursor.setBlockFormat(indented);
    cursor.insertText(QStringLiteral(">"));
    // In Selection mode "one" joins the paragraph at the cursor, which keeps its indent of 4 and
    // ignores \qc. The last \par breaks as well, where Document mode would add no paragraph, so an
    // empty one follows with the right alignment of "two".
    ASSERT_TRUE(Rtf::Read(cursor, "{\\rtf1\\pard\\qc one\\par\\pard\\qr two\\par}", Rtf::Mode::Selection).Rich);
    EXPECT_EQ(document.toPlainText(), QStringLiteral(">one\ntwo\n"));
    EXPECT_EQ(Describe(document).filter(QStringLiteral("P ")),
              (QStringList{"P left fi=4 li=0", "P right fi=0 li=0", "P right fi=0 li=0"}));
    // characterCount includes the final paragraph mark, so the last cursor position is one less.
    EXPECT_EQ(cursor.position(), document.characterCount() - 1);
}

} // namespace
