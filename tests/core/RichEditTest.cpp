/*
 * Drives TRichEdit as a user and its callers would: RTF in and out, attributes, pictures, paste,
 * drop, links and emoticons. Results are mostly compared through Describe, which turns the
 * document into lines, so a test sees runs and pictures rather than only text. The fixture gives
 * each test a fresh edit with a fixed default font and replaces the URL opener with one that
 * records addresses, so clicks can be checked without launching anything.
 */
#include "core/RichEdit.h"
#include "RichTextDescribe.h"
#include "core/Emoticon.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using richtext_test::Describe;

namespace {

const QString Gulim = QStringLiteral("굴림");

// Places the caret at a character and returns the middle of that character on the viewport.
QPoint PointOf(TRichEdit &edit, int position)
{
    // A separate cursor measures the caret rectangles on both sides of the character, leaving the
    // edit's own caret and selection alone. Both positions must lie on one line, or the averaged x
    // means nothing.
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect before = edit.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = edit.cursorRect(cursor);
    return QPoint((before.center().x() + after.center().x()) / 2, before.center().y());
}

class RichEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.resize(400, 200);
        // Text that names no font is described with this one, so the lines don't depend on the
        // machine's default font.
        edit.document()->setDefaultFont(QFont(Gulim, 9));
        // The opener captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        platform::setUrlOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
    }
    void TearDown() override
    {
        platform::setUrlOpener([](const QUrl &) { return false; });
    }

    TRichEdit edit;
    QStringList opened;
};

TEST_F(RichEditTest, RtfComesInAndGoesOutWithItsFormatting)
{
    // The escaped bytes are code page 949: b1bc b8b2 is the font name 굴림, b0a1 b3aa is 가나. \fs
    // counts half points, so 18 is 9pt.
    ASSERT_TRUE(edit.SetRtf("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                            "{\\colortbl;\\red0\\green0\\blue255;}\\f0\\fs18 \\'b0\\'a1\\'b3\\'aa\\par"
                            "\\qc\\cf1\\b bold\\line end\\par}"));
    // Both \par and \line come out as CR LF, while the closing \par adds no empty last line.
    EXPECT_EQ(edit.PlainText(), QStringLiteral("가나\r\nbold\r\nend"));
    EXPECT_EQ(edit.textCursor().position(), 0);

    TRichEdit copy;
    copy.document()->setDefaultFont(QFont(Gulim, 9));
    ASSERT_TRUE(copy.SetRtf(edit.Rtf()));
    EXPECT_EQ(Describe(*copy.document()), Describe(*edit.document()));

    // Replacing the content with text that breaks a bound leaves its plain text only.
    EXPECT_FALSE(edit.SetRtf("{\\rtf1 safe{\\pict\\dibitmap0 28000000}text}"));
    // The picture holds 4 bytes of a 40-byte bitmap header, so SetRtf answers false, yet the text
    // on both sides of the picture group stays.
    EXPECT_EQ(edit.PlainText(), QStringLiteral("safetext"));
}

TEST_F(RichEditTest, SelectionAttributesApplyToTheSelectionOrToWhatIsTypedNext)
{
    const TTextAttributes plain{Gulim, 9, {}, false, false, false, false};
    edit.InsertText(QStringLiteral("abcd"), plain);
    QTextCursor cursor = edit.textCursor();
    // Positions 1 to 3 select "bc", which must split the single run into three and leave "a" and
    // "d" as they were.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    edit.SetSelFontName(QStringLiteral("Arial"));
    edit.SetSelSize(14);
    edit.SetSelColor(QColor(255, 0, 0));
    edit.SetSelStyle(true, false, true, false);
    const TTextAttributes chosen{QStringLiteral("Arial"), 14, QColor(255, 0, 0), true, false, true, false};
    EXPECT_EQ(edit.SelAttributes(), chosen);
    EXPECT_EQ(Describe(*edit.document()),
              (QStringList{"P left fi=0 li=0", "T \"a\" 굴림 9pt auto ----", "T \"bc\" Arial 14pt #ff0000 B-U-",
                           "T \"d\" 굴림 9pt auto ----"}));

    // Without a selection the attributes wait for the next typed text.
    edit.moveCursor(QTextCursor::End);
    const TTextAttributes typing{QStringLiteral("돋움"), 12, QColor(0, 0, 255), false, true, false, true};
    edit.SetSelAttributes(typing);
    QTest::keyClicks(&edit, QStringLiteral("xy"));
    EXPECT_EQ(edit.SelAttributes(), typing);
    EXPECT_EQ(Describe(*edit.document()).last(), QStringLiteral("T \"xy\" 돋움 12pt #0000ff -I-S"));
}

TEST_F(RichEditTest, TextAndTaggedPicturesGoInAtTheCaret)
{
    QImage picture(22, 22, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    edit.InsertText(QStringLiteral("a"), {Gulim, 9, QColor(0, 128, 0), true, false, false, false});
    edit.InsertPicture(picture, 7);
    // A picture takes one position in the document, so the caret stands at 2 behind "a" and the
    // picture.
    EXPECT_EQ(edit.textCursor().position(), 2);
    QTest::keyClicks(&edit, QStringLiteral("z"));
    const QStringList lines = Describe(*edit.document());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("I tag=7 shown 22x22"))) << lines[2].toStdString();
    // Text typed behind a picture is text in the picture's character attributes.
    EXPECT_EQ(lines[3], QStringLiteral("T \"z\" 굴림 9pt #008000 B---"));
    // The tag travels in a \* group, which an RTF reader that doesn't know the word skips.
    EXPECT_TRUE(edit.Rtf().contains("{\\*\\orlinpictag7}"));
    EXPECT_EQ(edit.PlainText(), QStringLiteral("az"));
}

TEST_F(RichEditTest, PasteAndDropBringOnlyTheTextUpToTheLimit)
{
    edit.InsertText(QStringLiteral("abc"), {Gulim, 9, QColor(255, 0, 0), false, false, false, false});
    // The clipboard takes ownership of the mime data, so it is allocated here and not deleted.
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b style=\"color:blue\">12</b><img src=\"file:///etc/x.png\">345"));
    mime->setText(QStringLiteral("12345"));
    QApplication::clipboard()->setMimeData(mime);
    // Three characters are already there, so only "12" of the pasted text fits. It takes the red
    // of the text at the caret, not the blue bold of the HTML.
    edit.SetMaxLength(5);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.PlainText(), QStringLiteral("abc12"));
    EXPECT_EQ(Describe(*edit.document()).last(), QStringLiteral("T \"abc12\" 굴림 9pt #ff0000 ----"));
    QTest::keyClicks(&edit, QStringLiteral("x"));
    EXPECT_EQ(edit.PlainText(), QStringLiteral("abc12"));

    // Zero lifts the limit; otherwise the full edit would have no room for the dropped word.
    edit.SetMaxLength(0);
    edit.show();
    QMimeData dropped;
    dropped.setHtml(QStringLiteral("<i>dropped</i>"));
    dropped.setText(QStringLiteral("dropped"));
    const QPoint at = PointOf(edit, 0);
    QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &drop);
    EXPECT_TRUE(edit.PlainText().contains(QStringLiteral("dropped"))) << edit.PlainText().toStdString();
    EXPECT_FALSE(Describe(*edit.document()).join('\n').contains(QLatin1String("-I--")));
}

TEST_F(RichEditTest, LinksAreFoundByTheirSchemes)
{
    struct Case
    {
        const char *text;
        // Start and length count characters of the shown text; the address may differ from it.
        QList<TRichEdit::TLink> links;
    };
    const Case cases[] = {
        {"see http://a.example/x.", {{4, 18, "http://a.example/x"}}},
        {"(https://b.example/p?q=1)", {{1, 23, "https://b.example/p?q=1"}}},
        {"주소:www.c.example, 끝", {{3, 13, "http://www.c.example"}}},
        {"MAILTO:kim@d.example", {{0, 20, "MAILTO:kim@d.example"}}},
        {"file:///etc/passwd ftp://e.example javascript:alert(1) xhttp://f www.", {}},
        {"two http://g.example http://h.example", {{4, 16, "http://g.example"}, {21, 16, "http://h.example"}}},
    };
    for (const Case &test : cases)
        EXPECT_EQ(TRichEdit::FindLinks(QString::fromUtf8(test.text)), test.links) << test.text;
}

TEST_F(RichEditTest, AClickOnALinkOpensItThroughTheUrlRuleAndTheTextKeepsItsFormat)
{
    const QString text = QStringLiteral("보기 http://a.example/x 또 www.b.example 끝");
    edit.InsertText(text, {Gulim, 9, {}, false, false, false, false});
    edit.SetReadOnly(true);
    edit.show();
    // The clicks need a laid-out, visible viewport for their positions to be right.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));

    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, int(text.indexOf(QLatin1String("a.exa")))));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, int(text.indexOf(QLatin1String("b.exa")))));
    // The first character is plain text, so this click must add nothing to the list.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, 0));
    EXPECT_EQ(opened, (QStringList{"http://a.example/x", "http://www.b.example"}));
    // Shown underlined, not written so.
    EXPECT_FALSE(edit.Rtf().contains("\\ul"));

    // A field's link target is never followed: only its shown text remains, and that is no link.
    opened.clear();
    edit.SetRtf("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"file:///etc/passwd\"}{\\fldrslt click here}}}");
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointOf(edit, 2));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RichEditTest, EmoticonRoutinesWorkOnRichTextAndItsPicturesSurviveRtf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.path() + QLatin1Char('/');
    ASSERT_EQ(TEmoticon::InstallPictures(data), TEmoticon::CodeCount);

    TRichEdit attributes;
    const QString body = QStringLiteral("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                                        "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs18\\cf1 "
                                        "\\'be\\'c8\\'b3\\'e7(\\'b9\\'e6\\'b1\\'df)\\cf0 (\\'ba\\'b0)end\\par}");
    // On an empty edit this adds no paragraph: the first line after the opening paragraph is
    // already the text.
    TEmoticon::BeginNewLine(&edit);
    // The body reads 안녕(방긋) in red, then (별)end in the automatic colour. The two codes become
    // pictures tagged 0 and 33.
    TEmoticon::CodesToPictures(&edit, &attributes, body, data);
    const QStringList lines = Describe(*edit.document());
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("T \"안녕\" 굴림 9pt #ff0000 ----"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("I tag=0 ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("I tag=33 ")));
    EXPECT_EQ(lines[4], QStringLiteral("T \"end\" 굴림 9pt auto ----"));
    // The body's paragraph mark breaks the line, and the caret stands behind it.
    EXPECT_EQ(lines[5], QStringLiteral("P left fi=0 li=0"));
    EXPECT_EQ(edit.textCursor().position(), edit.document()->characterCount() - 1);
    EXPECT_EQ(TEmoticon::PicturesToCodes(edit.document()), QStringLiteral("안녕(방긋)(별)end\r\n"));

    TRichEdit received;
    // The codes can only come back if the picture tags survive writing and reading the RTF.
    received.SetRtf(edit.Rtf());
    EXPECT_EQ(TEmoticon::PicturesToCodes(received.document()), QStringLiteral("안녕(방긋)(별)end\r\n"));
}

} // namespace
