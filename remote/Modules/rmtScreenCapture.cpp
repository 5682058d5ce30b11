/*
 * Takes pictures of the desktop through a screen encoder and describes the mouse pointer in
 * records that hold only what changed. EnsureEncoder works out the captured area and builds the
 * encoder from the stored settings; DropEncoder takes it down, so the next use starts from the
 * settings as they are then. FrameChanges builds nothing and is empty until CaptureFrame or
 * FullFrame has made an encoder. For the pointer, ReadPointer compares the present state with the
 * last one and raises change flags, which PointerRecord writes out and clears.
 */
#include "remote/Modules/rmtScreenCapture.h"

#include "core/LogThread.h"
#include "remote/Lib/RmtContainers.h"
#include "remote/Lib/RmtErrors.h"
#include "remote/Lib/RmtScalars.h"

#include <QBuffer>
#include <QHash>

#include <algorithm>

namespace {

QByteArray BitmapFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// The bytes go into a stream object whose ownership moves to the record.
void PutStream(TRmtRecord &record, const QString &name, const QByteArray &bytes)
{
    auto stream = std::make_unique<TRmtByteStream>();
    stream->GetByteStream()->Assign(bytes);
    record.SetAsObject(name, std::move(stream));
}

} // namespace

// Either pointer may be null: without a source SnapshotDesktop raises and the pointer is never
// read, without an input sink the key and mouse events are not injected.
TRmtScreenCapture::TRmtScreenCapture(std::shared_ptr<platform::FrameSource> source,
                                     std::shared_ptr<platform::InputSink> input)
    : FSource(std::move(source))
    , FInput(std::move(input))
{}

TRmtScreenCapture::~TRmtScreenCapture()
{
    DropEncoder();
}

// Safe to call with no encoder; it then only makes the next pointer read count as a first one.
void TRmtScreenCapture::DropEncoder()
{
    // Keys a viewer still holds are let go on this desktop before the encoder that injects them goes.
    if (FEncoder) {
        // ReleaseModifiers sends key-up jobs through the encoder, so it must still exist here. An
        // error is logged and goes no further, because the destructor also comes this way and the
        // encoder must still be stopped.
        try {
            ReleaseModifiers();
        } catch (const std::exception &error) {
            TLogThread::Log(QStringLiteral("ERROR"),
                            QStringLiteral("TRmtScreenCapture.DropEncoder > ") + QString::fromUtf8(error.what()));
        }
    }
    if (FEncoder)
        FEncoder->StopThread();
    FEncoder.reset();
    // The origin that positions are measured from may differ with the next encoder, so the next
    // visible pointer is reported in full even if it has not moved.
    FFirstRead = true;
}

bool TRmtScreenCapture::InitEncoder(const QString &className)
{
    // The screen log of the original program is kept in the program's information log.
    TLogThread::Log(QStringLiteral("INFO"), QStringLiteral("TRmtScreenCapture.InitEncoder - ") + className);
    // The list maps a class name to a factory. Settings and input sink are handed over before the
    // driver is opened; if opening fails the encoder is discarded, and the null pointer is what
    // tells the caller.
    const auto &list = TRmtAbstractScreenEncoder::EncoderList();
    const auto found = list.find(className);
    if (found != list.end()) {
        FEncoder = found->second(FSource);
        FEncoder->Configure(FSettings);
        FEncoder->SetInputSink(FInput);
        if (!FEncoder->OpenDriver()) {
            FEncoder->StopThread();
            FEncoder.reset();
        }
    }
    TLogThread::Log(QStringLiteral("INFO"), QStringLiteral("TRmtScreenCapture.InitEncoder - Result = ") +
                                                (FEncoder ? QStringLiteral("-1") : QStringLiteral("0")));
    return FEncoder != nullptr;
}

void TRmtScreenCapture::EnsureEncoder()
{
    if (FEncoder)
        return;
    // Both areas are fixed here and stay until the encoder is rebuilt. Until the first build
    // FDesktopMetrics is empty, which InjectMove takes as the sign to set the cursor position
    // directly.
    if (FSource) {
        FDesktopMetrics = FSettings.AllMonitors ? FSource->desktop() : QRect(QPoint(0, 0), FSource->primary().size());
        FCaptureArea = FSettings.FullScreen ? FDesktopMetrics : FSettings.Region;
    }
    // The second name is tried only when the chosen encoder is unknown or does not open. After the
    // error there is still no encoder, so a later call tries again.
    if (!InitEncoder(FEncoderClassName) && !InitEncoder(QStringLiteral("Default (GDI)")))
        throw ERmtPlain(QStringLiteral("Error creating screen encoder"));
}

void TRmtScreenCapture::SetRegion(const QRect &region)
{
    DropEncoder();
    FSettings.FullScreen = false;
    QRect r = region;
    // Columns lacking to a multiple of 4: width 101 gives (4 - 1) % 4 = 3, width 104 gives (4 - 0)
    // % 4 = 0. They are added on the left, or on the right when the left edge would fall below 0:
    // left 10 becomes 7, but left 2 stays.
    const int missing = (4 - r.width() % 4) % 4;
    if (r.left() - missing >= 0)
        r.setLeft(r.left() - missing);
    else
        r.setRight(r.right() + missing);
    FSettings.Region = r;
}

// Unlike the other capture settings this one keeps the encoder: a running one gets the value at
// once, a later one through Configure.
void TRmtScreenCapture::SetCaptureLayered(bool value)
{
    // The capture-blit bit of the platform that has one; X11 copies always include every window.
    const std::uint32_t rasterOp = 0x00CC0020u | (value ? 0x40000000u : 0u);
    FSettings.RasterOp = rasterOp;
    if (FEncoder)
        FEncoder->SetRasterOp(rasterOp);
}

void TRmtScreenCapture::CaptureFrame()
{
    EnsureEncoder();
    FEncoder->RunCaptureJob();
}

QByteArray TRmtScreenCapture::FrameChanges()
{
    return FEncoder ? FEncoder->FrameChangesText() : QByteArray();
}

QByteArray TRmtScreenCapture::FullFrame()
{
    EnsureEncoder();
    return FEncoder->FullPictureText();
}

// Reads the source directly, so it neither needs nor builds an encoder and ignores the capture
// region.
QImage TRmtScreenCapture::SnapshotDesktop(bool allMonitors, QImage::Format format)
{
    if (!FSource)
        throw ERmtPlain(QStringLiteral("Can not lock on to Desktop Canvas"));
    const QRect area = allMonitors ? FSource->desktop() : QRect(QPoint(0, 0), FSource->primary().size());
    QImage picture(area.size(), QImage::Format_RGB32);
    // The null test comes first because an empty area or a failed allocation leaves no pixels to
    // write into.
    if (picture.isNull() || !FSource->capture(area, picture.bits(), picture.bytesPerLine()))
        throw ERmtPlain(QStringLiteral("Error capturing screen contents"));
    return picture.convertToFormat(format);
}

// Several theme names share one number, and the match is case-sensitive. The result 1 makes
// PointerRecord send the shape itself instead of a number.
int TRmtScreenCapture::StockPointerNumber(const QString &name)
{
    static const QHash<QString, int> numbers = {
        {QStringLiteral("left_ptr"), 2},
        {QStringLiteral("default"), 2},
        {QStringLiteral("arrow"), 2},
        {QStringLiteral("top_left_arrow"), 2},
        {QStringLiteral("crosshair"), 3},
        {QStringLiteral("cross"), 3},
        {QStringLiteral("tcross"), 3},
        {QStringLiteral("xterm"), 4},
        {QStringLiteral("text"), 4},
        {QStringLiteral("ibeam"), 4},
        {QStringLiteral("fleur"), 5},
        {QStringLiteral("size_all"), 5},
        {QStringLiteral("move"), 5},
        {QStringLiteral("size_bdiag"), 6},
        {QStringLiteral("ne-resize"), 6},
        {QStringLiteral("sw-resize"), 6},
        {QStringLiteral("sb_v_double_arrow"), 7},
        {QStringLiteral("size_ver"), 7},
        {QStringLiteral("ns-resize"), 7},
        {QStringLiteral("size_fdiag"), 8},
        {QStringLiteral("nw-resize"), 8},
        {QStringLiteral("se-resize"), 8},
        {QStringLiteral("sb_h_double_arrow"), 9},
        {QStringLiteral("size_hor"), 9},
        {QStringLiteral("ew-resize"), 9},
        {QStringLiteral("up_arrow"), 10},
        {QStringLiteral("center_ptr"), 10},
        {QStringLiteral("watch"), 11},
        {QStringLiteral("wait"), 11},
        {QStringLiteral("dnd-move"), 12},
        {QStringLiteral("no-drop"), 13},
        {QStringLiteral("split_h"), 14},
        {QStringLiteral("col-resize"), 14},
        {QStringLiteral("split_v"), 15},
        {QStringLiteral("row-resize"), 15},
        {QStringLiteral("dnd-copy"), 16},
        {QStringLiteral("not-allowed"), 18},
        {QStringLiteral("forbidden"), 18},
        {QStringLiteral("left_ptr_watch"), 19},
        {QStringLiteral("progress"), 19},
        {QStringLiteral("question_arrow"), 20},
        {QStringLiteral("help"), 20},
        {QStringLiteral("whats_this"), 20},
        {QStringLiteral("hand2"), 21},
        {QStringLiteral("hand1"), 21},
        {QStringLiteral("pointer"), 21},
        {QStringLiteral("pointing_hand"), 21},
        {QStringLiteral("all-scroll"), 22},
    };
    return numbers.value(name, 1);
}

void TRmtScreenCapture::SetLastMouseInput(const QString &user, int x, int y)
{
    FInputUser = user;
    FInputX = x;
    FInputY = y;
}

void TRmtScreenCapture::ReadPointer()
{
    // A failed read leaves the last state and any unsent changes as they were.
    if (!FSource || !FSource->readPointer(FPointer))
        return;
    // A hidden pointer keeps its last position and shape, and FFirstRead stays set until a visible
    // one has been read.
    if (!FPointer.visible) {
        FVisible = false;
        return;
    }
    FVisible = true;
    const QPoint at = FPointer.position;
    if (FFirstRead || at.x() != FX || at.y() != FY) {
        FPositionChanged = true;
        FX = at.x();
        FY = at.y();
        // The user is named only if the pointer stands exactly where the last injected event put
        // it; after any other move the name is emptied.
        FLastMover = FInputX == FX && FInputY == FY ? FInputUser : QString();
    }
    // The serial stands for the shape, so images need not be compared.
    if (FFirstRead || FPointer.serial != FShapeSerial) {
        FShapeChanged = true;
        FShapeSerial = FPointer.serial;
        FStockNumber = StockPointerNumber(FPointer.name);
    }
    FFirstRead = false;
}

QByteArray TRmtScreenCapture::PointerChanges()
{
    // Flags add up over several reads until a record is made. A pointer that hides and reappears
    // between two records leaves no visibility change to send.
    if (!FPositionChanged && !FShapeChanged && FVisible == FVisibleSent)
        return {};
    return PointerRecord();
}

QByteArray TRmtScreenCapture::FullPointer()
{
    FPositionChanged = true;
    FShapeChanged = true;
    // Pretending the opposite was sent makes PointerRecord write "V" whatever the state.
    FVisibleSent = !FVisible;
    return PointerRecord();
}

QByteArray TRmtScreenCapture::PointerRecord()
{
    TRmtRecord record;
    if (FVisible != FVisibleSent)
        record.SetBoolean(QStringLiteral("V"), FVisible);
    if (FPositionChanged) {
        // Viewers get positions relative to the picture they see: with a capture area starting at
        // x = 100, a pointer at 250 is sent as 150.
        const QPoint origin = FSettings.AllMonitors ? FDesktopMetrics.topLeft() : FCaptureArea.topLeft();
        record.SetInteger(QStringLiteral("X"), FX - origin.x());
        record.SetInteger(QStringLiteral("Y"), FY - origin.y());
        if (!FLastMover.isEmpty())
            record.SetText(QStringLiteral("U"), FLastMover);
    }
    if (FShapeChanged) {
        // A stock shape needs its number alone; a custom one carries the hot spot and, if there is
        // an image, two bitmaps.
        if (FStockNumber != 1) {
            record.SetInteger(QStringLiteral("C"), FStockNumber);
        } else {
            record.SetInteger(QStringLiteral("HX"), FPointer.hotSpot.x());
            record.SetInteger(QStringLiteral("HY"), FPointer.hotSpot.y());
            if (!FPointer.image.isNull()) {
                // Colour where the shape is opaque, black elsewhere; the mask is set where the
                // screen shows through.
                const QImage argb = FPointer.image.convertToFormat(QImage::Format_ARGB32);
                QImage colour(argb.size(), QImage::Format_RGB32);
                QImage mask(argb.size(), QImage::Format_Mono);
                mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
                for (int y = 0; y < argb.height(); ++y) {
                    const auto *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
                    auto *out = reinterpret_cast<QRgb *>(colour.scanLine(y));
                    for (int x = 0; x < argb.width(); ++x) {
                        // A mono mask has no partial transparency, so alpha is cut at the middle:
                        // 128 counts as opaque, 127 as see-through.
                        const bool opaque = qAlpha(in[x]) >= 128;
                        out[x] = opaque ? (in[x] | 0xFF000000u) : qRgb(0, 0, 0);
                        mask.setPixel(x, y, opaque ? 0 : 1);
                    }
                }
                const int limit = FSettings.ColourLimit;
                // The colour picture follows the colour limit: up to 1 gives 8-bit indexed, 2
                // gives 16-bit, anything higher stays 32-bit. The mask is not affected.
                const QImage sent = limit <= 1   ? colour.convertToFormat(QImage::Format_Indexed8)
                                    : limit == 2 ? colour.convertToFormat(QImage::Format_RGB16)
                                                 : colour;
                PutStream(record, QStringLiteral("I"), BitmapFile(sent));
                PutStream(record, QStringLiteral("M"), BitmapFile(mask));
            }
        }
    }
    // Building the record counts as sending it, so a caller that discards the result loses these
    // changes until FullPointer is called.
    FPositionChanged = false;
    FShapeChanged = false;
    FVisibleSent = FVisible;
    return record.ToCodeString();
}
