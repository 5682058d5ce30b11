// The frame's mouse handling, the transparency grip, stay on top, the user-menu buttons, the skin
// menus and the program's hint window.
#include "client/MainWindowChrome.h"

#include "client/MainChromePictures.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/MCustomHint.h"
#include "core/RegInfo.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using namespace SkinHitTest;

namespace {

// Indexed by the user-menu number, which also picks the button's picture and its slot in
// FUserMenuButtons and is what RunQuickMenu receives, so the order here must match those numbers.
const char *const UserMenuHints[TMainWindowChrome::UserMenuCount] = {
    "쪽지쓰기", "파일전송", "대화하기", "메시지함", "받은파일열기", "메모", "원격제어",
};

} // namespace

// Window events are only observed and passed on. For the frame pieces, true is returned where the
// event has been used up: a press on the size grip, a press PressFrame accepts, and the moves and
// release of a drag done by hand.
bool TMainWindowChrome::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == &FWindow) {
        if (type == QEvent::Resize) {
            ApplySkinFrame(false);
        } else if (type == QEvent::WindowStateChange) {
            SetMaximizeButton(FWindow.isMaximized());
            ApplySkinFrame(false);
        } else if (type == QEvent::Move) {
            SnapToScreenEdges();
        }
        return false;
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (!mouse)
        return false;
    auto *m = static_cast<QMouseEvent *>(event);
    const QPoint global = m->globalPosition().toPoint();
    if (watched == FGrip) {
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && m->button() == Qt::LeftButton)
            MImg_TransparentGripMouseDown(global.x());
        else if (type == QEvent::MouseMove && (m->buttons() & Qt::LeftButton))
            MImg_TransparentGripMouseMove(global.x());
        else if (type == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton)
            MImg_TransparentGripMouseUp();
        // The grip's events are passed on even after they moved it, so the button still gets its
        // own mouse handling.
        return false;
    }
    auto *piece = qobject_cast<QWidget *>(watched);
    if (!piece)
        return false;
    // Each piece reports positions relative to itself, while the hit test works in window
    // coordinates, so the point is mapped before use.
    const QPoint client = piece->mapTo(&FWindow, m->position().toPoint());
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m->button() != Qt::LeftButton)
            return false;
        if (piece == PieceOf(MainRightCorner)) {
            Img_MainRightCornerMouseDown();
            return true;
        }
        return PressFrame(client, global, type == QEvent::MouseButtonDblClick);
    case QEvent::MouseMove:
        // FDragStart and FDragGeometry stay fixed during a drag. The delta is therefore the whole
        // distance since the press, applied to the starting geometry, and errors do not add up
        // from move to move.
        if (FDragCode && (m->buttons() & Qt::LeftButton)) {
            const QPoint delta = global - FDragStart;
            if (FDragCode == HTCAPTION) {
                FWindow.move(FDragGeometry.topLeft() + delta);
            } else {
                QRect r = FDragGeometry;
                const Qt::Edges edges = SizingEdges(FDragCode);
                // The left edge stops before the window gets narrower than its minimum; otherwise
                // the right edge would be pushed along. With right() at 499 and a minimum width of
                // 300, left goes no further than 199. The top edge follows the same rule.
                if (edges & Qt::LeftEdge)
                    r.setLeft(qMin(r.left() + delta.x(), r.right() - FWindow.minimumWidth()));
                // No limit is needed here: setGeometry enforces the minimum size itself and keeps
                // the top left corner in place.
                if (edges & Qt::RightEdge)
                    r.setRight(r.right() + delta.x());
                if (edges & Qt::TopEdge)
                    r.setTop(qMin(r.top() + delta.y(), r.bottom() - FWindow.minimumHeight()));
                if (edges & Qt::BottomEdge)
                    r.setBottom(r.bottom() + delta.y());
                FWindow.setGeometry(r);
            }
            return true;
        }
        if (!m->buttons()) {
            // Over the caption the arrow, over an edge its sizing cursor.
            const int code = WMNCHitTest(client);
            Qt::CursorShape cursor = Qt::ArrowCursor;
            if (code != HTCAPTION)
                BorderCursor(code, cursor);
            piece->setCursor(cursor);
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (FDragCode) {
            FDragCode = 0;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// --- Screen edges ---

void TMainWindowChrome::SnapToScreenEdges()
{
    if (FSnapping || !UserInfo || !UserInfo->Magnetic || !FWindow.isVisible() ||
        (FWindow.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    QScreen *screen = FWindow.screen();
    if (!screen)
        return;
    // move() places the window by its outer frame, so the frame geometry is compared and not the
    // client area.
    const QRect frame = FWindow.frameGeometry();
    const QPoint snapped = SnapToEdges(frame, screen->availableGeometry());
    if (snapped == frame.topLeft())
        return;
    // Moving sends a further move event.
    FSnapping = true;
    FWindow.move(snapped);
    FSnapping = false;
}

// --- Transparency ---

void TMainWindowChrome::MImg_TransparentGripMouseDown(int screenX)
{
    if (SkinLoaded())
        FGripX = screenX;
}

// low is the grip's left position with its middle on the start of the track. With the track at x
// 50, half a grip of 5 and a scale of 2, low is 45; a grip at 85 dragged 10 pixels right lands on
// 95 and gives the value 2 * (95 - 45) = 100.
void TMainWindowChrome::MImg_TransparentGripMouseMove(int screenX)
{
    const int low = PieceOf(Transparent)->x() - FGripHalf;
    const int left = qBound(low, FGrip->x() + screenX - FGripX, low + TrackWidth());
    FGrip->move(left, FGrip->y());
    // Taken over even when the grip was held at an end, so it turns back as soon as the mouse
    // does.
    FGripX = screenX;
    FGrip->SetTag(FGripScale * (left - low));
    TCommonClass::SetWindowAlpha(&FWindow, FGrip->Tag());
}

// The value is stored once, on release; the moves before it only change the window.
void TMainWindowChrome::MImg_TransparentGripMouseUp()
{
    TRegInfo::SetFormTransparent(FWindow, FGrip->Tag());
}

// The reverse of the grip's move: the value gives the position. At a scale of 2, 101 puts the grip
// 50 pixels along the track, while the tag and the stored setting keep 101 unrounded.
void TMainWindowChrome::ApplyTransparency(int value)
{
    // A stored value outside the scale would hide the window or the grip.
    value = qBound(0, value, 200);
    FGrip->move(PieceOf(Transparent)->x() + value / FGripScale - FGripHalf, FGrip->y());
    FGrip->SetTag(value);
    TCommonClass::SetWindowAlpha(&FWindow, value);
    TRegInfo::SetFormTransparent(FWindow, value);
}

// --- Stay on top ---

void TMainWindowChrome::SetMainStayOnTop(bool value)
{
    // Done before the skin check, so the menu items follow the value even when no skin is loaded.
    for (QAction *item : FWindow.findChildren<QAction *>(QStringLiteral("MI_Tool_StayOnTop")))
        item->setChecked(value);
    if (!SkinLoaded())
        return;
    // The tag is the state itself: the click, the tool menu and ReapplyStayOnTop all read it back
    // from here.
    FStayOnTop->SetTag(value ? 1 : 0);
    FStayOnTop->setToolTip(value ? QStringLiteral("항상 위 해제") : QStringLiteral("항상 위 설정"));
    FStayOnTop->SetMouseEffect(false);
    FStayOnTop->SetPicture(MainChromePictures::Keyed(MainChromePictures::SkinPicture(
        value ? QStringLiteral("BMP_FORM_BTN_STAYONTOP_ON") : QStringLiteral("BMP_FORM_BTN_STAYONTOP_OFF"))));
    FStayOnTop->SetMouseEffect(true);
    // Compared first, so applying an unchanged state again does not make the window vanish and
    // reappear.
    if (bool(FWindow.windowFlags() & Qt::WindowStaysOnTopHint) != value) {
        // Changing a window flag hides the window; it comes back where it was.
        const bool wasVisible = FWindow.isVisible();
        FWindow.setWindowFlag(Qt::WindowStaysOnTopHint, value);
        if (wasVisible)
            FWindow.show();
    }
    FStayOnTop->update();
    TRegInfo::SetFormStayOnTop(FWindow, value);
}

void TMainWindowChrome::MI_ToolClick()
{
    for (QAction *item : FWindow.findChildren<QAction *>(QStringLiteral("MI_Tool_StayOnTop")))
        item->setChecked(FStayOnTop->Tag() == 1);
}

void TMainWindowChrome::ReapplyStayOnTop()
{
    SetMainStayOnTop(FStayOnTop->Tag() == 1);
}

void TMainWindowChrome::MImg_MainStayOnTopClick()
{
    SetMainStayOnTop(FStayOnTop->Tag() != 1);
}

// --- User-menu buttons ---

void TMainWindowChrome::BuildUserMenuButtons()
{
    // Empties every slot first; the test for duplicates below relies on that.
    FreeUserMenuButtons();
    QWidget *panel = FHooks.Pnl_Main_Left;
    if (!panel || !UserInfo)
        return;
    QStringList items;
    TCommonClass::SplitCommaText(UserInfo->UserMenuSettingValue, items);
    int top = 7;
    for (const QString &item : std::as_const(items)) {
        // For "3,x,3,7" this gives button 3, then button 0 for the "x"; the second 3 is skipped
        // and 7 is out of range.
        const int number = item.trimmed().toInt(); // 0 when not a number
        // Unknown numbers show no button; a number listed twice shows once.
        if (number < 0 || number >= UserMenuCount || FUserMenuButtons[size_t(number)])
            continue;
        auto *button = new TMButtonImage(panel);
        button->setObjectName(QStringLiteral("MImg_UserMenu%1").arg(number));
        button->SetTag(number);
        button->SetAutoSize(true);
        button->SetPicture(
            MainChromePictures::Keyed(MainChromePictures::SkinPicture(QStringLiteral("BMP_MENU_MAIN_%1").arg(number))));
        button->SetMouseEffect(true);
        // Centring needs the final size, so the picture is set before this. In a panel 60 wide, a
        // button of 40 by 30 goes to x 10, y 7, and the next one starts at y 40.
        button->move((panel->width() - button->width()) / 2, top);
        top = button->y() + button->height() + 3;
        button->setToolTip(QString::fromUtf8(UserMenuHints[number]));
        button->setCursor(Qt::PointingHandCursor);
        // The connection ends when the button is deleted, so the captured pointer is not used
        // after FreeUserMenuButtons.
        connect(button, &TMButtonImage::clicked, this, [this, button] { UserMenuButtonClick(button); });
        button->show();
        FUserMenuButtons[size_t(number)] = button;
    }
    // top is still 7 when no button was placed, and the empty panel is then hidden.
    panel->setVisible(top > 7);
}

// Clearing the slots makes a repeated call harmless, since deleting a null pointer does nothing.
void TMainWindowChrome::FreeUserMenuButtons()
{
    for (int n = UserMenuCount - 1; n >= 0; --n) {
        delete FUserMenuButtons[size_t(n)];
        FUserMenuButtons[size_t(n)] = nullptr;
    }
}

void TMainWindowChrome::UserMenuButtonClick(TMButtonImage *button)
{
    if (FHooks.RunQuickMenu)
        FHooks.RunQuickMenu(button->Tag());
}

// --- Skin menus ---

void TMainWindowChrome::BuildSkinMenu(QMenu *menu)
{
    // The first old action stays until the new ones are in, so the menu is at no moment empty
    // while it is rebuilt.
    const QList<QAction *> old = menu->actions();
    for (int i = 1; i < old.size(); ++i) {
        menu->removeAction(old[i]);
        delete old[i];
    }
    TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    const qint32 selected = UserInfo ? UserInfo->UseSkinID : 0;
    if (skins && !skins->Skins().empty()) {
        for (const auto &skin : skins->Skins()) {
            const qint32 id = skin->SkinId();
            // "&" doubled so that it shows instead of marking a shortcut.
            QAction *item = menu->addAction(QString(skin->SkinName()).replace(QLatin1Char('&'), QStringLiteral("&&")));
            item->setData(id);
            item->setCheckable(true);
            item->setChecked(id == selected);
            // The id is captured rather than the skin object, so the item does not depend on that
            // object's lifetime.
            connect(item, &QAction::triggered, this, [this, id] { SkinMenuItemClick(id); });
        }
    } else {
        QAction *none = menu->addAction(QStringLiteral("없음"));
        none->setData(-1);
        none->setEnabled(false);
    }
    if (!old.isEmpty()) {
        menu->removeAction(old[0]);
        delete old[0];
    }
}

void TMainWindowChrome::SkinMenuItemClick(int skinId)
{
    TSkinInfo *skins = UserInfo ? UserInfo->SkinInfo() : nullptr;
    if (!skins)
        return;
    skins->SetSkinIndex(skinId);
    // The user's choice changes only if the requested skin really became the current one. The
    // frame is laid out again and the plug-ins are told in either case.
    if (skins->Current() && skins->Current()->SkinId() == skinId)
        UserInfo->UseSkinID = skinId;
    ApplySkinFrame(true);
    if (FHooks.SendSkinToPlugIns)
        FHooks.SendSkinToPlugIns();
}

// --- Hint ---

void TMainWindowChrome::SetupCustomHint()
{
    if (FCustomHint)
        return;
    FCustomHint = new TMCustomHint(this);
    FCustomHint->BackColor = HintColour;
    FCustomHint->Brush = QBrush(HintColour);
    FCustomHint->Font = FWindow.font();
    FCustomHint->Pen = QPen(QColor(0x76, 0x76, 0x76));
    // The pen and brush are read from the hint at each drawing, so later changes to them take
    // effect.
    FCustomHint->OnDrawHint = [hint = FCustomHint](QWidget *, QPainter &canvas, const QRect &rect) {
        canvas.setPen(hint->Pen);
        canvas.setBrush(hint->Brush);
        // A one pixel pen draws the right and bottom lines just outside the given size, so the
        // rectangle is made one smaller to keep the whole border visible.
        canvas.drawRect(rect.adjusted(0, 0, -1, -1));
    };
    FCustomHint->InstallHintWindow();
}
