/*
 * Builds and runs the notification pop-ups. The constructor lays out the controls, applies the
 * skin, joins a shared list and picks a stack slot; a timer then grows the window, holds it and,
 * with auto-close, shrinks it away. A click on the message is routed by kind to the services
 * object or to an already open window. The list behind List() is shared by all pop-ups and kept
 * oldest first; slot choice, eviction and the static lookups rely on that order. Every way out
 * passes through Withdraw, which leaves the list and releases the data.
 */
#include "core/uNotifyPopup.h"

#include "core/BuddyInfoList.h"
#include "core/LogThread.h"
#include "core/MButtonImage.h"
#include "core/SoundInfo.h"
#include "core/UserInfo.h"
#include "core/uListFormBase.h"
#include "core/uType.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

// Kept at global scope, outside the unnamed namespace below: Q_INIT_RESOURCE declares an external
// function and does not work inside a namespace.
static void InitNotifyResources()
{
    // The built-in pictures live in this static library; make sure the linker keeps them.
    Q_INIT_RESOURCE(notify);
}

namespace {

std::vector<TFrm_NotifyPopup *> &List()
{
    // Holds plain pointers and owns nothing. The constructor appends and Withdraw removes, so
    // index 0 is the oldest open pop-up.
    static std::vector<TFrm_NotifyPopup *> list;
    return list;
}

const QString ProgramCaption = QStringLiteral("Tavin군 메신저 ");

QFont PixelFont(std::initializer_list<const char *> families, int px, bool bold = false)
{
    QFont font;
    QStringList names;
    for (const char *family : families)
        names << QString::fromUtf8(family);
    // Korean glyphs come from whichever installed font has them when these are missing.
    names << QStringLiteral("Noto Sans CJK KR");
    font.setFamilies(names);
    // Pixels rather than points, so the text keeps its proportion to the fixed pixel geometry of
    // the controls.
    font.setPixelSize(px);
    font.setBold(bold);
    return font;
}

// The pixels of the picture that are not magenta.
QRegion OpaqueRegion(const QPixmap &picture)
{
    if (picture.isNull())
        return QRegion();
    return QRegion(picture.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
}

TMButtonImage *MakeButton(QWidget *parent, const char *name, const QPoint &at, const QString &hint)
{
    auto *button = new TMButtonImage(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->move(at);
    button->setCursor(Qt::PointingHandCursor);
    button->SetAutoSize(true);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    return button;
}

void SetStrip(TMButtonImage *button, const QPixmap &strip)
{
    button->SetMouseEffect(false);
    button->SetPicture(strip);
    button->SetMouseEffect(true);
}

} // namespace

void TNotifyMessageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged off the label and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TNotifyMessageLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEntered();
}

void TNotifyMessageLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit mouseLeft();
}

TFrm_NotifyPopup::TFrm_NotifyPopup(QWidget *AOwner, TNotifyPopupServices &Services, bool AutoClose, bool PlaySound,
                                   quint8 Kind, const QString &Message, TNotifyPopupData Data)
    : TTopmostFormBase(AOwner)
    , FServices(Services)
    , FAutoClose(AutoClose)
    , FPlaySound(PlaySound)
    , FKind(Kind)
    , FMessage(Message)
    , FData(std::move(Data))
{
    InitNotifyResources();
    setObjectName(QStringLiteral("Frm_NotifyPopup"));
    // close() thus also schedules deletion; Evict does not go through close() and has to call
    // deleteLater itself.
    setAttribute(Qt::WA_DeleteOnClose);
    if (FKind == 8) {
        // An application window: it gets a taskbar entry and can be flashed.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    }
    // The order matters: ChangeSkin fills the controls made here and sets the window size, and
    // FormCreate takes that size as the full height. The pop-up joins the list before FormCreate,
    // which therefore skips it when collecting the other slots.
    BuildControls();
    ChangeSkin();
    List().push_back(this);
    FormCreate();
}

TFrm_NotifyPopup::~TFrm_NotifyPopup()
{
    // Covers a pop-up destroyed without being closed, for instance along with its owner; otherwise
    // the list would keep a dangling pointer. After a normal close this changes nothing.
    Withdraw();
}

void TFrm_NotifyPopup::BuildControls()
{
    setFont(PixelFont({"굴림", "Gulim"}, 12));
    // Remains the size when the skin has no background picture; otherwise ChangeSkin replaces it
    // with the picture's size.
    resize(237, 117);

    Img_Bg = new QLabel(this);
    Img_Bg->setObjectName(QStringLiteral("Img_Bg"));
    Img_Bg->move(0, 0);

    MImg_YES = MakeButton(this, "MImg_YES", QPoint(173, 92), QString());
    MImg_YES->hide();
    connect(MImg_YES, &TMButtonImage::clicked, this, &TFrm_NotifyPopup::MImg_YESClick);

    Lbl_Message = new TNotifyMessageLabel(this);
    Lbl_Message->setObjectName(QStringLiteral("Lbl_Message"));
    Lbl_Message->setGeometry(16, 37, 204, 68);
    Lbl_Message->setCursor(Qt::PointingHandCursor);
    Lbl_Message->setAlignment(Qt::AlignCenter);
    Lbl_Message->setWordWrap(true);
    Lbl_Message->setTextFormat(Qt::PlainText);
    // Called directly to give the label its resting look before the mouse has ever touched it.
    Lbl_MessageMouseLeave();
    connect(Lbl_Message, &TNotifyMessageLabel::clicked, this, &TFrm_NotifyPopup::Lbl_MessageClick);
    connect(Lbl_Message, &TNotifyMessageLabel::mouseEntered, this, &TFrm_NotifyPopup::Lbl_MessageMouseEnter);
    connect(Lbl_Message, &TNotifyMessageLabel::mouseLeft, this, &TFrm_NotifyPopup::Lbl_MessageMouseLeave);

    BImg_Options = MakeButton(this, "BImg_Options", QPoint(193, 5), QStringLiteral("환경 설정"));
    connect(BImg_Options, &TMButtonImage::clicked, this, &TFrm_NotifyPopup::BImg_OptionsClick);
    BImg_Close = MakeButton(this, "BImg_Close", QPoint(212, 5), QStringLiteral("닫기"));
    connect(BImg_Close, &TMButtonImage::clicked, this, &TFrm_NotifyPopup::BImg_CloseClick);

    Img_CI = new QLabel(this);
    Img_CI->setObjectName(QStringLiteral("Img_CI"));
    Img_CI->setGeometry(8, 2, 22, 22);

    Lbl_Caption = new QLabel(this);
    Lbl_Caption->setObjectName(QStringLiteral("Lbl_Caption"));
    Lbl_Caption->setFont(PixelFont({"돋움", "Dotum"}, 13, true));
    Lbl_Caption->setAlignment(Qt::AlignCenter);
    Lbl_Caption->setTextFormat(Qt::PlainText);
    Lbl_Caption->setStyleSheet(QStringLiteral("color: #0B7BC2; background: transparent;"));
    // As high as the font needs: a 13-pixel font does not fit a 12-pixel label here.
    const int captionHeight = std::max(12, QFontMetrics(Lbl_Caption->font()).height());
    // Centred on y = 14 whatever the font needs: a height of 12 gives top 8, a height of 16 gives
    // top 6.
    Lbl_Caption->setGeometry(45, 14 - captionHeight / 2, 143, captionHeight);

    Chb_UnreadMsg_AllRead = new QCheckBox(QStringLiteral("쪽지 모두 읽음 처리 후 창닫기"), this);
    Chb_UnreadMsg_AllRead->setObjectName(QStringLiteral("Chb_UnreadMsg_AllRead"));
    Chb_UnreadMsg_AllRead->setGeometry(14, 96, 183, 17);
    Chb_UnreadMsg_AllRead->setStyleSheet(QStringLiteral(
        "QCheckBox { color: #555555; background: transparent; }"
        "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #777777; background: white; }"
        "QCheckBox::indicator:checked { background: #555555; }"));
    Chb_UnreadMsg_AllRead->hide();
    connect(Chb_UnreadMsg_AllRead, &QCheckBox::clicked, this, &TFrm_NotifyPopup::Chb_UnreadMsg_AllReadClick);

    Tm_Grow = new QTimer(this);
    Tm_Grow->setObjectName(QStringLiteral("Tm_Grow"));
    connect(Tm_Grow, &QTimer::timeout, this, &TFrm_NotifyPopup::Tm_GrowTimer);
}

void TFrm_NotifyPopup::ChangeSkin()
{
    TTopmostFormBase::ChangeSkin();
    // Until BuildControls has run there is nothing to skin beyond the base class part.
    if (!Img_Bg)
        return;
    const QPixmap background = FServices.SkinPicture(QStringLiteral("BMP_BG_NOTIFY_2"));
    // Without a background the previous pictures, mask and size all stay as they are.
    if (background.isNull())
        return;
    Img_Bg->setPixmap(background);
    Img_Bg->resize(background.size());
    Img_Bg->lower();
    setMask(OpaqueRegion(background));
    Img_CI->setPixmap(FServices.SkinPicture(QStringLiteral("BMP_NOTIFY_CAPTIONICON")));
    SetStrip(MImg_YES, FServices.SkinPicture(QStringLiteral("BMP_BTN_NOTIFY_YES")));
    SetStrip(BImg_Options, FServices.SkinPicture(QStringLiteral("BMP_BTN_NOTIFY_OPTIONS")));
    SetStrip(BImg_Close, FServices.SkinPicture(QStringLiteral("BMP_BTN_NOTIFY_CLOSE")));
    if (!FOpened) {
        resize(background.size());
        return;
    }
    // A new skin while open: keep the bottom edge and the animation's own height.
    const int bottom = FFrame.Top + FFrame.Height;
    // Compared with the old full height, so it must be read before FFullHeight changes. A complete
    // pop-up jumps to the new height: top 883 and height 117 become top 870 and height 130, with
    // the bottom still at 1000. One that is partly grown keeps its frame, and the following ticks
    // work towards the new height.
    const bool grown = FFrame.Height >= FFullHeight;
    FFullHeight = background.height();
    if (grown || FGrowPhase == gpShown)
        FFrame = {bottom - FFullHeight, FFullHeight};
    // FormCreate fixed the width, so it has to be fixed anew here, and before ApplyFrame, which
    // uses width() to align the right edge.
    setFixedWidth(background.width());
    ApplyFrame();
}

QString TFrm_NotifyPopup::CaptionWord(quint8 Kind)
{
    switch (Kind) {
    case 1:
        return QStringLiteral("로그인");
    case 2:
    case 8:
    case 9:
    case 11:
        return QStringLiteral("쪽지");
    case 3:
        return QStringLiteral("대화");
    case 4:
    case 5:
        return QStringLiteral("파일");
    case 6:
        return QStringLiteral("투표");
    case 7:
        return QStringLiteral("화상대화");
    case 10:
        return QStringLiteral("잠김");
    default:
        return QString();
    }
}

void TFrm_NotifyPopup::FormCreate()
{
    // Read once; later frames are computed from this copy even if the desktop's work area changes
    // meanwhile.
    FWorkArea = FServices.WorkArea();
    setWindowTitle(QString());
    if (FPlaySound) {
        if (TSoundInfo *sounds = FServices.Sounds())
            sounds->Play(TSoundInfo::NOTIFY_POP);
    }
    Lbl_Message->setText(FMessage);
    Lbl_Message->setToolTip(FMessage);
    if (FKind == 7) {
        MImg_YES->show();
        MImg_YES->raise();
    } else if (FKind == 8) {
        Chb_UnreadMsg_AllRead->show();
        Chb_UnreadMsg_AllRead->raise();
    } else if (FKind == 10) {
        BImg_Options->hide();
    }
    // An unknown kind has an empty word; trimmed() then drops the space that ends ProgramCaption.
    const QString caption = (ProgramCaption + CaptionWord(FKind)).trimmed();
    setWindowTitle(caption);
    Lbl_Caption->setText(caption);
    const bool extraControl = FKind == 7 || FKind == 8;
    // The label starts at y = 37. A height of 48 ends it at 85, clear of the button at 92 and the
    // check box at 96; without either it may reach 107.
    Lbl_Message->resize(Lbl_Message->width(), extraControl ? 48 : 70);

    FFullHeight = height();
    // This pop-up is the last entry in the list, so leaving it out does not shift the others: an
    // index into otherSlots is also an index into List(). That is what lets Evict be looked up
    // there directly.
    std::vector<int> otherSlots;
    for (TFrm_NotifyPopup *popup : List())
        if (popup != this)
            otherSlots.push_back(popup->FSlot);
    const int workBottom = FWorkArea.y() + FWorkArea.height();
    const TNotifySlotChoice choice = ChooseNotifySlot(workBottom, FFullHeight, otherSlots);
    if (choice.Evict >= 0)
        List()[choice.Evict]->Evict();
    FSlot = choice.Slot;

    // Only the lowest strip of the slot at first. With a work bottom of 1040, full height 117 and
    // slot 2, the top is 1040 - 234 - 5 = 801; growing moves it up to 689 while the bottom stays
    // at 806.
    FFrame = {workBottom - FFullHeight * FSlot - NotifyStep, NotifyStep};
    setFixedWidth(width());
    // From here on ChangeSkin preserves the running animation instead of just resizing, and
    // event() reacts to activation.
    FOpened = true;
    ApplyFrame();

    FGrowPhase = gpGrow;
    Tm_Grow->setInterval(GrowInterval);
    Tm_Grow->start();
}

void TFrm_NotifyPopup::ApplyFrame()
{
    // Leaves a gap of 2 pixels at the right: a work area ending at 1920 and a width of 237 put the
    // left edge at 1681.
    const int right = FWorkArea.x() + FWorkArea.width();
    // A window cannot be empty; at height 0 the pop-up is about to close.
    setGeometry(right - width() - 2, FFrame.Top, width(), std::max(1, FFrame.Height));
}

void TFrm_NotifyPopup::Tm_GrowTimer()
{
    // NotifyGrowTick changes the phase through an int reference, so the enum goes through a local.
    // It is stored back before the tick is carried out, because that may close the pop-up.
    int phase = FGrowPhase;
    const TNotifyGrowTick tick = NotifyGrowTick(phase, FFrame, FFullHeight, FAutoClose, ShowInterval, GrowInterval);
    FGrowPhase = TGrowPhase(phase);
    ApplyNotifyGrowTick(tick, *Tm_Grow, *this, [this] { ApplyFrame(); });
}

void TFrm_NotifyPopup::Lbl_MessageClick()
{
    MessageClick();
}

void TFrm_NotifyPopup::MImg_YESClick()
{
    MessageClick();
}

void TFrm_NotifyPopup::MessageClick()
{
    // An action may close pop-ups itself (the main window closes kinds on the way).
    QPointer<TFrm_NotifyPopup> self(this);
    // Points into FData, which Withdraw releases. Do not use it after an action that may have
    // closed the pop-up.
    const QString *text = FData.TextValue();
    try {
        // Leaving the switch with break closes the pop-up below, even if the chat or transfer
        // window is no longer found. A return leaves it open, as happens when the data a kind
        // needs is absent; kinds 8 and 10 leave any closing to the service they call.
        switch (FKind) {
        case 1:
            if (FData.IsNil())
                return;
            ClickLogin();
            break;
        case 2:
            if (FData.IsNil())
                return;
            break;
        case 3:
            if (!text)
                return;
            if (TFormBase *chat = TListFormBase::FindForm(QStringLiteral("TFrm_Dialog"), *text))
                chat->ShowForeground();
            break;
        case 4:
        case 5:
            if (!text)
                return;
            if (TFormBase *transfer = FKind == 4 ? FServices.FindSendFileBySessionCode(*text)
                                                 : FServices.FindRecvFileBySessionCode(*text))
                transfer->ShowForeground();
            break;
        case 8:
            FServices.OpenUnreadMsgForms(MaxUnreadForms);
            return;
        case 9:
            if (!text)
                return;
            break;
        case 10:
            FServices.Mui_OpenClick();
            return;
        case 11:
            if (!FData.ConfirmMsgValue())
                return;
            break;
        default: // 6, 7 and unknown kinds only close
            break;
        }
    } catch (const std::exception &e) {
        // The failure is only logged; control then falls through and the pop-up still closes.
        TLogThread::Log(QStringLiteral("ERROR"),
                        QStringLiteral("TFrm_NotifyPopup.Lbl_MessageClick > ") + QString::fromUtf8(e.what()));
    }
    if (self)
        close();
}

void TFrm_NotifyPopup::ClickLogin()
{
    const TBuddyInfo *kept = FData.BuddyRecord();
    if (!kept)
        return;
    // A separate copy, so the record passed to the services survives if FData is released during
    // the call.
    TArrBuddyInfo buddies{*kept};
    // The presence of the buddy's current record when it is still listed: it may have gone
    // offline since the pop-up opened.
    if (UserInfo) {
        const TBuddyInfo *current =
            UserInfo->BuddyList().FindBuddy(kept->UID(), kept->GroupID(), KindSet({int(kept->Kind())}));
        if (current)
            buddies.front() = *current;
    }
    // The service setting counts only for a buddy who is online. With service 3, an online buddy
    // gets the mini dialog, while one who has gone offline gets a note window; so does any value
    // other than 2 or 3. Without UserInfo the setting is taken as 2.
    const bool online = IsOnlineStatus(buddies.front().StatusCode());
    const quint8 service = UserInfo ? UserInfo->DefaultService5 : 2;
    if (service == 2 && online)
        FServices.OpenDialogWindow(buddies);
    else if (service == 3 && online)
        FServices.OpenMiniDialogWindow(buddies);
    else
        FServices.OpenSendMsgWindow(buddies, true);
}

void TFrm_NotifyPopup::Lbl_MessageMouseEnter()
{
    QFont font = Lbl_Message->font();
    font.setUnderline(true);
    Lbl_Message->setFont(font);
    Lbl_Message->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
}

void TFrm_NotifyPopup::Lbl_MessageMouseLeave()
{
    QFont font = Lbl_Message->font();
    font.setUnderline(false);
    Lbl_Message->setFont(font);
    Lbl_Message->setStyleSheet(QStringLiteral("color: palette(window-text); background: transparent;"));
}

void TFrm_NotifyPopup::BImg_OptionsClick()
{
    // The pop-up stays open and its timer keeps running.
    FServices.ShowOptionForm();
}

void TFrm_NotifyPopup::BImg_CloseClick()
{
    close();
}

void TFrm_NotifyPopup::Chb_UnreadMsg_AllReadClick()
{
    // Marking the notes read may already close and destroy this pop-up, hence the check before
    // close().
    QPointer<TFrm_NotifyPopup> self(this);
    FServices.ReadAllRecvMsgForms(1);
    if (self)
        close();
}

bool TFrm_NotifyPopup::event(QEvent *event)
{
    // Handled ahead of the base class, which still receives the event afterwards.
    if (event->type() == QEvent::WindowActivate && FOpened && FKind == 8) {
        // Reached through the taskbar entry of the unread-notes pop-up.
        QApplication::alert(this, 1);
        FServices.OpenUnreadMsgForms(MaxUnreadForms);
    }
    return TTopmostFormBase::event(event);
}

void TFrm_NotifyPopup::closeEvent(QCloseEvent *event)
{
    TTopmostFormBase::closeEvent(event);
    // If the base class refuses the close, the pop-up must stay listed with its animation and data
    // intact.
    if (!event->isAccepted())
        return;
    Tm_Grow->stop();
    // Done now rather than in the destructor, since deletion comes later: until then the slot
    // would look taken and the static lookups would still find this pop-up.
    Withdraw();
}

void TFrm_NotifyPopup::Withdraw()
{
    auto &list = List();
    // Removing a pointer that is no longer listed does nothing, which makes repeated calls
    // harmless.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FData.Release();
}

void TFrm_NotifyPopup::Evict()
{
    // Skips close(), so no closeEvent can refuse. Leaving the list and hiding take effect
    // immediately, but deletion waits for the event loop because one of this pop-up's own handlers
    // may still be running.
    Tm_Grow->stop();
    Withdraw();
    hide();
    deleteLater();
}

void TFrm_NotifyPopup::CloseByKind(quint8 Kind)
{
    // Closing edits the list through Withdraw, so the loop walks a copy. The QPointers turn null
    // for any pop-up destroyed while an earlier one was closing.
    const std::vector<QPointer<TFrm_NotifyPopup>> snapshot(List().rbegin(), List().rend());
    for (const QPointer<TFrm_NotifyPopup> &popup : snapshot)
        if (popup && popup->FKind == Kind)
            popup->close();
}

TFrm_NotifyPopup *TFrm_NotifyPopup::FindByKind(quint8 Kind)
{
    for (TFrm_NotifyPopup *popup : List())
        if (popup->FKind == Kind)
            return popup;
    return nullptr;
}

int TFrm_NotifyPopup::CountByKind(quint8 Kind)
{
    // Closed pop-ups still awaiting deletion are not counted, as they have left the list.
    return int(std::count_if(List().begin(), List().end(), [Kind](TFrm_NotifyPopup *p) { return p->FKind == Kind; }));
}

void TFrm_NotifyPopup::SetMessageText(TFrm_NotifyPopup *Popup, const QString &Text)
{
    if (!Popup)
        return;
    // Field, label and tooltip are updated together; the tooltip still shows the whole text when
    // it is too long for the label.
    Popup->FMessage = Text;
    Popup->Lbl_Message->setText(Text);
    Popup->Lbl_Message->setToolTip(Text);
}

const std::vector<TFrm_NotifyPopup *> &TFrm_NotifyPopup::Popups()
{
    // This is the live list, not a copy: closing a pop-up while iterating over it invalidates the
    // iterators.
    return List();
}
