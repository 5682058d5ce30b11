// Capture of a real X server (run under Xvfb; skipped without DISPLAY): pictures drawn on the root
// window reach a viewer through both encoders, and damage reports limit the rows sent.

#include "remote/Modules/ScreenDecoder.h"
#include "remote/Modules/rmtMirageEncoder.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "X11TestPainter.h"

#include <set>

namespace {

// Reads the screen directly from the source, past the encoders, as the reference for what a viewer
// should show.
QImage screenNow(platform::FrameSource &source)
{
    QImage image(source.desktop().size(), QImage::Format_RGB32);
    EXPECT_TRUE(source.capture(source.desktop(), image.bits(), image.bytesPerLine()));
    return image;
}

// Null means that this capture had nothing to send, which the loops below use as their end.
std::unique_ptr<TRmtRecord> frame(TRmtScreenCapture &capture)
{
    capture.CaptureFrame();
    const QByteArray text = capture.FrameChanges();
    return text.isEmpty() ? nullptr : TRmtRecord::FromCode(text);
}

} // namespace

class X11Capture : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so the tests use source and painter
    // without checking them again.
    void SetUp() override
    {
        source = platform::createX11FrameSource();
        if (!source || !painter.ok())
            GTEST_SKIP() << "no X display";
    }
    X11TestPainter painter;
    std::shared_ptr<platform::FrameSource> source;
};

TEST_F(X11Capture, BandsReachTheViewerPixelForPixel)
{
    // The rectangle is larger than the usual screen and the server clips it, so the test starts
    // from a known black background.
    painter.fill(QRect(0, 0, 4000, 4000), 0x000000);
    painter.fill(QRect(30, 40, 200, 100), 0x3366CC);
    TRmtScreenCapture capture(source);
    capture.SetBlocks(4);
    TRmtScreenDecoder viewer;
    auto first = frame(capture);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->GetNull(QStringLiteral("res")));
    viewer.Decode(first.get());
    // One picture may take several records, so the viewer is fed until nothing is left. That ends
    // because nothing draws in the meantime.
    while (auto next = frame(capture))
        viewer.Decode(next.get());

    painter.fill(QRect(300, 10, 50, 300), 0xCC3300);
    while (auto next = frame(capture))
        viewer.Decode(next.get());
    const QImage screen = screenNow(*source);
    const QImage shown = viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32);
    // The viewer's picture is widened to a multiple of 16: a screen 1366 wide gives 1381 / 16 = 86
    // and so 1376, while 1280 stays 1280. The comparison below therefore cuts it back to the
    // screen.
    EXPECT_EQ(shown.width(), (screen.width() + 15) / 16 * 16);
    EXPECT_EQ(shown.copy(screen.rect()), screen);

    // A viewer that joins late has to reach the same picture from a single full record, the
    // padding columns included, which is why it is compared with shown and not with screen.
    TRmtScreenDecoder late;
    auto init = TRmtRecord::FromCode(capture.FullFrame());
    late.Decode(init.get());
    EXPECT_EQ(late.Image()->Picture().convertToFormat(QImage::Format_RGB32), shown);
    QImage snapshot = capture.SnapshotDesktop(false, QImage::Format_RGB32);
    EXPECT_EQ(snapshot, screen);
}

TEST_F(X11Capture, DamageLimitsTheRowsSent)
{
    ASSERT_TRUE(source->tracksChanges()) << "the server offers XDamage";
    TRmtScreenCapture capture(source);
    capture.SetEncoderClassName(QStringLiteral("Mirage Mirror Driver"));
    TRmtScreenDecoder viewer;
    auto first = frame(capture);
    ASSERT_NE(dynamic_cast<TRmtMirageScreenEncoder *>(capture.Encoder()), nullptr);
    ASSERT_TRUE(first);
    viewer.Decode(first.get());
    // What is left of the first picture is taken out beforehand, so that the rows counted later
    // come from the three rectangles alone.
    while (auto rest = frame(capture))
        viewer.Decode(rest.get());

    // These cover rows 5 to 7, 50 to 51 and 200 to 203, nine in all. QRect::bottom() is the last
    // row inside the rectangle, hence the <= in the loop.
    const QRect drawn[] = {QRect(10, 5, 40, 3), QRect(100, 50, 20, 2), QRect(7, 200, 33, 4)};
    std::set<int> expected;
    for (const QRect &rect : drawn) {
        painter.fill(rect, 0x11AA55);
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            expected.insert(y);
    }
    std::set<int> rows;
    QElapsedTimer waited;
    waited.start();
    const std::int64_t rowSize = 4 * std::int64_t(source->desktop().width());
    // The server reports damage in its own time and perhaps over several frames, so rows are
    // gathered until there are enough or three seconds have passed. The comparison after the loop
    // then catches a wrong row.
    while (rows.size() < expected.size() && waited.elapsed() < 3000) {
        auto changes = frame(capture);
        if (!changes)
            continue;
        EXPECT_TRUE(changes->GetNull(QStringLiteral("pu")));
        TRmtArray *at = changes->GetArray(QStringLiteral("at"));
        // The offsets count downwards from the top row, so they are zero or negative for whole
        // rows. With a width of 1280 a row has 5120 bytes, and -25600 gives (5119 + 25600) / 5120
        // = 5. An offset further along the same row, such as -25560, gives 5 too.
        for (qsizetype i = 0; i < at->GetCount(); ++i)
            rows.insert(int((rowSize - 1 - at->GetInteger(i)) / rowSize));
        viewer.Decode(changes.get());
    }
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32), screenNow(*source));
}

// A viewer's click replayed through XTest lands where the viewer put it, and the pointer record
// then names that viewer as the mover.
TEST_F(X11Capture, ReplayedMovesPlaceThePointerAndNameTheirViewer)
{
    std::shared_ptr<platform::InputSink> input = platform::createXTestInputSink();
    ASSERT_TRUE(input) << "the server offers XTest";
    TRmtScreenCapture capture(source, input);
    capture.EnsureEncoder();
    const QPoint target(source->primary().width() / 3, source->primary().height() / 4);
    capture.InjectMove(QStringLiteral("kim"), target.x(), target.y());
    platform::FramePointer pointer;
    QElapsedTimer waited;
    waited.start();
    // The server handles the replayed move in its own time, so the pointer is polled for up to two
    // seconds. The last reading stays in pointer for the check below.
    while (waited.elapsed() < 2000 && !(source->readPointer(pointer) && pointer.position == target)) {
    }
    EXPECT_EQ(pointer.position, target);
    capture.ReadPointer();
    const auto record = TRmtRecord::FromCode(capture.FullPointer());
    EXPECT_EQ(record->GetInteger(QStringLiteral("X")), target.x());
    EXPECT_EQ(record->GetText(QStringLiteral("U")), QStringLiteral("kim"));
}
