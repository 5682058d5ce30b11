/*
 * Builds and paints the small person panel and switches its picture between default, loaded and
 * waiting. The constructor creates the labels, the picture pair and the close button, then leaves
 * the panel hidden until its owner fills in the texts and shows it. An event filter on the labels
 * turns mouse events into hover colours and into the name and picture signals. Whether a real
 * picture is shown is not kept in a field but read back from the picture label's cursor.
 */
#include "client/UserInfoPanel.h"

#include "core/MButtonImage.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

// Windows colour values hold red in the lowest byte, QColor takes red first. So 0x00EBAF8B becomes
// 8B, AF, EB here, and 0x00774F36 becomes 36, 4F, 77.
const QColor TUserInfoPanel::HoverColour(0x8B, 0xAF, 0xEB);
const QColor TUserInfoPanel::LabelColour(0x36, 0x4F, 0x77);

namespace {

// Starts from the label's present palette so that only the text colour changes and its other
// colours stay.
void SetColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Three frames of the close button: normal, hover, pressed.
QPixmap CloseStrip()
{
    const int side = 13;
    QPixmap strip(side, side * 3);
    // A new pixmap has undefined contents, so it must be cleared before the rounded frames leave
    // their corners unpainted.
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor backs[] = {QColor(0xE4, 0xEA, 0xF1), QColor(0xCF, 0xDE, 0xF0), QColor(0xA9, 0xC3, 0xE4)};
    for (int f = 0; f < 3; ++f) {
        // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp and
        // inside its own frame. Frame 1, for example, runs from y 13.5 to 25.5 within the rows 13
        // to 25.
        const QRectF r(0.5, f * side + 0.5, side - 1, side - 1);
        p.setPen(QColor(0x9A, 0xAB, 0xBF));
        p.setBrush(backs[f]);
        p.drawRoundedRect(r, 2, 2);
        p.setPen(QPen(QColor(0x4A, 0x5A, 0x70), 1.4));
        p.drawLine(r.topLeft() + QPointF(3.5, 3.5), r.bottomRight() - QPointF(3.5, 3.5));
        p.drawLine(r.topRight() + QPointF(-3.5, 3.5), r.bottomLeft() + QPointF(3.5, -3.5));
    }
    return strip;
}

} // namespace

// Keeps the label pointers without owning them, so both labels must live as long as the view is
// used.
TPictureView::TPictureView(QLabel *picture, QLabel *waiting, QPixmap defaultPicture)
    : FPicture(picture)
    , FWaiting(waiting)
    , FDefault(std::move(defaultPicture))
{}

void TPictureView::ShowDefault()
{
    FPicture->setPixmap(FDefault);
    FPicture->setCursor(Qt::ArrowCursor);
    FPicture->show();
    FWaiting->hide();
}

void TPictureView::ShowPicture(const QPixmap &picture)
{
    // A label that has no size yet would scale the picture to nothing, so the default picture's
    // size takes its place. The aspect ratio is kept: a 100 x 200 photo in a 50 x 50 box becomes
    // 25 x 50.
    const QSize box = FPicture->size().isEmpty() ? FDefault.size() : FPicture->size();
    FPicture->setPixmap(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    FPicture->setCursor(Qt::PointingHandCursor);
    FPicture->show();
    FWaiting->hide();
}

// Leaves the cursor as it was, so ShowsPicture goes on giving its earlier answer while the picture
// is hidden.
void TPictureView::ShowWaiting()
{
    FPicture->hide();
    FWaiting->show();
}

bool TPictureView::ShowsPicture() const
{
    // The cursor set by ShowDefault and ShowPicture is the only record of this state. Giving the
    // picture label a hand cursor for another reason would make the default picture count as a
    // real one.
    return FPicture->cursor().shape() == Qt::PointingHandCursor;
}

QPixmap TUserInfoPanel::DefaultPicture()
{
    QPixmap pixmap(PictureSide, PictureSide);
    pixmap.fill(QColor(0xEE, 0xF2, 0xF7));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB4, 0xC2, 0xD3));
    p.drawEllipse(QRectF(16, 8, 18, 18));
    QPainterPath body;
    // The shape reaches down to y 55, beyond the 50-pixel picture. Its lower round corners are cut
    // off, so the shoulders end straight at the edge.
    body.addRoundedRect(QRectF(8, 29, 34, 26), 12, 12);
    p.drawPath(body);
    p.setPen(QColor(0xC5, 0xD0, 0xDC));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, PictureSide - 1, PictureSide - 1));
    return pixmap;
}

QPixmap TUserInfoPanel::WaitingPicture()
{
    QPixmap pixmap(PictureSide, PictureSide);
    pixmap.fill(QColor(0xF4, 0xF6, 0xF9));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        // The opacity rises from 40 for the first dot to 40 + 7 * 26 = 222 for the last, within
        // the limit of 255. The eight dots stand 45 degrees apart, which gives the look of a
        // turning ring in a still image.
        p.setBrush(QColor(0x70, 0x8A, 0xA8, 40 + i * 26));
        const double angle = i * 3.14159265 / 4;
        p.drawEllipse(QPointF(25 + 12 * std::cos(angle), 25 + 12 * std::sin(angle)), 3, 3);
    }
    return pixmap;
}

// MakeLabel reads FSuffix, so FSuffix must stay declared before the labels in the class: members
// are initialised in the order of declaration, not in the order of this list.
TUserInfoPanel::TUserInfoPanel(const QString &suffix, QWidget *parent)
    : QWidget(parent)
    , FSuffix(suffix)
    , FName(MakeLabel(QStringLiteral("Lbl_Info_Name")))
    , FPhone(MakeLabel(QStringLiteral("Lbl_Info_Phone")))
    , FPhoneInner(MakeLabel(QStringLiteral("Lbl_Info_PhoneInner")))
    , FMobile(MakeLabel(QStringLiteral("Lbl_Info_Mobile")))
    , FEmail(MakeLabel(QStringLiteral("Lbl_Info_Email")))
    , FClose(new TMButtonImage(this))
    , FPictureView(new QLabel(this), new QLabel(this), DefaultPicture())
{
    setObjectName(QStringLiteral("Pnl_UInfo") + suffix);
    // A QWidget subclass does not paint a style sheet background without this attribute. The sheet
    // selects by object name, "#Pnl_UInfo_Team" for example, so the border does not spread to the
    // labels inside and the name must match.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#Pnl_UInfo%1 { background: #f4f7fb; border-top: 1px solid #d0d8e0; }").arg(suffix));
    QFont bold = FName->font();
    bold.setBold(true);
    FName->setFont(bold);

    QLabel *picture = FPictureView.Picture();
    // The buddy tab's picture keeps the original's name without a suffix.
    picture->setObjectName(QStringLiteral("Img_BuddyView_You") + suffix);
    picture->setFixedSize(PictureSide, PictureSide);
    picture->setAlignment(Qt::AlignCenter);
    picture->installEventFilter(this);
    QLabel *waiting = FPictureView.Waiting();
    waiting->setObjectName(QStringLiteral("Img_Waiting_PictureYou") + suffix);
    waiting->setFixedSize(PictureSide, PictureSide);
    waiting->setPixmap(WaitingPicture());
    FPictureView.ShowDefault();

    FClose->setObjectName(QStringLiteral("MImg_UserInfo_Close") + suffix);
    FClose->setToolTip(QStringLiteral("닫기"));
    FClose->SetAutoSize(true);
    FClose->SetPicture(CloseStrip());
    FClose->SetMouseEffect(true);
    // Freezes the size the button has at this point, so it has to follow the calls that give it
    // its picture.
    FClose->setFixedSize(FClose->width(), FClose->height());
    FClose->setCursor(Qt::PointingHandCursor);
    connect(FClose, &TMButtonImage::clicked, this, &TUserInfoPanel::CloseClicked);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 5, 4, 5);
    layout->setSpacing(7);
    auto *pictureBox = new QGridLayout;
    // Both labels share one grid cell and have the same fixed size, so the texts beside them do
    // not move when one replaces the other.
    pictureBox->addWidget(picture, 0, 0);
    pictureBox->addWidget(waiting, 0, 0);
    layout->addLayout(pictureBox);
    auto *texts = new QGridLayout;
    texts->setHorizontalSpacing(3);
    texts->setVerticalSpacing(1);
    texts->addWidget(FName, 0, 0, 1, 2);
    texts->addWidget(FPhone, 1, 0);
    texts->addWidget(FPhoneInner, 1, 1);
    texts->addWidget(FMobile, 2, 0, 1, 2);
    texts->addWidget(FEmail, 3, 0, 1, 2);
    texts->setColumnStretch(1, 1);
    layout->addLayout(texts, 1);
    layout->addWidget(FClose, 0, Qt::AlignTop);
    // Below its tree at its own height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

QLabel *TUserInfoPanel::MakeLabel(const QString &name)
{
    auto *label = new QLabel(this);
    label->setObjectName(name + FSuffix);
    // Without this, QLabel guesses the format, and a name containing something like markup would
    // be shown formatted and not as written.
    label->setTextFormat(Qt::PlainText);
    SetColour(label, LabelColour);
    label->installEventFilter(this);
    return label;
}

void TUserInfoPanel::SetTexts(const QString &name, const QString &phone, const QString &phoneInner,
                              const QString &mobile, const QString &email)
{
    FName->setText(name);
    FPhone->setText(phone);
    FPhoneInner->setText(phoneInner);
    FMobile->setText(mobile);
    FEmail->setText(email);
}

void TUserInfoPanel::ClearAndHide()
{
    // The empty name matters to TUserPanels, which skips a person whose name is already displayed.
    // Clearing it lets the same person be opened again after closing. The other texts may stay,
    // since SetTexts replaces them all.
    FName->clear();
    hide();
}

bool TUserInfoPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label)
        return QWidget::eventFilter(watched, event);
    const bool isPicture = label == FPictureView.Picture();
    switch (event->type()) {
    case QEvent::Enter:
        if (!isPicture)
            SetColour(label, HoverColour);
        break;
    case QEvent::Leave:
        if (!isPicture)
            SetColour(label, LabelColour);
        break;
    case QEvent::MouseButtonRelease:
        // The label that was pressed also receives the release when the pointer has moved away.
        // Testing the position lets the user cancel a click by dragging off the label.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton ||
            !label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            break;
        if (isPicture)
            emit PictureClicked();
        else if (label == FName)
            emit NameClicked();
        // Phone, extension, mobile and e-mail clicks do nothing.
        break;
    default:
        break;
    }
    // The filter only watches. Passing the event to the base class lets the label handle it as
    // usual.
    return QWidget::eventFilter(watched, event);
}
