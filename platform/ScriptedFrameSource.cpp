/*
 * Serves captures, changes and pointer state from memory, with the frame held as RGB32 so that
 * capture() can copy rows at four bytes per pixel.
 */
#include "platform/FrameSource.h"

#include <cstring>

namespace platform {

ScriptedFrameSource::ScriptedFrameSource(QImage frame, int bitsPerPixel)
    : FFrame(frame.convertToFormat(QImage::Format_RGB32))
    , FBits(bitsPerPixel)
{}

bool ScriptedFrameSource::capture(const QRect &rect, std::uint8_t *dest, std::int64_t stride)
{
    ++FCaptures;
    if (!FReadable || !FFrame.rect().contains(rect))
        return false;
    // Source rows start at rect's corner, destination rows at dest: with left 10, each copy begins
    // 40 bytes into the frame's row.
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(dest + y * stride, FFrame.constScanLine(rect.top() + y) + 4 * rect.left(), 4 * rect.width());
    return true;
}

QList<QRect> ScriptedFrameSource::takeChanges()
{
    return std::exchange(FChanges, {});
}

bool ScriptedFrameSource::readPointer(FramePointer &pointer)
{
    if (!FReadable)
        return false;
    pointer = FPointer;
    return true;
}

} // namespace platform
