/*
 * Codes the desktop as horizontal bands and keeps, for each band, a reference copy of the pixels
 * last coded. DoCapture has CaptureBand fill a work buffer, then packs it whole on a full refresh
 * or otherwise as a difference from the reference. The work buffer of a coded band becomes its
 * reference, so FullPicture can code the same picture again later without reading the screen.
 * FFrame and FInit hold the two results, and the next DoCapture drops both.
 */
#include "remote/Lib/RmtContainers.h"
#include "remote/Modules/BlockLZ.h"
#include "remote/Modules/ScreenImage.h"
#include "remote/Modules/rmtCompress.h"
#include "remote/Modules/rmtScreenEncoder.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

// What the viewers see while the screen cannot be read (a locked or switched desktop).
void DrawUnreadableNotice(std::uint8_t *rgb32, int width, int rows)
{
    QImage band(rgb32, width, rows, 4 * width, QImage::Format_RGB32);
    band.fill(Qt::white);
    if (!QGuiApplication::instance())
        return; // text needs the application's fonts
    QPainter painter(&band);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 2);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int ascent = painter.fontMetrics().ascent();
    // drawText places the baseline, so the ascent is added to bring the tops of the two lines
    // about 20 and 50 pixels down. The text says that the other side's monitor cannot be accessed
    // now, for example because that computer is locked. CaptureBand calls this band by band, so
    // the notice repeats down the picture.
    painter.drawText(20, 20 + ascent, QStringLiteral("현재 상대방의 모니터를 액세스 할 수 없습니다."));
    painter.drawText(20, 50 + ascent, QStringLiteral("예) 상대방 컴퓨터가 잠겨있는 경우"));
}

void AddScreenItem(TRmtArray &items, std::int64_t at, const std::uint8_t *code, int length)
{
    TRmtRecord *item = items.NewRecord(items.GetCount());
    item->SetInteger(QStringLiteral("at"), std::int32_t(at));
    item->SetInteger(QStringLiteral("cf"), 1);
    // fromRawData only points at the code buffer, which the next band overwrites, so the view must
    // not outlive this call.
    item->SetString(QStringLiteral("img"),
                    BlockLZ::BlockLZPackString(QByteArray::fromRawData(reinterpret_cast<const char *>(code), length)));
}

} // namespace

TRmtGDIScreenEncoder::~TRmtGDIScreenEncoder()
{
    // The thread has to end here, while this class's buffers and overrides still exist; in the
    // base destructor they would be gone.
    StopThread();
}

bool TRmtGDIScreenEncoder::FormatChanged(TRmtBandLayout &measured) const
{
    if (!FSource)
        return false;
    measured = TRmtBandLayout::Compute(FSource->bitsPerPixel(), DesktopArea(), FSettings);
    // The frame after a notice lays out again too, so the picture returns as a full refresh.
    return !FInputDesktop || FShowedNotice || !FHasLayout || !measured.SameScreen(FLayout);
}

void TRmtGDIScreenEncoder::InitScreen(const TRmtBandLayout &layout)
{
    FLayout = layout;
    FHasLayout = true;
    FPalette = layout.Bytes == 0   ? ScreenFormat::HostPalette16()
               : layout.Bytes == 1 ? ScreenFormat::HostPalette256()
                                   : QByteArray();
    FPaletteChanged = !FPalette.isEmpty();
    const std::uint8_t white = ScreenFormat::WhiteByte(layout.Bytes);
    FReferences.assign(layout.BandCount, {});
    // The last band has its own size, shared by its reference and FWorkLast, so the swap in
    // DoCapture exchanges buffers of equal length.
    for (int band = 0; band < layout.BandCount; ++band)
        FReferences[band].assign(band == layout.BandCount - 1 ? layout.LastBandSize : layout.BandSize, white);
    FWork.assign(layout.BandSize, white);
    FWorkLast.assign(layout.LastBandSize, white);
    FRgb.assign(std::size_t(4) * layout.Width * layout.BandRows, 0);
    FCode.assign(2 * layout.BandSize + 16, 0);
    FFullRefresh = true;
    FResume = false;
}

bool TRmtGDIScreenEncoder::CaptureBand(int band, std::uint8_t *dest)
{
    const int rows = FLayout.RowsOf(band);
    const QRect wanted(FLayout.Left, FLayout.Top + band * FLayout.BandRows, FLayout.Width, rows);
    if (FInputDesktop) {
        // Columns past the screen (the width is rounded up to 16) stay black.
        std::fill(FRgb.begin(), FRgb.end(), 0);
        const QRect readable = wanted & FSource->desktop();
        if (!readable.isEmpty()) {
            const std::int64_t stride = 4 * std::int64_t(FLayout.Width);
            // The buffer starts at the wanted corner, so the readable part is written at its own
            // offset. With a width of 1376 the stride is 5504, and a part that begins 2 rows down
            // and 3 columns in starts at 2 * 5504 + 12 = 11020.
            std::uint8_t *at =
                FRgb.data() + (readable.top() - wanted.top()) * stride + 4 * (readable.left() - wanted.left());
            if (!FSource->capture(readable, at, stride))
                return false;
        }
    } else {
        DrawUnreadableNotice(FRgb.data(), FLayout.Width, rows);
    }
    ConvertRows(FRgb.data(), 4 * std::int64_t(FLayout.Width), FLayout.Width, rows, FLayout.Bytes, dest);
    const int size = int(band == FLayout.BandCount - 1 ? FLayout.LastBandSize : FLayout.BandSize);
    // Masking comes before the comparison, so the references hold masked pixels too and both sides
    // of a difference are masked alike.
    if (FLayout.Bytes == 2 && FSettings.Mask16)
        rmtCompress::MaskColors(dest, size, FSettings.Mask16);
    else if (FLayout.Bytes == 4 && FSettings.Mask32)
        rmtCompress::MaskColors(dest, size, FSettings.Mask32);
    return true;
}

void TRmtGDIScreenEncoder::PutFormat(TRmtRecord &record) const
{
    TRmtRecord *res = record.NewRecord(QStringLiteral("res"));
    res->SetInteger(QStringLiteral("Width"), FLayout.Width);
    res->SetInteger(QStringLiteral("Height"), FLayout.Height);
    res->SetInteger(QStringLiteral("Bits"), FLayout.Bits);
    res->SetInteger(QStringLiteral("Bytes"), FLayout.Bytes);
}

bool TRmtGDIScreenEncoder::DoCapture(int pause, bool initial)
{
    FFrame.reset();
    FInit.reset();
    TRmtBandLayout measured;
    if (initial || FormatChanged(measured))
        InitScreen(measured);
    else
        FFullRefresh = false;
    FShowedNotice = !FInputDesktop;
    if (!FHasLayout)
        return false;

    const int count = FLayout.BandCount;
    // A frame that stopped early is continued after the band where it stopped: with 5 bands and a
    // stop at band 3, the next frame visits 4, 0, 1, 2, 3. Starting at 0 each time could leave the
    // lower bands waiting for as long as the upper ones keep changing.
    const int start = FResume ? (FResumeBand + 1) % count : 0;
    FResume = false;
    auto items = std::make_unique<TRmtArray>();
    std::int64_t frameBytes = 0;
    for (int visited = 0; visited < count; ++visited) {
        const int band = (start + visited) % count;
        const bool last = band == count - 1;
        std::vector<std::uint8_t> &work = last ? FWorkLast : FWork;
        if (!CaptureBand(band, work.data()))
            break; // what was coded so far still goes
        std::vector<std::uint8_t> &reference = FReferences[band];
        const int size = int(work.size());
        const int length = FFullRefresh ? rmtCompress::RunPack(work.data(), FCode.data(), size)
                                        : rmtCompress::RunPackDelta(reference.data(), work.data(), FCode.data(), size);
        if (length == 0)
            continue;
        AddScreenItem(*items, FLayout.BandOffset(band), FCode.data(), length);
        frameBytes += length;
        // The reference takes the new pixels and the old ones become scratch space for a later
        // capture, so nothing is copied. Only a band that was added to the frame gets here, which
        // keeps the references equal to what was coded.
        std::swap(reference, work);
        const bool stop =
            FSettings.SizeLimit <= 0 || (!FFullRefresh && visited < count - 1 && frameBytes > FSettings.SizeLimit);
        if (stop) {
            FResume = true;
            FResumeBand = band;
            break;
        }
        if (pause > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    if (items->GetCount() == 0)
        return false;
    FFrame = std::make_unique<TRmtRecord>();
    if (FFullRefresh)
        PutFormat(*FFrame);
    // FPaletteChanged survives a capture that returns early without items, so the palette goes
    // with the first frame that has some.
    if (!FPalette.isEmpty() && (FFullRefresh || FPaletteChanged))
        FFrame->SetString(QStringLiteral("pal"), FPalette);
    FPaletteChanged = false;
    FFrame->SetObject(QStringLiteral("scr"), std::move(items));
    return FFullRefresh;
}

TRmtRecord *TRmtGDIScreenEncoder::FullPicture()
{
    // The picture is coded once and kept until the next DoCapture. It reads the references and
    // writes into FCode, so it must not overlap with a running DoCapture.
    if (FInit || !FHasLayout)
        return FInit.get();
    auto items = std::make_unique<TRmtArray>();
    for (int band = 0; band < FLayout.BandCount; ++band) {
        std::vector<std::uint8_t> &reference = FReferences[band];
        const int length = rmtCompress::RunPack(reference.data(), FCode.data(), int(reference.size()));
        AddScreenItem(*items, FLayout.BandOffset(band), FCode.data(), length);
    }
    FInit = std::make_unique<TRmtRecord>();
    PutFormat(*FInit);
    if (!FPalette.isEmpty())
        FInit->SetString(QStringLiteral("pal"), FPalette);
    FInit->SetObject(QStringLiteral("scr"), std::move(items));
    return FInit.get();
}

QByteArray TRmtGDIScreenEncoder::FrameChangesImpl()
{
    return FFrame ? FFrame->ToCodeString() : QByteArray();
}

QByteArray TRmtGDIScreenEncoder::FullPictureImpl()
{
    TRmtRecord *picture = FullPicture();
    return picture ? picture->ToCodeString() : QByteArray();
}
