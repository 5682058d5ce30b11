// A note's shape and place: folding, the title, bounds tracking, dragging and resizing by the
// borders, always on top, the transparency slider and shaking.
#include "core/CommonClass.h"
#include "core/RichEdit.h"
#include "notes/CommonClassLite.h"
#include "notes/NewNote.h"
#include "notes/NotePictures.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace memvo {

namespace {

constexpr int CaptionHeight = 16;
// Grip travel in pixels. With the factor 5 and offset 13 used below, grip offsets 0 to 32 stand
// for levels 65 to 225.
constexpr int SliderRange = 32;

} // namespace

// Pnl_AlarmOk is left out because it follows its own rule: Fold hides it, Unfold does not bring it
// back, and Shake shows it when asked to.
void TFrm_NewNote::SetFoldedControlsVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(MImg_Alarm), static_cast<QWidget *>(MImg_StayOnTop),
                       static_cast<QWidget *>(MImg_Minimized), static_cast<QWidget *>(BImg_Mini_Close),
                       static_cast<QWidget *>(Pnl_Main), static_cast<QWidget *>(MBDeleteItem),
                       static_cast<QWidget *>(FImgTransparent), static_cast<QWidget *>(FImgTransparentGrip)})
        w->setVisible(visible);
}

void TFrm_NewNote::Fold()
{
    // Set before the resize below, because resizeEvent skips RecordBounds(false) only while IsFold
    // is true. Otherwise the small caption size would overwrite the full size in FormRect that
    // Unfold restores.
    FNoteInfo.IsFold = true;
    SetFoldedControlsVisible(false);
    Pnl_AlarmOk->hide();
    // The 100 by 100 minimum set by Unfold would stop the window from shrinking to a height of 17.
    setMinimumSize(0, 0);
    resize(100, CaptionHeight + 1);
    LayoutControls();
    if (Mi_Fold)
        Mi_Fold->setText(QString::fromUtf8("펼치기"));
    SaveNote(true);
}

void TFrm_NewNote::Unfold()
{
    FNoteInfo.IsFold = false;
    SetFoldedControlsVisible(true);
    // FormRect still holds the unfolded size, since moves while folded shift it without changing
    // its extent. IsFold is already false, so the resulting resize event records bounds again.
    resize(qMax(100, FNoteInfo.FormRect.Width()), qMax(100, FNoteInfo.FormRect.Height()));
    setMinimumSize(100, 100);
    LayoutControls();
    MREdt_Contents->viewport()->update();
    if (Mi_Fold)
        Mi_Fold->setText(QString::fromUtf8("접기"));
    SaveNote(true);
}

void TFrm_NewNote::ToggleFold()
{
    if (FNoteInfo.IsFold)
        Unfold();
    else
        Fold();
}

void TFrm_NewNote::FitTitle()
{
    // A label not yet placed reports x as 0, so 18 stands in for it.
    const int left = Lbl_Title->x() > 0 ? Lbl_Title->x() : 18;
    // FImgTransparent is hidden while folded, so the title may then run to the caption's end. With
    // a caption 100 wide and left at 18, the width is 100 - 2 - 18 = 80.
    const int right = FNoteInfo.IsFold ? Pnl_Mini_Caption->width() : FImgTransparent->x();
    const int width = qMax(0, right - 2 - left);
    Lbl_Title->setGeometry(left, 1, width, 14);
    Lbl_Title->setText(TCommonClassLite::EllipsisText(FNoteInfo.Title, Lbl_Title->fontMetrics(), width));
    Lbl_Title->setToolTip(FNoteInfo.Title);
}

// Copies the window's place into FormRect and starts the delayed save. Nothing is recorded while
// the note is hidden or shaking, so the shake's offsets never reach the stored bounds.
void TFrm_NewNote::RecordBounds(bool moveOnly)
{
    if (!isVisible() || IsShaking())
        return;
    TNoteRect &r = FNoteInfo.FormRect;
    if (moveOnly) {
        // Shifts the whole rectangle instead of reading the current size, which is only the
        // caption's while folded. Moving {10, 10, 210, 160} to x 30 gives dx 20 and {30, 10, 230,
        // 160}.
        const int dx = x() - r.Left, dy = y() - r.Top;
        r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    } else {
        r = {x(), y(), x() + width(), y() + height()};
    }
    // The first two reports come from the window's own creation and start nothing.
    if (FFormRectTag > 1) {
        FFormRectTag = 2;
        Tm_AutoSave_FormRect->start();
    } else {
        ++FFormRectTag;
    }
}

void TFrm_NewNote::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    RecordBounds(true);
}

void TFrm_NewNote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutControls();
    if (!FNoteInfo.IsFold)
        RecordBounds(false);
}

void TFrm_NewNote::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        ToggleFold();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Tells which edges a press at this point would drag; the hover cursor and the press handler both
// use it, so they agree. An empty result means no resizing, as when the note is folded or
// maximized.
Qt::Edges TFrm_NewNote::ResizeEdgesAt(QWidget *border, const QPoint &pos) const
{
    if (FNoteInfo.IsFold || isMaximized())
        return {};
    // The side borders turn into corners in their lowest five pixels. The position is mapped to
    // Pnl_Main first because the border's own y may start elsewhere.
    const int nearBottom = Pnl_Main->height() - 5;
    if (border == Lbl_BorderLeft)
        return border->mapTo(Pnl_Main, pos).y() >= nearBottom ? Qt::LeftEdge | Qt::BottomEdge : Qt::LeftEdge;
    if (border == Lbl_BorderRight)
        return border->mapTo(Pnl_Main, pos).y() >= nearBottom ? Qt::RightEdge | Qt::BottomEdge : Qt::RightEdge;
    if (border == Lbl_BorderBottom) {
        if (pos.x() <= 4)
            return Qt::LeftEdge | Qt::BottomEdge;
        if (pos.x() >= border->width() - 5)
            return Qt::RightEdge | Qt::BottomEdge;
        return Qt::BottomEdge;
    }
    if (border == Img_RightCorner_Mini)
        return Qt::RightEdge | Qt::BottomEdge;
    return {};
}

bool TFrm_NewNote::BorderMouse(QWidget *border, QEvent *event)
{
    // Valid only because eventFilter forwards nothing but mouse events here.
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseMove:
        // Without a resize of our own in progress, a move only updates the cursor and is passed
        // on.
        if (!(mouse->buttons() & Qt::LeftButton) || !FResizeEdges) {
            const Qt::Edges edges = ResizeEdgesAt(border, mouse->position().toPoint());
            const bool diagonal = (edges & Qt::BottomEdge) && (edges & (Qt::LeftEdge | Qt::RightEdge));
            border->setCursor(!edges     ? Qt::ArrowCursor
                              : diagonal ? ((edges & Qt::LeftEdge) ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor)
                              : (edges & Qt::BottomEdge) ? Qt::SizeVerCursor
                                                         : Qt::SizeHorCursor);
            return false;
        }
        {
            // Where the system does not resize for us, follow the mouse.
            const QPoint delta = mouse->globalPosition().toPoint() - FPressGlobal;
            // Works from the geometry at the press, not the current one, so the total delta is not
            // added again with each move.
            QRect g = FPressGeometry;
            // QRect's right() is left + width - 1, so stopping at right - 99 keeps a width of 100.
            // Leaving this to the minimum size would let the left edge run on and push the window
            // to the right.
            if (FResizeEdges & Qt::LeftEdge)
                g.setLeft(qMin(g.left() + delta.x(), g.right() - 99));
            if (FResizeEdges & Qt::RightEdge)
                g.setRight(g.right() + delta.x());
            if (FResizeEdges & Qt::BottomEdge)
                g.setBottom(g.bottom() + delta.y());
            setGeometry(g);
        }
        return true;
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        FResizeEdges = ResizeEdgesAt(border, mouse->position().toPoint());
        if (!FResizeEdges)
            return false;
        FPressGlobal = mouse->globalPosition().toPoint();
        FPressGeometry = geometry();
        // Once the system takes over the resize, the edges are cleared so that later moves count
        // as hovering and do not also set the geometry.
        if (windowHandle() && windowHandle()->startSystemResize(FResizeEdges))
            FResizeEdges = {};
        return true;
    case QEvent::MouseButtonRelease:
        FResizeEdges = {};
        return false;
    default:
        return false;
    }
}

// Tells a click from a drag on the caption: a press only notes the start, a move far enough begins
// dragging, and a release without a drag opens the menu on the picture or title. A double click
// elsewhere than on Img_Caption folds or unfolds.
bool TFrm_NewNote::CaptionMouse(QWidget *target, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (target != Img_Caption)
            ToggleFold();
        return true;
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            return false;
        FCaptionPressed = true;
        FCaptionDragged = false;
        FPressGlobal = mouse->globalPosition().toPoint();
        FPressWindowPos = pos();
        return true;
    case QEvent::MouseMove:
        // Small jitters stay a click: a move by (2, 1) has length 3 and is ignored, while (2, 2)
        // reaches 4 and starts the drag.
        if (!FCaptionPressed || (mouse->globalPosition().toPoint() - FPressGlobal).manhattanLength() < 4)
            return false;
        if (!FCaptionDragged) {
            FCaptionDragged = true;
            if (windowHandle() && windowHandle()->startSystemMove()) {
                // The system moves the window from here on. FCaptionDragged stays true, so a
                // release that still arrives does not open the menu.
                FCaptionPressed = false;
                return true;
            }
        }
        move(FPressWindowPos + mouse->globalPosition().toPoint() - FPressGlobal);
        return true;
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton)
            return false;
        FCaptionPressed = false;
        if (!FCaptionDragged && (target == Img_Caption || target == Lbl_Title) && !Tm_Start->isActive())
            ShowMainMenu();
        return true;
    default:
        return false;
    }
}

bool TFrm_NewNote::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                       type == QEvent::MouseMove || type == QEvent::MouseButtonDblClick;
    // Only takes note of the position; the event itself goes on as usual.
    if (widget == Pnl_Mini_Caption && type == QEvent::FocusOut)
        RecordBounds(true);
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    if (widget == FImgTransparentGrip) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
            FGripPressX = int(m->position().x());
        else if (type == QEvent::MouseMove && (m->buttons() & Qt::LeftButton) && FGripPressX >= 0)
            DragTransparencyGrip(FImgTransparentGrip->mapToParent(m->position().toPoint()).x() - FGripPressX);
        else if (type == QEvent::MouseButtonRelease)
            FGripPressX = -1;
        return true;
    }
    if (widget == Pnl_Mini_Caption || widget == Lbl_Title || widget == Img_Caption)
        return CaptionMouse(widget, event);
    // Every other watched widget is treated as a border. One that ResizeEdgesAt does not know gets
    // no edges and an arrow cursor on hover.
    return BorderMouse(widget, event);
}

bool TFrm_NewNote::IsStayOnTop() const
{
    return MImg_StayOnTop->property("Tag").toInt() == 1;
}

// Brings button, menu item, note data and window flag to the same state without saving;
// ToggleStayOnTop adds the save.
void TFrm_NewNote::SetStayOnTopState(bool onTop)
{
    MImg_StayOnTop->setProperty("Tag", onTop ? 1 : 0);
    MImg_StayOnTop->setToolTip(QString::fromUtf8(onTop ? "항상 위 해제" : "항상 위 설정"));
    MImg_StayOnTop->setProperty("picture", onTop ? "BMP_BTN_STAYONTOP_ON" : "BMP_BTN_STAYONTOP_OFF");
    ApplyColors();
    if (Mi_StayOnTop)
        Mi_StayOnTop->setChecked(onTop);
    FNoteInfo.StayOnTop = onTop;
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != onTop) {
        // Qt hides a window when its flags change, so visibility is read beforehand and restored
        // after. The comparison above spares the note this flicker when the flag already fits.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
}

void TFrm_NewNote::ToggleStayOnTop()
{
    SetStayOnTopState(!IsStayOnTop());
    SaveNote(true);
}

void TFrm_NewNote::PlaceGrip()
{
    const int l0 = FImgTransparent->x() - FImgTransparentGrip->width() / 2;
    // The inverse of the formula in DragTransparencyGrip: level 115 gives 23 - 13 = 10 pixels from
    // the left end. Level 0 means opaque and sits at the right end.
    const int left = FTransparencyLevel == 0 ? l0 + SliderRange : l0 + qRound(FTransparencyLevel / 5.0) - 13;
    FImgTransparentGrip->move(left,
                              FImgTransparent->y() + (FImgTransparent->height() - FImgTransparentGrip->height()) / 2);
}

void TFrm_NewNote::SetupTransparency(int level)
{
    FTransparencyLevel = level;
    PlaceGrip();
    ApplyTransparency();
}

void TFrm_NewNote::ApplyTransparency()
{
    // Dragging reaches full opacity at offset 25, where level 190 gives 203. Offset 24 gives 185
    // and 198, still just translucent.
    if (FTransparencyLevel == 0 || FTransparencyLevel + 13 >= 200)
        setWindowOpacity(1.0);
    else
        TCommonClass::SetWindowAlpha(this, FTransparencyLevel + 13); // alpha = level + 68
}

void TFrm_NewNote::DragTransparencyGrip(int left)
{
    const int l0 = FImgTransparent->x() - FImgTransparentGrip->width() / 2;
    left = qBound(l0, left, l0 + SliderRange);
    FImgTransparentGrip->move(left, FImgTransparentGrip->y());
    const int level = 5 * (left - l0 + 13);
    FTransparencyLevel = level;
    ApplyTransparency();
    // The level is shared by all notes. The others get SetupTransparency, which moves their grip
    // and applies the level but does not pass it on, so this cannot loop.
    for (TFrm_NewNote *note : NoteWindows())
        if (note != this)
            note->SetupTransparency(level);
    FContext.TransparencyLevel = level;
    if (FContext.StoreTransparency)
        FContext.StoreTransparency(level);
}

bool TFrm_NewNote::IsShaking() const
{
    return Tm_Shake->isActive();
}

void TFrm_NewNote::Shake(bool withPanel)
{
    if (withPanel) {
        ShowNote();
        if (FNoteInfo.IsFold)
            Unfold();
    }
    // During a shake pos() is an offset position, and taking it as the origin would leave the note
    // displaced.
    if (IsShaking())
        return;
    FShakeOrigin = pos();
    FShakeStep = 0;
    FShakeSteps = 28;
    Tm_Shake->start();
    if (withPanel) {
        Pnl_AlarmOk->show();
        Pnl_AlarmOk->raise();
    }
}

void TFrm_NewNote::OnShakeTick()
{
    static const QPoint offsets[4] = {{-3, 3}, {3, -3}, {3, 3}, {-3, -3}};
    // The 28 steps run through the four offsets seven times, each measured from the origin so no
    // drift builds up. The tick after them ends the shake.
    if (FShakeStep >= FShakeSteps) {
        // Stopped before the move home, so that RecordBounds no longer ignores the window's
        // position.
        Tm_Shake->stop();
        move(FShakeOrigin);
        return;
    }
    move(FShakeOrigin + offsets[FShakeStep % 4]);
    ++FShakeStep;
}

} // namespace memvo
