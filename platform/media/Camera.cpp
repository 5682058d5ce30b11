/*
 * Lists the video inputs and opens one by its position in that list. An open stream ties the
 * camera to a video sink through a capture session; each frame is converted to an image and passed
 * to the handler on the thread that created the stream, which therefore needs a running event
 * loop. Destroying the stream disconnects the sink and stops the camera.
 */
#include "platform/media/QtMedia.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace platform {
namespace {

class QtCameraStream final : public CameraStream
{
public:
    QtCameraStream(const QCameraDevice &device, Cameras::FrameHandler onFrame)
        : camera_(device), onFrame_(std::move(onFrame))
    {
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        // The sink may report from the capture thread; the context object brings it to ours.
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame &frame) {
            const QImage picture = frame.toImage();
            if (!picture.isNull() && onFrame_)
                onFrame_(picture);
        });
        camera_.start();
    }
    ~QtCameraStream() override
    {
        QObject::disconnect(&sink_, nullptr, &context_, nullptr);
        camera_.stop();
    }
    // A camera that is not active yet but has no error still counts, because starting may finish
    // later. open() gives up on one that is inactive and has an error.
    bool active() const { return camera_.isActive() || camera_.error() == QCamera::NoError; }

private:
    QObject context_;
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
    Cameras::FrameHandler onFrame_;
};

class QtCameras final : public Cameras
{
public:
    QStringList names() const override
    {
        QStringList list;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            list << device.description();
        return list;
    }

    std::unique_ptr<CameraStream> open(int index, FrameHandler onFrame) override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (index < 0 || index >= devices.size())
            return nullptr;
        auto stream = std::make_unique<QtCameraStream>(devices[index], std::move(onFrame));
        if (!stream->active())
            return nullptr;
        return stream;
    }
};

} // namespace

std::unique_ptr<Cameras> makeQtCameras()
{
    return std::make_unique<QtCameras>();
}

} // namespace platform
