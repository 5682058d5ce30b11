/*
 * Switches a chat dialog between its normal skinned look and a small borderless one, and arranges
 * the small windows on the screen. The caller sets the dialog's MiniMode first and then calls
 * Switch, which applies the sizes and margins of that mode and afterwards shows the controls that
 * belong to it. The Tag properties of the caption strip and the bottom panel carry state from one
 * switch to the next. In the small look an event filter turns presses on the strip, edges and grip
 * into system moves and resizes, using the hit test of chatarrange.
 */
#include "conversations/ChatMiniLayout.h"

#include "conversations/EmoticonPicker.h"
#include "conversations/InkChat.h"
#include "conversations/uDialogFrm.h"
#include "core/MTransparentRichEdit.h"
#include "core/SkinFrameGeometry.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Used both as the top margin in ApplyMini and as the strip's height in Renew; the two must agree,
// or the strip covers the contents or leaves a gap.
constexpr int CaptionHeight = 25;
const QString EdgeStyle = QStringLiteral("background: #BBBBBB;");

QWidget *EdgeLine(QWidget *parent, const char *name, int tag)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1String(name));
    line->setProperty("Tag", tag);
    line->setStyleSheet(EdgeStyle);
    line->setAttribute(Qt::WA_StyledBackground);
    line->hide();
    return line;
}

QPushButton *CaptionButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    // Without focus, a click on a caption button leaves the keyboard in the chat input.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFlat(true);
    button->setFixedSize(18, 18);
    return button;
}

// Gives a control's rectangle in window coordinates, or an empty one for a missing or hidden
// control, which MiniHitTest then skips. The window must be an ancestor of the control for mapTo
// to work. isHidden sees only a control hidden itself, not one inside a hidden parent.
QRect BoundsIn(const QWidget *control, const QWidget *window)
{
    if (!control || control->isHidden())
        return QRect();
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Translates a sizing hit code into the edges that startSystemResize expects. Other codes give no
// edges, so the caller tests IsSizingCode first.
Qt::Edges EdgesOf(int code)
{
    using namespace SkinFrame;
    switch (code) {
    case HitLeft:
        return Qt::LeftEdge;
    case HitRight:
        return Qt::RightEdge;
    case HitBottom:
        return Qt::BottomEdge;
    case HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

} // namespace

// Builds the small look's controls hidden or inside hidden parents, so nothing changes on the
// screen until Switch runs. Pnl_ContentsSend and its layout must already exist, because the corner
// panel is added to them. As a child of the dialog, this object is destroyed along with it.
TChatMiniLayout::TChatMiniLayout(TFrm_Dialog &dialog)
    : QObject(&dialog)
    , D(dialog)
{
    // The caption strip: the title at the left, the four caption buttons at the right.
    Lbl_MiniCaption = new QWidget(&D);
    Lbl_MiniCaption->setObjectName(QStringLiteral("Lbl_MiniCaption"));
    // Tag tells which layout is applied: 0 for the normal one, 1 for the small one. ApplyMini and
    // ApplyNormal read it to see whether a real change takes place.
    Lbl_MiniCaption->setProperty("Tag", 0);
    Lbl_MiniCaption->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps this background from passing down to the title and the
    // buttons.
    Lbl_MiniCaption->setStyleSheet(QStringLiteral("#Lbl_MiniCaption { background: #F4F4F4; }"));
    auto *strip = new QHBoxLayout(Lbl_MiniCaption);
    strip->setContentsMargins(6, 3, 4, 3);
    strip->setSpacing(1);
    Lbl_MiniTitle = new QLabel(QStringLiteral("미니대화"), Lbl_MiniCaption);
    Lbl_MiniTitle->setObjectName(QStringLiteral("Lbl_MiniTitle"));
    QFont bold = Lbl_MiniTitle->font();
    bold.setBold(true);
    Lbl_MiniTitle->setFont(bold);
    Lbl_MiniTitle->setStyleSheet(QStringLiteral("color: #808080;"));
    strip->addWidget(Lbl_MiniTitle);
    strip->addStretch();
    BImg_Mini_NotMini =
        CaptionButton(Lbl_MiniCaption, "BImg_Mini_NotMini", QStringLiteral("▣"), QStringLiteral("대화창 전환"));
    BImg_Mini_Menu = CaptionButton(Lbl_MiniCaption, "BImg_Mini_Menu", QStringLiteral("▾"), QStringLiteral("메뉴"));
    BImg_Mini_Minimized =
        CaptionButton(Lbl_MiniCaption, "BImg_Mini_Minimized", QStringLiteral("_"), QStringLiteral("최소화"));
    BImg_Mini_Close = CaptionButton(Lbl_MiniCaption, "BImg_Mini_Close", QStringLiteral("✕"), QStringLiteral("닫기"));
    for (QPushButton *b : {BImg_Mini_NotMini, BImg_Mini_Menu, BImg_Mini_Minimized, BImg_Mini_Close})
        strip->addWidget(b);
    Lbl_MiniCaption->hide();

    Lbl_Main_Left = EdgeLine(&D, "Lbl_Main_Left", 0);
    Lbl_Main_Top = EdgeLine(&D, "Lbl_Main_Top", 1);
    Lbl_Main_Right = EdgeLine(&D, "Lbl_Main_Right", 2);
    Lbl_Main_Bottom = EdgeLine(&D, "Lbl_Main_Bottom", 3);

    // The corner right of the input, with the size grip at its bottom right.
    Pnl_Mini_RightCorner = new QWidget(D.Pnl_ContentsSend);
    Pnl_Mini_RightCorner->setObjectName(QStringLiteral("Pnl_Mini_RightCorner"));
    Pnl_Mini_RightCorner->setFixedWidth(14);
    auto *corner = new QVBoxLayout(Pnl_Mini_RightCorner);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addStretch();
    Img_RightCorner_Mini = new QLabel(QStringLiteral("◢"), Pnl_Mini_RightCorner);
    Img_RightCorner_Mini->setObjectName(QStringLiteral("Img_RightCorner_Mini"));
    Img_RightCorner_Mini->setProperty("Tag", 4);
    Img_RightCorner_Mini->setStyleSheet(QStringLiteral("color: #AAAAAA;"));
    Img_RightCorner_Mini->setFixedSize(12, 12);
    corner->addWidget(Img_RightCorner_Mini, 0, Qt::AlignRight | Qt::AlignBottom);
    D.Pnl_ContentsSend->layout()->addWidget(Pnl_Mini_RightCorner);
    Pnl_Mini_RightCorner->hide();

    // The caption buttons are left out, so they receive their clicks untouched.
    for (QWidget *w :
         {static_cast<QWidget *>(Lbl_MiniCaption), static_cast<QWidget *>(Lbl_MiniTitle), Lbl_Main_Left, Lbl_Main_Right,
          Lbl_Main_Bottom, Lbl_Main_Top, Pnl_Mini_RightCorner, static_cast<QWidget *>(Img_RightCorner_Mini)})
        w->installEventFilter(this);

    // This button leads only from the small look to the normal one. The flag has to change before
    // Switch, which reads it to choose the layout.
    connect(BImg_Mini_NotMini, &QPushButton::clicked, this, [this] {
        if (!D.MiniMode)
            return;
        D.MiniMode = false;
        Switch();
    });
    connect(BImg_Mini_Minimized, &QPushButton::clicked, &D, &QWidget::showMinimized);
    connect(BImg_Mini_Close, &QPushButton::clicked, &D, &QWidget::close);
    BuildMenu();
    connect(BImg_Mini_Menu, &QPushButton::clicked, this,
            [this] { Pmu_MiniMenu->popup(BImg_Mini_Menu->mapToGlobal(BImg_Mini_Menu->rect().bottomLeft())); });

    // Kept as a function and asked at each arranging, so it follows the dialog to another monitor.
    // Without a screen the area is empty.
    WorkArea = [this] {
        QScreen *screen = D.screen();
        return screen ? screen->availableGeometry() : QRect();
    };
    // First values only: ApplyMini replaces them on entering the small look, before ApplyNormal
    // can use them.
    NormalClientWidth = D.width();
    NormalClientHeight = D.height();
}

// False only when a skin list exists but has no current skin; without user information or a skin
// list the answer is true.
bool TChatMiniLayout::SkinInUse()
{
    const TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    return !skins || skins->Current();
}

// Creates the menu once. Most entries hand over to the dialog's own click handlers, so a command
// behaves the same from here as from there; the sort entries are handled by this object.
void TChatMiniLayout::BuildMenu()
{
    Pmu_MiniMenu = new QMenu(&D);
    Pmu_MiniMenu->setObjectName(QStringLiteral("Pmu_MiniMenu"));
    auto item = [this](QMenu *menu, const char *name, const QString &text, auto slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    item(Pmu_MiniMenu, "PM_Mini_Close", QStringLiteral("창닫기"), [this] { D.close(); });
    item(Pmu_MiniMenu, "PM_Mini_Switch", QStringLiteral("창 전환"), [this] {
        D.MiniMode = !D.MiniMode;
        Switch();
    });
    QAction *onTop = item(Pmu_MiniMenu, "PM_Mini_StayOnTop", QStringLiteral("항상위"), [this] { D.ToggleStayOnTop(); });
    onTop->setCheckable(true);
    Pmu_MiniMenu->addSeparator();
    item(Pmu_MiniMenu, "PM_Mini_Invite", QStringLiteral("초대하기"), [this] { D.MImg_InviteClick(); });
    item(Pmu_MiniMenu, "PM_Mini_SendFile", QStringLiteral("파일전송"), [this] { D.MImg_SendFileClick(); });
    item(Pmu_MiniMenu, "PM_Mini_Attach", QStringLiteral("쪽지첨부"), [this] { D.MImg_SendMsgAttachClick(); });
    QAction *remote = item(Pmu_MiniMenu, "PM_Mini_RemoteControl", QStringLiteral("원격제어"),
                           [this] { D.MBImg_RemoteControlClick(); });
    QAction *voice = item(Pmu_MiniMenu, "PM_Mini_AudioChat", QStringLiteral("음성대화"), [] {});
    voice->setVisible(false);
    Pmu_MiniMenu->addSeparator();
    item(Pmu_MiniMenu, "PM_Mini_SaveTalk", QStringLiteral("대화저장"), [this] { D.MBImg_SaveTalkClick(); });
    item(Pmu_MiniMenu, "PM_Mini_Emoticon", QStringLiteral("이모티콘"), [this] { MenuEmoticon(); });
    item(Pmu_MiniMenu, "PM_Mini_Shake", QStringLiteral("창 흔들기"), [this] { D.MImg_ShakeClick(); });
    QMenu *sort = Pmu_MiniMenu->addMenu(QStringLiteral("창 정렬"));
    sort->setObjectName(QStringLiteral("PM_Mini_Sort"));
    item(sort, "PSM_Sort_Garo", QStringLiteral("가로바둑판 정렬"), [this] { PSM_Sort_GaroClick(); });
    item(sort, "PSM_Sort_Sero", QStringLiteral("세로바둑판 정렬"), [this] { PSM_Sort_SeroClick(); });
    item(sort, "PSM_Sort_step", QStringLiteral("계단식 정렬"), [this] { PSM_Sort_stepClick(); });
    // The check mark is read from the dialog at each opening, because a checkable action also
    // flips by itself when clicked and could drift from the real state.
    connect(Pmu_MiniMenu, &QMenu::aboutToShow, this, [this, onTop, remote] {
        onTop->setChecked(D.IsStayOnTop());
        remote->setVisible(true);
    });
}

void TChatMiniLayout::MenuEmoticon()
{
    // Above the input, from its left edge: the small layout has no tool bar to stand on.
    auto *picker = static_cast<TEmoticonPickerBase *>(D.MImg_EmoticonClick());
    // Mapping (0, 0) gives the top left corner of the input panel in screen coordinates, the point
    // PlaceAt is handed here.
    picker->PlaceAt(D.Pnl_ContentsSend->mapToGlobal(QPoint(0, 0)));
}

// --- Layouts ---

void TChatMiniLayout::Switch()
{
    // Ink mode ends before the layout changes, since ShowLayoutControls hides the tool bar and
    // menu panels in the small look. This happens even when no skin is in use.
    if (D.MiniMode && D.Ink->InkMode)
        D.MBimg_TextModeClick();
    if (!SkinInUse())
        return;
    if (D.MiniMode)
        ApplyMini();
    else
        ApplyNormal();
    // Runs after the sizes are set, so that the participant panel is arranged for the new layout.
    ShowLayoutControls();
}

// The block under the Tag test runs once on entering the small look; Renew runs on every call.
// Repeating the block would save the small sizes as the normal ones.
void TChatMiniLayout::ApplyMini()
{
    if (Lbl_MiniCaption->property("Tag").toInt() == 0) {
        Lbl_MiniCaption->setProperty("Tag", 1);
        Lbl_MiniCaption->show();
        // The maximum height is stored before it is pinned to 40; ApplyNormal takes it back from
        // Tag.
        D.Pnl_Bottom->setProperty("Tag", D.Pnl_Bottom->maximumHeight());
        D.Pnl_Bottom->setMinimumHeight(40);
        D.Pnl_Bottom->setMaximumHeight(40);
        D.FOuter->setContentsMargins(1, CaptionHeight, 1, 1);
        // The whole window's size, so that the normal layout comes back exactly as it was.
        NormalClientWidth = D.width();
        NormalClientHeight = D.height();
        // The limits come after the size has been saved: the maximum would at once shrink a window
        // of 600 x 600 to 400 x 500, and that would be saved instead.
        D.setMinimumSize(200, 200);
        D.setMaximumSize(400, 500);
        D.resize(250, 200);
    }
    Renew();
}

// Makes the window frameless if needed and fits the strip and edge lines to its present size.
// These controls are placed by hand, not by a layout, so this has to run again whenever the size
// changes.
void TChatMiniLayout::Renew()
{
    if (!(D.windowFlags() & Qt::FramelessWindowHint)) {
        // Asked before the flag is set, because setting it hides the window and the answer would
        // then be false. A window that was hidden stays hidden.
        const bool wasVisible = D.isVisible();
        D.setWindowFlag(Qt::FramelessWindowHint, true);
        if (wasVisible) {
            D.show();
            // Changing the flag hid the window for a moment: that is no hiding by the user.
            D.Tm_Hide->stop();
        }
    }
    ShowSkinFrame(false);
    // No magenta in the boundary picture: the window's region is its plain rectangle.
    D.clearMask();
    const int w = D.width(), h = D.height();
    Lbl_MiniCaption->setGeometry(0, 0, w, CaptionHeight);
    Lbl_Main_Top->setGeometry(0, 0, w, 1);
    Lbl_Main_Left->setGeometry(0, 0, 1, h);
    Lbl_Main_Right->setGeometry(w - 1, 0, 1, h);
    Lbl_Main_Bottom->setGeometry(0, h - 1, w, 1);
    // The strip spans the full width at the top and would otherwise cover the upper 25 pixels of
    // the side lines and the top line.
    for (QWidget *line : {Lbl_Main_Top, Lbl_Main_Left, Lbl_Main_Right, Lbl_Main_Bottom})
        line->raise();
}

// Undoes ApplyMini, and also serves a window that was never small: in that case the limits and
// margins are set but the size is left alone.
void TChatMiniLayout::ApplyNormal()
{
    // At creation the window already has its size; only the end of the small layout restores one.
    const bool wasMini = Lbl_MiniCaption->property("Tag").toInt() == 1;
    Lbl_MiniCaption->setProperty("Tag", 0);
    Lbl_MiniCaption->hide();
    // The limits of the small look must go before the resize below, which would otherwise be cut
    // to 400 x 500.
    D.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    D.setMinimumSize(D.NormalMinimumWidth(), TFrm_Dialog::NormalHeight);
    D.FOuter->setContentsMargins(6, 30, 6, 6);
    // A Tag that was never set reads as 0, so the maximum becomes 90; a saved 120 gives 120.
    const int bottom = D.Pnl_Bottom->property("Tag").toInt();
    D.Pnl_Bottom->setMinimumHeight(90);
    D.Pnl_Bottom->setMaximumHeight(qMax(90, bottom));
    if (wasMini)
        D.resize(NormalClientWidth, NormalClientHeight);
    if (D.isMaximized())
        D.showNormal();
    ShowSkinFrame(true);
}

// Shows the controls of one look and hides those of the other, according to MiniMode. The caption
// strip itself is not in the lists, as ApplyMini and ApplyNormal show and hide it.
void TChatMiniLayout::ShowLayoutControls()
{
    const bool mini = D.MiniMode;
    D.Tm_ScrollBottom->start();
    // Some controls are looked up by object name, and findChild returns null when there is none,
    // hence the test in the loop.
    for (QWidget *w :
         {D.findChild<QWidget *>(QStringLiteral("MImg_Invite")), static_cast<QWidget *>(D.Lbl_Info),
          D.findChild<QWidget *>(QStringLiteral("BImg_SetMini")), D.Pnl_ContentsMenu, D.Pnl_Send, D.Pnl_Top, D.PnlTool})
        if (w)
            w->setVisible(!mini);
    for (QWidget *w : {static_cast<QWidget *>(Lbl_MiniTitle), static_cast<QWidget *>(BImg_Mini_NotMini),
                       static_cast<QWidget *>(BImg_Mini_Menu), static_cast<QWidget *>(BImg_Mini_Minimized),
                       static_cast<QWidget *>(BImg_Mini_Close), Lbl_Main_Left, Lbl_Main_Right, Lbl_Main_Bottom,
                       Lbl_Main_Top, Pnl_Mini_RightCorner})
        w->setVisible(mini);
    D.ArrangeParticipantPanel();
    // The focus goes to the input only when it can be used; a dialog not yet on the screen is left
    // alone.
    if (D.isVisible() && D.Pnl_ContentsSend->isEnabled() && D.MREdt_Contents->isVisible())
        D.MREdt_Contents->setFocus();
}

// Adapts the sizes that depend on the skin's pictures. In the small look only the frame is hidden
// again and the send panel's width set, since the bottom panel is pinned there and its Tag holds
// the height for the way back.
void TChatMiniLayout::SkinChanged()
{
    if (D.MiniMode)
        ShowSkinFrame(false);
    if (!SkinInUse())
        return;
    D.Pnl_Send->setFixedWidth(D.MImg_Send->width() + 4);
    // With a menu panel of 24 and a send picture of 70, wanted is 98. A bottom panel 120 high then
    // gets 98 as both maximum and minimum; one 90 high gets the minimum 98 and keeps its maximum.
    const int wanted = D.Pnl_ContentsMenu->height() + D.MImg_Send->height() + 4;
    if (!D.MiniMode) {
        if (wanted < D.Pnl_Bottom->height())
            D.Pnl_Bottom->setMaximumHeight(wanted);
        D.Pnl_Bottom->setMinimumHeight(wanted);
        D.Pnl_Bottom->setProperty("Tag", qMax(wanted, D.Pnl_Bottom->maximumHeight()));
    }
}

// --- The borderless window ---

chatarrange::MiniHitAreas TChatMiniLayout::HitAreas() const
{
    // Measured afresh for each hit test, so the areas match the controls after a resize. All are
    // in the dialog's client coordinates, like the point they are compared with.
    chatarrange::MiniHitAreas areas;
    areas.LeftEdge = BoundsIn(Lbl_Main_Left, &D);
    areas.RightEdge = BoundsIn(Lbl_Main_Right, &D);
    areas.BottomEdge = BoundsIn(Lbl_Main_Bottom, &D);
    areas.CornerGrip = BoundsIn(Img_RightCorner_Mini, &D);
    areas.CaptionStrip = BoundsIn(Lbl_MiniCaption, &D);
    areas.Title = BoundsIn(Lbl_MiniTitle, &D);
    const QPushButton *buttons[4] = {BImg_Mini_NotMini, BImg_Mini_Menu, BImg_Mini_Minimized, BImg_Mini_Close};
    for (int i = 0; i < 4; ++i)
        areas.Buttons[i] = BoundsIn(buttons[i], &D);
    return areas;
}

int TChatMiniLayout::HitTest(QPoint clientPos) const
{
    // In the normal look the dialog's own frame decides.
    if (!D.MiniMode)
        return D.FrameHitTest(clientPos);
    // The skinned frame is hidden: the window base answers client area.
    return chatarrange::MiniHitTest(clientPos, HitAreas(), SkinFrame::HitClient);
}

// Finds the frame's parts by object name among the dialog's direct children, so a new direct child
// named Img_... is shown and hidden along with them. Img_Typing shares the prefix and is therefore
// excepted; Img_RightCorner_Mini is not reached because it sits inside the corner panel.
void TChatMiniLayout::ShowSkinFrame(bool visible)
{
    // The window base's frame: its pictures, caption, caption buttons, slider and size grip.
    for (QWidget *part : D.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString name = part->objectName();
        if (part == D.Img_Typing)
            continue;
        if (name.startsWith(QLatin1String("Img_")) || name == QLatin1String("Lbl_Caption") ||
            name == QLatin1String("MImg_TransparentGrip"))
            part->setVisible(visible);
    }
    // The base lays its frame out again, showing only what the window's options ask for.
    if (visible)
        D.TListFormBase::DrawSkinFrame(false);
}

// Turns a left press on the strip, an edge line or the grip into a move or resize by the window
// system. Returning true swallows the press; in other cases it goes on to the control.
bool TChatMiniLayout::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses and entries: other events also come while the window is being destroyed.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::Enter)
        return QObject::eventFilter(watched, event);
    auto *control = qobject_cast<QWidget *>(watched);
    if (!D.MiniMode || !control)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Enter && control == Img_RightCorner_Mini) {
        // Chosen at each entry, because a maximised window cannot be sized by the grip.
        control->setCursor(D.isMaximized() ? Qt::ArrowCursor : Qt::SizeFDiagCursor);
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // The press arrives in the control's own coordinates: (5, 5) on a title standing at (6, 3)
    // becomes (11, 8) in the dialog, which lies on the caption.
    const int code = HitTest(control->mapTo(&D, mouse->position().toPoint()));
    // The handle is null until the native window has been created.
    QWindow *window = D.windowHandle();
    if (!window || D.isMaximized())
        return false;
    if (code == SkinFrame::HitCaption)
        window->startSystemMove();
    else if (SkinFrame::IsSizingCode(code))
        window->startSystemResize(EdgesOf(code));
    else
        return false;
    return true;
}

// --- Arranging the small chat windows ---

void TChatMiniLayout::Arrange(std::vector<QPoint> (*arrange)(const QRect &, const std::vector<QSize> &, const QRect &),
                              bool raise)
{
    // The two lists grow together, so sizes[i] belongs to others[i]. The dialog itself stays in
    // place as the anchor, windows in the normal look are left out, and the find keeps a dialog
    // that is listed twice from taking two places.
    std::vector<TFrm_Dialog *> others;
    std::vector<QSize> sizes;
    for (TFrm_Dialog *d : TFrm_Dialog::Dialogs())
        if (d != &D && d->MiniMode && std::find(others.begin(), others.end(), d) == others.end()) {
            others.push_back(d);
            sizes.push_back(d->frameGeometry().size());
        }
    // Bounds with whatever frame the window system adds: move() places the frame.
    const std::vector<QPoint> places = arrange(D.frameGeometry(), sizes, WorkArea());
    // Each arranger returns one position per size, which keeps places[i] in range. Raising in this
    // order puts every later window above the earlier ones.
    for (size_t i = 0; i < others.size(); ++i) {
        others[i]->move(places[i]);
        if (raise)
            others[i]->raise();
    }
}

void TChatMiniLayout::PSM_Sort_GaroClick()
{
    Arrange(&chatarrange::TileHorizontal, false);
}

void TChatMiniLayout::PSM_Sort_SeroClick()
{
    Arrange(&chatarrange::TileVertical, false);
}

// Cascaded windows overlap, so they are raised in turn. A step of 30 pixels down leaves the 25
// pixel caption of the window before it in view.
void TChatMiniLayout::PSM_Sort_stepClick()
{
    Arrange(&chatarrange::Cascade, true);
}
