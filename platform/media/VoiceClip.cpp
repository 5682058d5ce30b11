/*
 * Records voice from the default microphone and plays clips from local files. The recorder asks
 * for 8-bit mono at VoiceSampleRate and passes each chunk to the caller's handler as it arrives,
 * from start() until stop(). The player hands a path to a media player and leaves its progress to
 * be polled through stopped().
 */
#include "platform/media/QtMedia.h"

#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {
namespace {

class QtAudioRecorder final : public AudioRecorder
{
public:
    ~QtAudioRecorder() override { stop(); }

    bool start(std::function<void(const QByteArray &)> onData) override
    {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(VoiceSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::UInt8);
        source_ = std::make_unique<QAudioSource>(device, format);
        onData_ = std::move(onData);
        input_ = source_->start();
        if (!input_) {
            source_.reset();
            return false;
        }
        // The connection's context is input_, so it ends when stop() destroys the source that owns
        // the device.
        QObject::connect(input_, &QIODevice::readyRead, input_, [this] { drain(); });
        return true;
    }
    void pause() override
    {
        if (source_)
            source_->suspend();
    }
    void resume() override
    {
        if (source_)
            source_->resume();
    }
    void stop() override
    {
        if (!source_)
            return;
        // Bytes already captured are handed over before the source goes, so the end of a recording
        // is kept. The handler can thus still be called from stop(), and from the destructor.
        drain();
        source_->stop();
        source_.reset();
        input_ = nullptr;
    }

private:
    void drain()
    {
        if (!input_)
            return;
        const QByteArray pcm = input_->readAll();
        if (!pcm.isEmpty() && onData_)
            onData_(pcm);
    }

    std::unique_ptr<QAudioSource> source_;
    QIODevice *input_ = nullptr; // owned by source_
    std::function<void(const QByteArray &)> onData_;
};

class QtClipPlayer final : public ClipPlayer
{
public:
    QtClipPlayer() { player_.setAudioOutput(&output_); }

    bool play(const QString &path) override
    {
        player_.stop();
        player_.setSource(QUrl::fromLocalFile(path));
        // Loading may go on after setSource() returns, so true means no error is known yet.
        if (player_.error() != QMediaPlayer::NoError)
            return false;
        player_.play();
        return true;
    }
    void pause() override { player_.pause(); }
    void resume() override { player_.play(); }
    void stop() override { player_.stop(); }
    // Also true before the first play() and once a clip has ended by itself.
    bool stopped() const override { return player_.playbackState() == QMediaPlayer::StoppedState; }

private:
    QAudioOutput output_;
    QMediaPlayer player_;
};

} // namespace

std::unique_ptr<AudioRecorder> makeQtAudioRecorder()
{
    return std::make_unique<QtAudioRecorder>();
}

std::unique_ptr<ClipPlayer> makeQtClipPlayer()
{
    return std::make_unique<QtClipPlayer>();
}

} // namespace platform
