// The chat window's drawing pad: the drawing's wire form against bytes written out by hand, the
// pen on the pad, the tools, sending to the participants and showing what arrives.
#include "ConversationFixture.h"

#include "conversations/FontToolBar.h"
#include "conversations/InkChat.h"
#include "conversations/uDialogFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/Rtf.h"
#include "fakes/FileSizeLimit.h"
#include "protocol/CommonClassLite.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A 1 x 1 red picture as the picture text: "{\rtf1 {\pict\dibitmap ", the 40-byte information
// header (size 40, width 1, height 1, 1 plane, 24 bits, no compression, 4 bytes of bits, no
// resolution, no colour table), the one row (blue, green, red, padding to 4 bytes), " }}".
const QByteArray RedDot = "{\\rtf1 {\\pict\\dibitmap "
                          "28000000"
                          "01000000"
                          "01000000"
                          "0100"
                          "1800"
                          "00000000"
                          "04000000"
                          "00000000"
                          "00000000"
                          "00000000"
                          "00000000"
                          "0000ff00"
                          " }}";

// The same header claiming a 64 x 64 picture while only one row of 4 bytes follows.
QByteArray LyingDot()
{
    QByteArray text = RedDot;
    text.replace(23 + 8, 16, "4000000040000000");
    return text;
}

// Rich text that decompresses beyond the bound; compressed once for all tests.
const QByteArray &Bomb()
{
    static const QByteArray bomb = [] {
        QByteArray text(inkchat::MaxDrawingText + 1024, '0');
        text.prepend("{\\rtf1 {\\pict\\dibitmap ");
        return TCommonClassLite::CompressString(text);
    }();
    return bomb;
}

int ImagesIn(const QTextDocument *document)
{
    int images = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat() &&
                it.fragment().charFormat().toImageFormat().name() != QStringLiteral("dot"))
                ++images;
    return images;
}

} // namespace

TEST(InkWireForm, PictureTextAndItsCompressionMatchTheBytesByHand)
{
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(QColor(255, 0, 0));
    EXPECT_EQ(TFrm_Dialog::PictureToRtf(dot), RedDot);
    EXPECT_EQ(RedDot.size(), 23 + 2 * (40 + 4) + 3);

    const QByteArray wire = inkchat::EncodeDrawing(dot);
    EXPECT_TRUE(wire.startsWith("BZh9")); // bzip2 at the largest block size
    EXPECT_EQ(TCommonClassLite::DecompressString(wire), RedDot);

    // What a peer wrote by hand reads back as a picture with its pixel.
    QByteArray rtf;
    ASSERT_EQ(inkchat::DecodeDrawing(TCommonClassLite::CompressString(RedDot), rtf), inkchat::Received::Drawing);
    QTextDocument document;
    QTextCursor cursor(&document);
    ASSERT_TRUE(Rtf::Read(cursor, rtf).Rich);
    ASSERT_EQ(ImagesIn(&document), 1);
}

TEST(InkWireForm, ReceivedDataIsReadWithinBounds)
{
    const struct
    {
        const char *what;
        QByteArray data;
        inkchat::Received expected;
        QByteArray rtf;
    } cases[] = {
        {"nothing", QByteArray(), inkchat::Received::Empty, QByteArray()},
        {"compressed drawing", TCommonClassLite::CompressString(RedDot), inkchat::Received::Drawing, RedDot},
        {"uncompressed drawing (compression failed)", RedDot, inkchat::Received::Drawing, RedDot},
        {"neither drawing nor rich text", QByteArray("\x01\x02garbage", 9), inkchat::Received::Garbage, QByteArray()},
        {"damaged stream", TCommonClassLite::CompressString(RedDot).left(30), inkchat::Received::Garbage, QByteArray()},
        {"bomb beyond the bound", Bomb(), inkchat::Received::Garbage, QByteArray()},
    };
    for (const auto &c : cases) {
        QByteArray rtf = "stale";
        EXPECT_EQ(inkchat::DecodeDrawing(c.data, rtf), c.expected) << c.what;
        EXPECT_EQ(rtf, c.rtf) << c.what;
    }
}

class InkChatTest : public ConversationFixture
{
protected:
    // A group window in session S1 with lee and park, in ink mode.
    TFrm_Dialog *OpenGroup()
    {
        auto *d = new TFrm_Dialog(nullptr, context, false, false);
        d->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
        d->RequestERS(QStringLiteral("127.1.35.1"));
        d->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
        d->ReceiveSMB("S1", Person("park", QStringLiteral("박민수")));
        d->MBImg_InkModeClick();
        main.Calls.clear();
        history.Calls.clear();
        return d;
    }
    static QRgb Pixel(const TFrm_Dialog *d, int x, int y) { return d->Ink->ImgInkChat->Bitmap.pixel(x, y); }
    static void Press(TFrm_Dialog *d, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mousePress(d->Ink->ImgInkChat, Qt::LeftButton, keys, at);
        QTest::mouseRelease(d->Ink->ImgInkChat, Qt::LeftButton, keys, at);
    }
    static QByteArray Drawing()
    {
        QImage picture(QSize(3, 2), QImage::Format_RGB32);
        picture.fill(Qt::red);
        return inkchat::EncodeDrawing(picture);
    }
    static QString ViewText(const TFrm_Dialog *d) { return d->MRedt_View->document()->toPlainText(); }
};

TEST_F(InkChatTest, ModesSwapTheToolsAndTheInput)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    TInkChat *ink = d->Ink;
    EXPECT_TRUE(ink->InkMode);
    EXPECT_TRUE(d->MImg_Send->isEnabled());
    EXPECT_FALSE(d->FontBar->isVisible());
    EXPECT_FALSE(d->findChild<QWidget *>(QStringLiteral("MImg_Emoticon"))->isVisible());
    EXPECT_TRUE(ink->InkTools->isVisible());
    EXPECT_TRUE(ink->pnlInkChanMain->isVisible());
    EXPECT_FALSE(d->MREdt_Contents->isVisible());
    EXPECT_EQ(ink->PnlInkParent->geometry(), QRect(5, 5, 200, 50));
    EXPECT_EQ(ink->PnlInkParent_Load->size(), QSize(200, 50));
    EXPECT_EQ(TInkChat::Look(ink->MImg_Brush[0]), QStringLiteral("hover"));
    EXPECT_EQ(ink->ImgInkChat->PenWidth, 2);

    // The drawing stays while the text input is used.
    Press(d, QPoint(10, 10));
    d->MBimg_TextModeClick();
    EXPECT_FALSE(ink->InkMode);
    EXPECT_FALSE(d->MImg_Send->isEnabled()); // the input is empty
    EXPECT_TRUE(d->FontBar->isVisible());
    EXPECT_FALSE(ink->InkTools->isVisible());
    EXPECT_TRUE(d->MREdt_Contents->isVisible());
    EXPECT_EQ(d->Pnl_Bottom->maximumHeight(), 90);
    d->MBImg_InkModeClick();
    EXPECT_TRUE(ink->ImgInkChat->Dirty);
    EXPECT_EQ(Pixel(d, 10, 10), qRgb(0, 0, 0));
}

TEST_F(InkChatTest, PenPaintsDotsLinesAndShiftLines)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    TInkChat *ink = d->Ink;
    ink->BrushClick(inkchat::LargeBrush);
    Press(d, QPoint(20, 10));
    // A 6 x 6 dot at the press point, nothing around it.
    for (int x = 20; x < 26; ++x)
        for (int y = 10; y < 16; ++y)
            ASSERT_EQ(Pixel(d, x, y), qRgb(0, 0, 0)) << x << "," << y;
    for (const QPoint outside : {QPoint(19, 12), QPoint(26, 12), QPoint(22, 9), QPoint(22, 16)})
        EXPECT_EQ(Pixel(d, outside.x(), outside.y()), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();
    EXPECT_TRUE(ink->ImgInkChat->Dirty);

    // Shift+press: a straight line from the pen (23, 13) to (100 + 3, 13).
    Press(d, QPoint(100, 10), Qt::ShiftModifier);
    EXPECT_EQ(Pixel(d, 60, 13), qRgb(0, 0, 0));
    EXPECT_EQ(Pixel(d, 60, 30), qRgb(255, 255, 255));
    // A move with the button held draws on from there.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 40), QPointF(100, 40), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(ink->ImgInkChat, &move);
    EXPECT_EQ(Pixel(d, 103, 30), qRgb(0, 0, 0));
}

TEST_F(InkChatTest, ShiftLinesAloneLeaveThePadCleanSoNothingIsSent)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    Press(d, QPoint(50, 20), Qt::ShiftModifier);
    EXPECT_FALSE(d->Ink->ImgInkChat->Dirty);
    d->Btn_SendClick();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("보내려는 내용이 없습니다.")});
    EXPECT_TRUE(main.Matching(QStringLiteral("SendINK")).isEmpty());
    EXPECT_EQ(Pixel(d, 30, 20), qRgb(255, 255, 255)); // and the pad is cleared
}

TEST_F(InkChatTest, EraserBrushesColoursAndTheirLooks)
{
    TFrm_Dialog *d = OpenGroup();
    TInkChat *ink = d->Ink;
    ink->PickColor = [](QColor &colour) {
        colour = QColor(0, 128, 0);
        return true;
    };
    ink->Mimg_Ink_ColorClick();
    EXPECT_EQ(ink->InkPenColor, QColor(0, 128, 0));
    EXPECT_EQ(ink->ImgInkChat->PenColor, QColor(0, 128, 0));

    ink->MBImg_EraseClick();
    EXPECT_TRUE(ink->EraserOn);
    EXPECT_EQ(ink->ImgInkChat->PenColor, QColor(Qt::white));
    EXPECT_EQ(TInkChat::Look(ink->MBImg_Erase), QStringLiteral("hover"));
    for (QPushButton *brush : ink->MImg_Brush)
        EXPECT_EQ(TInkChat::Look(brush), QStringLiteral("normal"));

    // A brush paints in the pen colour again, while the eraser still counts as on.
    ink->BrushClick(inkchat::MiddleBrush);
    EXPECT_EQ(ink->ImgInkChat->PenWidth, 4);
    EXPECT_EQ(ink->ImgInkChat->PenColor, QColor(0, 128, 0));
    EXPECT_EQ(TInkChat::Look(ink->MImg_Brush[1]), QStringLiteral("hover"));
    EXPECT_EQ(TInkChat::Look(ink->MBImg_Erase), QStringLiteral("normal"));
    EXPECT_TRUE(ink->EraserOn);
    // So its next click switches it off, and the pen keeps its colour.
    ink->MBImg_EraseClick();
    EXPECT_FALSE(ink->EraserOn);
    EXPECT_EQ(ink->ImgInkChat->PenColor, QColor(0, 128, 0));

    // A text colour ends erasing without touching the pen.
    ink->MBImg_EraseClick();
    d->MBimg_TextModeClick();
    d->FontBar->PickColor = [](QColor &colour) {
        colour = Qt::blue;
        return true;
    };
    d->FontBar->ColorClick();
    EXPECT_FALSE(ink->EraserOn);
    EXPECT_EQ(TInkChat::Look(ink->MBImg_Erase), QStringLiteral("normal"));
    EXPECT_EQ(ink->ImgInkChat->PenColor, QColor(Qt::white));
}

TEST_F(InkChatTest, ClearAllAsksLoadFillsThePadAndSaveWritesABitmap)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    TInkChat *ink = d->Ink;
    Press(d, QPoint(10, 10));
    answers = {QMessageBox::No};
    ink->Mimg_AllClearClick();
    EXPECT_EQ(questions, QStringList{QStringLiteral("입력하신 잉크 대화 내용을 전부 지우시겠습니까?")});
    EXPECT_TRUE(ink->ImgInkChat->Dirty);
    EXPECT_EQ(Pixel(d, 10, 10), qRgb(0, 0, 0));
    answers = {QMessageBox::Yes};
    ink->Mimg_AllClearClick();
    EXPECT_FALSE(ink->ImgInkChat->Dirty);
    EXPECT_EQ(Pixel(d, 10, 10), qRgb(255, 255, 255));

    // A 20 x 5 picture, left half red and right half blue, fills the whole pad.
    QTemporaryDir dir;
    QImage picture(20, 5, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 5; ++y)
            picture.setPixel(x, y, qRgb(255, 0, 0));
    const QString png = dir.filePath(QStringLiteral("two.png"));
    ASSERT_TRUE(picture.save(png));
    ink->ChooseOpenFile = [&] {
        return png;
    };
    ink->Mimg_img_LoadClick();
    EXPECT_TRUE(ink->ImgInkChat->Dirty);
    EXPECT_EQ(Pixel(d, 2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(d, 60, 48), qRgb(255, 0, 0));
    EXPECT_EQ(Pixel(d, 140, 2), qRgb(0, 0, 255));
    EXPECT_EQ(Pixel(d, 198, 48), qRgb(0, 0, 255));

    // A file that is no picture changes nothing.
    ink->ClearInk();
    EXPECT_FALSE(ink->LoadPicture(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_FALSE(ink->ImgInkChat->Dirty);

    ink->LoadPicture(png);
    const QString bmp = dir.filePath(QStringLiteral("pad.bmp"));
    ink->ChooseSaveFile = [&] {
        return bmp;
    };
    ink->Mimg_img_SaveClick();
    QFile saved(bmp);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.read(2) == "BM");
    const QImage back(bmp);
    EXPECT_EQ(back.size(), QSize(200, 50));
    EXPECT_EQ(back.pixel(198, 48), qRgb(0, 0, 255));
}

// A picture that cannot be written whole (a full disk, a file-size limit) leaves the file the
// person chose as it was.
TEST_F(InkChatTest, APictureThatCannotBeWrittenWholeLeavesTheChosenFileAsItWas)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    Press(d, QPoint(10, 10));
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("pad.bmp"));
    const QByteArray good = "BM a picture saved before";
    {
        QFile old(bmp);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(good);
    }
    d->Ink->ChooseSaveFile = [&] {
        return bmp;
    };
    const auto done = runUnderFileSizeLimit(1024, [&] {
        d->Ink->Mimg_img_SaveClick();
        return true;
    });
    ASSERT_TRUE(done.has_value());
    QFile kept(bmp);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
}

TEST_F(InkChatTest, SendGoesToEveryParticipantOrTheWhisperTargetAndTheSender)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    Press(d, QPoint(0, 0));
    const QImage drawn = d->Ink->ImgInkChat->Bitmap;
    const QString before = ViewText(d);
    d->Btn_SendClick();
    ASSERT_EQ(main.Matching(QStringLiteral("SendINK")), QStringList{QStringLiteral("SendINK 0 lee,park,kim 2  S1 ") +
                                                                    QString::number(main.SentInk.value(0).size())});
    EXPECT_EQ(TCommonClassLite::DecompressString(main.SentInk[0]), TFrm_Dialog::PictureToRtf(drawn));
    EXPECT_FALSE(d->Ink->ImgInkChat->Dirty);
    EXPECT_EQ(Pixel(d, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(ViewText(d), before); // shown when the server hands it back

    d->Cb_Man2Man->setCurrentIndex(2);
    Press(d, QPoint(0, 0));
    d->Btn_SendClick();
    EXPECT_TRUE(main.Matching(QStringLiteral("SendINK 10 park,kim 2  S1 ")).size() == 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(InkChatTest, ReceivedDrawingsShowUnderOneHeaderPerSenderAndAreStored)
{
    TFrm_Dialog *d = OpenGroup();
    d->show();
    const int flashes = d->FlashCount;
    d->ReceiveINK("0", "lee", Drawing(), "S1", "lee,park,kim");
    d->ReceiveINK("0", "lee", Drawing(), "S1", "lee,park,kim");
    d->ReceiveINK("10", "kim", Drawing(), "S1", "park,kim");
    d->ReceiveINK("0", "lee", Drawing(), "OTHER", "lee,park,kim");
    const QString view = ViewText(d);
    EXPECT_EQ(view.count(QStringLiteral("이영희")), 1) << view.toStdString();
    EXPECT_EQ(view.count(QStringLiteral("김철수")), 1) << view.toStdString();
    EXPECT_LT(view.indexOf(QStringLiteral("이영희")), view.indexOf(QStringLiteral("김철수")));
    EXPECT_EQ(ImagesIn(d->MRedt_View->document()), 3);
    EXPECT_EQ(d->LastSenderId, "kim");
    EXPECT_EQ(d->FlashCount, flashes);
    const QStringList stored = history.Calls.filter(QRegularExpression(QStringLiteral("^SaveInDialog(Temp)? S1 ")));
    ASSERT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("SaveInDialog S1 lee I {\\rtf1 {\\pict\\dibitmap 28000000")))
        << stored[0].toStdString();
    EXPECT_TRUE(stored[2].startsWith(QStringLiteral("SaveInDialog S1 kim I ")));

    // Empty data shows the header and marker only and stores nothing; other codes store an
    // empty drawing.
    history.Calls.clear();
    d->ReceiveINK("0", "park", QByteArray(), "S1", "lee,park,kim");
    EXPECT_TRUE(history.Calls.filter(QStringLiteral("SaveInDialog")).isEmpty());
    EXPECT_EQ(ImagesIn(d->MRedt_View->document()), 3);
    d->ReceiveINK("7", "park", Drawing(), "S1", "lee,park,kim");
    EXPECT_EQ(history.Calls.filter(QStringLiteral("SaveInDialog S1 park I  ")).size(), 1);
    EXPECT_EQ(ImagesIn(d->MRedt_View->document()), 3);
}

// The line's marker stands beside the drawing's top, as beside a text's first line: at the
// drawing's foot it looked like an empty line under it, and in a view too narrow for both the
// drawing went down to a line of its own, leaving the marker alone above it. A view too narrow
// scrolls to the rest of the drawing.
TEST_F(InkChatTest, AReceivedDrawingsMarkerStandsBesideItsTop)
{
    auto *pair = new TFrm_Dialog(nullptr, context, false, false);
    pair->ChangeSession(Person("lee", QStringLiteral("이영희")), "S1");
    pair->RequestERS(QStringLiteral("127.1.35.1"));
    pair->ReceiveERS("10", "S1", Person("kim", QStringLiteral("김철수")));
    // The two at their own sizes: the group's view is narrower than marker and drawing.
    for (TFrm_Dialog *d : {pair, OpenGroup()}) {
        SCOPED_TRACE(d->SessionMembers.size());
        d->show();
        QImage pad(inkchat::PadWidth, inkchat::PadHeight, QImage::Format_RGB32);
        pad.fill(Qt::red);
        d->ReceiveINK("0", "lee", inkchat::EncodeDrawing(pad), "S1", "lee,park,kim");
        QWidget *viewport = d->MRedt_View->viewport();
        const QImage shown = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Where the marker (the fake main window's blue square) and the drawing are drawn.
        QRect marker, drawing;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb pixel = shown.pixel(x, y);
                if (pixel == qRgb(0, 0, 255))
                    marker |= QRect(x, y, 1, 1);
                else if (pixel == qRgb(255, 0, 0))
                    drawing |= QRect(x, y, 1, 1);
            }
        ASSERT_EQ(marker.size(), QSize(9, 9));
        ASSERT_EQ(drawing.height(), inkchat::PadHeight);
        EXPECT_LT(marker.right(), drawing.left());
        EXPECT_NEAR(marker.top(), drawing.top(), 2)
            << "marker at y " << marker.top() << ", drawing from y " << drawing.top() << " to " << drawing.bottom();
        const int hidden = inkchat::PadWidth - drawing.width();
        EXPECT_GE(d->MRedt_View->horizontalScrollBar()->maximum(), hidden) << "view " << viewport->width();
    }
}

TEST_F(InkChatTest, BombsGarbageAndLyingBitmapsShowNothing)
{
    TFrm_Dialog *d = OpenGroup();
    const QString before = ViewText(d);
    for (const QByteArray &data :
         {Bomb(), QByteArray("\x42\x5a\x68\x39\x00\xff", 6), QByteArray("plain")}) {
        d->ReceiveINK("0", "lee", data, "S1", "lee,park,kim");
        EXPECT_EQ(ViewText(d), before);
        EXPECT_TRUE(history.Calls.filter(QStringLiteral("SaveInDialog")).isEmpty());
    }
    d->ReceiveINK("0", "lee", TCommonClassLite::CompressString(LyingDot()), "S1", "lee,park,kim");
    EXPECT_EQ(ImagesIn(d->MRedt_View->document()), 0);
    // A stranger's drawing is not shown either.
    d->ReceiveINK("0", "choi", Drawing(), "S1", "lee,park,kim,choi");
    EXPECT_EQ(ImagesIn(d->MRedt_View->document()), 0);
}
