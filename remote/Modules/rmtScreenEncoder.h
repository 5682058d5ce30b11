#pragma once
// The host's screen encoders: a thread that captures the desktop and codes it into screen-data
// records, one job at a time. Callers hand a job over and wait for it; the thread owns the
// reference pictures that mirror what every viewer holds.

#include "platform/FrameSource.h"
#include "platform/InputSink.h"
#include "remote/Lib/RmtContainers.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// What the capture object configures an encoder with.
struct TRmtEncoderSettings
{
    int ColourLimit = 4; // largest pixel-size code allowed (0 = 4-bit, 1 = 8-bit, 2 = 16-bit, 4 = none)
    int Blocks = 1;      // bands of the band encoder, scan step of the row encoder
    int RefineBlocks = 1;
    int RefineDelay = 0; // milliseconds
    int SizeLimit = 0;   // bytes of code per frame, 0 = one band per frame
    std::uint32_t RasterOp = 0x00CC0020;
    std::uint32_t Mask16 = 0;
    std::uint32_t Mask32 = 0;
    std::uint32_t LowMask16 = 0;
    std::uint32_t LowMask32 = 0;
    bool LowColourOn = false;
    bool Smooth = false;
    int ReducePercent = 0;
    bool AllMonitors = false;
    bool FullScreen = true;
    QRect Region; // left, top, right + 1, bottom + 1 as given: width = right - left
};

// The band layout of one screen (the band encoder's InitScreen).
struct TRmtBandLayout
{
    int Bits = 0;  // display bits per pixel
    int Bytes = 0; // pixel-size code sent
    int AreaWidth = 0, AreaHeight = 0, AreaLeft = 0, AreaTop = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0; // the captured part
    std::int64_t RowSize = 0;
    int BandRows = 0, BandCount = 0, LastRows = 0;
    std::int64_t BandSize = 0, LastBandSize = 0, TotalSize = 0;

    static TRmtBandLayout Compute(int bits, const QRect &area, const TRmtEncoderSettings &settings);
    // Byte offset of a band in the bottom-up picture.
    std::int64_t BandOffset(int band) const;
    int RowsOf(int band) const { return band == BandCount - 1 ? LastRows : BandRows; }
    bool SameScreen(const TRmtBandLayout &other) const;
};

// Rows of 32-bit pixels (top row first) turned into the pixel memory of a bytes code, bottom-up.
void ConvertRows(const std::uint8_t *rgb32, std::int64_t stride, int width, int rows, int bytesCode,
                 std::uint8_t *dest);

class TRmtAbstractScreenEncoder
{
public:
    using Factory = std::function<std::unique_ptr<TRmtAbstractScreenEncoder>(std::shared_ptr<platform::FrameSource>)>;
    // The encoders by name, sorted; both built-in ones are there from the first call.
    static std::map<QString, Factory> &EncoderList();
    static bool RegisterEncoder(const QString &name, Factory factory); // false for a name already there
    static void UnregisterEncoder(const QString &name);

    explicit TRmtAbstractScreenEncoder(std::shared_ptr<platform::FrameSource> source);
    virtual ~TRmtAbstractScreenEncoder();

    void StopThread();
    void Configure(const TRmtEncoderSettings &settings);
    void SetRasterOp(std::uint32_t rasterOp);
    bool OpenDriver() { return OpenDriverImpl(); }
    // A capture on the encoder's thread; true when it produced a full refresh.
    bool RunCaptureJob();
    // Input replayed from the encoder's thread, so that it keeps its order with the captures.
    void SetInputSink(std::shared_ptr<platform::InputSink> sink) { FInput = std::move(sink); }
    void RunKeyJob(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extraInfo);
    void RunMouseJob(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo);
    void RunCtrlAltDelJob();
    bool CaptureOnCaller() { return CaptureOnCallerImpl(); }
    QByteArray FrameChangesText() { return FrameChangesImpl(); }
    QByteArray FullPictureText() { return FullPictureImpl(); }
    // Whether the desktop could be read at the last job.
    bool InputDesktop() const { return FInputDesktop; }
    const TRmtEncoderSettings &Settings() const { return FSettings; }

protected:
    virtual bool DoCapture(int pause, bool initial) = 0;
    virtual bool CaptureOnCallerImpl() = 0;
    virtual QByteArray FrameChangesImpl() = 0;
    virtual QByteArray FullPictureImpl() = 0;
    virtual bool OpenDriverImpl() = 0;
    virtual void DoMouse(std::uint32_t flags, int dx, int dy, int data, std::uintptr_t extraInfo);
    virtual void DoKey(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags, std::uintptr_t extraInfo);
    virtual void DoCtrlAltDel();
    // The capture area of the settings on the source: the whole desktop or the primary screen.
    QRect DesktopArea() const;

    std::shared_ptr<platform::FrameSource> FSource;
    std::shared_ptr<platform::InputSink> FInput;
    TRmtEncoderSettings FSettings;
    bool FInputDesktop = true;

private:
    struct Job
    {
        enum Kind { Capture, Key, Mouse, CtrlAltDel } kind = Capture;
        std::uint8_t virtualKey = 0, scanCode = 0;
        std::uint32_t flags = 0;
        int dx = 0, dy = 0, data = 0;
        std::uintptr_t extraInfo = 0;
    };
    bool RunJob(const Job &job);
    bool RunOnThread(const Job &job);
    void Execute();
    void CheckInputDesktop();

    std::mutex FJobLock;
    std::condition_variable FJobEvent;
    std::condition_variable FDoneEvent;
    Job FJob;
    bool FJobPending = false;
    bool FJobDone = false;
    bool FJobResult = false;
    bool FStop = false;
    bool FStopped = false;
    std::thread FThread;
};

// Band capture with the run code: the whole screen (or region) in horizontal bands, each sent as a
// delta against what the viewers hold.
class TRmtGDIScreenEncoder : public TRmtAbstractScreenEncoder
{
public:
    using TRmtAbstractScreenEncoder::TRmtAbstractScreenEncoder;
    ~TRmtGDIScreenEncoder() override;
    const TRmtBandLayout &Layout() const { return FLayout; }
    // The record of the last frame; null when nothing changed.
    TRmtRecord *FrameResult() const { return FFrame.get(); }
    // The whole picture as the viewers hold it ("init"), built once per frame.
    TRmtRecord *FullPicture();

protected:
    bool DoCapture(int pause, bool initial) override;
    bool CaptureOnCallerImpl() override { return RunCaptureJob(); }
    QByteArray FrameChangesImpl() override;
    QByteArray FullPictureImpl() override;
    bool OpenDriverImpl() override { return true; }

private:
    bool FormatChanged(TRmtBandLayout &measured) const;
    void InitScreen(const TRmtBandLayout &layout);
    bool CaptureBand(int band, std::uint8_t *dest);
    void PutFormat(TRmtRecord &record) const;

    TRmtBandLayout FLayout;
    bool FHasLayout = false;
    QByteArray FPalette;
    bool FPaletteChanged = false;
    std::vector<std::vector<std::uint8_t>> FReferences;
    std::vector<std::uint8_t> FWork, FWorkLast, FRgb, FCode;
    int FResumeBand = 0;
    bool FResume = false;
    bool FFullRefresh = false;
    bool FShowedNotice = false;
    std::unique_ptr<TRmtRecord> FFrame;
    std::unique_ptr<TRmtRecord> FInit;
};
