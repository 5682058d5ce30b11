/*
 * Builds two small viewing windows, a counted list of names and a single picture with a button to
 * close it. Each takes its data in the constructor, lays itself out there and needs only to be
 * shown. Both delete themselves on closing, so a caller must not use its pointer after that.
 */
#include "contacts/uBuddyList.h"

#include "core/uType.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFrm_BuddyList::TFrm_BuddyList(QWidget *AOwner, const QString &title, const QString &ids, const QString &names,
                               quint8 kind)
    : TModalFormBase(AOwner, true, false, 0)
    , FIds(ids)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_BuddyList"));
    SetCaptionText(title);
    setWindowTitle(title);
    resize(285, 454);
    setMinimumSize(250, 350);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 30, 6, 6);
    Lb_Buddy = new QListWidget(this);
    Lb_Buddy->setObjectName(QStringLiteral("Lb_Buddy"));
    Lb_Buddy->setSelectionMode(QAbstractItemView::NoSelection);
    Lb_Buddy->setStyleSheet(QStringLiteral("background: white;"));
    layout->addWidget(Lb_Buddy, 1);
    auto *bottom = new QHBoxLayout;
    Lbl_Count = new QLabel(QStringLiteral("0명"), this);
    Lbl_Count->setObjectName(QStringLiteral("Lbl_Count"));
    Btn_Close = new QPushButton(QStringLiteral("닫기"), this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    bottom->addWidget(Lbl_Count);
    bottom->addStretch(1);
    bottom->addWidget(Btn_Close);
    layout->addLayout(bottom);
    connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);

    const QStringList lines = Lines(names, kind);
    Lb_Buddy->addItems(lines);
    // Counts the lines shown, not the ids, so skipped empty items do not add to the number.
    Lbl_Count->setText(QStringLiteral("%1명").arg(lines.size()));
    if (AOwner)
        move(AOwner->window()->geometry().center() - rect().center());
}

// Splits before decoding, so a blank that decoding brings out stays inside its name. Two blanks in
// a row, as in "kim  lee", give an empty item in between, which is dropped: two lines result. With
// a kind other than 0, a name that itself holds a blank becomes two lines.
QStringList TFrm_BuddyList::Lines(const QString &names, quint8 kind)
{
    QStringList lines;
    const QStringList items = names.split(QLatin1Char(' '));
    for (const QString &item : items) {
        const QString line = kind == 0 ? QString::fromUtf8(DecodeDOP(item.toUtf8())) : item;
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void TFrm_BuddyList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

TFrm_ViewPicture::TFrm_ViewPicture(QWidget *AOwner, const QString &pictureFile)
    : TModalFormBase(AOwner, true, false, 0)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Frm_ViewPicture"));
    SetBorderIcons(biSystemMenu);
    SetCaptionText(QStringLiteral("사진 보기"));
    setWindowTitle(QStringLiteral("사진 보기"));
    Img_Picture = new QLabel(this);
    Img_Picture->setObjectName(QStringLiteral("Img_Picture"));
    Img_Picture->setAlignment(Qt::AlignCenter);
    Img_Picture->installEventFilter(this);
    Btn_OK = new QPushButton(QStringLiteral("확인"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    connect(Btn_OK, &QPushButton::clicked, this, &QWidget::close);

    // A file that does not decode shows a text; a picture larger than the screen is scaled to
    // fit inside it with the window's frame.
    QImageReader reader(pictureFile);
    // Must be set before read(), which then applies the orientation stored in the file.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    QSize shown(160, 60);
    if (image.isNull()) {
        Img_Picture->setText(QStringLiteral("사진을 열 수 없습니다."));
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Leaves space for margins, caption and button: a work area of 1920 x 1040 gives 1916 x
        // 973. A picture of 4000 x 3000 is then scaled to 1297 x 973. Without a screen the room
        // equals the picture, so it is not scaled.
        const QSize room = screen ? screen->availableGeometry().size() - QSize(2 * Margin, CaptionArea + ButtonArea + 2)
                                  : image.size();
        if (image.width() > room.width() || image.height() > room.height())
            image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        Img_Picture->setPixmap(QPixmap::fromImage(image));
        shown = image.size();
    }
    Img_Picture->setGeometry(Margin, CaptionArea + 1, shown.width(), shown.height());
    const QSize client(shown.width() + 2 * Margin, shown.height() + CaptionArea + ButtonArea + 2);
    // The error text's 160 x 60 gives a window of 164 x 127. The lower bound matters for tiny
    // pictures: 10 x 10 would give 14 x 77, narrower than the 60 pixel button, and becomes 70 x
    // 77.
    setFixedSize(client.expandedTo(QSize(70, 70)));
    // Needs the final window size, so it comes after setFixedSize; at 164 x 127 the button sits at
    // (52, 95).
    Btn_OK->setGeometry((width() - 60) / 2, height() - ButtonArea + 8, 60, 24);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// A click with any mouse button on the picture closes the window, once the button is released.
bool TFrm_ViewPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Img_Picture && event->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return TModalFormBase::eventFilter(watched, event);
}
