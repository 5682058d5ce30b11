#pragma once
// The desktop as raw pixel rows, the rectangles that changed and the mouse pointer, for the remote
// desktop host. ScreenCapture.h's ScreenSource gives finished pictures; this one gives rows in the
// screen's own order, changes as the windowing system reports them, and the pointer's shape. The
// X11 implementation reads the root window (shared memory when the server offers it), the pointer
// through XFixes and changes through XDamage; tests use ScriptedFrameSource.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

struct FramePointer
{
    bool visible = true;
    QPoint position;
    // Changes whenever the shape changes.
    std::uint64_t serial = 0;
    // The theme's name for the shape ("left_ptr", "xterm" ...), empty when it has none.
    QString name;
    // ARGB32 picture of the shape and its hot spot.
    QImage image;
    QPoint hotSpot;
};

class FrameSource
{
public:
    virtual ~FrameSource() = default;
    // The whole desktop (all monitors) and the primary monitor, in desktop pixels.
    virtual QRect desktop() const = 0;
    virtual QRect primary() const = 0;
    // Bits per pixel of the display.
    virtual int bitsPerPixel() const = 0;
    // Copies rect (inside desktop()) as 32-bit pixels (0xAARRGGBB in memory order B, G, R, A),
    // top row first, into dest with stride bytes per row. False when the screen cannot be read now;
    // dest is then left as it was.
    virtual bool capture(const QRect &rect, std::uint8_t *dest, std::int64_t stride) = 0;
    // Whether the source reports changed rectangles; takeChanges gives those since the last call.
    virtual bool tracksChanges() const = 0;
    virtual QList<QRect> takeChanges() = 0;
    // The pointer now; false when it cannot be read.
    virtual bool readPointer(FramePointer &pointer) = 0;
};

// The X11 display named by DISPLAY; null when there is none.
std::unique_ptr<FrameSource> createX11FrameSource();

// A desktop a test draws on: frame() is the screen, changes are what markChanged collected.
class ScriptedFrameSource : public FrameSource
{
public:
    explicit ScriptedFrameSource(QImage frame, int bitsPerPixel = 32);
    QImage &frame() { return FFrame; }
    void setReadable(bool readable) { FReadable = readable; }
    void setTracksChanges(bool tracks) { FTracks = tracks; }
    void markChanged(const QRect &rect) { FChanges.append(rect); }
    FramePointer &pointer() { return FPointer; }
    int captures() const { return FCaptures; }

    QRect desktop() const override { return FFrame.rect(); }
    QRect primary() const override { return FFrame.rect(); }
    int bitsPerPixel() const override { return FBits; }
    bool capture(const QRect &rect, std::uint8_t *dest, std::int64_t stride) override;
    bool tracksChanges() const override { return FTracks; }
    QList<QRect> takeChanges() override;
    bool readPointer(FramePointer &pointer) override;

private:
    QImage FFrame;
    int FBits;
    bool FReadable = true;
    bool FTracks = false;
    int FCaptures = 0;
    QList<QRect> FChanges;
    FramePointer FPointer;
};

} // namespace platform
