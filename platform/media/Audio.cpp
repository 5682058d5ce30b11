#include "platform/media/QtMedia.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace platform {
namespace {

class QtSoundPlayer final : public SoundPlayer
{
public:
    void play(const QString &source) override
    {
        stop();
        if (source.isEmpty() || !QFileInfo::exists(source))
            return;
        // A fresh effect per clip: changing the source of a playing effect is not reliable on
        // every backend, and the old one is stopped above.
        effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(source.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + source)
                                                                  : QUrl::fromLocalFile(source));
        effect_->setVolume(float(volume_));
        effect_->play(); // starts once loaded; a clip that fails to load stays silent
    }

    void stop() override
    {
        if (effect_)
            effect_->stop();
        effect_.reset();
    }

    void setVolume(double level) override
    {
        volume_ = qBound(0.0, level, 1.0);
        if (effect_)
            effect_->setVolume(float(volume_));
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
    double volume_ = 1.0;
};

} // namespace

std::unique_ptr<SoundPlayer> makeQtSoundPlayer()
{
    return std::make_unique<QtSoundPlayer>();
}

} // namespace platform
