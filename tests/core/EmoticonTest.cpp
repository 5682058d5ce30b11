/*
 * Tests TEmoticon, which swaps bracketed text codes for small pictures in a text edit and turns
 * them back into codes. The fixture installs the pictures into a temporary folder of its own for
 * each test, so a test can delete a picture without disturbing the others. The conversion tests
 * put text in through CodesToPictures, read the document with Pieces and use PicturesToCodes to
 * see that the codes survive.
 */
#include "core/Emoticon.h"
#include "fakes/FileSizeLimit.h"

#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <gtest/gtest.h>

namespace {

// What a document shows, in order: plain runs as text, pictures as "#<slot>".
QStringList Pieces(const QTextDocument *document)
{
    QStringList pieces;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The break goes in front of each block but the first, so a document with one line yields
        // no break at all.
        if (block != document->begin())
            pieces << QStringLiteral("\\n");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int slot = TEmoticon::PictureSlot(fragment.charFormat());
            if (slot >= 0) {
                // Neighbouring pictures with the same format share one fragment, in which each
                // picture is one character. Two equal pictures in a row therefore give a length of
                // 2 and must be listed twice.
                for (int i = 0; i < fragment.length(); ++i)
                    pieces << QStringLiteral("#%1").arg(slot);
            } else {
                pieces << fragment.text();
            }
        }
    }
    return pieces;
}

class EmoticonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        data = dir.path() + QLatin1Char('/');
        // The tests rely on a full set, so a partial installation stops them here. The folder ends
        // in a slash because TEmoticon gets it as a prefix for file names.
        ASSERT_EQ(TEmoticon::InstallPictures(data), TEmoticon::CodeCount);
    }

    QTemporaryDir dir;
    QString data;
    QTextEdit view;
};

// Pictures that cannot be written whole (a full disk, a file-size limit) are not counted as
// installed, and the ones there stay byte for byte.
TEST_F(EmoticonTest, PicturesThatCannotBeWrittenWholeLeaveTheInstalledOnes)
{
    const QString file = TEmoticon::PictureFile(0, data);
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray good = before.readAll();
    // The picture has to be larger than the limit used below, or the write would succeed and the
    // test would prove nothing.
    ASSERT_GT(good.size(), 256);
    const auto none = runUnderFileSizeLimit(256, [&] { return TEmoticon::InstallPictures(data) == 0; });
    // The result is optional and must be checked before it is dereferenced.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(*none) << "a cut picture was counted";
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), good);
}

TEST_F(EmoticonTest, TableKeepsTheLowerSlotForARepeatedCodeAndEmptySlotsMatchNothing)
{
    EXPECT_EQ(TEmoticon::Code(0), QStringLiteral("(방긋)"));
    EXPECT_EQ(TEmoticon::Code(55), QStringLiteral("(우산)"));
    EXPECT_EQ(TEmoticon::Code(51), QStringLiteral("(별)"));
    // Slots 33 and 51 both hold this code, and the lookup gives the lower one. A picture from slot
    // 51 therefore shares its code with slot 33.
    EXPECT_EQ(TEmoticon::FindCode(QStringLiteral("(별)")), 33);
    EXPECT_EQ(TEmoticon::FindCode(QStringLiteral("(없음)")), -1);
    // Empty slots such as 56 have an empty code, so a plain comparison would match them here; an
    // empty search must give -1 instead.
    EXPECT_EQ(TEmoticon::FindCode(QString()), -1);
    EXPECT_TRUE(TEmoticon::Code(56).isEmpty());
    EXPECT_TRUE(TEmoticon::Code(100).isEmpty());
}

TEST_F(EmoticonTest, InstalledPicturesAre22By22With24BitsPerPixel)
{
    for (int slot : {0, 33, 51, 55}) {
        QFile file(TEmoticon::PictureFile(slot, data));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << slot;
        const QByteArray bmp = file.readAll();
        ASSERT_GE(bmp.size(), 30);
        EXPECT_EQ(bmp.left(2), QByteArray("BM"));
        // Just the low byte of each little endian field is compared, which is enough for values as
        // small as 22 and 24.
        EXPECT_EQ(quint8(bmp[18]), 22); // width, little endian
        EXPECT_EQ(quint8(bmp[22]), 22); // height
        EXPECT_EQ(quint8(bmp[28]), 24); // bits per pixel
    }
    EXPECT_FALSE(QFile::exists(TEmoticon::PictureFile(56, data)));
}

TEST_F(EmoticonTest, CodesBecomePicturesInPlaceAndConvertBackUnchanged)
{
    struct Case
    {
        const char *text;
        QStringList pieces;
    };
    // Covers equal codes side by side, a code held by two slots, codes without text between them,
    // brackets that form no known code and stay text, and a line break that becomes a new block.
    const Case cases[] = {
        {"안녕(방긋)(방긋)하세요", {"안녕", "#0", "#0", "하세요"}},
        {"(별) 그리고 (별)", {"#33", " 그리고 ", "#33"}},
        {"(하하)(우산)", {"#1", "#55"}},
        {"(방긋 (없음) )(", {"(방긋 (없음) )("}},
        {"첫줄(해)\r\n둘째(달)", {"첫줄", "#43", "\\n", "둘째", "#34"}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        view.clear();
        TEmoticon::CodesToPictures(&view, &view, text, data);
        EXPECT_EQ(Pieces(view.document()), c.pieces) << c.text;
        // The text must come back exactly, including the CR LF pair that the document itself holds
        // just as a block boundary.
        EXPECT_EQ(TEmoticon::PicturesToCodes(view.document()), text) << c.text;
    }
}

TEST_F(EmoticonTest, CaretEndsBehindTheInsertedContentWithTheAttributeFormat)
{
    QTextEdit attributes;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    attributes.setCurrentCharFormat(bold);
    view.setPlainText(QStringLiteral("AB"));
    QTextCursor cursor = view.textCursor();
    // The caret stands between A and B, so the test can tell insertion at the caret from appending
    // at the end.
    cursor.setPosition(1);
    view.setTextCursor(cursor);

    TEmoticon::CodesToPictures(&view, &attributes, QStringLiteral("x(방긋)"), data);
    EXPECT_EQ(view.textCursor().position(), 3); // "A", "x", picture
    EXPECT_EQ(Pieces(view.document()), (QStringList{"A", "x", "#0", "B"}));
    QTextCursor probe(view.document());
    // A cursor's charFormat describes the character before it, so position 2 reads the format of
    // the inserted x, which must come from the attributes edit and not from the view.
    probe.setPosition(2);
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(EmoticonTest, MissingPicturesLeaveTheCodesReadable)
{
    ASSERT_TRUE(QFile::remove(TEmoticon::PictureFile(0, data)));
    TEmoticon::CodesToPictures(&view, &view, QStringLiteral("a(방긋)b(하하)c"), data);
    // The code without a picture stays text and joins its neighbours in one fragment, while the
    // code after it still becomes a picture.
    EXPECT_EQ(Pieces(view.document()), (QStringList{"a(방긋)b", "#1", "c"}));
    EXPECT_EQ(TEmoticon::PicturesToCodes(view.document()), QStringLiteral("a(방긋)b(하하)c"));
}

TEST_F(EmoticonTest, InsertByCodeTakesOnlyKnownCodesWithPictures)
{
    view.setPlainText(QStringLiteral("ab"));
    view.moveCursor(QTextCursor::End);
    EXPECT_TRUE(TEmoticon::InsertEmoticonByCode(&view, QStringLiteral("(별)"), data));
    EXPECT_FALSE(TEmoticon::InsertEmoticonByCode(&view, QStringLiteral("(없음)"), data));
    // The brackets are part of the code, so the bare word is not recognised.
    EXPECT_FALSE(TEmoticon::InsertEmoticonByCode(&view, QStringLiteral("별"), data));
    ASSERT_TRUE(QFile::remove(TEmoticon::PictureFile(1, data)));
    EXPECT_FALSE(TEmoticon::InsertEmoticonByCode(&view, QStringLiteral("(하하)"), data));
    // The three refused insertions must have left nothing behind in the document.
    EXPECT_EQ(Pieces(view.document()), (QStringList{"ab", "#33"}));
}

TEST_F(EmoticonTest, NewLineOnlyAfterExistingContentAndForeignPicturesVanish)
{
    // In an empty document this adds no line, so the text below starts in the first block. The
    // second call finds content and does add one.
    TEmoticon::BeginNewLine(&view);
    TEmoticon::CodesToPictures(&view, &view, QStringLiteral("one"), data);
    TEmoticon::BeginNewLine(&view);
    TEmoticon::CodesToPictures(&view, &view, QStringLiteral("two"), data);
    QTextCursor cursor = view.textCursor();
    QTextImageFormat foreign;
    foreign.setName(QStringLiteral("picture.png"));
    cursor.insertImage(foreign);
    view.setTextCursor(cursor);

    // A picture that is not an emoticon has no code and is left out, so nothing follows the second
    // line.
    EXPECT_EQ(TEmoticon::PicturesToCodes(view.document()), QStringLiteral("one\r\ntwo"));
    QPlainTextEdit target;
    target.setPlainText(QStringLiteral("old"));
    TEmoticon::PicturesToCodes(&view, &target);
    // The target's old text is replaced, not extended. The break reads as a single line feed here
    // because the edit stores it as a block boundary.
    EXPECT_EQ(target.toPlainText(), QStringLiteral("one\ntwo"));
}

} // namespace
