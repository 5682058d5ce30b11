/*
 * Shows a small fixed-size question with a caption, a title, a text and OK and Cancel buttons. The
 * constructor keeps the three texts, builds the controls with placeholder wording, places them,
 * and lets FormCreate put the real texts in. OK sets the modal result mrOk; Cancel and Escape both
 * just close the window. Each resize runs the placement again, and closing decides whether the
 * dialog frees itself.
 */
#include "core/uConfirmFrm.h"

#include "core/MButtonImage.h"
#include "core/SkinInfo.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {

constexpr int DesignedWidth = 369;
constexpr int DesignedHeight = 158;

QWidget *Spacer(QWidget *parent, const char *name)
{
    // Keeps the frame's bands free of controls; never shown.
    auto *spacer = new QWidget(parent);
    spacer->setObjectName(QLatin1String(name));
    spacer->hide();
    return spacer;
}

// PlaceControls only moves the buttons and never sizes them, so their size is left to SetAutoSize.
TMButtonImage *DialogButton(QWidget *parent, const char *name, const QString &picture)
{
    auto *button = new TMButtonImage(parent);
    button->setObjectName(QLatin1String(name));
    button->SetAutoSize(true);
    button->setCursor(Qt::PointingHandCursor);
    button->SetPicture(TSkinInfo::BuiltInPicture(picture));
    button->SetMouseEffect(true);
    return button;
}

} // namespace

TFrm_Confirm::TFrm_Confirm(QWidget *AOwner, const QString &Caption, const QString &Title, const QString &Text)
    : TModalFormBase(AOwner, true, false, 2)
    , FCaption(Caption)
    , FTitle(Title)
    , FText(Text)
{
    setObjectName(QStringLiteral("Frm_Confirm"));
    setWindowTitle(QStringLiteral("확인"));
    QFont font;
    // Qt tries the families in order: the first two are the Korean and English names of one font,
    // the third is the fallback where it is not installed.
    font.setFamilies({QStringLiteral("굴림"), QStringLiteral("Gulim"), QStringLiteral("Noto Sans CJK KR")});
    font.setPixelSize(12);
    setFont(font);
    SetBorderIcons(biSystemMenu);
    SetBorderStyle(bsSingle);
    // Without an owner there is no window to stay above, so the dialog asks to be on top. Changing
    // a window flag hides a visible window, so this belongs before the first show.
    if (!AOwner)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    Bv_AreaTop = Spacer(this, "Bv_AreaTop");
    Bv_AreaBottom = Spacer(this, "Bv_AreaBottom");
    Bv_AreaLeft = Spacer(this, "Bv_AreaLeft");
    Bv_AreaRight = Spacer(this, "Bv_AreaRight");

    Lbl_Title = new QLabel(QStringLiteral("000를 합니다."), this);
    Lbl_Title->setObjectName(QStringLiteral("Lbl_Title"));
    QFont bold = font;
    bold.setBold(true);
    Lbl_Title->setFont(bold);
    Lbl_Confirm = new QLabel(QStringLiteral("새로운 버전이 있습니다. 최신 버전으로 업데이트 하시겠습니까?"), this);
    Lbl_Confirm->setObjectName(QStringLiteral("Lbl_Confirm"));
    for (QLabel *label : {Lbl_Title, Lbl_Confirm})
        label->setAttribute(Qt::WA_TranslucentBackground);

    MImg_OK = DialogButton(this, "MImg_OK", QStringLiteral("BMP_BTN_OK"));
    MImg_OK->setToolTip(QStringLiteral("확인"));
    MImg_Cancel = DialogButton(this, "MImg_Cancel", QStringLiteral("BMP_BTN_CANCEL"));
    MImg_Cancel->setToolTip(QStringLiteral("취소"));
    connect(MImg_OK, &TMButtonImage::clicked, this, &TFrm_Confirm::MImg_OKClick);
    connect(MImg_Cancel, &TMButtonImage::clicked, this, &TFrm_Confirm::MImg_CancelClick);

    // The size must be fixed before the move, which reads rect(). On a 1920 by 1040 work area at
    // 0,0 the centre is 959,519, less 184,78 for the dialog, giving 775,441.
    setFixedSize(DesignedWidth, DesignedHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    PlaceControls();
    FormCreate();
}

TFrm_Confirm::~TFrm_Confirm() = default;

void TFrm_Confirm::FormCreate()
{
    SetCaptionText(FCaption);
    Lbl_Title->setText(FTitle);
    Lbl_Confirm->setText(FText);
}

// The designed places; the title stretches with the width and the buttons keep to the lower
// right corner.
void TFrm_Confirm::PlaceControls()
{
    // A resize handled before the buttons exist has nothing to place.
    if (!MImg_OK)
        return;
    const int w = width(), h = height();
    // The bands meet without overlap: at height 158 the side bands start at 25 and are 93 high,
    // ending at 118, where the bottom band starts.
    Bv_AreaTop->setGeometry(0, 0, w, 25);
    Bv_AreaBottom->setGeometry(0, h - 40, w, 40);
    Bv_AreaLeft->setGeometry(0, 25, 2, h - 65);
    Bv_AreaRight->setGeometry(w - 2, 25, 2, h - 65);
    Lbl_Title->setGeometry(10, 35, w - DesignedWidth + 348, 13);
    Lbl_Confirm->setGeometry(10, 55, 346, 12);
    // Replaces the 346 by 12 just given with the size the label's current text asks for, so the
    // label fits a new text only after another pass.
    Lbl_Confirm->adjustSize();
    // Offsets are from the designed size: at width 369 the OK button sits at x 232, at width 400
    // it would sit at 263, keeping its distance from the right edge.
    MImg_OK->move(w - DesignedWidth + 232, h - DesignedHeight + 124);
    MImg_Cancel->move(w - DesignedWidth + 297, h - DesignedHeight + 124);
    // Raised on every pass so that these four stay above their sibling widgets.
    for (QWidget *control : {static_cast<QWidget *>(Lbl_Title), static_cast<QWidget *>(Lbl_Confirm),
                             static_cast<QWidget *>(MImg_OK), static_cast<QWidget *>(MImg_Cancel)})
        control->raise();
}

void TFrm_Confirm::resizeEvent(QResizeEvent *event)
{
    TModalFormBase::resizeEvent(event);
    PlaceControls();
}

void TFrm_Confirm::MImg_OKClick()
{
    SetModalResult(mrOk);
}

void TFrm_Confirm::MImg_CancelClick()
{
    close();
}

void TFrm_Confirm::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled completely here and does not reach the base class; other keys do.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

// Setting the attribute this late still works, because Qt checks it after the close event has been
// handled. With an owner, the caller must not keep using the pointer once the dialog has closed.
void TFrm_Confirm::closeEvent(QCloseEvent *event)
{
    TModalFormBase::closeEvent(event);
    // With an owner the dialog releases itself; without one the caller frees it.
    if (OwnerControl())
        setAttribute(Qt::WA_DeleteOnClose);
}
