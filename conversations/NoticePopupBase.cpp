/*
 * The life of a notice pop-up, from building its controls to closing. ChangeSkin() settles size
 * and shape, StartGrowing() then takes the full height from the window and starts the timer, and
 * each tick moves FFrame on. FFrame and FLeft are the position that animation, dragging and skin
 * changes share, and ApplyFrame() puts it on the window. The buttons end in CloseAfterButton(),
 * which marks the notice read before closing.
 */
#include "conversations/NoticePopupBase.h"

#include "conversations/NoticePopupServices.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/SkinInfo.h"
#include "core/SoundInfo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

// Three frames stacked (normal, hover, pressed) of a rounded button with its text.
QPixmap TextButtonStrip(const QString &text, const QFont &font, const QColor &face)
{
    // The strip is 72 x 78; frame i starts at y = 26 * i.
    const QSize frame(72, 26);
    QPixmap strip(frame.width(), frame.height() * 3);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const QColor faces[3] = {face, face.lighter(112), face.darker(115)};
    for (int i = 0; i < 3; ++i) {
        // The half pixel centres the one-pixel outline on whole pixels, which keeps it sharp under
        // antialiasing.
        const QRectF box(0.5, frame.height() * i + 0.5, frame.width() - 1, frame.height() - 1);
        painter.setPen(face.darker(130));
        painter.setBrush(faces[i]);
        painter.drawRoundedRect(box, 4, 4);
        // Dark text on a light face, white on a dark one. The two buttons made below have a
        // lightness of about 113 (white text) and 233 (dark text).
        painter.setPen(face.lightness() > 160 ? QColor(0x33, 0x33, 0x33) : Qt::white);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    return strip;
}

// The close button on the caption band: a white cross, brighter under the mouse.
QPixmap CloseStrip()
{
    const int side = 16;
    QPixmap strip(side, side * 3);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {QColor(0xDD, 0xE8, 0xF5), Qt::white, QColor(0xB8, 0xCC, 0xE4)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(QPen(colours[i], 2));
        const int top = side * i;
        painter.drawLine(QPointF(4, top + 4), QPointF(side - 4, top + side - 4));
        painter.drawLine(QPointF(side - 4, top + 4), QPointF(4, top + side - 4));
    }
    return strip;
}

} // namespace

int TNoticePopupBase::DisplayTimeFor(int displaySeconds)
{
    // 7 gives 7000; 0, -1 and 1000 give 5000.
    return displaySeconds >= 1 && displaySeconds <= 999 ? displaySeconds * 1000 : DefaultDisplayTime;
}

TNoticePopupBase::TNoticePopupBase(QWidget *owner, NoticePopupServices &services, bool autoClose, bool playSound,
                                   int displaySeconds, const QSize &designSize, const QString &skinPicture)
    : TTopmostFormBase(owner)
    , FServices(services)
    , FAutoClose(autoClose)
    , FPlaySound(playSound)
    , FDisplayTime(DisplayTimeFor(displaySeconds))
    , FDesignSize(designSize)
    , FSkinPicture(skinPicture)
{
    // close() also schedules the object's deletion, so a pop-up must be created with new and not
    // be used by its owner after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("알림팝업창"));
    QFont font;
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("Noto Sans CJK KR")});
    font.setPixelSize(12);
    setFont(font);
    resize(designSize);

    Img_Bg = new QLabel(this);
    Img_Bg->setObjectName(QStringLiteral("Img_Bg"));
    // The picture covers the window, so it must let presses through or they would not reach the
    // drag handlers.
    Img_Bg->setAttribute(Qt::WA_TransparentForMouseEvents);
    Img_Bg->move(0, 0);

    Lbl_Caption =
        MakeLabel("Lbl_Caption", QRect(16, 10, designSize.width() - 70, 20), QStringLiteral("새 게시글 등록"));
    QFont captionFont = font;
    captionFont.setPixelSize(13);
    captionFont.setBold(true);
    Lbl_Caption->setFont(captionFont);
    Lbl_Caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    const int buttonTop = designSize.height() - 42;
    const int middle = designSize.width() / 2;
    // Each button is 72 wide: this one runs from middle - 78 to middle - 6 and the other starts at
    // middle + 6, leaving a 12-pixel gap.
    MImg_YES =
        MakeTextButton("MImg_YES", QPoint(middle - 78, buttonTop), QStringLiteral("예"), QColor(0x2C, 0x6F, 0xB7));
    MImg_NO =
        MakeTextButton("MImg_NO", QPoint(middle + 6, buttonTop), QStringLiteral("아니오"), QColor(0xE4, 0xE8, 0xEE));
    connect(MImg_YES, &TMButtonImage::clicked, this, &TNoticePopupBase::MImg_YESClick);
    connect(MImg_NO, &TMButtonImage::clicked, this, &TNoticePopupBase::MImg_NOClick);

    BImg_Close = new TMButtonImage(this);
    BImg_Close->setObjectName(QStringLiteral("BImg_Close"));
    BImg_Close->setToolTip(QStringLiteral("닫기"));
    BImg_Close->setCursor(Qt::PointingHandCursor);
    BImg_Close->SetAutoSize(true);
    BImg_Close->SetPicture(CloseStrip());
    BImg_Close->SetMouseEffect(true);
    // The cross is 16 wide, so 28 leaves 12 pixels at the right, the same as above it.
    BImg_Close->move(designSize.width() - 28, 12);
    connect(BImg_Close, &TMButtonImage::clicked, this, &TNoticePopupBase::BImg_CloseClick);

    BImg_Options = new TMButtonImage(this);
    BImg_Options->setObjectName(QStringLiteral("BImg_Options"));
    BImg_Options->setToolTip(QStringLiteral("환경 설정"));
    BImg_Options->hide();

    Tm_Grow = new QTimer(this);
    Tm_Grow->setObjectName(QStringLiteral("Tm_Grow"));
    connect(Tm_Grow, &QTimer::timeout, this, &TNoticePopupBase::Tm_GrowTimer);
}

QLabel *TNoticePopupBase::MakeLabel(const char *name, const QRect &at, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(at);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("color: #333333; background: transparent;"));
    return label;
}

TMButtonImage *TNoticePopupBase::MakeTextButton(const char *name, const QPoint &at, const QString &text,
                                                const QColor &face)
{
    auto *button = new TMButtonImage(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->SetAutoSize(true);
    button->SetPicture(TextButtonStrip(text, font(), face));
    button->SetMouseEffect(true);
    button->move(at);
    return button;
}

void TNoticePopupBase::ChangeSkin()
{
    TTopmostFormBase::ChangeSkin();
    // Img_Bg is null until the constructor has made it, and without it there is nothing to dress.
    if (!Img_Bg)
        return;
    const QPixmap picture = FServices.SkinPicture(FSkinPicture);
    FShaped = !picture.isNull();
    if (!FShaped) {
        Img_Bg->clear();
        clearMask();
        // Once open, the size belongs to FFrame and the animation, so the design size is restored
        // only before that.
        if (!FOpened)
            resize(FDesignSize);
        return;
    }
    Img_Bg->setPixmap(picture);
    Img_Bg->resize(picture.size());
    Img_Bg->lower();
    // Pixels in pure magenta (255, 0, 255) are cut out of the window; the rest gives its shape.
    setMask(QRegion(picture.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor)));
    if (!FOpened) {
        resize(picture.size());
        return;
    }
    // A new skin while open: keep the bottom edge.
    const int bottom = FFrame.Top + FFrame.Height;
    // Must be worked out before FFullHeight changes, since it compares with the old height.
    const bool grown = FFrame.Height >= FFullHeight;
    FFullHeight = picture.height();
    // A pop-up that is fully grown or past growing takes the new height at once: top 850, height
    // 150 and a picture 180 high give top 820. One still growing keeps its frame and goes on
    // towards the new height.
    if (grown || FGrowPhase != gpGrow)
        FFrame = {bottom - FFullHeight, FFullHeight};
    setFixedWidth(picture.width());
    ApplyFrame();
}

void TNoticePopupBase::StartGrowing(int leftGap)
{
    if (FPlaySound) {
        // Without a sound object the pop-up opens silently.
        if (TSoundInfo *sounds = FServices.Sounds())
            sounds->Play(TSoundInfo::NEW_EMAIL);
    }
    BImg_Options->hide();
    const QRect work = FServices.WorkArea();
    // Read while the window still has its full size; ApplyFrame() below shrinks it to the first
    // step. ChangeSkin() therefore has to come before StartGrowing().
    FFullHeight = height();
    // With a work area 1920 wide from x = 0, a pop-up 300 wide and a gap of 10, the left edge is
    // at 1610.
    FLeft = work.x() + work.width() - width() - leftGap;
    FFrame = {work.y() + work.height() - NotifyStep, NotifyStep};
    setFixedWidth(width());
    // From here on ChangeSkin() keeps the bottom edge instead of resizing freely.
    FOpened = true;
    ApplyFrame();
    FGrowPhase = gpGrow;
    Tm_Grow->setInterval(GrowInterval);
    Tm_Grow->start();
    FServices.RefreshNotifyList();
}

void TNoticePopupBase::ApplyFrame()
{
    // Just the window is held to one pixel; FFrame keeps its own value, so the animation's
    // arithmetic is not disturbed.
    setGeometry(FLeft, FFrame.Top, width(), std::max(1, FFrame.Height));
}

void TNoticePopupBase::Tm_GrowTimer()
{
    // The phase travels through an int that the shared step function updates, so the values of
    // TGrowPhase must keep matching the ones it uses.
    int phase = FGrowPhase;
    const TNotifyGrowTick tick = NotifyGrowTick(phase, FFrame, FFullHeight, FAutoClose, FDisplayTime, GrowInterval);
    FGrowPhase = TGrowPhase(phase);
    ApplyNotifyGrowTick(tick, *Tm_Grow, *this, [this] { ApplyFrame(); });
}

void TNoticePopupBase::MarkRead()
{
    const QString code = NoticeCode(), type = NoticeType();
    // A failure is logged and goes no further, so the pop-up can still close. If the first call
    // throws, the second is skipped.
    try {
        FServices.ReadInNotify(code, type);
        FServices.MarkNotifyRead(code, type);
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("%1.MarkRead > %2")
                            .arg(QString::fromLatin1(metaObject()->className()), QString::fromUtf8(e.what())));
    }
}

void TNoticePopupBase::CloseAfterButton()
{
    // The services called by MarkRead() may lead to this window being deleted; the guarded pointer
    // then turns null and close() is not called on a dead object.
    QPointer<TNoticePopupBase> self(this);
    MarkRead();
    if (self)
        close();
}

void TNoticePopupBase::MImg_YESClick()
{
    // OpenItem() is the derived class's code and may end this window too, hence the same guard. If
    // it throws, the notice is still marked read and the pop-up closes.
    QPointer<TNoticePopupBase> self(this);
    try {
        OpenItem();
    } catch (const std::exception &e) {
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("%1.MImg_YESClick > %2")
                            .arg(QString::fromLatin1(metaObject()->className()), QString::fromUtf8(e.what())));
    }
    if (self)
        CloseAfterButton();
}

void TNoticePopupBase::MImg_NOClick()
{
    CloseAfterButton();
}

void TNoticePopupBase::BImg_CloseClick()
{
    CloseAfterButton();
}

void TNoticePopupBase::paintEvent(QPaintEvent *event)
{
    TTopmostFormBase::paintEvent(event);
    // With a skin, Img_Bg shows the whole background.
    if (FShaped)
        return;
    // The design's own background when no skin is in use: a blue caption band over a light body.
    QPainter painter(this);
    // Laid out for the full height even while the window is lower, so growing uncovers a finished
    // picture instead of stretching it.
    const QRect all(0, 0, width(), FFullHeight > 0 ? FFullHeight : height());
    QLinearGradient band(0, 0, 0, 40);
    band.setColorAt(0, QColor(0x3A, 0x86, 0xD0));
    band.setColorAt(1, QColor(0x23, 0x63, 0xA8));
    painter.fillRect(QRect(0, 0, width(), 40), band);
    QLinearGradient body(0, 40, 0, all.height());
    body.setColorAt(0, QColor(0xFB, 0xFD, 0xFF));
    body.setColorAt(1, QColor(0xE8, 0xF0, 0xF8));
    painter.fillRect(QRect(0, 40, width(), all.height() - 40), body);
    // The notice itself sits on a white panel between the band and the buttons.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xC9, 0xD6, 0xE4));
    painter.setBrush(Qt::white);
    // Leaves 52 pixels at the top and 60 at the bottom: at a height of 160 the panel is 48 high
    // and ends near 100, above the buttons at 118.
    painter.drawRoundedRect(QRectF(14.5, 52.5, width() - 30, all.height() - 52 - 60), 6, 6);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0x1D, 0x4F, 0x86));
    // drawRect() paints one pixel beyond the given width and height, hence the - 1; otherwise the
    // right and bottom lines would fall outside.
    painter.drawRect(QRect(0, 0, width() - 1, all.height() - 1));
}

void TNoticePopupBase::mousePressEvent(QMouseEvent *event)
{
    if (FDraggable && event->button() == Qt::LeftButton) {
        FDragging = true;
        // The distance from the window's corner to the mouse; keeping it constant stops the window
        // from jumping to the pointer.
        FDragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    TTopmostFormBase::mousePressEvent(event);
}

void TNoticePopupBase::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragging) {
        const QPoint topLeft = event->globalPosition().toPoint() - FDragOffset;
        FLeft = topLeft.x();
        // The drag goes through FLeft and FFrame rather than move(), so the next animation step
        // starts from the new place and does not pull the window back.
        FFrame.Top = topLeft.y();
        ApplyFrame();
    }
    TTopmostFormBase::mouseMoveEvent(event);
}

void TNoticePopupBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go of any button ends the drag.
    FDragging = false;
    TTopmostFormBase::mouseReleaseEvent(event);
}
