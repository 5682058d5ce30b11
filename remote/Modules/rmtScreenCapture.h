#pragma once
// TRmtScreenCapture: the host side's picture source. It owns one screen encoder (built on first use
// and dropped by any change of its settings), turns frames into screen-data records and reads the
// mouse pointer into cursor records. It also replays the viewers' mouse and keys on this desktop
// through the encoder's thread (rmtScreenCaptureInput.cpp), keeping the modifier keys they hold.

#include "remote/Modules/rmtScreenEncoder.h"

#include <QImage>

class TRmtScreenCapture
{
public:
    explicit TRmtScreenCapture(std::shared_ptr<platform::FrameSource> source,
                               std::shared_ptr<platform::InputSink> input = nullptr);
    ~TRmtScreenCapture();

    void CaptureFrame();
    QByteArray FrameChanges();
    QByteArray FullFrame();
    void ReadPointer();
    QByteArray PointerChanges();
    QByteArray FullPointer();
    // The user and place of the last injected mouse event ("U" of the pointer record).
    void SetLastMouseInput(const QString &user, int x, int y);
    // A still picture of the desktop; raises ERmtPlain when it cannot be read.
    QImage SnapshotDesktop(bool allMonitors, QImage::Format format);

    void DropEncoder();
    bool InitEncoder(const QString &className);
    void EnsureEncoder();
    TRmtAbstractScreenEncoder *Encoder() const { return FEncoder.get(); }

    void SetColourLimit(int value) { Change(FSettings.ColourLimit, value); }
    void SetSizeLimit(int value) { Change(FSettings.SizeLimit, value); }
    void SetRefineDelay(int value) { Change(FSettings.RefineDelay, value); }
    void SetBlocks(int value) { Change(FSettings.Blocks, value); }
    void SetRefineBlocks(int value) { Change(FSettings.RefineBlocks, value); }
    void SetFullScreen(bool value) { Change(FSettings.FullScreen, value); }
    void SetMask16(std::uint32_t value) { Change(FSettings.Mask16, value); }
    void SetMask32(std::uint32_t value) { Change(FSettings.Mask32, value); }
    void SetLowMask16(std::uint32_t value) { Change(FSettings.LowMask16, value); }
    void SetLowMask32(std::uint32_t value) { Change(FSettings.LowMask32, value); }
    void SetLowColourOn(bool value) { Change(FSettings.LowColourOn, value); }
    void SetSmooth(bool value) { Change(FSettings.Smooth, value); }
    void SetReducePercent(int value) { Change(FSettings.ReducePercent, value); }
    void SetAllMonitors(bool value) { Change(FSettings.AllMonitors, value); }
    void SetEncoderClassName(const QString &value) { Change(FEncoderClassName, value); }
    // Turns full screen off; the width becomes a multiple of 4 (see the .cpp).
    void SetRegion(const QRect &region);
    void SetCaptureLayered(bool value);
    // Stored and reported only: this desktop injects pointer input without a separate driver.
    void SetMouseDriverOn(bool value) { FMouseDriverOn = value; }
    bool MouseDriverOn() const { return FMouseDriverOn; }

    // Input replay. Positions are relative to the primary monitor, or to the whole desktop when all
    // monitors are captured; buttons 0 left, 1 right, 2 middle; keys are Windows virtual keys.
    void InjectMove(const QString &user, int x, int y);
    void InjectButtonDown(const QString &user, int x, int y, int button);
    void InjectButtonUp(const QString &user, int x, int y, int button);
    void InjectWheel(int delta);
    void InjectKeyDown(int key);
    void InjectKeyUp(int key);
    void InjectKeyEvent(int key, bool down);
    void TypeText(const QByteArray &text, int key);
    void TypeTextWide(const QString &text, int key);
    void LeftWinCombo(int key);
    void RightWinCombo(int key);
    void InjectSpecial(const QByteArray &name);
    // Sent at once from the calling thread, ahead of jobs still queued.
    void InjectRawKey(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t virtualKey,
                      std::uint32_t extraInformation);
    void SetModifiers(bool capsOn, bool shift, bool alt, bool ctrl);
    void RestoreModifiers(bool capsOn, bool shift, bool alt, bool ctrl);
    void ReleaseModifiers();
    bool ShiftHeld() const { return FShiftHeld; }
    bool CtrlHeld() const { return FCtrlHeld; }
    bool AltHeld() const { return FAltHeld; }

    const TRmtEncoderSettings &Settings() const { return FSettings; }
    QRect CaptureArea() const { return FCaptureArea; }
    // Stock number of an X11 pointer theme name; 1 (custom) for names without one.
    static int StockPointerNumber(const QString &name);

private:
    template<class T> void Change(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        DropEncoder();
    }
    QByteArray PointerRecord();
    void InjectKeyChange(int key, bool down);
    void TapKey(int key);
    void WinCombo(int winKey, int key);
    void TypeCharacter(const std::optional<platform::KeyOfCharacter> &found, int key);
    void InjectButton(const QString &user, int x, int y, int button, bool down);

    std::shared_ptr<platform::FrameSource> FSource;
    std::shared_ptr<platform::InputSink> FInput;
    bool FShiftHeld = false;
    bool FCtrlHeld = false;
    bool FAltHeld = false;
    std::unique_ptr<TRmtAbstractScreenEncoder> FEncoder;
    TRmtEncoderSettings FSettings;
    QString FEncoderClassName;
    QRect FCaptureArea;
    QRect FDesktopMetrics;
    bool FMouseDriverOn = false;

    // Pointer state.
    platform::FramePointer FPointer;
    bool FPointerRead = false;
    int FX = -1, FY = -1;
    bool FVisible = false;
    bool FVisibleSent = false;
    std::uint64_t FShapeSerial = 0;
    int FStockNumber = 0;
    bool FPositionChanged = false;
    bool FShapeChanged = false;
    QString FLastMover;
    QString FInputUser;
    int FInputX = -1, FInputY = -1;
    bool FFirstRead = true;
};
