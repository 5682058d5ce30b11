// The host's screen path at full-HD size: a synthetic 1920 x 1080 32-bit desktop where 5% of the
// area changes each frame (alternately a window-like patch of text and a patch of noise), turned
// into screen-data records
//  1. by the band encoder, which compares the whole screen with what the viewers hold, and
//  2. by the changed-rows encoder, which compares only the rows the damage reports name,
// each against a plain copy of the changed region in the same run. The goal is 60 frames per
// second; the figures are frames per second, that rate over the goal, and the encoder's time over
// the copy's. Both viewers must end with the same picture as the desktop.

#include "BenchArguments.h"
#include "remote/Modules/ScreenDecoder.h"
#include "remote/Modules/rmtScreenCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr int Width = 1920, Height = 1080, Frames = 120;
constexpr double Goal = 60;
// 5% of the screen: 480 x 216 pixels.
constexpr int PatchWidth = 480, PatchHeight = 216;

QImage desktop()
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(0xFF3A6EA5);
    std::mt19937 random(3);
    const QRect windows[] = {{60, 40, 1100, 760}, {700, 300, 1000, 650}, {1300, 80, 560, 420}};
    for (const QRect &w : windows)
        for (int y = w.top(); y <= w.bottom(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = w.left(); x <= w.right(); ++x)
                line[x] = y < w.top() + 28 ? 0xFF0A246A
                                           : ((y / 2 + x / 7) % 5 == 0 && random() % 3 ? 0xFF000000 : 0xFFFFFFFF);
        }
    return image;
}

// Frame n's patch: text-like lines on white for even frames, noise for odd ones.
void paintPatch(QImage &image, int n, std::mt19937 &random)
{
    const int left = (n * 173) % (Width - PatchWidth), top = (n * 97) % (Height - PatchHeight);
    for (int y = top; y < top + PatchHeight; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = left; x < left + PatchWidth; ++x)
            line[x] = n % 2 ? 0xFF000000 | (random() & 0xFFFFFF)
                            : ((y % 16 < 12 && (x * 7 + y * 3 + n) % 5 == 0) ? 0xFF202020 : 0xFFFFFFFF);
    }
}

struct Run
{
    double seconds = 0;
    double copySeconds = 0;
    std::int64_t bytes = 0;
    bool samePicture = false;
};

Run run(const QString &encoder)
{
    auto source = std::make_shared<platform::ScriptedFrameSource>(desktop());
    source->setTracksChanges(true);
    TRmtScreenCapture capture(source);
    capture.SetEncoderClassName(encoder);
    TRmtScreenDecoder viewer;
    auto apply = [&] {
        const QByteArray text = capture.FrameChanges();
        if (!text.isEmpty())
            viewer.Decode(TRmtRecord::FromCode(text).get());
        return text.size();
    };
    capture.CaptureFrame();
    apply();

    std::mt19937 random(11);
    std::vector<std::uint8_t> copy(std::size_t(4) * PatchWidth * PatchHeight);
    Run result;
    QElapsedTimer timer;
    for (int n = 0; n < Frames; ++n) {
        paintPatch(source->frame(), n, random);
        const QRect patch((n * 173) % (Width - PatchWidth), (n * 97) % (Height - PatchHeight), PatchWidth, PatchHeight);
        source->markChanged(patch);
        timer.start();
        for (int y = 0; y < PatchHeight; ++y)
            std::memcpy(copy.data() + std::size_t(4) * PatchWidth * y,
                        source->frame().constScanLine(patch.top() + y) + 4 * patch.left(), 4 * PatchWidth);
        result.copySeconds += timer.nsecsElapsed() / 1e9;
        timer.start();
        capture.CaptureFrame();
        const QByteArray text = capture.FrameChanges();
        result.seconds += timer.nsecsElapsed() / 1e9;
        result.bytes += text.size();
        if (!text.isEmpty())
            viewer.Decode(TRmtRecord::FromCode(text).get());
    }
    result.samePicture =
        viewer.Image()->Picture().convertToFormat(QImage::Format_RGB32).copy(0, 0, Width, Height) == source->frame();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!bench::Arguments(argc, argv, ""))
        return 2;
    for (const QString &encoder : {QStringLiteral("Default (GDI)"), QStringLiteral("Mirage Mirror Driver")}) {
        const Run r = run(encoder);
        const double fps = Frames / r.seconds;
        std::printf(
            "%-22s %7.1f frames/s  goal ratio %.2f (fps / %g)  encode/copy %.1f  %.0f KB/frame  same picture: %s\n",
            qPrintable(encoder), fps, fps / Goal, Goal, r.seconds / r.copySeconds, r.bytes / 1024.0 / Frames,
            r.samePicture ? "yes" : "NO");
    }
    return 0;
}
