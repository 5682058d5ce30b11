// The frame of the main window: pieces, layout, composition, hit test, moving and sizing, caption
// buttons. The grip, stay on top, user-menu buttons, skin menus and hint are in
// MainWindowChromeMenus.cpp.
#include "client/MainWindowChrome.h"

#include "client/MainChromePictures.h"
#include "core/CommonClass.h"
#include "core/MButtonImage.h"
#include "core/RegInfo.h"
#include "core/SkinInfo.h"
#include "core/UserInfo.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

using namespace SkinHitTest;

// One frame picture, at its own size or stretched over the control.
class TChromePiece : public QWidget
{
public:
    // The name becomes the object name, by which Control() can find the piece.
    TChromePiece(QWidget *parent, const QString &name, bool stretched)
        : QWidget(parent)
        , Stretched(stretched)
    {
        setObjectName(name);
    }
    // A piece that is not stretched takes the picture's size, so layout only has to move it. A
    // stretched piece keeps its size until PlacePieces sets its geometry.
    void SetPicture(const QPixmap &picture)
    {
        Picture = picture;
        if (!Stretched)
            resize(picture.size());
        update();
    }
    // Layout measures this picture and not the widget, because a stretched widget's size says
    // nothing about the picture's own thickness.
    QPixmap Picture;
    const bool Stretched;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (Stretched)
            painter.drawPixmap(rect(), Picture);
        else
            painter.drawPixmap(0, 0, Picture);
    }
};

namespace {

struct PieceInfo
{
    Piece Part;
    const char *Name;
    const char *PictureName; // null: a button or a picture made here
    bool Stretched;
};

// Part is also the index into FPieces. The buttons are not listed here because CreateControls
// makes them as TMButtonImage.
const PieceInfo Images[] = {
    {MainLeftTop, "Img_MainLeftTop", "BMP_FORM_BG_LEFTTOP", false},
    {MainTop, "Img_MainTop", "BMP_FORM_BG_TOP", true},
    {MainRightTop, "Img_MainRightTop", "BMP_FORM_BG_RIGHTTOP", false},
    {MainCaptionBar, "Img_MainCaptionBar", "BMP_FORM_BG_CAPTIONBAR", true},
    {MainLeft1, "Img_MainLeft1", "BMP_FORM_BG_LEFT1", false},
    {MainLeft2, "Img_MainLeft2", "BMP_FORM_BG_LEFT2", true},
    {MainRight1, "Img_MainRight1", "BMP_FORM_BG_RIGHT1", false},
    {MainRight2, "Img_MainRight2", "BMP_FORM_BG_RIGHT2", true},
    {MainLeftBottom, "Img_MainLeftBottom", "BMP_FORM_BG_LEFTBOTTOM", false},
    {MainBottom, "Img_MainBottom", "BMP_FORM_BG_BOTTOM", true},
    {MainBottomBar, "Img_MainBottomBar", "BMP_FORM_BG_BOTTOMBAR", true},
    {MainRightBottom, "Img_MainRightBottom", "BMP_FORM_BG_RIGHTBOTTOM", false},
    {MainRightCorner, "Img_MainRightCorner", "BMP_FORM_BG_RIGHTCORNER", false},
    {Transparent, "Img_Transparent", "BMP_MAIN_BG_TRANSPARENT", false},
    {MainCaption, "Img_MainCaption", nullptr, false},
    {MainCaptionIcon, "Img_MainCaptionIcon", "BMP_FORM_CAPTIONICON", false},
};

using MainChromePictures::Keyed;
QPixmap LoadPicture(const QString &name)
{
    return MainChromePictures::SkinPicture(name);
}

// The mouse effect is off while the strip is exchanged and comes back on once the new picture is
// in place.
void AssignStrip(TMButtonImage *button, const QString &name)
{
    button->SetMouseEffect(false);
    button->SetPicture(Keyed(LoadPicture(name)));
    button->SetMouseEffect(true);
}

// The caption's title: the program's name in the caption colour, after room for the icon.
QPixmap CaptionTitle(const QWidget &window)
{
    QFont font = window.font();
    font.setPixelSize(12);
    font.setBold(true);
    const QString text = window.windowTitle();
    // 22 pixels are kept for the icon and 2 as a margin at the end: a text 60 pixels wide gives a
    // picture of 84 by 18.
    const int width = 22 + QFontMetrics(font).horizontalAdvance(text) + 2;
    QPixmap title(width, 18);
    title.fill(Qt::transparent);
    QPainter p(&title);
    p.setFont(font);
    p.setPen(QColor(0x2A, 0x3B, 0x52));
    p.drawText(QRect(22, 0, width - 22, 18), Qt::AlignVCenter | Qt::AlignLeft, text);
    return title;
}

} // namespace

const QColor TMainWindowChrome::HintColour(0xFF, 0xFF, 0xDF);

// The window is the QObject parent and so owns this object, which keeps only a reference to it.
// The controls are made before the filter goes on, so no window event is filtered while FPieces is
// still empty.
TMainWindowChrome::TMainWindowChrome(QWidget &window, THooks hooks)
    : QObject(&window)
    , FWindow(window)
    , FHooks(std::move(hooks))
{
    CreateControls();
    FWindow.installEventFilter(this);
}

TMainWindowChrome::~TMainWindowChrome() = default;

// The cast holds only for pieces listed in Images. The button slots of FPieces contain
// TMButtonImage objects and must not be read through here.
TChromePiece *TMainWindowChrome::Image(SkinHitTest::Piece piece) const
{
    return static_cast<TChromePiece *>(FPieces[size_t(piece)]);
}

// Finds a child by object name and gives null when there is none.
QWidget *TMainWindowChrome::Control(const char *name) const
{
    return FWindow.findChild<QWidget *>(QLatin1String(name));
}

// Fills every slot of FPieces. Layout and hit test use the slots without a null test, so a new
// piece has to be created here too.
void TMainWindowChrome::CreateControls()
{
    for (const PieceInfo &info : Images) {
        auto *piece = new TChromePiece(&FWindow, QLatin1String(info.Name), info.Stretched);
        piece->installEventFilter(this);
        // Pieces and buttons stay hidden until PlacePieces has given them a position.
        piece->hide();
        FPieces[size_t(info.Part)] = piece;
    }
    const auto button = [this](Piece part, const char *name, void (TMainWindowChrome::*click)()) {
        auto *b = new TMButtonImage(&FWindow);
        b->setObjectName(QLatin1String(name));
        b->SetAutoSize(true);
        b->setCursor(Qt::PointingHandCursor);
        b->hide();
        // The lock, menu, option and grip buttons pass a null handler and get their connection or
        // event filter below.
        if (click)
            connect(b, &TMButtonImage::clicked, this, click);
        FPieces[size_t(part)] = b;
        return b;
    };
    FSysClose = button(SysClose, "MImg_SysClose", &TMainWindowChrome::MImg_SysCloseClick);
    FSysClose->setToolTip(QStringLiteral("닫기"));
    FSysMaximize = button(SysMaximize, "MImg_SysMaximize", &TMainWindowChrome::MImg_SysMaximizeClick);
    FSysMinimize = button(SysMinimize, "MImg_SysMinimize", &TMainWindowChrome::MImg_SysMinimizeClick);
    FSysMinimize->setToolTip(QStringLiteral("최소화"));
    FStayOnTop = button(MainStayOnTop, "MImg_MainStayOnTop", &TMainWindowChrome::MImg_MainStayOnTopClick);
    FStayOnTop->setToolTip(QStringLiteral("항상 위 설정"));
    FLock = button(Lock, "MImg_Lock", nullptr);
    FLock->setToolTip(QStringLiteral("메신저 잠금"));
    connect(FLock, &TMButtonImage::clicked, this, [this] {
        // The hook is tested at each click, so a button without a hook simply does nothing.
        if (FHooks.LockClick)
            FHooks.LockClick();
    });
    FDefaultMenu = button(DefaultMenu, "MImg_DefaultMenu", nullptr);
    FDefaultMenu->setToolTip(QStringLiteral("기본 메뉴"));
    connect(FDefaultMenu, &TMButtonImage::clicked, this, [this] {
        if (FHooks.DefaultMenu)
            FHooks.DefaultMenu->popup(FDefaultMenu->mapToGlobal(QPoint(0, FDefaultMenu->height())));
    });
    FOption = button(Option, "MImg_Option", nullptr);
    FOption->setToolTip(QStringLiteral("환경 설정"));
    connect(FOption, &TMButtonImage::clicked, this, [this] {
        if (FHooks.OptionClick)
            FHooks.OptionClick();
    });
    FGrip = button(TransparentGrip, "MImg_TransparentGrip", nullptr);
    // Replaces the hand cursor set by the helper, since the grip is dragged sideways.
    FGrip->setCursor(Qt::SizeHorCursor);
    FGrip->setToolTip(QStringLiteral("투명도"));
    // The Tag holds the grip's value, which PlacePieces turns into a position on the track.
    FGrip->SetTag(200);
    FGrip->installEventFilter(this);
}

// True once a skin is there to take pictures from. Skinned() tells whether the user wants the
// skinned frame, and the two can differ.
bool TMainWindowChrome::SkinLoaded() const
{
    return UserInfo && UserInfo->SkinInfo() && UserInfo->SkinInfo()->Current();
}

bool TMainWindowChrome::Skinned() const
{
    return UserInfo && UserInfo->SkinEnabled;
}

// Fetches every picture again from the current skin. It sets no positions for the frame, so
// PlacePieces has to follow, as picture sizes may have changed.
void TMainWindowChrome::LoadPictures()
{
    for (const PieceInfo &info : Images)
        if (info.PictureName)
            Image(info.Part)->SetPicture(LoadPicture(QLatin1String(info.PictureName)));
    // The loop above has set the icon at its own size, and this replaces it with one that fits a
    // 16 by 16 square.
    Image(MainCaptionIcon)
        ->SetPicture(LoadPicture(QStringLiteral("BMP_FORM_CAPTIONICON"))
                         .scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The title has no skin picture and is drawn from the window title of this moment, so a later
    // title shows only after another load.
    Image(MainCaption)->SetPicture(CaptionTitle(FWindow));
    AssignStrip(FSysClose, QStringLiteral("BMP_FORM_SYSCLOSE"));
    // The Tags decide between the two strips, so a reload keeps a maximised or stay-on-top
    // window's buttons as they were.
    AssignStrip(FSysMaximize, FSysMaximize->Tag() == 1 ? QStringLiteral("BMP_FORM_SYSRESTORE")
                                                       : QStringLiteral("BMP_FORM_SYSMAXIMIZE"));
    FSysMaximize->setToolTip(FSysMaximize->Tag() == 1 ? QStringLiteral("이전 크기로") : QStringLiteral("최대화"));
    AssignStrip(FSysMinimize, QStringLiteral("BMP_FORM_SYSMINIMIZE"));
    AssignStrip(FStayOnTop, FStayOnTop->Tag() == 1 ? QStringLiteral("BMP_FORM_BTN_STAYONTOP_ON")
                                                   : QStringLiteral("BMP_FORM_BTN_STAYONTOP_OFF"));
    AssignStrip(FLock, QStringLiteral("BMP_MAIN_BTN_LOCK"));
    AssignStrip(FDefaultMenu, QStringLiteral("BMP_MAIN_BTN_DEFAULTMENU"));
    AssignStrip(FOption, QStringLiteral("BMP_MAIN_BTN_OPTION"));
    AssignStrip(FGrip, QStringLiteral("BMP_FORM_BTN_TRANSPARENT_GRIP"));
}

// The menu texts are set even without a skin. Everything after them needs one.
void TMainWindowChrome::ApplySkinLayout()
{
    for (const char *name : {"MI_Help_About", "Mui_About"})
        for (QAction *item : FWindow.findChildren<QAction *>(QLatin1String(name)))
            item->setText(QStringLiteral("Tavin군 메신저 정보"));
    if (!SkinLoaded())
        return;
    // The pictures must be loaded before the layout, which takes its measurements from them.
    LoadPictures();
    PlacePieces();
    // The transparency track and its grip.
    FGripX = 0;
    FGripHalf = FGrip->width() / 2;
    // The number of Tag units for one pixel of track: a track of 50 pixels gives 200 / 50 = 4. The
    // inner limit prevents a division by zero, and the outer one keeps a track wider than 200 from
    // giving 0.
    FGripScale = qMax(1, 200 / qMax(1, TrackWidth()));
    // The stored transparency and stay-on-top state are applied last, when the track has been
    // measured.
    ApplyTransparency(TRegInfo::GetFormTransparent(FWindow));
    SetMainStayOnTop(TRegInfo::GetFormStayOnTop(FWindow));
    if (FHooks.SkinLaidOut)
        FHooks.SkinLaidOut();
}

int TMainWindowChrome::TrackWidth() const
{
    return PieceOf(Transparent)->width();
}

// Takes the right edge and not the left, because buttons are lined up from the right and their
// widths come from the skin. In a top strip 30 high, a button 16 high goes to y = 14 / 2 + 1 = 8.
void TMainWindowChrome::PlaceCaptionButton(QWidget *button, int right)
{
    const int h = PieceOf(MainTop)->height();
    button->move(right - button->width(), (h - button->height()) / 2 + 1);
}

// The layout table: where each piece goes for the window's client size.
void TMainWindowChrome::PlacePieces()
{
    const int W = FWindow.width();
    const int H = FWindow.height();
    const QSize leftTop = Image(MainLeftTop)->Picture.size();
    const QSize rightTop = Image(MainRightTop)->Picture.size();
    const QSize leftBottom = Image(MainLeftBottom)->Picture.size();
    const QSize rightBottom = Image(MainRightBottom)->Picture.size();
    const QSize left1 = Image(MainLeft1)->Picture.size();
    const QSize right1 = Image(MainRight1)->Picture.size();

    PieceOf(MainLeftTop)->move(0, 0);
    PieceOf(MainRightTop)->move(W - rightTop.width(), 0);
    // Stretched pieces fill what the corners leave: with W = 300 and corners 40 and 60 wide, the
    // bar starts at 40 and is 200 wide.
    PieceOf(MainCaptionBar)
        ->setGeometry(leftTop.width(), 3, W - leftTop.width() - rightTop.width(),
                      Image(MainCaptionBar)->Picture.height());
    // This has to come before the caption controls are placed, since their vertical centring uses
    // the height set here.
    PieceOf(MainTop)->setGeometry(leftTop.width(), 0, W - leftTop.width() - rightTop.width(), leftTop.height());
    const int topH = PieceOf(MainTop)->height();
    const auto centred = [topH](QWidget *w) {
        return (topH - w->height()) / 2 + 1;
    };
    PieceOf(MainCaption)->move(8, centred(PieceOf(MainCaption)));
    PieceOf(MainCaptionIcon)->move(8, centred(PieceOf(MainCaptionIcon)));
    // From here on each control is placed from the one to its right, so the order matters. With W
    // = 300 the close button is at 279 and the maximise button ends at 276.
    FSysClose->move(W - 21, centred(FSysClose));
    PlaceCaptionButton(FSysMaximize, FSysClose->x() - 3);
    PlaceCaptionButton(FSysMinimize, FSysMaximize->x() - 3);
    PlaceCaptionButton(FStayOnTop, FSysMinimize->x() - 5);
    PlaceCaptionButton(FLock, FStayOnTop->x() - 3);
    PlaceCaptionButton(FDefaultMenu, FLock->x() - 3);
    PlaceCaptionButton(PieceOf(Transparent), FDefaultMenu->x() - 12);
    // Puts the middle of the grip at its value: Tag 200 with a scale of 4 is 50 pixels from the
    // left end of the track, less half the grip's width.
    FGrip->move(PieceOf(Transparent)->x() + FGrip->Tag() / FGripScale - FGripHalf, centred(FGrip));

    PieceOf(MainLeftBottom)->move(0, H - leftBottom.height());
    PieceOf(MainRightCorner)->move(W - PieceOf(MainRightCorner)->width(), H - PieceOf(MainRightCorner)->height());
    PieceOf(MainRightBottom)->move(W - rightBottom.width(), H - rightBottom.height());
    const int barH = Image(MainBottomBar)->Picture.height();
    PieceOf(MainBottomBar)
        ->setGeometry(leftBottom.width(), H - barH - 3, W - leftBottom.width() - rightBottom.width(), barH);
    PieceOf(MainBottom)
        ->setGeometry(leftBottom.width(), H - leftBottom.height(), W - leftBottom.width() - rightBottom.width(),
                      leftBottom.height());
    FOption->move(12, H - 23);
    PieceOf(MainLeft1)->move(0, leftTop.height());
    // Fills the side between the fixed upper piece and the bottom corner: with H = 500, a corner
    // 30 high, an upper piece of 100 and a bottom corner of 20, 350 pixels remain.
    PieceOf(MainLeft2)->setGeometry(0, leftTop.height() + left1.height(), left1.width(),
                                    H - leftBottom.height() - leftTop.height() - left1.height());
    PieceOf(MainRight1)->move(W - right1.width(), rightTop.height());
    PieceOf(MainRight2)
        ->setGeometry(W - right1.width(), rightTop.height() + right1.height(), right1.width(),
                      H - rightBottom.height() - rightTop.height() - right1.height());

    // Pnl_Outline_Main: the content inside the frame, above the options button.
    if (FHooks.Content)
        FHooks.Content->setContentsMargins(left1.width(), leftTop.height(), right1.width(), 25);

    // Drawing order: the frame behind everything, the caption's controls in front.
    for (QWidget *piece : FPieces) {
        piece->show();
        // Each lower() goes beneath those before it, so the last piece of FPieces ends up at the
        // very back.
        piece->lower();
    }
    // Raised in this order, so later entries lie over earlier ones: the icon over the title, the
    // grip over its track.
    for (QWidget *front : {PieceOf(MainCaption), PieceOf(MainCaptionIcon), static_cast<QWidget *>(FSysClose),
                           static_cast<QWidget *>(FSysMaximize), static_cast<QWidget *>(FSysMinimize),
                           static_cast<QWidget *>(FStayOnTop), static_cast<QWidget *>(FLock),
                           static_cast<QWidget *>(FDefaultMenu), PieceOf(Transparent), static_cast<QWidget *>(FGrip),
                           static_cast<QWidget *>(FOption), PieceOf(MainRightCorner)})
        front->raise();
    // The loop above has shown every piece, the corner grip included, so it must be hidden again
    // for a maximised window.
    UpdateCornerGrip();
}

// Brings the window into line with the skin setting. With relayout the pictures and stored
// settings are loaded again; without it the pieces are only fitted to the present size.
void TMainWindowChrome::ApplySkinFrame(bool relayout)
{
    // A missing FormCreated hook counts as created. FApplying turns away the nested calls that the
    // changes below would cause.
    if ((FHooks.FormCreated && !FHooks.FormCreated()) || FApplying)
        return;
    // Changing flags, geometry and shape sends further resize events.
    FApplying = true;
    if (relayout)
        ApplySkinLayout();
    if (!Skinned()) {
        // The flag is touched only when it differs, because changing window flags hides the window
        // in Qt. A window that was visible therefore has to be shown again.
        if (FWindow.windowFlags() & Qt::FramelessWindowHint) {
            const bool wasVisible = FWindow.isVisible();
            FWindow.setWindowFlag(Qt::FramelessWindowHint, false);
            if (wasVisible)
                FWindow.show();
        }
        for (QWidget *piece : FPieces)
            piece->hide();
        if (FHooks.Content)
            FHooks.Content->setContentsMargins(0, 0, 0, 0);
        if (FHooks.MenuBar)
            FHooks.MenuBar->show();
        // Without this the plain window would keep the outline of the skin.
        FWindow.clearMask();
        FFramePicture = QImage();
        FApplying = false;
        return;
    }
    // The same hide and show as above, in the other direction.
    if (!(FWindow.windowFlags() & Qt::FramelessWindowHint)) {
        const bool wasVisible = FWindow.isVisible();
        FWindow.setWindowFlag(Qt::FramelessWindowHint, true);
        if (wasVisible)
            FWindow.show();
    }
    if (FHooks.MenuBar)
        FHooks.MenuBar->hide();
    if (SkinLoaded()) {
        // A call without relayout may come before any picture has been loaded, and the layout
        // would then measure empty sizes.
        if (Image(MainLeftTop)->Picture.isNull())
            LoadPictures();
        PlacePieces();
        // The composed picture uses the positions just set, so it has to follow PlacePieces.
        ComposeFrame();
    }
    FApplying = false;
}

void TMainWindowChrome::ComposeFrame()
{
    // Img_BgBoundary: white, the corners and ends at their places, the edges stretched.
    FFramePicture = QImage(FWindow.size(), QImage::Format_RGB32);
    FFramePicture.fill(Qt::white);
    QPainter painter(&FFramePicture);
    // Corners and fixed side pieces are drawn at their own size, at the places the layout gave
    // their widgets.
    for (SkinHitTest::Piece part : {MainLeftTop, MainRightTop, MainLeft1, MainRight1, MainLeftBottom, MainRightBottom})
        painter.drawPixmap(PieceOf(part)->pos(), Image(part)->Picture);
    for (SkinHitTest::Piece part : {MainTop, MainLeft2, MainRight2, MainBottom})
        painter.drawPixmap(PieceOf(part)->geometry(), Image(part)->Picture);
    // Painting must be finished before the image is handed on to shape the window.
    painter.end();
    TCommonClass::SetWindowShape(&FWindow, FFramePicture);
}

// Hidden pieces keep an empty rectangle. isVisibleTo() asks about the piece relative to the
// window, so the areas are also right while the window itself is not shown.
SkinHitTest::Areas TMainWindowChrome::HitAreas() const
{
    Areas areas{};
    for (int p = 0; p < PieceCount; ++p)
        if (FPieces[size_t(p)]->isVisibleTo(&FWindow))
            areas[size_t(p)] = FPieces[size_t(p)]->geometry();
    return areas;
}

int TMainWindowChrome::WMNCHitTest(QPoint clientPos) const
{
    // Without the skin the system's own frame handles the borders, so every point here is client
    // area.
    if (!Skinned())
        return HTCLIENT;
    const bool gripShown = PieceOf(MainRightCorner)->isVisibleTo(&FWindow);
    return HitTest(clientPos, HitAreas(), gripShown, FWindow.isMaximized());
}

// A false result means the code has no border cursor, and the window's cursor is left as it was.
bool TMainWindowChrome::SetBorderCursor(int hitCode)
{
    Qt::CursorShape cursor;
    if (!BorderCursor(hitCode, cursor))
        return false;
    FWindow.setCursor(cursor);
    return true;
}

bool TMainWindowChrome::StartBorderSizing(int hitCode)
{
    if (!IsSizingCode(hitCode))
        return false;
    SetBorderCursor(hitCode);
    QWindow *window = FWindow.windowHandle();
    // When the window system takes over the sizing, no drag state is set here.
    if (window && window->startSystemResize(SizingEdges(hitCode)))
        return true;
    // The window system cannot size for us: follow the mouse ourselves.
    FDragCode = hitCode;
    FDragStart = QCursor::pos();
    FDragGeometry = FWindow.geometry();
    return true;
}

void TMainWindowChrome::MImg_SysCloseClick()
{
    FWindow.close();
}

void TMainWindowChrome::MImg_SysMaximizeClick()
{
    // The direction comes from the button's Tag and not from the window: 0 maximises, 1 restores.
    if (FSysMaximize->Tag() == 0) {
        FWindow.showMaximized();
        SetMaximizeButton(true);
    } else {
        FWindow.showNormal();
        SetMaximizeButton(false);
    }
}

void TMainWindowChrome::MImg_SysMinimizeClick()
{
    FWindow.showMinimized();
}

void TMainWindowChrome::SetMaximizeButton(bool maximized)
{
    // Nothing is done when the button already agrees, which saves loading the strip again.
    if ((FSysMaximize->Tag() == 1) == maximized)
        return;
    FSysMaximize->SetTag(maximized ? 1 : 0);
    AssignStrip(FSysMaximize,
                maximized ? QStringLiteral("BMP_FORM_SYSRESTORE") : QStringLiteral("BMP_FORM_SYSMAXIMIZE"));
    FSysMaximize->setToolTip(maximized ? QStringLiteral("이전 크기로") : QStringLiteral("최대화"));
    // The two strips may differ in width, so the right edge is set again 3 pixels left of the
    // close button: with that at 279 and a width of 18, x becomes 258.
    FSysMaximize->move(FSysClose->x() - FSysMaximize->width() - 3, FSysMaximize->y());
}

void TMainWindowChrome::UpdateCornerGrip()
{
    // The main window is always sizeable.
    const bool maximized = FWindow.isMaximized();
    // A maximised window cannot be sized by its corner, so the grip goes. WMNCHitTest reads this
    // visibility as well.
    PieceOf(MainRightCorner)->setVisible(Skinned() && SkinLoaded() && !maximized);
    if (maximized) {
        // The work area of the window's monitor. Set on the window itself: setting the widget's
        // geometry would end the maximised state.
        QScreen *screen = FWindow.screen();
        // There is no window handle before the native window exists. Leaving an equal geometry
        // alone keeps the resulting resize from asking for the same one again.
        if (screen && FWindow.windowHandle() && FWindow.geometry() != screen->availableGeometry())
            FWindow.windowHandle()->setGeometry(screen->availableGeometry());
    }
}

void TMainWindowChrome::Img_MainRightCornerMouseDown()
{
    StartBorderSizing(HTBOTTOMRIGHT);
}

void TMainWindowChrome::ShowSystemMenu(QPoint globalPos)
{
    QMenu menu(&FWindow);
    menu.setObjectName(QStringLiteral("PM_System"));
    // Restore and maximise both run the same toggle, which goes by the button's Tag. The Tag must
    // therefore match the window's state, or the entry would do the opposite.
    if (FWindow.isMaximized())
        menu.addAction(QStringLiteral("이전 크기로"), this, &TMainWindowChrome::MImg_SysMaximizeClick);
    menu.addAction(QStringLiteral("최소화"), this, &TMainWindowChrome::MImg_SysMinimizeClick);
    if (!FWindow.isMaximized())
        menu.addAction(QStringLiteral("최대화"), this, &TMainWindowChrome::MImg_SysMaximizeClick);
    menu.addSeparator();
    menu.addAction(QStringLiteral("닫기"), this, &TMainWindowChrome::MImg_SysCloseClick);
    // exec() returns only when the menu has closed, so the menu can live on the stack.
    menu.exec(globalPos);
}

// Returns true when the press was used for the frame; false leaves it to the caller as an ordinary
// click.
bool TMainWindowChrome::PressFrame(QPoint clientPos, QPoint globalPos, bool doubleClick)
{
    const int code = WMNCHitTest(clientPos);
    if (code == HTSYSMENU) {
        ShowSystemMenu(globalPos);
        return true;
    }
    if (code == HTCAPTION) {
        // A double click toggles the maximised state and must not start a move as well.
        if (doubleClick) {
            MImg_SysMaximizeClick();
            return true;
        }
        QWindow *window = FWindow.windowHandle();
        // The window system is asked to move the window first. If it cannot, the drag state is set
        // for following the mouse, as in StartBorderSizing.
        if (!window || !window->startSystemMove()) {
            FDragCode = HTCAPTION;
            FDragStart = globalPos;
            FDragGeometry = FWindow.geometry();
        }
        return true;
    }
    if (IsSizingCode(code)) {
        StartBorderSizing(code);
        return true;
    }
    return false;
}
