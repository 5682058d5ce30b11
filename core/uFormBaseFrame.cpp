// The skinned frame of TFormBase: picture pieces around the window, the caption with its
// buttons, the transparency slider and the stay-on-top button, the shape cut from the pieces,
// and moving and sizing by the frame.

#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/SkinFrameGeometry.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"
#include "core/WorkArea.h"
#include "core/uFormBase.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

using namespace SkinFrame;

// One picture of the frame, drawn at its own size or stretched over the whole control.
class TSkinPiece : public QWidget
{
public:
    TSkinPiece(QWidget *parent, const QString &name, const QPixmap &picture, bool stretched)
        : QWidget(parent)
        , FPicture(picture)
        , FStretched(stretched)
    {
        setObjectName(name);
        // The piece receives the mouse itself, but a plain QWidget ignores button events, so Qt
        // passes them on to the window, where the frame's hit test runs.
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        resize(picture.size());
    }
    const QPixmap &Picture() const { return FPicture; }
    bool Stretched() const { return FStretched; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // ComposeShape draws by the same two rules; if they differed, the shape cut from the
        // pictures would not fit what is painted here.
        if (FStretched)
            painter.drawPixmap(rect(), FPicture);
        else
            painter.drawPixmap(0, 0, FPicture);
    }

private:
    QPixmap FPicture;
    bool FStretched;
};

namespace {

const TSkinInfo *g_skins = nullptr;
// Not a global QPixmap: pixmaps may only exist once the application does.
QPixmap &CaptionIcon()
{
    static QPixmap icon;
    return icon;
}

const QColor CaptionInactive(0xCD, 0xCD, 0xCD);
const QColor CaptionActive(0x7D, 0x7D, 0x7D);

// A skin is current: the catalogue handed in, else the user record's own.
bool SkinIsCurrent()
{
    const TSkinInfo *skins = g_skins ? g_skins : (UserInfo ? UserInfo->SkinInfo() : nullptr);
    return skins && skins->Current();
}

bool SkinEnabled()
{
    // Without a user record the skin counts as off, and DrawSkinFrame then takes its plain-window
    // branch.
    return UserInfo && UserInfo->SkinEnabled;
}

QPixmap Picture(const QString &name)
{
    // The frame always uses the program's own pictures, whatever skin is current.
    return TSkinInfo::BuiltInPicture(name);
}

// Gives a caption button a new strip the way every button is re-pictured.
void AssignStrip(TMButtonImage *button, const QString &name)
{
    button->SetMouseEffect(false);
    button->SetPicture(Picture(name));
    button->SetMouseEffect(true);
}

// Translates a sizing hit code into the edges that follow the mouse, both for the system resize
// and for the manual one in mouseMoveEvent. Any other code gives no edges.
Qt::Edges EdgesOf(int code)
{
    switch (code) {
    case HitLeft:
        return Qt::LeftEdge;
    case HitRight:
        return Qt::RightEdge;
    case HitTop:
        return Qt::TopEdge;
    case HitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case HitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case HitBottom:
        return Qt::BottomEdge;
    case HitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

Qt::CursorShape CursorOf(int code)
{
    switch (code) {
    case HitLeft:
    case HitRight:
        return Qt::SizeHorCursor;
    case HitTop:
    case HitBottom:
        return Qt::SizeVerCursor;
    case HitTopLeft:
    case HitBottomRight:
        return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

void TFormBase::SetSkinInfo(const TSkinInfo *skins)
{
    g_skins = skins;
}

void TFormBase::SetMainCaptionIcon(const QPixmap &icon)
{
    // Only stored here. LoadSkinImages reads it when it builds a frame, so a window that already
    // has one shows the new icon after its next ChangeSkin.
    CaptionIcon() = icon;
}

void TFormBase::SetBorderIcons(int icons)
{
    FBorderIcons = icons;
    // Before the frame is loaded this call does nothing; LoadSkinImages places the controls later
    // from the stored value.
    PlaceFrameControls();
}

void TFormBase::SetBorderStyle(TBorderStyle style)
{
    FBorderStyle = style;
    PlaceFrameControls();
}

bool TFormBase::FrameActive() const
{
    // Frame pictures may be loaded while the user record has skins switched off, so having the
    // pictures is not enough to answer hits or change the cursor.
    return FSkinned && FFrameLoaded && SkinEnabled();
}

void TFormBase::ChangeSkin()
{
    if (!FSkinned)
        return;
    // The old controls must go first, because LoadSkinImages overwrites the pointers and would
    // leave the previous set as stray children. SkinChanged comes last, when the new frame is
    // complete.
    FreeSkinImages();
    LoadSkinImages();
    SkinChanged();
}

void TFormBase::LoadSkinImages()
{
    if (!FSkinned)
        return;
    for (int p = 0; p < PieceCount; ++p) {
        // The object name swaps the first four characters of the picture name for Img_, so BMP_X
        // would become Img_X.
        const QString name = PicturePiece(Piece(p), FBottomBarStyle);
        auto *piece = new TSkinPiece(this, QStringLiteral("Img_") + name.mid(4), Picture(name), IsStretched(Piece(p)));
        // Behind everything: the form's own controls paint over the frame, and an earlier piece
        // lies above a later one.
        piece->lower();
        piece->show();
        FPieces[p] = piece;
    }

    // The icon handed in by SetMainCaptionIcon wins; until there is one, the built-in picture is
    // used.
    const QPixmap icon = CaptionIcon().isNull() ? Picture(QStringLiteral("BMP_FORM_CAPTIONICON")) : CaptionIcon();
    FCaptionIcon = new TSkinPiece(this, QStringLiteral("Img_CaptionIcon"), icon, false);
    FCaptionIcon->raise();

    FCaptionLabel = new QLabel(windowTitle(), this);
    FCaptionLabel->setObjectName(QStringLiteral("Lbl_Caption"));
    QFont font = FCaptionLabel->font();
    font.setPointSize(8);
    font.setBold(false);
    font.setItalic(false);
    FCaptionLabel->setFont(font);
    FCaptionLabel->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = FCaptionLabel->palette();
    // Read from the present state, because a reload on an already active window brings no
    // activation event to correct the colour.
    palette.setColor(QPalette::WindowText, isActiveWindow() ? CaptionActive : CaptionInactive);
    FCaptionLabel->setPalette(palette);
    FCaptionLabel->raise();
    FCaptionLabel->show(); // also when the skin changes while the window is on screen

    auto makeButton = [this](const QString &name, const QString &picture) {
        auto *button = new TMButtonImage(this);
        button->setObjectName(name);
        button->SetAutoSize(true);
        AssignStrip(button, picture);
        button->raise();
        return button;
    };
    FCloseButton = makeButton(QStringLiteral("Img_SysClose"), QStringLiteral("BMP_FORM_SYSCLOSE"));
    connect(FCloseButton, &TMButtonImage::clicked, this, &QWidget::close);
    FMaximizeButton = makeButton(QStringLiteral("Img_SysMaximize"), QStringLiteral("BMP_FORM_SYSMAXIMIZE"));
    // One button serves both directions, so the state is read at click time. It goes through the
    // virtual commands, which lets a kind class change what happens.
    connect(FMaximizeButton, &TMButtonImage::clicked, this, [this] {
        if (isMaximized())
            RestoreCommand();
        else
            MaximizeCommand();
    });
    FMinimizeButton = makeButton(QStringLiteral("Img_SysMinimize"), QStringLiteral("BMP_FORM_SYSMINIMIZE"));
    connect(FMinimizeButton, &TMButtonImage::clicked, this, [this] { MinimizeCommand(); });
    FStayOnTopButton = makeButton(QStringLiteral("Img_StayOnTop"), QStringLiteral("BMP_FORM_BTN_STAYONTOP_OFF"));
    FStayOnTopButton->setToolTip(QStringLiteral("항상 위 설정"));
    connect(FStayOnTopButton, &TMButtonImage::clicked, this, &TFormBase::ToggleStayOnTop);
    // A fresh button carries the maximise strip, so a reload on a maximised window has to swap it
    // for the restore strip.
    if (isMaximized())
        UpdateMaximizeButton();

    FTransparencyBar = new TSkinPiece(this, QStringLiteral("Img_TransparentBar"),
                                      Picture(QStringLiteral("BMP_FORM_BG_TRANSPARENT_BAR")), false);
    FTransparencyBar->raise();
    FTransparencyGrip =
        makeButton(QStringLiteral("MImg_TransparentGrip"), QStringLiteral("BMP_FORM_BTN_TRANSPARENT_GRIP"));
    FTransparencyGrip->SetTag(OpaqueLevel); // until the stored level is applied
    // Dragging the grip is handled in eventFilter of this window, not in the button.
    FTransparencyGrip->installEventFilter(this);

    FSizeGrip =
        new TSkinPiece(this, QStringLiteral("Img_SizeGrip"), Picture(QStringLiteral("BMP_FORM_BG_RIGHTCORNER")), false);
    FSizeGrip->raise();

    // Must be set before PlaceFrameControls, which returns at once while it is false.
    FFrameLoaded = true;
    FDragX = 0;
    // Integer half: a grip 9 pixels wide gives 4. The mappings between grip position and level all
    // take this value, so it must follow the current grip picture.
    FHalfGrip = FTransparencyGrip->width() / 2;
    PlaceFrameControls();
    // The stored level belongs to the window's own class, which C++ only knows once the
    // constructors have run; until then it waits for the first polish.
    if (FPolished)
        SetTransparency(TRegInfo::GetFormTransparent(*this));
}

void TFormBase::FreeSkinImages()
{
    // Cleared before anything is deleted, so that placing, composing and hit testing stop using
    // the pieces. Deleting null is allowed, so this also works for a window that never had a
    // frame.
    FFrameLoaded = false;
    for (TSkinPiece *&piece : FPieces) {
        delete piece;
        piece = nullptr;
    }
    delete FCaptionIcon;
    delete FCaptionLabel;
    delete FCloseButton;
    delete FMaximizeButton;
    delete FMinimizeButton;
    delete FStayOnTopButton;
    delete FTransparencyBar;
    delete FTransparencyGrip;
    delete FSizeGrip;
    // Methods such as SetTransparency, SetStayOnTop and SetCaptionText test these pointers for
    // null to see whether there is a frame.
    FCaptionIcon = nullptr;
    FCaptionLabel = nullptr;
    FCloseButton = FMaximizeButton = FMinimizeButton = FStayOnTopButton = FTransparencyGrip = nullptr;
    FTransparencyBar = FSizeGrip = nullptr;
}

// Places every frame control for the current client size: what anchors did for the original.
void TFormBase::PlaceFrameControls()
{
    if (!FFrameLoaded)
        return;
    PieceSizes sizes{};
    // Takes the size of the picture, not of the control, since an earlier pass may already have
    // stretched the control.
    for (int p = 0; p < PieceCount; ++p)
        sizes[p] = FPieces[p]->Picture().size();
    const PieceRects rects = LayoutPieces(size(), sizes);
    for (int p = 0; p < PieceCount; ++p)
        FPieces[p]->setGeometry(rects[p]);

    const int leftTopHeight = rects[LeftTop].height();
    const bool iconVisible = FBorderIcons & biSystemMenu;
    FCaptionIcon->move(CaptionIconPos(leftTopHeight, FCaptionIcon->size()));
    FCaptionIcon->setVisible(iconVisible);
    FCaptionLabel->adjustSize();
    // The icon has to be moved before this, because its geometry is an input to the label's
    // position.
    FCaptionLabel->move(CaptionLabelPos(leftTopHeight, iconVisible, FCaptionIcon->geometry()));

    CaptionInput input;
    input.ClientWidth = width();
    TMButtonImage *buttons[CaptionButtonCount] = {FCloseButton, FMaximizeButton, FMinimizeButton, FStayOnTopButton};
    // Visibility comes from the options, not from isVisible(), which is false for every child
    // while the window itself is not on screen. The order matches the buttons array above.
    const bool visible[CaptionButtonCount] = {true, bool(FBorderIcons & biMaximize), bool(FBorderIcons & biMinimize),
                                              FShowStayOnTop};
    for (int b = 0; b < CaptionButtonCount; ++b) {
        input.ButtonSizes[b] = buttons[b]->size();
        input.ButtonVisible[b] = visible[b];
    }
    input.BarSize = FTransparencyBar->size();
    input.GripSize = FTransparencyGrip->size();
    const CaptionPlacement placed = PlaceCaption(input);
    for (int b = 0; b < CaptionButtonCount; ++b) {
        buttons[b]->move(placed.Buttons[b]);
        buttons[b]->setVisible(visible[b]);
    }
    FTransparencyBar->move(placed.Bar);
    FTransparencyBar->setVisible(FShowTransparencyBar);
    // The grip's Tag holds the transparency level. Its position is worked out again from that
    // level, so the setting stays the same when resizing moves the bar; the top is fixed at 10.
    FTransparencyGrip->move(
        GripLeftForLevel(placed.Bar.x(), FTransparencyBar->width(), FHalfGrip, FTransparencyGrip->Tag()), 10);
    FTransparencyGrip->setVisible(FShowTransparencyBar);

    FSizeGrip->move(width() - FSizeGrip->width(), height() - FSizeGrip->height());
    const bool sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    // A maximised window is not sized by hand, so its grip is hidden; FrameHitTest reads this
    // hidden state as well.
    FSizeGrip->setVisible(sizeable && !isMaximized());
}

void TFormBase::DrawSkinFrame(bool Reload)
{
    // Resize events can arrive before the constructor has finished, and an unskinned window has no
    // pieces to place.
    if (!FCreated || !FSkinned)
        return;
    // Reload rebuilds the pictures and controls; with false, as on resize and state changes, the
    // existing ones are only placed again. ChangeSkin is virtual, so a derived window reloads its
    // own pictures here too.
    if (Reload)
        ChangeSkin();
    // FComposing stops the nested calls that come through resizeEvent and changeEvent while the
    // steps below alter the window.
    if (!FFrameLoaded || FComposing)
        return;
    // Changing flags, geometry and shape sends further resize events.
    FComposing = true;
    if (!SkinEnabled()) {
        if (windowFlags() & Qt::FramelessWindowHint)
            setWindowFlag(Qt::FramelessWindowHint, false);
        // Removes the shape cut by an earlier composition, so the window is a full rectangle
        // again.
        clearMask();
        FComposing = false;
        return;
    }
    if (isMaximized()) {
        // The whole work area of the window's screen. Set on the window itself: setting the
        // widget's geometry would end the maximised state.
        QScreen *screen = this->screen();
        if (screen && windowHandle() && geometry() != screen->availableGeometry())
            windowHandle()->setGeometry(screen->availableGeometry());
    }
    // Tested first because changing a window flag hides the window; doing it on each resize would
    // make the window flicker. A window that was visible is shown again.
    if (!(windowFlags() & Qt::FramelessWindowHint)) {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (wasVisible)
            show();
    }
    // Placing must precede composing, since the shape is drawn from the geometry the pieces have
    // just been given.
    PlaceFrameControls();
    ComposeShape();
    FComposing = false;
}

void TFormBase::ComposeShape()
{
    FFramePicture = QImage(size(), QImage::Format_RGB32);
    // Where no piece paints, the picture stays white and so belongs to the window; only magenta
    // from the pieces is cut away.
    FFramePicture.fill(Qt::white);
    {
        QPainter painter(&FFramePicture);
        // Later pictures overwrite earlier ones where they overlap, so the order decides which
        // piece's magenta counts in the corners.
        for (Piece p : ShapeDrawingOrder()) {
            const TSkinPiece *piece = FPieces[p];
            if (piece->Stretched())
                painter.drawPixmap(piece->geometry(), piece->Picture());
            else
                painter.drawPixmap(piece->pos(), piece->Picture());
        }
    }
    // Magenta pixels lie outside the window.
    TCommonClass::SetWindowShape(this, FFramePicture);
}

void TFormBase::SetCaptionText(const QString &Text)
{
    // The title is set even without a frame; LoadSkinImages takes the label's text from it, so the
    // caption survives a skin change.
    setWindowTitle(Text);
    if (FCaptionLabel && FCaptionLabel->text() != Text) {
        FCaptionLabel->setText(Text);
        FCaptionLabel->adjustSize();
    }
}

void TFormBase::SetTransparency(int Value)
{
    // isHidden() is true only for a control that is itself hidden, not for one whose window is not
    // shown yet, so the level can be applied at the first polish. Windows without the slider are
    // left alone.
    if (!FTransparencyGrip || FTransparencyGrip->isHidden())
        return;
    Value = NormalizeLevel(Value);
    FTransparencyGrip->move(GripLeftForLevel(FTransparencyBar->x(), FTransparencyBar->width(), FHalfGrip, Value),
                            FTransparencyGrip->y());
    FTransparencyGrip->SetTag(Value);
    // Restoring and dragging use one mapping, so a stored level comes back as it was left.
    TCommonClass::SetWindowAlpha(this, Value);
    // Every call stores the level, including the one that has just restored it.
    TRegInfo::SetFormTransparent(*this, Value);
}

int TFormBase::Transparency() const
{
    // Without a frame there is no grip to hold a level, so the window reports itself as opaque.
    return FTransparencyGrip ? FTransparencyGrip->Tag() : OpaqueLevel;
}

void TFormBase::SetStayOnTop(bool Value)
{
    // Does nothing without the button or while no skin is current, so neither the flag nor the
    // stored setting changes in those cases.
    if (!FStayOnTopButton || FStayOnTopButton->isHidden() || !SkinIsCurrent())
        return;
    // ToggleStayOnTop reads this Tag to choose the next state: 0 turns it on, anything else turns
    // it off.
    FStayOnTopButton->SetTag(Value ? 1 : 0);
    FStayOnTopButton->setToolTip(Value ? QStringLiteral("항상 위 해제") : QStringLiteral("항상 위 설정"));
    AssignStrip(FStayOnTopButton,
                Value ? QStringLiteral("BMP_FORM_BTN_STAYONTOP_ON") : QStringLiteral("BMP_FORM_BTN_STAYONTOP_OFF"));
    ApplyTopmost(Value);
    FStayOnTopButton->update();
    FStayOnTopButton->raise();
    TRegInfo::SetFormStayOnTop(*this, Value);
}

void TFormBase::ToggleStayOnTop()
{
    if (FStayOnTopButton)
        SetStayOnTop(FStayOnTopButton->Tag() == 0);
}

bool TFormBase::IsStayOnTop() const
{
    return windowFlags() & Qt::WindowStaysOnTopHint;
}

void TFormBase::ApplyTopmost(bool topmost)
{
    // Returning early when the flag is already right spares the window a needless hide and show.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == topmost)
        return;
    // Changing a window flag hides the window; show it again where it was.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (wasVisible)
        show();
}

void TFormBase::UpdateMaximizeButton()
{
    if (!FMaximizeButton || !FCloseButton)
        return;
    const bool maximized = isMaximized();
    // Tag 1 means the restore strip is showing. When it already agrees with the window state, the
    // strip is left as it is.
    if ((FMaximizeButton->Tag() == 1) == maximized)
        return;
    AssignStrip(FMaximizeButton,
                maximized ? QStringLiteral("BMP_FORM_SYSRESTORE") : QStringLiteral("BMP_FORM_SYSMAXIMIZE"));
    // The two strips may differ in width, so the button is placed again from its right side, 3
    // pixels before the close button. With that at x 280 and a strip 20 wide, it goes to 257.
    FMaximizeButton->move(FCloseButton->x() - FMaximizeButton->width() - 3, FMaximizeButton->y());
    FMaximizeButton->SetTag(maximized ? 1 : 0);
}

void TFormBase::MinimizeCommand()
{
    showMinimized();
}

void TFormBase::MaximizeCommand()
{
    showMaximized();
}

void TFormBase::RestoreCommand()
{
    showNormal();
}

int TFormBase::FrameHitTest(QPoint clientPos) const
{
    // With the frame off each point is client area, so presses, double clicks and moves go to the
    // ordinary QWidget handling.
    if (!FrameActive())
        return HitClient;
    HitAreas areas;
    for (int p = 0; p < PieceCount; ++p)
        areas.Pieces[p] = FPieces[p]->geometry();
    areas.SizeGrip = FSizeGrip->geometry();
    areas.CaptionLabel = FCaptionLabel->geometry();
    areas.CaptionIcon = FCaptionIcon->geometry();
    areas.TransparencyBar = FTransparencyBar->geometry();
    areas.TransparencyGrip = FTransparencyGrip->geometry();
    areas.Buttons = {FCloseButton->geometry(), FMaximizeButton->geometry(), FMinimizeButton->geometry(),
                     FStayOnTopButton->geometry()};
    // The hidden size grip and the maximised state are passed along, because geometry alone does
    // not show whether sizing is possible.
    return HitTest(clientPos, areas, !FSizeGrip->isHidden(), isMaximized());
}

bool TFormBase::event(QEvent *event)
{
    // The first polish comes when the window is about to be shown, after all constructors have
    // run, so the stored level is looked up under the right class name. FPolished then lets later
    // reloads apply it directly.
    if (event->type() == QEvent::Polish && !FPolished) {
        FPolished = true;
        if (FFrameLoaded)
            SetTransparency(TRegInfo::GetFormTransparent(*this));
    }
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        const bool active = event->type() == QEvent::WindowActivate;
        if (FCaptionLabel) {
            QPalette palette = FCaptionLabel->palette();
            palette.setColor(QPalette::WindowText, active ? CaptionActive : CaptionInactive);
            FCaptionLabel->setPalette(palette);
            FCaptionLabel->update();
        }
        if (active && !FStayOnTopApplied && FShowStayOnTop && FStayOnTopButton) {
            // Set before the call, because SetStayOnTop may hide and show the window, and the
            // activation that follows would otherwise come in here again. The stored setting is
            // thus applied once, at the first activation.
            FStayOnTopApplied = true;
            SetStayOnTop(TRegInfo::GetFormStayOnTop(*this));
        }
    }
    const bool handled = QWidget::event(event);
    // A window opens inside the work area, after its own placement rule ran in its show handler;
    // pop-ups (kind "T") place themselves in a corner of it.
    if (event->type() == QEvent::Show && !event->spontaneous() && isWindow() && FKind != QLatin1String("T"))
        WorkArea::KeepInsideWhenShown(*this);
    return handled;
}

void TFormBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        // The state may change by other ways than the caption button, so the strip is matched to
        // it here.
        UpdateMaximizeButton();
        DrawSkinFrame(false);
    }
    QWidget::changeEvent(event);
}

void TFormBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Pieces and shape depend on the client size; the pictures do not, so they are kept.
    DrawSkinFrame(false);
}

void TFormBase::mousePressEvent(QMouseEvent *event)
{
    // Other mouse buttons count as client area and fall through to the base class.
    const int code = event->button() == Qt::LeftButton ? FrameHitTest(event->position().toPoint()) : HitClient;
    if (code == HitSysMenu) {
        ShowSystemMenu(event->globalPosition().toPoint());
        return;
    }
    if (code == HitCaption || IsSizingCode(code)) {
        // There is no window handle before the native window exists, and the start calls return
        // false where the platform does not support them; both cases lead to the manual drag.
        QWindow *window = windowHandle();
        const bool handled =
            window && (code == HitCaption ? window->startSystemMove() : window->startSystemResize(EdgesOf(code)));
        if (!handled) {
            // The platform cannot move or size for us: follow the mouse ourselves.
            FDragCode = code;
            // Global coordinates are used because the window moves under the mouse. Each move is
            // measured from this start, so rounding or clamping in one step does not add up over
            // the drag.
            FDragStart = event->globalPosition().toPoint();
            FDragGeometry = geometry();
        }
        return;
    }
    QWidget::mousePressEvent(event);
}

void TFormBase::mouseMoveEvent(QMouseEvent *event)
{
    if (FDragCode && (event->buttons() & Qt::LeftButton)) {
        const QPoint delta = event->globalPosition().toPoint() - FDragStart;
        if (FDragCode == HitCaption) {
            move(FDragGeometry.topLeft() + delta);
        } else {
            QRect r = FDragGeometry;
            const Qt::Edges edges = EdgesOf(FDragCode);
            // The opposite edge must stay put at the minimum width. With left 100, right() 399 and
            // minimum 200, dragging by 150 asks for 250 but stops at 199; without the limit,
            // setGeometry would widen the window again and push it to the right.
            if (edges & Qt::LeftEdge)
                r.setLeft(qMin(r.left() + delta.x(), r.right() - minimumWidth()));
            // No limit is needed on this side: setGeometry enforces the minimum size while keeping
            // the top left corner.
            if (edges & Qt::RightEdge)
                r.setRight(r.right() + delta.x());
            if (edges & Qt::TopEdge)
                r.setTop(qMin(r.top() + delta.y(), r.bottom() - minimumHeight()));
            if (edges & Qt::BottomEdge)
                r.setBottom(r.bottom() + delta.y());
            setGeometry(r);
        }
        return;
    }
    // Reached without a pressed button because the constructor turns mouse tracking on. The cursor
    // is set on every such move, so it returns to the arrow away from the edges.
    if (FrameActive() && !event->buttons())
        setCursor(CursorOf(FrameHitTest(event->position().toPoint())));
    QWidget::mouseMoveEvent(event);
}

void TFormBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends a manual move or resize; zero means that none is running.
    FDragCode = 0;
    QWidget::mouseReleaseEvent(event);
}

void TFormBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Honours the same option as the maximise button, so a window that does not offer it cannot be
    // maximised by its caption.
    if (FrameHitTest(event->position().toPoint()) == HitCaption && (FBorderIcons & biMaximize)) {
        if (isMaximized())
            RestoreCommand();
        else
            MaximizeCommand();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TFormBase::ShowSystemMenu(QPoint globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PM_System"));
    // Built anew each time from the present state: restore appears only when maximised, maximise
    // only when not, and minimise and maximise only if the window offers them.
    if (isMaximized())
        menu.addAction(QStringLiteral("이전 크기로"), this, [this] { RestoreCommand(); });
    if (FBorderIcons & biMinimize)
        menu.addAction(QStringLiteral("최소화"), this, [this] { MinimizeCommand(); });
    if ((FBorderIcons & biMaximize) && !isMaximized())
        menu.addAction(QStringLiteral("최대화"), this, [this] { MaximizeCommand(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("닫기"), this, &QWidget::close);
    // exec() runs until the menu is dismissed, so the menu can live on the stack.
    menu.exec(globalPos);
}

bool TFormBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != FTransparencyGrip || !FTransparencyBar)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Only mouse events may pass this test, since the cast below is valid for no other type.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // a quick second grab starts a new drag all the same
        if (mouse->button() == Qt::LeftButton && SkinIsCurrent())
            FDragX = int(mouse->globalPosition().x());
        break;
    case QEvent::MouseMove:
        if (mouse->buttons() & Qt::LeftButton) {
            // Global, because the grip moves with the mouse and its local coordinates would shift
            // under the drag.
            const int x = int(mouse->globalPosition().x());
            const int barLeft = FTransparencyBar->x();
            const int barWidth = FTransparencyBar->width();
            // The grip moves by the distance since the last event: at x 60 with FDragX 500, a
            // mouse at 507 asks for 67, which is then held within the bar.
            const int left = ClampGripLeft(barLeft, barWidth, FHalfGrip, FTransparencyGrip->x() + x - FDragX);
            FTransparencyGrip->move(left, FTransparencyGrip->y());
            FDragX = x;
            // The level is taken from the clamped position and applied at once, so the window
            // fades while the grip is dragged.
            FTransparencyGrip->SetTag(LevelForGripLeft(barLeft, barWidth, FHalfGrip, left));
            TCommonClass::SetWindowAlpha(this, FTransparencyGrip->Tag());
        }
        break;
    // The level is stored when the button is released, not at each step of the drag.
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            TRegInfo::SetFormTransparent(*this, FTransparencyGrip->Tag());
        break;
    default:
        break;
    }
    // The base filter returns false, so the grip button still receives the event and keeps its own
    // mouse behaviour.
    return QWidget::eventFilter(watched, event);
}
