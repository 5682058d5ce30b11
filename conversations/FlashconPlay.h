#pragma once
// "플래시콘 보기": a top-most window without frame that plays one flash emoticon, cut to the
// shape of the movie's pixels that are not magenta, and closes itself. A movie that loads is shown
// for 3 seconds from then; one that never loads closes after 10 seconds without being seen.
//
// The movie plays through TFlashPlayer; the stand-in plays any animation QMovie reads.

#include "core/uTopmostFormBase.h"

#include <QImage>
#include <QObject>
#include <memory>

class QMovie;
class QTimer;

class TFlashPlayer : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadyComplete = 4;
    using QObject::QObject;
    virtual void LoadMovie(int layer, const QString &fileName) = 0;
    virtual QImage CurrentFrame() const = 0;

signals:
    void readyStateChange(int state);
    void frameChanged();
};

class TMoviePlayer : public TFlashPlayer
{
    Q_OBJECT
public:
    explicit TMoviePlayer(QObject *parent = nullptr);
    void LoadMovie(int layer, const QString &fileName) override;
    QImage CurrentFrame() const override;

private:
    QMovie *FMovie = nullptr;
};

class TFrm_FlashconPlay : public TTopmostFormBase
{
    Q_OBJECT
public:
    static constexpr int LoadWaitMs = 10000;
    static constexpr int ShowMs = 3000;
    static constexpr QRgb Magenta = 0xFFFF00FF;

    // Without a player the QMovie stand-in plays.
    explicit TFrm_FlashconPlay(QWidget *owner, std::unique_ptr<TFlashPlayer> player = {});

    void PlayMovie(const QString &fileName);
    TFlashPlayer *Player() const { return FPlayer.get(); }
    // The region of a frame's pixels that are not magenta.
    static QRegion ShapeOf(const QImage &frame);

    // Public for tests: what the player's ready state and Tm_Close's tick do.
    void ReadyStateChange(int state);
    void Tm_CloseTimer();

    QTimer *Tm_Close = nullptr;
    bool Shown = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<TFlashPlayer> FPlayer;
    QImage FFrame;
};
