/*
 * Builds two small fixed-size dialogs from shared helpers for the client area, labels and picture
 * buttons. The lock dialog hashes the typed password, compares it with the user's stored digest
 * and, on a match, runs the callback it was given before closing. The auto-save dialog writes its
 * two choices into the user's settings on OK and leaves them untouched on cancel. In both, event
 * filters on the input controls catch Enter, so the keyboard takes the same path as the OK button.
 * Both are deleted on close, so callers must not keep plain pointers to them.
 */
#include "history/uHistoryDialogs.h"

#include "core/EncryptClass.h"
#include "core/MButtonImage.h"
#include "core/UserInfo.h"
#include "history/HistoryPictures.h"
#include "history/MessageBoxServices.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

const QString TFrm_LockHistory::Caption = QStringLiteral("통합메시지함 잠금 해제");
const QString TFrm_LockHistory::WrongPassword = QStringLiteral("비밀번호가 일치하지 않습니다.");
const QString TFrm_AutoSaveHistory::Caption = QStringLiteral("메시지 자동 저장 설정");

namespace {

// Only the close button on the frame, also when the platform draws it (the skin frame follows
// SetBorderIcons itself).
void KeepCloseButtonOnly(QWidget &dialog)
{
    // Turns off the platform's default title bar hints, so that the ones below decide. Changing
    // window flags hides a visible window in Qt, so this belongs in the constructor, before the
    // dialog is shown.
    dialog.setWindowFlag(Qt::CustomizeWindowHint, true);
    dialog.setWindowFlag(Qt::WindowTitleHint, true);
    dialog.setWindowFlag(Qt::WindowSystemMenuHint, true);
    dialog.setWindowFlag(Qt::WindowCloseButtonHint, true);
    dialog.setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
}

// The skinned frame's caption band and borders around the client area.
constexpr int FrameTop = 25;
constexpr int FrameSide = 2;

QWidget *ClientArea(QWidget *form, QSize size)
{
    // Adds the frame around the wanted client size: 331 x 152 becomes a form of 335 x 179, with 2
    // on each side, 25 above and 2 below. Children of the client area can then be placed from (0,
    // 0).
    form->setFixedSize(size.width() + 2 * FrameSide, size.height() + FrameTop + FrameSide);
    auto *client = new QWidget(form);
    client->setObjectName(QStringLiteral("Pnl_Client"));
    client->setGeometry(FrameSide, FrameTop, size.width(), size.height());
    return client;
}

QLabel *AddLabel(QWidget *parent, const QString &name, const QString &text, QRect place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

TMButtonImage *AddButton(QWidget *parent, const QString &name, const QString &picture, QPoint at)
{
    auto *button = new TMButtonImage(parent);
    button->setObjectName(name);
    button->SetAutoSize(true);
    button->SetPicture(HistoryPictures::ButtonStrip(picture));
    button->SetMouseEffect(true);
    button->move(at);
    return button;
}

bool IsEnter(QEvent *event)
{
    // The type test must come first, as the cast below is valid for key events only.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TFrm_LockHistory::TFrm_LockHistory(QWidget *MainForm, TUserInfo &user, std::shared_ptr<MessageBoxServices> services,
                                   std::function<void()> openBox)
    : TModalFormBase(MainForm, true, false, 0)
    , FUser(user)
    , FServices(std::move(services))
    , FOpenBox(std::move(openBox))
{
    setObjectName(QStringLiteral("Frm_LockHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    KeepCloseButtonOnly(*this);
    SetCaptionText(Caption);
    setWindowTitle(Caption);
    setFont(QFont(QStringLiteral("굴림"), 9));
    QWidget *client = ClientArea(this, QSize(331, 152));
    AddLabel(client, QStringLiteral("Label1"), QStringLiteral("통합메시함 잠금 상태입니다."), QRect(20, 16, 290, 16));
    AddLabel(client, QStringLiteral("Label2"), QStringLiteral("잠금 해제를 위해 비밀번호를 확인합니다."),
             QRect(20, 36, 290, 16));
    AddLabel(client, QStringLiteral("Label3"), QStringLiteral("로그인 비밀번호를 입력하세요."), QRect(20, 72, 170, 20));
    Edt_PWD = new QLineEdit(client);
    Edt_PWD->setObjectName(QStringLiteral("Edt_PWD"));
    Edt_PWD->setGeometry(190, 70, 120, 22);
    Edt_PWD->setMaxLength(20);
    Edt_PWD->setEchoMode(QLineEdit::Password);
    // Each character shows as "*".
    Edt_PWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // The filter sees Enter and Escape before the edit does.
    Edt_PWD->installEventFilter(this);
    MImg_OK = AddButton(client, QStringLiteral("MImg_OK"), QStringLiteral("BMP_BTN_OK"), QPoint(183, 116));
    MImg_Cancel = AddButton(client, QStringLiteral("MImg_Cancel"), QStringLiteral("BMP_BTN_CANCEL"), QPoint(250, 116));
    connect(MImg_OK, &TMButtonImage::clicked, this, &TFrm_LockHistory::MImg_OKClick);
    connect(MImg_Cancel, &TMButtonImage::clicked, this, &TFrm_LockHistory::MImg_CancelClick);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Edt_PWD->setFocus();
}

bool TFrm_LockHistory::PasswordMatches(const QString &password, const QString &storedHash)
{
    // The digest is hex text and is compared byte for byte, so the stored one must use the same
    // letter case.
    const QByteArray digest = TEncryptClass::SHA256Hex(password.toUtf8());
    const QByteArray stored = storedHash.toLatin1();
    // Equal lengths also keep the index of the loop below within both arrays.
    if (stored.isEmpty() || digest.size() != stored.size())
        return false;
    // Every byte is looked at whatever the first difference, so the time tells nothing.
    unsigned char difference = 0;
    // XOR gives 0 for equal bytes and OR keeps any bit once set: 'a' against 'c' is 0x61 ^ 0x63 =
    // 0x02, and later equal bytes cannot clear it.
    for (qsizetype i = 0; i < digest.size(); ++i)
        difference |= static_cast<unsigned char>(digest[i] ^ stored[i]);
    return difference == 0;
}

void TFrm_LockHistory::MImg_OKClick()
{
    if (!PasswordMatches(Edt_PWD->text(), FUser.EncPassword)) {
        // The dialog stays open with the typed text in place, so the person can correct it.
        FServices->ShowInformation(WrongPassword);
        Edt_PWD->setFocus();
        return;
    }
    // Runs before close(), which leads to this object's deletion and with it the callback's. The
    // test is needed because calling an empty std::function throws.
    if (FOpenBox)
        FOpenBox();
    close();
}

void TFrm_LockHistory::MImg_CancelClick()
{
    close();
}

void TFrm_LockHistory::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

void TFrm_LockHistory::closeEvent(QCloseEvent *event)
{
    // The base goes first because it may refuse the close. OK, Cancel, Escape and the frame's
    // button all end here, so the lock timer's handler runs after any accepted close that finds
    // the user still marked as locked, and the flag is read after the callback has had its chance
    // to change it.
    TModalFormBase::closeEvent(event);
    if (event->isAccepted() && FUser.Locked)
        FServices->Tm_LockTimer();
}

bool TFrm_LockHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edt_PWD && IsEnter(event)) {
        MImg_OKClick();
        // Marks the key as handled, so neither the edit nor the form acts on the same Enter again.
        // The object is still alive here, since closing from an event handler defers the deletion.
        return true;
    }
    if (watched == Edt_PWD && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Taken here when the edit has the focus; keyPressEvent covers an Escape that reaches the
        // form itself.
        close();
        return true;
    }
    return TModalFormBase::eventFilter(watched, event);
}

TFrm_AutoSaveHistory::TFrm_AutoSaveHistory(QWidget *MainForm, TUserInfo &user)
    : TModalFormBase(MainForm, true, false, 0)
    , FUser(user)
{
    setObjectName(QStringLiteral("Frm_AutoSaveHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    KeepCloseButtonOnly(*this);
    SetCaptionText(Caption);
    setWindowTitle(Caption);
    setFont(QFont(QStringLiteral("굴림"), 9));
    QWidget *client = ClientArea(this, QSize(314, 193));
    AddLabel(client, QStringLiteral("Label1"), QStringLiteral("쪽지 및 대화 하기 내용을 자동 저장할 지 선택합니다."),
             QRect(16, 14, 290, 16));
    // The history is kept in the clear on this computer; the dialog must not promise otherwise.
    AddLabel(client, QStringLiteral("Label2"), QStringLiteral("저장 내용은 이 컴퓨터에 저장이 됩니다."),
             QRect(16, 34, 290, 16));
    AddLabel(client, QStringLiteral("Label3"), QStringLiteral("환경 설정에서 저장 방법을 변경할 수 있습니다."),
             QRect(16, 54, 290, 16));
    AddLabel(client, QStringLiteral("Label4"), QStringLiteral("- 쪽지"), QRect(16, 86, 130, 16));
    AddLabel(client, QStringLiteral("Label5"), QStringLiteral("- 대화 하기"), QRect(162, 86, 130, 16));
    // Captures by reference, which is fine because it is called only inside this constructor. The
    // filter on each box makes Enter confirm the dialog.
    auto combo = [&](const QString &name, const QStringList &items, int selected, int left) {
        auto *box = new QComboBox(client);
        box->setObjectName(name);
        box->addItems(items);
        box->setCurrentIndex(selected);
        box->setGeometry(left, 106, 136, 22);
        box->installEventFilter(this);
        return box;
    };
    const QString save = QStringLiteral("자동 저장하기"), noSave = QStringLiteral("자동 저장하지 않기");
    // The order of the items is part of the stored format, because OK saves the index plus one;
    // new choices belong at the end. Notes start on saving (index 0), chats on not saving (index
    // 1).
    Cb_AutoSaveHistoryMsg = combo(QStringLiteral("Cb_AutoSaveHistoryMsg"), {save, noSave}, 0, 16);
    Cb_AutoSaveHistoryDialog =
        combo(QStringLiteral("Cb_AutoSaveHistoryDialog"), {save, noSave, QStringLiteral("저장 여부 확인하기")}, 1, 162);
    MImg_OK = AddButton(client, QStringLiteral("MImg_OK"), QStringLiteral("BMP_BTN_OK"), QPoint(166, 157));
    MImg_Cancel = AddButton(client, QStringLiteral("MImg_Cancel"), QStringLiteral("BMP_BTN_CANCEL"), QPoint(233, 157));
    connect(MImg_OK, &TMButtonImage::clicked, this, &TFrm_AutoSaveHistory::MImg_OKClick);
    connect(MImg_Cancel, &TMButtonImage::clicked, this, &TFrm_AutoSaveHistory::MImg_CancelClick);
    // Without a main form the dialog is not positioned here.
    if (MainForm)
        move(MainForm->window()->geometry().center() - rect().center());
}

void TFrm_AutoSaveHistory::MImg_OKClick()
{
    // Indexes count from 0 and the settings from 1, so notes store 1 or 2 and chats 1 to 3.
    // Confirming the preselected choices stores 1 for notes and 2 for chats.
    FUser.AutoSaveHistoryMsg3 = quint8(Cb_AutoSaveHistoryMsg->currentIndex() + 1);
    FUser.AutoSaveHistoryDialog3 = quint8(Cb_AutoSaveHistoryDialog->currentIndex() + 1);
    close();
}

void TFrm_AutoSaveHistory::MImg_CancelClick()
{
    close();
}

void TFrm_AutoSaveHistory::keyPressEvent(QKeyEvent *event)
{
    // The filter below has no case for Escape, so it closes the dialog from here once the focused
    // control has left it unhandled.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TModalFormBase::keyPressEvent(event);
}

bool TFrm_AutoSaveHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on either box accepts both choices at once. Returning true keeps the key from the box
    // and the form.
    if ((watched == Cb_AutoSaveHistoryMsg || watched == Cb_AutoSaveHistoryDialog) && IsEnter(event)) {
        MImg_OKClick();
        return true;
    }
    return TModalFormBase::eventFilter(watched, event);
}
