#include "platform/Audio.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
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
        effect_->play(); // starts once loaded; a clip that fails to load stays silent
    }

    void stop() override
    {
        if (effect_)
            effect_->stop();
        effect_.reset();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

QStringList namesOf(const QList<QAudioDevice> &devices)
{
    QStringList names;
    for (const QAudioDevice &device : devices)
        names << device.description().left(AudioDeviceNameLength);
    return names;
}

class QtAudioDevices final : public AudioDevices
{
public:
    QStringList inputNames() const override { return namesOf(QMediaDevices::audioInputs()); }
    QStringList outputNames() const override { return namesOf(QMediaDevices::audioOutputs()); }
};

} // namespace

std::unique_ptr<SoundPlayer> createSoundPlayer()
{
    return std::make_unique<QtSoundPlayer>();
}

std::unique_ptr<AudioDevices> createAudioDevices()
{
    return std::make_unique<QtAudioDevices>();
}

} // namespace platform
