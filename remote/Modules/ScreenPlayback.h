#pragma once
// TRmtScreenPlayback: one viewed host's screen and mouse pointer. It owns the screen decoder and
// keeps the pointer's position, visibility, shape and last mover from the host's cursor records.

#include "remote/Modules/ScreenDecoder.h"

#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QString>
#include <optional>

class TRmtScreenPlayback
{
public:
    // Custom pointer bitmaps come from the peer: larger ones are refused and the pointer keeps
    // its last shape.
    static constexpr int MaxCursorSide = 256;
    static constexpr qsizetype MaxCursorBytes = 1024 * 1024;

    // Empty data gives false; else the record is applied by the decoder.
    bool DecodeScreen(const QByteArray &screenData);
    // True when anything about the pointer changed.
    bool DecodeCursor(const QByteArray &cursorData);

    TRmtScreenImage *Image() const { return FDecoder.Image(); }
    TRmtScreenDecoder &Decoder() { return FDecoder; }

    bool CursorVisible() const { return FCursorVisible; }
    int CursorX() const { return FCursorX; }
    int CursorY() const { return FCursorY; }
    int HotSpotX() const { return FHotSpotX; }
    int HotSpotY() const { return FHotSpotY; }
    // The host's stock pointer as -n, 0 for a custom one.
    int StandardCursor() const { return FStandardCursor; }
    bool StandardCursorInUse() const { return FStandardInUse; }
    const QImage &CursorImage() const { return FCursorImage; }
    const QImage &CursorMask() const { return FCursorMask; }
    const QString &LastMover() const { return FLastMover; }

    // The local shape of the host's stock pointer number n; none outside 0 to 22.
    static std::optional<Qt::CursorShape> StockCursorShape(int n);
    // What the view shows for the host's pointer: the stock shape, or the custom bitmaps composed
    // with their mask.
    QCursor Cursor() const;

private:
    bool SetCustomCursor(int hotX, int hotY, const QByteArray &image, const QByteArray &mask);

    TRmtScreenDecoder FDecoder;
    bool FCursorVisible = false;
    int FHotSpotX = 0;
    int FHotSpotY = 0;
    int FCursorX = 0;
    int FCursorY = 0;
    int FPreviousX = 0;
    int FPreviousY = 0;
    int FStandardCursor = 0;
    bool FStandardInUse = false;
    QImage FCursorImage;
    QImage FCursorMask;
    QString FLastMover;
};
