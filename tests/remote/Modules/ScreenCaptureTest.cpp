// The host's band encoder on a scripted desktop: layout, frames in band order, the picture a
// viewer decodes from them and from "init", the unreadable-desktop notice, and pointer records.

#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtScalars.h"
#include "remote/Modules/ScreenDecoder.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Feeds a scripted desktop to the capture, parses the records it returns and decodes them as a
// viewer would, then compares the pictures. An empty text means there is nothing to send and
// parses to null. CaptureFrame has to run before FrameChanges can report a band and before there
// is an encoder to inspect. A picture of several bands needs several captures, as the changed
// bands go out one a frame. The pointer has its own pair of calls, ReadPointer and then
// PointerChanges.
std::unique_ptr<TRmtRecord> parse(const QByteArray &text)
{
    return text.isEmpty() ? nullptr : TRmtRecord::FromCode(text);
}

// Screen rows of the band items of a frame, from their offsets in the bottom-up picture.
QList<int> bandsOf(TRmtRecord &frame, const TRmtBandLayout &layout)
{
    QList<int> bands;
    TRmtArray *items = frame.GetArray(QStringLiteral("scr"));
    for (qsizetype i = 0; i < items->GetCount(); ++i) {
        // An offset that matches no band adds nothing, so a misplaced item shows up as a shorter
        // list.
        const std::int64_t at = items->GetRecord(i)->GetInteger(QStringLiteral("at"));
        for (int band = 0; band < layout.BandCount; ++band)
            if (layout.BandOffset(band) == at)
                bands.append(band);
    }
    return bands;
}

// The box and the text keep the picture from being one flat colour, so bands put in the wrong
// place would show in the comparison.
QImage desktop(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    QPainter painter(&image);
    painter.fillRect(5, 5, 20, 10, qRgb(250, 250, 250));
    painter.drawText(10, 30, QStringLiteral("Orlin"));
    return image;
}

// The temporary painter ends with the statement, so the drawing is finished before the next
// capture reads the frame.
void draw(QImage &frame, const QRect &rect, QRgb colour)
{
    QPainter(&frame).fillRect(rect, colour);
}

} // namespace

TEST(ScreenLayout, BandsAndFormats)
{
    TRmtEncoderSettings full;
    // The width of 1366 is rounded up to 1376 pixels, which at 4 bytes each give the row size of
    // 5504.
    const TRmtBandLayout hd = TRmtBandLayout::Compute(32, QRect(0, 0, 1366, 768), full);
    EXPECT_EQ(hd.Width, 1376);
    EXPECT_EQ(hd.RowSize, 5504);
    EXPECT_EQ(hd.BandCount, 1) << "blocks 1 and no size limit: one band";

    EXPECT_EQ(TRmtBandLayout::Compute(24, QRect(0, 0, 64, 8), full).Bytes, 2);
    TRmtEncoderSettings limited;
    limited.ColourLimit = 1;
    EXPECT_EQ(TRmtBandLayout::Compute(32, QRect(0, 0, 64, 8), limited).Bytes, 1);

    TRmtEncoderSettings bySize;
    // Room for 100 whole rows, as the 7 spare bytes cannot hold another. The 768 rows then make
    // seven bands of 100 and a last one of 68.
    bySize.SizeLimit = 5504 * 100 + 7;
    const TRmtBandLayout sized = TRmtBandLayout::Compute(32, QRect(0, 0, 1366, 768), bySize);
    EXPECT_EQ(sized.BandRows, 100);
    EXPECT_EQ(sized.BandCount, 8);
    EXPECT_EQ(sized.LastRows, 68);
    EXPECT_EQ(sized.TotalSize, 5504 * 768);
    // The picture is stored bottom up, so the last band starts at 0 and band 0 starts after the
    // 668 rows below it.
    EXPECT_EQ(sized.BandOffset(7), 0);
    EXPECT_EQ(sized.BandOffset(0), 5504 * 668);

    // 4-bit rows hold two pixels a byte and carry no padding: regions widen to whole bytes of 8.
    TRmtEncoderSettings region;
    region.ColourLimit = 0;
    region.FullScreen = false;
    region.Region = QRect(7, 0, 100, 8);
    EXPECT_EQ(TRmtBandLayout::Compute(32, QRect(0, 0, 256, 8), region).Width, 104);
}

TEST(ScreenCapture, RegionsWidenToMultiplesOfFour)
{
    // No frame source is needed, as the test reads nothing but settings.
    TRmtScreenCapture capture(nullptr);
    // The extra pixels go to the left where there is room: 10 with a width of 101 becomes 7 with
    // 104, and the right edge stays at 111. From 1 the same move would pass 0, so the left edge
    // stays and the region grows to the right.
    const struct
    {
        int left, width, wantLeft, wantWidth;
    } cases[] = {{10, 101, 7, 104}, {1, 101, 1, 104}, {0, 64, 0, 64}};
    for (const auto &c : cases) {
        capture.SetRegion(QRect(c.left, 5, c.width, 20));
        EXPECT_FALSE(capture.Settings().FullScreen);
        EXPECT_EQ(capture.Settings().Region, QRect(c.wantLeft, 5, c.wantWidth, 20)) << c.left << " " << c.width;
    }
}

TEST(ScreenCapture, BandsArriveInOrderAndDecodeToTheScreen)
{
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop(60, 48));
    TRmtScreenCapture capture(source);
    // 48 rows in 3 blocks give bands of 16 rows, on which the rectangles drawn later rely.
    capture.SetBlocks(3);
    TRmtScreenDecoder viewer;

    capture.CaptureFrame();
    auto *encoder = dynamic_cast<TRmtGDIScreenEncoder *>(capture.Encoder());
    ASSERT_NE(encoder, nullptr);
    const TRmtBandLayout layout = encoder->Layout();
    EXPECT_EQ(layout.Width, 64);
    EXPECT_EQ(layout.BandCount, 3);

    auto first = parse(capture.FrameChanges());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->GetNull(QStringLiteral("res"))) << "a new layout starts with the format";
    EXPECT_EQ(bandsOf(*first, layout), QList<int>{0});
    viewer.Decode(first.get());
    for (int band : {1, 2}) {
        capture.CaptureFrame();
        auto frame = parse(capture.FrameChanges());
        ASSERT_TRUE(frame);
        EXPECT_TRUE(frame->GetNull(QStringLiteral("res")));
        EXPECT_EQ(bandsOf(*frame, layout), QList<int>{band});
        viewer.Decode(frame.get());
    }
    capture.CaptureFrame();
    EXPECT_TRUE(capture.FrameChanges().isEmpty()) << "nothing changed";

    // Three changed bands: one a frame, in band order.
    draw(source->frame(), QRect(40, 2, 8, 3), qRgb(255, 0, 0));
    draw(source->frame(), QRect(1, 20, 8, 3), qRgb(0, 255, 0));
    draw(source->frame(), QRect(30, 40, 8, 3), qRgb(0, 0, 255));
    for (int band : {0, 1, 2}) {
        capture.CaptureFrame();
        auto frame = parse(capture.FrameChanges());
        ASSERT_TRUE(frame);
        EXPECT_EQ(bandsOf(*frame, layout), QList<int>{band});
        viewer.Decode(frame.get());
    }
    const QImage shown = viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32);
    // The decoded picture is 64 pixels wide because of the rounding, so the padding is cut off
    // before it is compared with the 60-pixel desktop.
    EXPECT_EQ(shown.copy(0, 0, 60, 48), source->frame());

    // "init" gives a new viewer the same picture, pixel for pixel.
    TRmtScreenDecoder late;
    auto init = parse(capture.FullFrame());
    ASSERT_TRUE(init);
    late.Decode(init.get());
    EXPECT_EQ(late.Image()->Picture().convertToFormat(QImage::Format_RGB32), shown);
}

TEST(ScreenCapture, SizeLimitAndLowColourFormats)
{
    const struct
    {
        // The first size limit holds ten rows of 64 pixels at 4 bytes, so 40 rows take four bands.
        // The other cases have no limit or one larger than the picture, and fit in one band.
        int colourLimit, sizeLimit, bytes;
    } cases[] = {{4, 64 * 4 * 10, 4}, {2, 0, 2}, {1, 100000, 1}, {0, 100000, 0}};
    for (const auto &c : cases) {
        auto source = std::make_shared<platform::ScriptedFrameSource>(desktop(64, 40));
        TRmtScreenCapture capture(source);
        capture.SetColourLimit(c.colourLimit);
        capture.SetSizeLimit(c.sizeLimit);
        TRmtScreenDecoder viewer;
        TRmtScreenDecoder reference;
        // Six captures are more than the four bands need, so the viewer has the whole picture by
        // the end.
        for (int frame = 0; frame < 6; ++frame) {
            capture.CaptureFrame();
            if (auto record = parse(capture.FrameChanges()))
                viewer.Decode(record.get());
        }
        auto *encoder = dynamic_cast<TRmtGDIScreenEncoder *>(capture.Encoder());
        ASSERT_NE(encoder, nullptr);
        EXPECT_EQ(encoder->Layout().Bytes, c.bytes);
        auto init = parse(capture.FullFrame());
        reference.Decode(init.get());
        EXPECT_EQ(viewer.Bytes(), c.bytes);
        ASSERT_NE(viewer.Image(), nullptr);
        // Low-colour pixels no longer equal the desktop's, so the raw bytes are compared with
        // those of a viewer started from the full frame, which has the same pixel format.
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char *>(viewer.Image()->Pixels()), viewer.Image()->ImageSize()),
            QByteArray(reinterpret_cast<const char *>(reference.Image()->Pixels()), reference.Image()->ImageSize()))
            << "limit " << c.colourLimit;
    }
}

TEST(ScreenCapture, UnreadableDesktopSendsFullRefreshesUntilItReadsAgain)
{
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop(64, 40));
    TRmtScreenCapture capture(source);
    capture.CaptureFrame();
    source->setReadable(false);
    // Two rounds show that the full refresh repeats on each capture while the desktop cannot be
    // read, and is not sent just once.
    for (int i = 0; i < 2; ++i) {
        capture.CaptureFrame();
        auto frame = parse(capture.FrameChanges());
        ASSERT_TRUE(frame);
        EXPECT_FALSE(frame->GetNull(QStringLiteral("res")));
    }
    EXPECT_FALSE(capture.Encoder()->InputDesktop());
    source->setReadable(true);
    // The first readable frame carries the format again, so the viewer starts afresh after the
    // notice. The capture after it finds nothing to send.
    capture.CaptureFrame();
    auto back = parse(capture.FrameChanges());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->GetNull(QStringLiteral("res")));
    capture.CaptureFrame();
    EXPECT_TRUE(capture.FrameChanges().isEmpty());
}

TEST(ScreenCapture, SettingsDropTheEncoderOnlyWhenTheyChange)
{
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop(32, 16));
    TRmtScreenCapture capture(source);
    capture.CaptureFrame();
    TRmtAbstractScreenEncoder *encoder = capture.Encoder();
    // Both calls repeat values already in force, so the encoder must stay the same object.
    capture.SetBlocks(1);
    capture.SetEncoderClassName(QString());
    EXPECT_EQ(capture.Encoder(), encoder);
    // A real change drops the encoder, so the pointer saved above must not be used from here on.
    // The next CaptureFrame makes a new one.
    capture.SetBlocks(2);
    EXPECT_EQ(capture.Encoder(), nullptr);
    capture.SetEncoderClassName(QStringLiteral("No such encoder"));
    capture.CaptureFrame();
    EXPECT_NE(dynamic_cast<TRmtGDIScreenEncoder *>(capture.Encoder()), nullptr) << "falls back to the band encoder";
    EXPECT_FALSE(TRmtAbstractScreenEncoder::RegisterEncoder(QStringLiteral("Default (GDI)"), {}));
}

TEST(ScreenCapture, PointerRecords)
{
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop(64, 40));
    TRmtScreenCapture capture(source);
    // A reference into the source, so what is set through it is seen by the next ReadPointer.
    platform::FramePointer &pointer = source->pointer();
    pointer.position = QPoint(10, 12);
    pointer.name = QStringLiteral("fleur");
    pointer.serial = 1;
    capture.CaptureFrame(); // lays out the capture area

    capture.ReadPointer();
    auto stock = parse(capture.PointerChanges());
    ASSERT_TRUE(stock);
    EXPECT_EQ(stock->GetInteger(QStringLiteral("C")), 5);
    EXPECT_EQ(stock->GetInteger(QStringLiteral("X")), 10);
    EXPECT_TRUE(stock->GetBoolean(QStringLiteral("V")));
    EXPECT_TRUE(stock->GetNull(QStringLiteral("U")));
    capture.ReadPointer();
    EXPECT_TRUE(capture.PointerChanges().isEmpty()) << "nothing moved";

    // An application's own shape goes with its images, once per change of shape.
    pointer.name.clear();
    // The new serial marks a change of shape. With the name empty and an image given, the record
    // has a hot spot and an image stream in place of C.
    pointer.serial = 2;
    pointer.hotSpot = QPoint(3, 4);
    pointer.image = QImage(16, 16, QImage::Format_ARGB32);
    pointer.image.fill(qRgba(255, 0, 0, 255));
    // Gives the viewer's name and the place where it put the mouse. U names viewer1 while the
    // pointer is found at 20, 22; at 21, 22 it no longer matches and U is left out.
    capture.SetLastMouseInput(QStringLiteral("viewer1"), 20, 22);
    pointer.position = QPoint(20, 22);
    capture.ReadPointer();
    auto custom = parse(capture.PointerChanges());
    ASSERT_TRUE(custom);
    EXPECT_TRUE(custom->GetNull(QStringLiteral("C")));
    EXPECT_EQ(custom->GetInteger(QStringLiteral("HX")), 3);
    EXPECT_EQ(custom->GetInteger(QStringLiteral("HY")), 4);
    EXPECT_EQ(custom->GetValueType(QStringLiteral("I")), std::uint8_t(TRmtValueKind::ByteStream));
    EXPECT_EQ(custom->GetText(QStringLiteral("U")), QStringLiteral("viewer1"));
    pointer.position = QPoint(21, 22);
    capture.ReadPointer();
    auto moved = parse(capture.PointerChanges());
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->GetNull(QStringLiteral("HX"))) << "same shape, no images again";
    EXPECT_TRUE(moved->GetNull(QStringLiteral("U"))) << "moved by someone else";

    // The last change record left the hot spot out, but the full record has it, so it does not
    // rely on records sent before.
    auto full = parse(capture.FullPointer());
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->GetNull(QStringLiteral("HX")));
    EXPECT_FALSE(full->GetNull(QStringLiteral("V")));
}
