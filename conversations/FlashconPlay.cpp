/*
 * Plays one animation in a window masked to its picture. PlayMovie loads the file into the player,
 * whose ready signal sizes, masks and shows the window; later frames renew the mask and repaint.
 * One timer first limits the wait for loading and then the time on screen.
 */
#include "conversations/FlashconPlay.h"

#include <QBitmap>
#include <QMovie>
#include <QPainter>
#include <QTimer>

TMoviePlayer::TMoviePlayer(QObject *parent)
    : TFlashPlayer(parent)
{}

void TMoviePlayer::LoadMovie(int, const QString &fileName)
{
    delete FMovie;
    FMovie = new QMovie(fileName, QByteArray(), this);
    // Connected before start() so that the first frame is forwarded too.
    connect(FMovie, &QMovie::frameChanged, this, &TFlashPlayer::frameChanged);
    if (!FMovie->isValid())
        return; // never ready: the window closes unseen
    // Started before the ready signal, because ReadyStateChange reads the current frame at once.
    FMovie->start();
    emit readyStateChange(ReadyComplete);
}

QImage TMoviePlayer::CurrentFrame() const
{
    return FMovie ? FMovie->currentImage() : QImage();
}

TFrm_FlashconPlay::TFrm_FlashconPlay(QWidget *owner, std::unique_ptr<TFlashPlayer> player)
    : TTopmostFormBase(owner)
    , FPlayer(player ? std::move(player) : std::make_unique<TMoviePlayer>())
{
    setObjectName(QStringLiteral("Frm_FlashconPlay"));
    setWindowTitle(QStringLiteral("플래시콘 보기"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(250, 250);
    Tm_Close = new QTimer(this);
    Tm_Close->setObjectName(QStringLiteral("Tm_Close"));
    Tm_Close->setInterval(LoadWaitMs);
    connect(Tm_Close, &QTimer::timeout, this, &TFrm_FlashconPlay::Tm_CloseTimer);
    // The loading wait counts from construction, not from PlayMovie.
    Tm_Close->start();
    connect(FPlayer.get(), &TFlashPlayer::readyStateChange, this, &TFrm_FlashconPlay::ReadyStateChange);
    connect(FPlayer.get(), &TFlashPlayer::frameChanged, this, [this] {
        FFrame = FPlayer->CurrentFrame();
        // Until the window is shown a frame is only stored.
        if (!FFrame.isNull() && Shown) {
            setMask(ShapeOf(FFrame));
            update();
        }
    });
}

void TFrm_FlashconPlay::PlayMovie(const QString &fileName)
{
    FPlayer->LoadMovie(0, fileName);
}

QRegion TFrm_FlashconPlay::ShapeOf(const QImage &frame)
{
    // RGB32 makes the pixels opaque, as Magenta is; the match is exact, so 0xFFFE00FF stays
    // visible.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    return QRegion(QBitmap::fromImage(rgb.createMaskFromColor(Magenta, Qt::MaskInColor)));
}

void TFrm_FlashconPlay::ReadyStateChange(int state)
{
    if (state != TFlashPlayer::ReadyComplete)
        return;
    Tm_Close->setInterval(ShowMs);
    // Restarts the count, so the full 3 seconds run from here.
    Tm_Close->start();
    FFrame = FPlayer->CurrentFrame();
    // Without a frame the window keeps its 250 x 250 size and no mask.
    if (!FFrame.isNull()) {
        resize(FFrame.size());
        setMask(ShapeOf(FFrame));
    }
    Shown = true;
    ShowNoActivate();
}

void TFrm_FlashconPlay::Tm_CloseTimer()
{
    Tm_Close->stop();
    close();
}

void TFrm_FlashconPlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!FFrame.isNull())
        painter.drawImage(0, 0, FFrame);
}
