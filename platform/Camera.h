#pragma once
// The machine's video input devices. An opened camera captures until its stream is destroyed and
// hands each picture to the owner on the thread that opened it.

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

class CameraStream
{
public:
    virtual ~CameraStream() = default;
};

class Cameras
{
public:
    using FrameHandler = std::function<void(const QImage &picture)>;

    virtual ~Cameras() = default;
    // The video input devices in the order the system lists them.
    virtual QStringList names() const = 0;
    // Starts the device of that index; null when there is none or it does not start.
    virtual std::unique_ptr<CameraStream> open(int index, FrameHandler onFrame) = 0;
};

// Qt Multimedia's cameras, from the media module (platform/MediaModule.h).
std::unique_ptr<Cameras> createCameras();

} // namespace platform
