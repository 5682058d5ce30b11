/*
 * Draws the frameless window of one call and connects its controls to a TVChatCall that it owns.
 * Clicks and slider moves go to the call; its Changed signal brings them back through Refresh,
 * which copies the call's state into the controls. Open windows are kept in a shared list so that
 * one can be found by session code. The background picture also gives the window its outline and
 * serves as the handle for dragging. Closing the window ends the call and then deletes the window.
 */
#include "transfer/VChatMainFrm.h"

#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

constexpr QSize BackSize(540, 340);
// Marks what lies outside the window's shape, so nothing visible in the background may be painted
// in it.
const QColor KeyColour(255, 0, 255);
// Has the same 320 by 240 size that the call sets for its codecs, so a full-size picture needs no
// scaling.
const QRect PartnerArea(20, 44, 320, 240);
const QRect OwnArea(360, 44, 160, 120);

// The speaker, microphone and camera glyphs, grey when off and green when on.
QPixmap DrawButtonPicture(int index)
{
    QPixmap picture(40, 29);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Pictures 0 to 2 are the off versions and 3 to 5 the on versions in the same order; index 4
    // is thus the speaker, on. Refresh picks them by index, so the order must stay in step with
    // its constants.
    const bool on = index >= 3;
    const int kind = index % 3; // 0 microphone, 1 speaker, 2 camera
    p.setBrush(on ? QColor(60, 170, 90) : QColor(120, 120, 128));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 38, 27), 6, 6);
    p.setBrush(Qt::white);
    if (kind == 0) {
        p.drawRoundedRect(QRectF(16, 5, 8, 13), 4, 4);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(20, 19, 20, 24);
        p.drawLine(15, 24, 25, 24);
    } else if (kind == 1) {
        QPainterPath cone;
        cone.moveTo(10, 11);
        cone.lineTo(15, 11);
        cone.lineTo(22, 5);
        cone.lineTo(22, 24);
        cone.lineTo(15, 18);
        cone.lineTo(10, 18);
        cone.closeSubpath();
        p.drawPath(cone);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -60 and spanning 120 degrees gives a sound wave open towards the cone.
        p.drawArc(QRectF(20, 8, 10, 13), -60 * 16, 120 * 16);
    } else {
        p.drawRoundedRect(QRectF(8, 8, 17, 13), 2, 2);
        QPolygonF lens;
        lens << QPointF(25, 14.5) << QPointF(32, 9) << QPointF(32, 20);
        p.drawPolygon(lens);
    }
    // Drawn last so that the red stroke lies across the finished glyph.
    if (!on) {
        p.setPen(QPen(QColor(220, 60, 60), 2.5));
        p.drawLine(9, 24, 31, 5);
    }
    return picture;
}

QPixmap Placeholder(QSize size, const QString &caption)
{
    QPixmap picture(size);
    picture.fill(QColor(34, 38, 48));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(70, 78, 96));
    p.setPen(Qt::NoPen);
    // The figure scales with the height. For 320 by 240 the radius is 48 and the head's centre is
    // (160, 96); the shoulders start at y 148 and are 96 high, so the lower edge of the picture
    // cuts them off.
    const int r = size.height() / 5;
    const QPoint c(size.width() / 2, size.height() / 2 - r / 2);
    p.drawEllipse(c, r, r);
    p.drawRoundedRect(QRect(c.x() - r * 2, c.y() + r + 4, r * 4, r * 2), r, r);
    p.setPen(QColor(150, 158, 176));
    p.drawText(QRect(QPoint(0, 0), size).adjusted(0, 0, 0, -4), Qt::AlignBottom | Qt::AlignHCenter, caption);
    return picture;
}

} // namespace

QImage TfrmVChatMain::BackgroundPicture()
{
    // This format has no transparency, so the key colour stays exact for the comparison in
    // showEvent.
    QImage picture(BackSize, QImage::Format_RGB32);
    picture.fill(KeyColour);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false); // edges stay clear of the key colour
    QLinearGradient shade(0, 0, 0, BackSize.height());
    shade.setColorAt(0, QColor(58, 72, 104));
    shade.setColorAt(1, QColor(24, 30, 44));
    p.setBrush(shade);
    p.setPen(Qt::NoPen);
    // The inset of 2 pixels and the round corners leave a rim in the key colour, including pixel
    // (0, 0), which showEvent takes as its sample.
    p.drawRoundedRect(QRect(QPoint(0, 0), BackSize).adjusted(2, 2, -2, -2), 18, 18);
    p.setBrush(QColor(14, 16, 22));
    p.drawRect(PartnerArea.adjusted(-2, -2, 2, 2));
    p.drawRect(OwnArea.adjusted(-2, -2, 2, 2));
    p.setPen(QColor(200, 210, 230));
    QFont title = p.font();
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(20, 8, 300, 20), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Orlin Video Call"));
    return picture;
}

QList<TfrmVChatMain *> &TfrmVChatMain::OpenWindows()
{
    // Created on first use. The list does not own the windows: the constructor adds each one and
    // the destructor takes it out.
    static QList<TfrmVChatMain *> windows;
    return windows;
}

TfrmVChatMain *TfrmVChatMain::FindBySessionCode(const QByteArray &code)
{
    // A window counts as open until it is destroyed, so one that is closed but not yet deleted can
    // still be returned.
    for (TfrmVChatMain *window : OpenWindows())
        if (window->SessionCode() == code)
            return window;
    return nullptr;
}

TfrmVChatMain::TfrmVChatMain(QWidget *owner, const QByteArray &sessionCode, const QString &displayName,
                             const TVChatCallSetup &setup, TVChatDevices devices)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint),
      call_(new TVChatCall(sessionCode, displayName, setup, devices, this))
{
    OpenWindows().append(this);
    setObjectName(QStringLiteral("frmVChatMain"));
    setWindowTitle(QStringLiteral("Orlin Video Call"));
    // An accepted close also deletes the window, so a pointer kept elsewhere must not be used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Has to be filled before the first Refresh, which indexes into it for the button icons.
    for (int i = 0; i < 6; ++i)
        ImageList1 << DrawButtonPicture(i);
    BuildControls();
    setFixedSize(BackSize);
    // Comes after setFixedSize, because rect().center() is half of the final size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    connect(call_, &TVChatCall::Changed, this, &TfrmVChatMain::Refresh);
    // Called once by hand, since whatever the call set in its constructor was announced before the
    // connection existed.
    Refresh();
}

TfrmVChatMain::~TfrmVChatMain()
{
    OpenWindows().removeAll(this);
    // The call ends before the controls it reports to go.
    disconnect(call_, nullptr, this, nullptr);
    // Deleting runs Close, which still emits Changed; the disconnect keeps that from reaching
    // Refresh. It also takes the call out of this window's children, so Qt does not delete it a
    // second time.
    delete call_;
}

void TfrmVChatMain::BuildControls()
{
    const auto label = [this](const char *name, const QRect &area) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(area);
        return l;
    };
    // Created first because later siblings lie above earlier ones; made any later, it would cover
    // the controls built before it.
    img_BackMain = label("img_BackMain", QRect(QPoint(0, 0), BackSize));
    img_BackMain->setPixmap(QPixmap::fromImage(BackgroundPicture()));
    // Mouse events on the background pass through eventFilter, which makes it the drag handle of a
    // window without a title bar.
    img_BackMain->installEventFilter(this);

    ImageYourPic = label("ImageYourPic", PartnerArea);
    ImageYourPic->setPixmap(Placeholder(PartnerArea.size(), QString()));
    // Shares its area with the placeholder beneath; Refresh shows one of the two at a time.
    Img_YourScreen = label("Img_YourScreen", PartnerArea);
    Img_YourScreen->setScaledContents(true);
    ImageMyPic = label("ImageMyPic", OwnArea);
    ImageMyPic->setPixmap(Placeholder(OwnArea.size(), QString()));
    VideoWindow = label("VideoWindow", OwnArea);
    VideoWindow->setScaledContents(true);
    VideoWindow->hide();

    const QString light = QStringLiteral("color: rgb(220, 228, 240);");
    lbStatus = label("lbStatus", QRect(20, 300, 500, 18));
    lbStatus->setStyleSheet(light);
    lbStatus->setText(QStringLiteral("연결 중입니다."));
    // QRect::bottom() is top + height - 1, here 283, so the note starts at y 259 and lies over the
    // lower part of the picture.
    Label_Your = label("Label_Your", QRect(PartnerArea.left(), PartnerArea.bottom() - 24, PartnerArea.width(), 20));
    Label_My = label("Label_My", QRect(OwnArea.left(), OwnArea.bottom() - 22, OwnArea.width(), 18));
    for (QLabel *note : {Label_Your, Label_My}) {
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(light);
        note->setText(QString::fromUtf8(TVChatCall::NoCameraText));
    }

    const auto button = [this](const char *name, const QPoint &at) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        // The button is as large as the pictures from DrawButtonPicture, so the icons fill it
        // without scaling.
        b->setGeometry(QRect(at, QSize(40, 29)));
        b->setIconSize(QSize(40, 29));
        b->setAutoRaise(true);
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        return b;
    };
    // Three buttons 40 wide at steps of 60 end at x 520, level with the right edge of the own
    // picture.
    ibtnScreenSpk = button("ibtnScreenSpk", QPoint(360, 180));
    ibtnScreenMic = button("ibtnScreenMic", QPoint(420, 180));
    Btn_VodOnOff = button("Btn_VodOnOff", QPoint(480, 180));
    btn_Close = button("btn_Close", QPoint(BackSize.width() - 34, 8));
    btn_Close->setGeometry(BackSize.width() - 34, 8, 22, 22);
    btn_Close->setText(QStringLiteral("×"));
    btn_Close->setStyleSheet(QStringLiteral("QToolButton { border: none; color: white; font-weight: bold; }"));

    spkTrack = new QSlider(Qt::Horizontal, this);
    spkTrack->setObjectName(QStringLiteral("spkTrack"));
    spkTrack->setGeometry(360, 222, 160, 20);
    // The same range that the call clamps to and PositionLevel turns into a device level.
    spkTrack->setRange(0, 10);
    spkTrack->setValue(5);
    MicTrack = new QSlider(Qt::Horizontal, this);
    MicTrack->setObjectName(QStringLiteral("MicTrack"));
    MicTrack->setGeometry(360, 246, 160, 20);
    MicTrack->setRange(0, 10);
    MicTrack->setValue(5);
    MicTrack->hide();
    ibtn_Screen = new QPushButton(QStringLiteral("화상켜기"), this);
    ibtn_Screen->setObjectName(QStringLiteral("ibtn_Screen"));
    ibtn_Screen->hide();
    CallBack = new QCheckBox(this);
    CallBack->setObjectName(QStringLiteral("CallBack"));
    CallBack->hide();

    // Connected after the starting values are set, so that building the sliders does not change
    // any device volume.
    connect(ibtnScreenSpk, &QToolButton::clicked, this, &TfrmVChatMain::ibtnScreenSpkClick);
    connect(ibtnScreenMic, &QToolButton::clicked, this, &TfrmVChatMain::ibtnScreenMicClick);
    connect(Btn_VodOnOff, &QToolButton::clicked, this, &TfrmVChatMain::Btn_VodOnOffClick);
    connect(btn_Close, &QToolButton::clicked, this, &TfrmVChatMain::btn_CloseClick);
    connect(ibtn_Screen, &QPushButton::clicked, this, &TfrmVChatMain::ibtn_ScreenClick);
    connect(spkTrack, &QSlider::valueChanged, this, &TfrmVChatMain::spkTrackChange);
    connect(MicTrack, &QSlider::valueChanged, this, &TfrmVChatMain::MicTrackChange);
}

// Every control follows the call's state.
void TfrmVChatMain::Refresh()
{
    const TVChatCall &call = *call_;
    lbStatus->setText(call.Status());
    Label_Your->setText(call.PartnerNote());
    Label_My->setText(call.OwnNote());

    Img_YourScreen->setVisible(call.PartnerVideoShown());
    ImageYourPic->setVisible(!call.PartnerVideoShown());
    // The picture may still be empty, for instance after StopCamera has cleared it; the label then
    // shows nothing.
    if (call.PartnerVideoShown())
        Img_YourScreen->setPixmap(QPixmap::fromImage(call.PartnerPicture()));
    else
        Img_YourScreen->clear();
    // The note shares the picture's area and must be on top to stay readable.
    Label_Your->raise();

    VideoWindow->setVisible(call.OwnPreviewShown());
    ImageMyPic->setVisible(!call.OwnPreviewShown());
    if (call.OwnPreviewShown())
        VideoWindow->setPixmap(QPixmap::fromImage(call.OwnPicture()));
    Label_My->raise();
    CallBack->setChecked(call.Capturing());

    ibtnScreenSpk->setIcon(ImageList1[call.SpeakerActive() ? SpeakerOn : SpeakerOff]);
    ibtnScreenMic->setIcon(ImageList1[call.MicrophoneActive() ? MicOn : MicOff]);
    Btn_VodOnOff->setIcon(ImageList1[call.CameraOn() ? CameraOn : CameraOff]);
    // A slider can be moved only while its device is active, as the call reports it.
    spkTrack->setEnabled(call.SpeakerActive());
    MicTrack->setEnabled(call.MicrophoneActive());
    // Without the blocker, setValue would emit valueChanged and send the position back to the
    // device. If StartAudio reads the volume as 7, the slider moves to 7 and no setVolume follows.
    // It stays in force until the method returns.
    const QSignalBlocker quiet(spkTrack);
    spkTrack->setValue(call.SpeakerPosition());
}

void TfrmVChatMain::ibtn_ScreenClick()
{
    call_->ScreenClick();
}

void TfrmVChatMain::ibtnScreenSpkClick()
{
    call_->ToggleSpeaker();
}

void TfrmVChatMain::ibtnScreenMicClick()
{
    call_->ToggleMicrophone();
}

void TfrmVChatMain::Btn_VodOnOffClick()
{
    // CameraOn tells the position of the switch, not whether a camera was found, so the next click
    // after a failed start switches off.
    call_->SetCameraOn(!call_->CameraOn());
}

void TfrmVChatMain::btn_CloseClick()
{
    // The chat window ends the call and closes this window; alone, the window closes itself.
    if (call_->OnCloseCall)
        call_->OnCloseCall();
    else
        close();
}

void TfrmVChatMain::spkTrackChange(int position)
{
    // Reached by the user's moves only, since Refresh blocks the slider's signals. The call stores
    // the position without emitting Changed, so no refresh follows.
    call_->SetSpeakerPosition(position);
}

void TfrmVChatMain::MicTrackChange(int position)
{
    call_->SetMicrophonePosition(position);
}

void TfrmVChatMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QImage back = BackgroundPicture();
    // Pixels equal to the corner, which holds the key colour, are left out of the mask. Only the
    // rounded panel remains visible and takes mouse clicks.
    const QBitmap shape = QBitmap::fromImage(back.createMaskFromColor(back.pixel(0, 0), Qt::MaskInColor));
    setMask(QRegion(shape));
    raise();
    activateWindow();
}

void TfrmVChatMain::closeEvent(QCloseEvent *event)
{
    // Ends the call right away instead of at the later deletion. The Close in the call's
    // destructor then finds closed_ set and does nothing.
    call_->Close();
    event->accept();
}

bool TfrmVChatMain::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress, moving = event->type() == QEvent::MouseMove;
    if (watched == img_BackMain && (press || moving)) {
        // The cast is valid only because the type was checked to be a press or a move.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (press && mouse->button() == Qt::LeftButton) {
            // Keeps the distance from the window's corner to the pointer. Pressed at (500, 300)
            // with the corner at (400, 200), it is (100, 100); a move to (520, 310) then puts the
            // corner at (420, 210).
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        // A move event has no button of its own, so the held buttons are tested; moves without the
        // left button are passed on.
        if (moving && (mouse->buttons() & Qt::LeftButton)) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
