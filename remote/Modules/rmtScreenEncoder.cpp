/*
 * Works out how a screen is cut into horizontal bands, turns 32-bit pixels into the format sent,
 * and runs the thread on which captures and replayed input happen. A caller's job goes into a
 * single slot guarded by FJobLock; the caller then blocks while Execute wakes, tests whether the
 * screen can be read, runs the matching Do method and signals the result back. Stopping goes
 * through the same lock and events, so a waiting thread and a waiting caller are both woken.
 * Concrete encoders supply the capture itself and are built through factories looked up by name.
 */
#include "remote/Modules/rmtScreenEncoder.h"

#include "core/LogThread.h"
#include "remote/Modules/ScreenImage.h"
#include "remote/Modules/rmtMirageEncoder.h"
#include "remote/Modules/rmtpDesktopConst.h"

#include <QImage>

#include <algorithm>
#include <cstring>

// Example: a 1366 x 768 area at 32 bits with Blocks = 5 and no colour limit gives AreaWidth 1376,
// RowSize 5504, BandRows 768 / 5 = 153, BandCount 6 and LastRows 3. BandSize is then 842112,
// LastBandSize 16512 and TotalSize 4227072, which equals 768 * 5504.
TRmtBandLayout TRmtBandLayout::Compute(int bits, const QRect &area, const TRmtEncoderSettings &settings)
{
    TRmtBandLayout l;
    l.Bits = bits;
    l.Bytes = bits <= 4 ? 0 : bits <= 8 ? 1 : bits <= 16 ? 2 : bits == 32 ? 4 : 3;
    // Codes rise with pixel size, so the smaller of the two is the coarser format. A limit of 3 on
    // a 32-bit screen gives 3 here and 2 after the next step.
    l.Bytes = std::min(l.Bytes, settings.ColourLimit);
    if (l.Bytes == 3)
        l.Bytes = 2; // 24-bit screens go as 16-bit
    l.AreaWidth = (area.width() + 15) / 16 * 16;
    l.AreaHeight = area.height();
    l.AreaLeft = area.left();
    l.AreaTop = area.top();
    if (settings.FullScreen) {
        l.Left = l.AreaLeft;
        l.Top = l.AreaTop;
        l.Width = l.AreaWidth;
        l.Height = l.AreaHeight;
    } else {
        const QRect &r = settings.Region;
        l.Left = std::max(r.left(), l.AreaLeft);
        l.Top = std::max(r.top(), l.AreaTop);
        l.Width = std::min(r.left() + r.width() - l.Left, l.AreaWidth - l.Left);
        l.Height = std::min(r.top() + r.height() - l.Top, l.AreaHeight - l.Top);
        // Two 4-bit pixels share a byte and rows carry no padding: a width that is not a multiple
        // of 8 would cut the last pixels off every row.
        if (l.Bytes == 0)
            l.Width = (l.Width + 7) / 8 * 8;
    }
    l.Width = std::max(l.Width, 1);
    // A height of at least 1 keeps BandRows at 1 or more, which the divisions by BandRows below
    // rely on.
    l.Height = std::max(l.Height, 1);
    l.RowSize = l.Bytes == 0 ? l.Width / 2 : std::int64_t(l.Bytes) * l.Width;
    l.BandRows = l.Height;
    if (settings.Blocks < 2) {
        // The limit is turned into rows of unpacked pixels: 100000 bytes at a RowSize of 5504 give
        // 18 rows. At least 2 rows are taken unless the picture itself has only one.
        if (settings.SizeLimit > 0)
            l.BandRows =
                int(std::min<std::int64_t>(std::max<std::int64_t>(2, settings.SizeLimit / l.RowSize), l.Height));
    } else {
        l.BandRows = std::min(std::max(2, l.Height / settings.Blocks), l.Height);
    }
    l.BandCount = l.Height / l.BandRows + (l.Height % l.BandRows ? 1 : 0);
    l.LastRows = l.Height % l.BandRows ? l.Height % l.BandRows : l.BandRows;
    l.BandSize = l.BandRows * l.RowSize;
    l.LastBandSize = l.LastRows * l.RowSize;
    l.TotalSize = l.LastBandSize + (l.BandCount - 1) * l.BandSize;
    return l;
}

// Bands count from the top but the picture is stored bottom-up, so the last band lies at offset 0
// and band 0 at the end. With the numbers from Compute, band 4 starts at 4227072 - 5 * 842112 =
// 16512, right behind the short last band.
std::int64_t TRmtBandLayout::BandOffset(int band) const
{
    return band == BandCount - 1 ? 0 : TotalSize - (band + 1) * BandSize;
}

// Compares only colour depth and desktop area. Layouts that differ in region, pixel-size code or
// band height still count as the same screen.
bool TRmtBandLayout::SameScreen(const TRmtBandLayout &o) const
{
    return Bits == o.Bits && AreaWidth == o.AreaWidth && AreaHeight == o.AreaHeight && AreaLeft == o.AreaLeft &&
           AreaTop == o.AreaTop;
}

// Source row y lands in destination row rows - 1 - y, which makes the result bottom-up. dest must
// have room for rows times the row size of bytesCode.
void ConvertRows(const std::uint8_t *rgb32, std::int64_t stride, int width, int rows, int bytesCode, std::uint8_t *dest)
{
    const std::int64_t rowSize = ScreenFormat::RowSize(bytesCode, width);
    if (bytesCode == 4) {
        for (int y = 0; y < rows; ++y)
            std::memcpy(dest + (rows - 1 - y) * rowSize, rgb32 + y * stride, rowSize);
        return;
    }
    // This QImage only wraps the caller's buffer without copying it, so rgb32 has to stay valid
    // until the conversion is done.
    const QImage source(rgb32, width, rows, qsizetype(stride), QImage::Format_RGB32);
    QImage converted;
    if (bytesCode == 2 || bytesCode == 3) {
        converted = source.convertToFormat(bytesCode == 2 ? QImage::Format_RGB16 : QImage::Format_BGR888);
    } else {
        static const QList<QRgb> colours16 = ScreenFormat::PaletteColours(ScreenFormat::HostPalette16());
        static const QList<QRgb> colours256 = ScreenFormat::PaletteColours(ScreenFormat::HostPalette256());
        // No dithering is wanted: a pixel's index then depends on its own colour alone and not on
        // its neighbours.
        converted = source.convertToFormat(QImage::Format_Indexed8, bytesCode == 0 ? colours16 : colours256,
                                           Qt::ThresholdDither | Qt::AvoidDither);
    }
    // QImage pads its scan lines to 4 bytes while dest rows lie exactly rowSize apart, so the rows
    // are copied one by one.
    for (int y = 0; y < rows; ++y) {
        std::uint8_t *out = dest + (rows - 1 - y) * rowSize;
        const std::uint8_t *in = converted.constScanLine(y);
        if (bytesCode != 0) {
            std::memcpy(out, in, rowSize);
            continue;
        }
        // Palette indices 3 and 12 are packed into the byte 0x3C.
        for (std::int64_t x = 0; x < rowSize; ++x)
            out[x] = std::uint8_t(in[2 * x] << 4 | (in[2 * x + 1] & 0x0F)); // left pixel in the high half
    }
}

std::map<QString, TRmtAbstractScreenEncoder::Factory> &TRmtAbstractScreenEncoder::EncoderList()
{
    // Built on the first call, so a registration made during static initialisation of another unit
    // finds the map ready. The map carries no lock of its own.
    static std::map<QString, Factory> list = {
        {QStringLiteral("Default (GDI)"),
         [](std::shared_ptr<platform::FrameSource> source) -> std::unique_ptr<TRmtAbstractScreenEncoder> {
             return std::make_unique<TRmtGDIScreenEncoder>(std::move(source));
         }},
        {QStringLiteral("Mirage Mirror Driver"),
         [](std::shared_ptr<platform::FrameSource> source) -> std::unique_ptr<TRmtAbstractScreenEncoder> {
             return std::make_unique<TRmtMirageScreenEncoder>(std::move(source));
         }},
    };
    return list;
}

bool TRmtAbstractScreenEncoder::RegisterEncoder(const QString &name, Factory factory)
{
    return EncoderList().emplace(name, std::move(factory)).second;
}

void TRmtAbstractScreenEncoder::UnregisterEncoder(const QString &name)
{
    EncoderList().erase(name);
}

// The thread starts while the object is still being built. FThread is declared last, so the lock,
// events and flags it uses exist by then, and no virtual Do method runs before a job is handed
// over.
TRmtAbstractScreenEncoder::TRmtAbstractScreenEncoder(std::shared_ptr<platform::FrameSource> source)
    : FSource(std::move(source))
    , FThread([this] { Execute(); })
{}

// A derived class should stop the thread in its own destructor, because its overrides and members
// are gone once this one runs. The second call then returns at once.
TRmtAbstractScreenEncoder::~TRmtAbstractScreenEncoder()
{
    StopThread();
}

void TRmtAbstractScreenEncoder::StopThread()
{
    {
        std::lock_guard lock(FJobLock);
        if (FStopped)
            return;
        FStopped = true;
        FStop = true;
    }
    // The join happens after the lock is released, since Execute needs FJobLock to wake up and
    // leave its loop.
    FJobEvent.notify_all();
    if (FThread.joinable())
        FThread.join();
}

// Settings are written without the lock and read by the thread during a job, so call this between
// jobs.
void TRmtAbstractScreenEncoder::Configure(const TRmtEncoderSettings &settings)
{
    FSettings = settings;
}

void TRmtAbstractScreenEncoder::SetRasterOp(std::uint32_t rasterOp)
{
    FSettings.RasterOp = rasterOp;
}

bool TRmtAbstractScreenEncoder::RunCaptureJob()
{
    return RunJob(Job{});
}

void TRmtAbstractScreenEncoder::RunKeyJob(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                                          std::uintptr_t extraInfo)
{
    RunJob(
        Job{.kind = Job::Key, .virtualKey = virtualKey, .scanCode = scanCode, .flags = flags, .extraInfo = extraInfo});
}

void TRmtAbstractScreenEncoder::RunMouseJob(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo)
{
    RunJob(Job{.kind = Job::Mouse, .flags = flags, .dx = dx, .dy = dy, .data = data, .extraInfo = extraInfo});
}

void TRmtAbstractScreenEncoder::RunCtrlAltDelJob()
{
    RunJob(Job{.kind = Job::CtrlAltDel});
}

// One job at a time: the caller hands it over and waits until the thread has run it.
bool TRmtAbstractScreenEncoder::RunJob(const Job &job)
{
    std::unique_lock lock(FJobLock);
    if (FStopped)
        return false;
    FJob = job;
    FJobPending = true;
    // Cleared before waiting; otherwise the wait would end at once on the previous job's
    // completion.
    FJobDone = false;
    FJobEvent.notify_all();
    // The wait gives up the lock so the thread can take the job. Called from the encoder's own
    // thread, it would wait for itself.
    FDoneEvent.wait(lock, [this] { return FJobDone; });
    return FJobResult;
}

// Only a capture has a meaningful result. Input jobs answer true even when no input sink is set.
bool TRmtAbstractScreenEncoder::RunOnThread(const Job &job)
{
    switch (job.kind) {
    case Job::Capture:
        return DoCapture(0, false);
    case Job::Key:
        DoKey(job.virtualKey, job.scanCode, job.flags, job.extraInfo);
        return true;
    case Job::Mouse:
        DoMouse(job.flags, job.dx, job.dy, job.data, job.extraInfo);
        return true;
    case Job::CtrlAltDel:
        DoCtrlAltDel();
        return true;
    }
    return false;
}

void TRmtAbstractScreenEncoder::Execute()
{
    std::unique_lock lock(FJobLock);
    while (!FStop) {
        if (!FJobEvent.wait_for(lock, std::chrono::milliseconds(250), [this] { return FJobPending || FStop; }))
            continue;
        // Stopping wins over a job that is still pending; that job is not run.
        if (FStop)
            break;
        FJobPending = false;
        // The job is copied so that it can run without the lock, which lets StopThread set its
        // flags during a long capture.
        const Job job = FJob;
        lock.unlock();
        CheckInputDesktop();
        const bool result = RunOnThread(job);
        lock.lock();
        FJobResult = result;
        FJobDone = true;
        FDoneEvent.notify_all();
    }
    FJobDone = true; // a caller still waiting is released
    FDoneEvent.notify_all();
}

void TRmtAbstractScreenEncoder::DoMouse(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo)
{
    if (FInput)
        FInput->mouseEvent(flags, dx, dy, data, extraInfo);
}

void TRmtAbstractScreenEncoder::DoKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags,
                                      std::uintptr_t extraInfo)
{
    if (FInput)
        FInput->keyEvent(virtualKey, scanCode, flags, extraInfo);
}

// This desktop has no secure attention sequence: Ctrl+Alt+Delete goes to the desktop as the three
// keys, in one job so that no other input comes between them.
void TRmtAbstractScreenEncoder::DoCtrlAltDel()
{
    TLogThread::Log(QStringLiteral("INFO"), QStringLiteral("Execute CAD"));
    if (!FInput)
        return;
    constexpr std::uint8_t keys[] = {rmtpDesktop::VK::Control, rmtpDesktop::VK::Menu, rmtpDesktop::VK::Delete};
    for (const std::uint8_t key : keys)
        DoKey(key, FInput->scanCodeOf(key), 0, 0);
    // Keys are released in reverse order: Delete, Alt, then Control.
    for (int i = 2; i >= 0; --i)
        DoKey(keys[i], FInput->scanCodeOf(keys[i]), platform::InputFlags::KeyUp, 0);
}

// This desktop has no separate logon desktop to switch to; what a job needs to know is whether the
// screen can be read now (a locked or vanished display answers no).
void TRmtAbstractScreenEncoder::CheckInputDesktop()
{
    // Reads a single pixel at the corner of the area as the test. Without a source the answer is
    // yes.
    const QRect area = DesktopArea();
    std::uint32_t pixel = 0;
    FInputDesktop =
        !FSource || FSource->capture(QRect(area.topLeft(), QSize(1, 1)), reinterpret_cast<std::uint8_t *>(&pixel), 4);
}

// The primary screen is placed at 0,0 with only its size taken over. Without a source the area is
// empty.
QRect TRmtAbstractScreenEncoder::DesktopArea() const
{
    if (!FSource)
        return QRect();
    return FSettings.AllMonitors ? FSource->desktop() : QRect(QPoint(0, 0), FSource->primary().size());
}
