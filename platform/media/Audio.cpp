#include "platform/media/QtMedia.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

// How long the player's end waits for clips still loading.
constexpr int SettleLimitMs = 2000;

class QtSoundPlayer final : public SoundPlayer
{
public:
    ~QtSoundPlayer() override
    {
        stop();
        // Where the effects' thread still runs its events (a player used on the main thread),
        // its end is the last call.
        if (!settling_.empty() && settling_.front()->thread() == QThread::currentThread() &&
            QCoreApplication::instance())
            finish();
        dropSettled();
        for (QSoundEffect *effect : settling_)
            delete effect;
    }

    void play(const QString &source) override
    {
        stop();
        dropSettled();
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
        if (!effect_)
            return;
        effect_->stop();
        // The media library's load goes on without the effect, and a load still running when the
        // library ends is never finished: the effect is kept until its clip has loaded or failed.
        if (effect_->status() == QSoundEffect::Loading) {
            QSoundEffect *effect = effect_.release();
            settling_.push_back(effect);
            QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, effect] {
                if (effect->status() == QSoundEffect::Loading)
                    return;
                settling_.erase(std::remove(settling_.begin(), settling_.end(), effect), settling_.end());
                settled_.push_back(effect); // deleted outside its own signal
            });
        }
        effect_.reset();
    }

    void finish() override
    {
        stop();
        if (settling_.empty())
            return;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        for (QSoundEffect *effect : settling_)
            QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [this, &loop] {
                if (settling_.empty())
                    loop.quit();
            }, Qt::QueuedConnection);
        limit.start(SettleLimitMs);
        loop.exec();
        dropSettled();
    }

    void setVolume(double level) override
    {
        volume_ = qBound(0.0, level, 1.0);
        if (effect_)
            effect_->setVolume(float(volume_));
    }

private:
    void dropSettled()
    {
        for (QSoundEffect *effect : settled_)
            delete effect;
        settled_.clear();
    }

    std::unique_ptr<QSoundEffect> effect_;
    // Stopped effects whose clip still loads, and those whose load has ended since.
    std::vector<QSoundEffect *> settling_;
    std::vector<QSoundEffect *> settled_;
    double volume_ = 1.0;
};

} // namespace

std::unique_ptr<SoundPlayer> makeQtSoundPlayer()
{
    return std::make_unique<QtSoundPlayer>();
}

} // namespace platform
