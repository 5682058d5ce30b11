#pragma once
// Cameras for tests: a synthetic camera whose picture is a pattern moving a few pixels each frame,
// delivered by a timer on the opening thread, or a machine without any camera.

#include "platform/Camera.h"

#include <QColor>
#include <QPainter>
#include <QTimer>

class FakeCameras final : public platform::Cameras
{
public:
    QStringList devices{QStringLiteral("Synthetic Camera")};
    QSize size{320, 240};
    int intervalMs = 40;
    int opened = 0;

    QStringList names() const override { return devices; }

    std::unique_ptr<platform::CameraStream> open(int index, FrameHandler onFrame) override
    {
        if (index < 0 || index >= devices.size())
            return nullptr;
        ++opened;
        return std::make_unique<Stream>(size, intervalMs, std::move(onFrame));
    }

    // Picture number n of the pattern: colour bars with a bright square that travels right.
    static QImage Pattern(QSize size, int n)
    {
        QImage picture(size, QImage::Format_RGB888);
        QPainter painter(&picture);
        const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
        const int w = size.width() / 8 + 1;
        for (int i = 0; i < 8; ++i)
            painter.fillRect(i * w, 0, w, size.height(), bars[i]);
        painter.fillRect((n * 4) % size.width(), size.height() / 3, size.height() / 3, size.height() / 3,
                         QColor(250, 128, 30));
        return picture;
    }

private:
    struct Stream final : platform::CameraStream
    {
        Stream(QSize size, int intervalMs, FrameHandler onFrame) : onFrame(std::move(onFrame))
        {
            QObject::connect(&timer, &QTimer::timeout, [this, size] { this->onFrame(Pattern(size, frame++)); });
            timer.start(intervalMs);
        }
        FrameHandler onFrame;
        QTimer timer;
        int frame = 0;
    };
};
