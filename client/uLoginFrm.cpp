/*
 * Builds the login form in code and turns what is entered there into a login. FormCreate fills the
 * controls from the shared user data (FUser), clicks write back into it, and the host (FHost)
 * stores the settings and starts or cancels the login. SetWaiting switches between the entry
 * fields and the waiting panel, which shows the status text. A certificate login takes another
 * way: a browser page is opened, the program's other windows are disabled, and the code that
 * arrives starts the login in place of id and password.
 */
#include "client/uLoginFrm.h"

#include "client/CertificateLogin.h"
#include "client/LoginFormFont.h"
#include "client/LoginFormPictures.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <algorithm>

const QString TFrm_Login::Caption = QStringLiteral("Tavin군 메신저");
const QString TFrm_Login::InfoText = QStringLiteral("새올행정시스템을 통해서만 \r\n메신저 로그인이 가능합니다.");
const QString TFrm_Login::LoggingInText = QStringLiteral("로그인중입니다.");
const QString TFrm_Login::NoPasswordStoreText =
    QStringLiteral("이 데스크톱에는 비밀번호 저장소가 없어 비밀번호를 저장할 수 없습니다.");

namespace {

// The tag is also the number in the picture's name: 2 loads BMP_BTN_CHECKBOX_2, 1 loads
// BMP_BTN_CHECKBOX_1. These values and the picture names must change together.
constexpr int CheckedTag = 2;
constexpr int UncheckedTag = 1;
const char *const TagProperty = "Tag";

// For these kinds the login uses the id and password already in FUser; the form's fields are
// neither checked nor copied over them.
bool CommandLineKind(const QString &kind)
{
    return kind == QLatin1String("W") || kind == QLatin1String("L");
}

// Windows colours are 0x00BBGGRR.
QColor FromWindowsColour(quint32 bgr)
{
    // The lowest byte is red: 0x979798 gives red 0x98, green 0x97 and blue 0x97, that is #989797.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QLabel *MakeLabel(QWidget *parent, const QString &name, const QPoint &place, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(place);
    label->adjustSize();
    return label;
}

// The waiting panel's status line, wrapped within the panel and centred: one line stands where it
// always stood; a longer one (the wait after a failed try) takes the room between the waiting
// picture above and the cancel button below.
void PlaceStatusLine(QLabel *line, const QWidget *picture, const QWidget *cancel)
{
    constexpr int Margin = 4;
    constexpr int SingleLineTop = 70;
    const int width = line->parentWidget()->width() - 2 * Margin;
    // The height is measured for the current text and wrapping, so both must be set before this
    // function is called.
    const int height = line->heightForWidth(width);
    const int roomTop = picture->y() + picture->height();
    int top = SingleLineTop;
    // With the cancel button at 98 and a picture that ends at 50, a text 16 high ends at 86 and
    // stays at 70. One 32 high would end at 102, so it moves to 50 + (98 - 50 - 32) / 2 = 58. A
    // text taller than the room starts right below the picture.
    if (top + height > cancel->y())
        top = std::max(roomTop, roomTop + (cancel->y() - roomTop - height) / 2);
    line->setGeometry(Margin, top, width, height);
}

} // namespace

// Makes all controls first, then installs the filters and connections, and calls FormCreate last,
// since that writes into nearly all of them.
TFrm_Login::TFrm_Login(TUserInfo &user, LoginFormHost &host, QWidget *owner)
    : TListFormBase(owner, true, false, false, false, false, 0)
    , FUser(user)
    , FHost(host)
    , FCertificateLogin(new TCertificateLogin(this))
{
    setObjectName(QStringLiteral("Frm_Login"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetBorderStyle(bsNone);
    setFixedSize(252, 383);
    setFont(LoginFormFont::Font());

    Img_BgLoginPop = MakeLabel(this, QStringLiteral("Img_BgLoginPop"), QPoint(0, 0));
    Img_MainCaption = MakeLabel(this, QStringLiteral("Img_MainCaption"), QPoint(8, 4));
    lbl1 = MakeLabel(this, QStringLiteral("lbl1"), QPoint(36, 10), Caption);
    lbl1->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // MakeLabel measured the text before it was bold; without a second measuring the wider caption
    // would be cut off.
    lbl1->adjustSize();
    BImg_Close = MakeButton(QStringLiteral("BImg_Close"), QStringLiteral("BMP_LOGIN_BTN_CLOSE"), QPoint(227, 7));
    Img_Logo = MakeLabel(this, QStringLiteral("Img_Logo"), QPoint(0, 35));
    // Image1 and Image2 stay hidden: they only hold the two logo pictures from which SetLoginShape
    // chooses.
    Image1 = MakeLabel(this, QStringLiteral("Image1"), QPoint(0, 0));
    Image1->setPixmap(Picture(QStringLiteral("BMP_LOGIN_LOGO_ON")));
    Image1->hide();
    Image2 = MakeLabel(this, QStringLiteral("Image2"), QPoint(0, 0));
    Image2->setPixmap(Picture(QStringLiteral("BMP_LOGIN_LOGO_OFF")));
    Image2->hide();

    Edt_ID = MakeEdit(QStringLiteral("Pnl_ID"), QStringLiteral("Edt_ID"), QRect(23, 194, 206, 19), false);
    Pnl_ID = Edt_ID->parentWidget();
    Edt_PW = MakeEdit(QStringLiteral("Pnl_PW"), QStringLiteral("Edt_PW"), QRect(23, 225, 206, 19), true);
    Pnl_PW = Edt_PW->parentWidget();

    Lbl_Info = MakeLabel(this, QStringLiteral("Lbl_Info"), QPoint(45, 208), InfoText);
    BImg_Login = MakeButton(QStringLiteral("BImg_Login"), QStringLiteral("BMP_LOGIN_BTN_LOGIN"), QPoint(14, 260));

    const QString grey = QStringLiteral("color: %1;").arg(FromWindowsColour(0x979798).name());
    Img_SavePW = MakeLabel(this, QStringLiteral("Img_SavePW"), QPoint(25, 302));
    Lbl_SavePW = MakeLabel(this, QStringLiteral("Lbl_SavePW"), QPoint(44, 304), QStringLiteral("비밀번호저장"));
    Img_AutoLogin = MakeLabel(this, QStringLiteral("Img_AutoLogin"), QPoint(129, 302));
    Lbl_AutoLogin = MakeLabel(this, QStringLiteral("Lbl_AutoLogin"), QPoint(148, 304), QStringLiteral("자동로그인"));
    // A QLabel has no click signal; eventFilter turns mouse presses on these four into clicks, so
    // the text works like its box.
    for (QLabel *label : {Img_SavePW, Lbl_SavePW, Img_AutoLogin, Lbl_AutoLogin}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    Lbl_SavePW->setStyleSheet(grey);
    Lbl_AutoLogin->setStyleSheet(grey);

    BImg_Option = MakeButton(QStringLiteral("BImg_Option"), QStringLiteral("BMP_LOGIN_BTN_OPTION"), QPoint(7, 361));
    BImg_Login2 = MakeButton(QStringLiteral("BImg_Login2"), QStringLiteral("BMP_LOGIN_BTN_CERT"), QPoint(12, 500));
    BImg_Login2->hide();

    Pnl_Waiting_Login = new QWidget(this);
    Pnl_Waiting_Login->setObjectName(QStringLiteral("Pnl_Waiting_Login"));
    // Covers y 166 to 301, the area of the entry fields and the login button, and ends just above
    // the check boxes at 302.
    Pnl_Waiting_Login->setGeometry(2, 166, 248, 135);
    Pnl_Waiting_Login->setAutoFillBackground(true);
    QPalette waitingPalette = Pnl_Waiting_Login->palette();
    waitingPalette.setColor(QPalette::Window, FromWindowsColour(0xF6F6F6));
    Pnl_Waiting_Login->setPalette(waitingPalette);
    Image4 = MakeLabel(Pnl_Waiting_Login, QStringLiteral("Image4"), QPoint(100, 14));
    Image4->setPixmap(Picture(QStringLiteral("BMP_LOGIN_WAITING")));
    Image4->adjustSize();
    Lbl_Loging =
        MakeLabel(Pnl_Waiting_Login, QStringLiteral("Lbl_Loging"), QPoint(0, 70), QStringLiteral("로그인 중입니다."));
    Lbl_Loging->setWordWrap(true);
    Lbl_Loging->setAlignment(Qt::AlignCenter);
    // Made here and not by MakeButton, which puts its buttons on the form: as a child of the
    // panel, this one appears and disappears with it.
    BImg_LogingCancel = new TMButtonImage(Pnl_Waiting_Login);
    BImg_LogingCancel->setObjectName(QStringLiteral("BImg_LogingCancel"));
    BImg_LogingCancel->SetMouseEffectDirection(TMButtonImage::mdHorizontal);
    BImg_LogingCancel->SetAutoSize(true);
    BImg_LogingCancel->SetPicture(Picture(QStringLiteral("BMP_LOGIN_BTN_CANCEL")));
    BImg_LogingCancel->SetMouseEffect(true);
    BImg_LogingCancel->move(84, 98);
    // Comes after the picture and the cancel button have their places, since the line is fitted
    // between them.
    PlaceStatusLine(Lbl_Loging, Image4, BImg_LogingCancel);
    Pnl_Waiting_Login->hide();

    Img_BgLoginPop->installEventFilter(this);
    Img_MainCaption->installEventFilter(this);
    Edt_ID->installEventFilter(this);
    Edt_PW->installEventFilter(this);

    connect(BImg_Close, &TMButtonImage::clicked, this, &TFrm_Login::BImg_CloseClick);
    connect(BImg_Login, &TMButtonImage::clicked, this, &TFrm_Login::BImg_LoginClick);
    connect(BImg_LogingCancel, &TMButtonImage::clicked, this, &TFrm_Login::BImg_LogingCancelClick);
    connect(BImg_Option, &TMButtonImage::clicked, this, &TFrm_Login::BImg_OptionClick);
    connect(BImg_Login2, &TMButtonImage::clicked, this, &TFrm_Login::BImg_Login2Click);
    // editingFinished is also emitted for the Enter key while the field keeps the focus; only
    // leaving the field counts here.
    connect(Edt_PW, &QLineEdit::editingFinished, this, [this] {
        if (!Edt_PW->hasFocus())
            Edt_PWExit();
    });
    connect(FCertificateLogin, &TCertificateLogin::CodeReceived, this, &TFrm_Login::CertificateCodeReceived);

    FormCreate();
}

TFrm_Login::~TFrm_Login()
{
    // A focused password field loses its focus while the form goes, and ends its editing then:
    // that must not reach this form, gone by then.
    disconnect(Edt_PW, nullptr, this, nullptr);
    // If the form goes during a certificate login, the other windows would otherwise stay
    // disabled. The buttons this call enables still exist, as child widgets are deleted after this
    // body.
    EndCertificateWait();
}

QPixmap TFrm_Login::Picture(const QString &name) const
{
    return LoginFormPictures::Picture(FUser.SkinInfo(), name);
}

// Returns the edit; the panel around it is reached through parentWidget(), as the constructor does
// for Pnl_ID and Pnl_PW.
QLineEdit *TFrm_Login::MakeEdit(const QString &panelName, const QString &editName, const QRect &place, bool password)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(panelName);
    panel->setGeometry(place);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(editName);
    edit->setGeometry(0, 0, place.width(), place.height());
    edit->setFrame(false);
    // The limit also applies to text set by code: of a kept id with 21 characters the field takes
    // the first 20.
    edit->setMaxLength(20);
    // The password character comes from the style sheet, which must be set once, after the echo mode.
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid #c9ced6; padding-left: 3px;%1 }")
            .arg(password ? QStringLiteral(" lineedit-password-character: 42;") : QString()));
    return edit;
}

TMButtonImage *TFrm_Login::MakeButton(const QString &name, const QString &picture, const QPoint &place)
{
    auto *button = new TMButtonImage(this);
    button->setObjectName(name);
    button->SetMouseEffectDirection(TMButtonImage::mdHorizontal);
    button->SetAutoSize(true);
    button->SetPicture(Picture(picture));
    button->SetMouseEffect(true);
    button->move(place);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Puts the form into its entry state from FUser. It also corrects the two settings there, so that
// the check boxes and FUser agree from the start.
void TFrm_Login::FormCreate()
{
    setWindowTitle(Caption);
    if (QApplication::windowIcon().isNull() == false)
        setWindowIcon(QApplication::windowIcon());
    const QPixmap icon = QApplication::windowIcon().pixmap(20, 20);
    // Without an application icon the pixmap is null, and the skin's caption icon takes its place.
    Img_MainCaption->setPixmap(icon.isNull() ? Picture(QStringLiteral("BMP_LOGIN_CAPTIONICON")) : icon);
    Img_MainCaption->adjustSize();

    Edt_ID->setText(FUser.LoginID);
    // The password appears only if it was to be saved; otherwise the field stays empty even when
    // FUser still holds one.
    if (FUser.SaveIdPw3 && !FUser.Password.isEmpty())
        Edt_PW->setText(FUser.Password);

    for (QWidget *control : {Pnl_ID, Pnl_PW, static_cast<QWidget *>(BImg_Login), static_cast<QWidget *>(Img_SavePW),
                             static_cast<QWidget *>(Lbl_SavePW), static_cast<QWidget *>(Img_AutoLogin),
                             static_cast<QWidget *>(Lbl_AutoLogin)})
        control->show();
    Lbl_Info->hide();

    SetLoginShape(true);

    // Settings from a desktop that had a password store: here nothing was kept, and the boxes
    // do not claim otherwise. The store is asked only then: it was asked for the saved password.
    if ((FUser.AutoLogin3 || FUser.SaveIdPw3) && !FHost.CanKeepPassword()) {
        // Cleared before the boxes are set below, which take their state from these two flags.
        FUser.AutoLogin3 = false;
        FUser.SaveIdPw3 = false;
    }
    if (FUser.AutoLogin3) {
        SetCheckTag(Img_AutoLogin, CheckedTag);
        // An automatic login implies a saved password. Set before the save box is drawn, so
        // settings with only the automatic login on show both boxes checked.
        FUser.SaveIdPw3 = true;
    } else {
        SetCheckTag(Img_AutoLogin, UncheckedTag);
    }
    SetCheckTag(Img_SavePW, FUser.SaveIdPw3 ? CheckedTag : UncheckedTag);

    // Centred on the screen at first.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The background picture gives the window its outline and is the measure for centring the logo;
// Enabled chooses the logo for entry (true) or waiting (false).
void TFrm_Login::SetLoginShape(bool Enabled)
{
    const QPixmap background = Picture(QStringLiteral("BMP_LOGIN_BG"));
    Img_BgLoginPop->setPixmap(background);
    Img_BgLoginPop->setGeometry(0, 0, background.width(), background.height());
    // Keeps the background behind its sibling controls, which it would otherwise cover.
    Img_BgLoginPop->lower();
    TCommonClass::SetWindowShape(this, background.toImage());
    const QLabel *source = Enabled ? Image1 : Image2;
    if (!source->pixmap().isNull()) {
        Img_Logo->setPixmap(source->pixmap());
        Img_Logo->adjustSize();
        // Centred on the background, not on the form: a logo 100 wide on a background of 252
        // starts at 76.
        Img_Logo->move((background.width() - Img_Logo->width()) / 2, 35);
    }
}

// The entry controls and the waiting panel are never shown together: each call sets both, so
// repeating it with the same value changes nothing.
void TFrm_Login::SetWaiting(bool waiting)
{
    for (QWidget *control : {Pnl_ID, Pnl_PW, static_cast<QWidget *>(BImg_Login), static_cast<QWidget *>(Img_SavePW),
                             static_cast<QWidget *>(Lbl_SavePW), static_cast<QWidget *>(Img_AutoLogin),
                             static_cast<QWidget *>(Lbl_AutoLogin)})
        control->setVisible(!waiting);
    Pnl_Waiting_Login->setVisible(waiting);
    Pnl_Waiting_Login->raise();
    BImg_Login2->setEnabled(!waiting);
    SetLoginShape(!waiting);
}

// Text that arrives in any LoginState other than 1 is dropped. An invalid or black colour stands
// for the default grey, and UseText false brings back the standard text whatever Text holds.
void TFrm_Login::SetLoginStatusText(const QString &Text, const QColor &Colour, bool UseText)
{
    if (FUser.LoginState != 1)
        return;
    Lbl_Loging->setText(UseText ? Text : LoggingInText);
    // Must follow setText, because a longer text wraps to more lines and may need another place.
    PlaceStatusLine(Lbl_Loging, Image4, BImg_LogingCancel);
    const QColor colour = (!Colour.isValid() || Colour == QColor(Qt::black)) ? FromWindowsColour(0x00868686) : Colour;
    Lbl_Loging->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// The property is the box's state, and SavePasswordChecked and AutoLoginChecked read it back.
// Changing it only here keeps state and picture in step.
void TFrm_Login::SetCheckTag(QLabel *image, int tag)
{
    image->setProperty(TagProperty, tag);
    LoadCheckBox(image);
}

void TFrm_Login::LoadCheckBox(QLabel *image)
{
    image->setPixmap(Picture(QStringLiteral("BMP_BTN_CHECKBOX_%1").arg(image->property(TagProperty).toInt())));
    image->adjustSize();
}

bool TFrm_Login::SavePasswordChecked() const
{
    return Img_SavePW->property(TagProperty).toInt() == CheckedTag;
}

bool TFrm_Login::AutoLoginChecked() const
{
    return Img_AutoLogin->property(TagProperty).toInt() == CheckedTag;
}

void TFrm_Login::BImg_CloseClick()
{
    close();
}

void TFrm_Login::closeEvent(QCloseEvent *event)
{
    // Closing only hides the form.
    event->ignore();
    hide();
}

void TFrm_Login::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Runs through closeEvent, so Escape hides the form just as the close button does.
        close();
        return;
    }
    TListFormBase::keyPressEvent(event);
}

// Gathers the input of child widgets that have no handlers of their own. true ends the event here;
// anything not taken goes on to the base class.
bool TFrm_Login::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == Edt_ID || watched == Edt_PW)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BImg_LoginClick();
            // Consumed, so that the edit does not handle the same key press as well.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Img_SavePW || watched == Lbl_SavePW) {
            Img_SavePWClick();
            return true;
        }
        if (watched == Img_AutoLogin || watched == Lbl_AutoLogin) {
            Img_AutoLoginClick();
            return true;
        }
        // The borderless window is dragged by its background, and by its caption icon while the
        // skinned frame is on.
        if (watched == Img_BgLoginPop || (watched == Img_MainCaption && FUser.SkinEnabled)) {
            // The window handle is null until the native window exists.
            if (QWindow *window = windowHandle())
                window->startSystemMove();
            return true;
        }
    }
    // The event is not consumed: the edit itself must still learn that it lost the focus.
    if (event->type() == QEvent::FocusOut && watched == Edt_PW)
        Edt_PWExit();
    return TListFormBase::eventFilter(watched, event);
}

// Completes FUser and only then starts the login. A missing id or password ends it early with a
// message, before anything in FUser is changed.
void TFrm_Login::BImg_LoginClick()
{
    // Remembered now, because LoginKind is cleared below, after which the kind could no longer be
    // told.
    const bool commandLine = CommandLineKind(FUser.LoginKind);
    if (!commandLine) {
        if (Edt_ID->text().trimmed().isEmpty()) {
            FHost.ShowInformation(Caption, QStringLiteral("아이디를 입력하세요."));
            Edt_ID->setFocus();
            return;
        }
        // Trimming serves only the check for emptiness; the text is taken over as typed, with any
        // spaces at its ends.
        if (Edt_PW->text().trimmed().isEmpty()) {
            FHost.ShowInformation(Caption, QStringLiteral("비밀번호를 입력하세요"));
            Edt_PW->setFocus();
            return;
        }
        FUser.LoginID = Edt_ID->text();
        FUser.Password = Edt_PW->text();
    } else if (FUser.LoginID.isEmpty()) {
        FHost.ShowInformation(Caption, QStringLiteral("아이디를 입력하세요."));
        Edt_ID->setFocus();
        return;
    }
    FUser.StatusCode = "ONL";
    FUser.SaveIdPw3 = SavePasswordChecked();
    FUser.AutoLogin3 = AutoLoginChecked();
    // Only the field is emptied. FUser.Password already has its copy, so this login still has the
    // password.
    if (!FUser.SaveIdPw3)
        Edt_PW->clear();
    // A login from the command line leaves the stored settings as they are.
    if (!commandLine)
        FHost.StoreLoginSettings();
    // The command-line kind holds for one login; the next click reads the fields again.
    FUser.LoginKind.clear();
    FUser.LoginMethod = QStringLiteral("N");
    FUser.CertCode.clear();
    FHost.StartLogin();
}

void TFrm_Login::BImg_LogingCancelClick()
{
    FHost.Logout(true);
}

void TFrm_Login::BImg_OptionClick()
{
    FHost.ShowOptionForm(this);
}

// Answers whether a password can be kept, and tells the user why not the first time only; later
// clicks on the boxes are refused silently.
bool TFrm_Login::MayKeepPassword()
{
    if (FHost.CanKeepPassword())
        return true;
    if (!FToldNoPasswordStore) {
        FToldNoPasswordStore = true;
        FHost.ShowInformation(Caption, NoPasswordStoreText);
    }
    return false;
}

// The store is asked only when the box is being turned on; turning it off always works.
void TFrm_Login::Img_SavePWClick()
{
    if (!FUser.SaveIdPw3 && !MayKeepPassword())
        return;
    FUser.SaveIdPw3 = !FUser.SaveIdPw3;
    SetCheckTag(Img_SavePW, FUser.SaveIdPw3 ? CheckedTag : UncheckedTag);
    if (!CommandLineKind(FUser.LoginKind)) {
        FUser.LoginID = Edt_ID->text();
        FUser.Password = Edt_PW->text();
    }
}

// Turning this on also turns on saving the password, while turning it off leaves saving as it is.
// From both off, one click gives both on, and a second gives automatic login off with saving still
// on.
void TFrm_Login::Img_AutoLoginClick()
{
    // An automatic login needs the kept password.
    if (!FUser.AutoLogin3 && !MayKeepPassword())
        return;
    FUser.AutoLogin3 = !FUser.AutoLogin3;
    if (FUser.AutoLogin3) {
        SetCheckTag(Img_AutoLogin, CheckedTag);
        FUser.SaveIdPw3 = true;
    } else {
        SetCheckTag(Img_AutoLogin, UncheckedTag);
    }
    SetCheckTag(Img_SavePW, FUser.SaveIdPw3 ? CheckedTag : UncheckedTag);
}

void TFrm_Login::Edt_PWExit()
{
    FHost.StoreLoginSettings();
}

void TFrm_Login::BImg_Login2Click()
{
    const QUrl page = FCertificateLogin->Start(FHost.WebServerAddress());
    // Without a page there is nothing to wait for, so this returns before any window is disabled.
    if (page.isEmpty())
        return;
    // The other windows of the program wait while the browser page runs.
    FDisabledWindows.clear();
    // Only windows that are enabled now are disabled and remembered, so EndCertificateWait does
    // not enable one that was disabled for another reason. This form is left out, so it can still
    // be closed.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isEnabled()) {
            window->setEnabled(false);
            FDisabledWindows.append(window);
        }
    BImg_Login->setEnabled(false);
    BImg_Login2->setEnabled(false);
    FHost.OpenBrowser(page);
}

// Undoes what BImg_Login2Click did. The destructor calls it without a wait as well; the list is
// then empty and no window is touched.
void TFrm_Login::EndCertificateWait()
{
    FCertificateLogin->Stop();
    // A remembered window may have been destroyed during the wait; its QPointer is null then and
    // is skipped.
    for (const QPointer<QWidget> &window : std::as_const(FDisabledWindows))
        if (window)
            window->setEnabled(true);
    FDisabledWindows.clear();
    BImg_Login->setEnabled(true);
    BImg_Login2->setEnabled(true);
}

void TFrm_Login::CertificateCodeReceived(const QString &code)
{
    // Ends the wait before anything else, so the other windows work again even when the code is
    // empty.
    EndCertificateWait();
    // The form may have been closed, and so hidden, while the browser page was open.
    show();
    raise();
    activateWindow();
    // An empty code only brings the form back; FUser keeps its values and no login starts.
    if (code.isEmpty())
        return;
    // Id and password are emptied so that the code alone stands for the user; the method "C" sets
    // this login apart from the "N" of BImg_LoginClick.
    FUser.LoginID.clear();
    FUser.Password.clear();
    FUser.LoginKind.clear();
    FUser.LoginMethod = QStringLiteral("C");
    FUser.CertCode = code;
    FHost.StartLogin();
}
