#pragma once
// The main window's skinned frame: the frame pictures around the window and the window cut to
// their non-magenta part, the caption with its buttons (close, maximise, minimise, stay on top,
// lock, default menu), the transparency track and grip, the options button and the size grip,
// moving and sizing by the frame through the window system, the user-menu buttons of the left
// panel, the skin menus and the program's hint window. With the skinned frame off the window
// keeps the system's title bar and menu bar. Owned by the main window, which forwards to it.

#include "client/SkinHitTest.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <functional>

class QLayout;
class QMenu;
class QWidget;
class TMButtonImage;
class TMCustomHint;
class TChromePiece;

class TMainWindowChrome : public QObject
{
    Q_OBJECT
public:
    static constexpr int UserMenuCount = 7;
    static const QColor HintColour; // $DFFFFF

    struct THooks
    {
        // The layout of the window's content (its margins leave room for the frame) and the
        // system menu bar, hidden while the frame is skinned.
        QLayout *Content = nullptr;
        QWidget *MenuBar = nullptr;
        // The left panel that carries the user-menu buttons.
        QWidget *Pnl_Main_Left = nullptr;
        std::function<void()> LockClick;
        QMenu *DefaultMenu = nullptr;
        std::function<void()> OptionClick;
        std::function<void(int index)> RunQuickMenu;
        // The layout of a skin is done: the own presence is shown again and every window is
        // told of the skin.
        std::function<void()> SkinLaidOut;
        // A skin was chosen from a skin menu: the skin record goes to every plug-in.
        std::function<void()> SendSkinToPlugIns;
        // Whether the window set-up has finished (nothing is laid out before).
        std::function<bool()> FormCreated;
    };

    TMainWindowChrome(QWidget &window, THooks hooks);
    ~TMainWindowChrome() override;

    void ApplySkinFrame(bool relayout);
    void ApplySkinLayout();

    // The frame code at a point in client coordinates (1 when the skinned frame is off).
    int WMNCHitTest(QPoint clientPos) const;
    bool SetBorderCursor(int hitCode);
    bool StartBorderSizing(int hitCode);
    // The frame's bounds, in the hit test's order of pieces.
    SkinHitTest::Areas HitAreas() const;

    void MImg_SysCloseClick();
    void MImg_SysMaximizeClick();
    void MImg_SysMinimizeClick();

    void SetMainStayOnTop(bool value);
    // The tool menu opens: its stay-on-top item follows the button.
    void MI_ToolClick();
    void MImg_MainStayOnTopClick();
    // The state of the button applied again (the window was shown or the options changed).
    void ReapplyStayOnTop();

    // The grip, driven by screen x positions.
    void MImg_TransparentGripMouseDown(int screenX);
    void MImg_TransparentGripMouseMove(int screenX);
    void MImg_TransparentGripMouseUp();
    void ApplyTransparency(int value);
    int GripScale() const { return FGripScale; }
    int TrackWidth() const;

    void BuildUserMenuButtons();
    void FreeUserMenuButtons();
    void UserMenuButtonClick(TMButtonImage *button);
    TMButtonImage *UserMenuButton(int number) const { return FUserMenuButtons[size_t(number)]; }

    // Fills a skin menu with the installed skins; an item selects its skin.
    void BuildSkinMenu(QMenu *menu);
    void SkinMenuItemClick(int skinId);

    void SetupCustomHint();
    TMCustomHint *CustomHint() const { return FCustomHint; }
    // Shows the size grip only for a sizeable window that is not maximised.
    void UpdateCornerGrip();
    void Img_MainRightCornerMouseDown();

    // The composed frame picture (magenta outside the window).
    QImage FramePicture() const { return FFramePicture; }
    QWidget *Control(const char *name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *PieceOf(SkinHitTest::Piece piece) const { return FPieces[size_t(piece)]; }
    TChromePiece *Image(SkinHitTest::Piece piece) const;
    void PlacePieces();
    void CreateControls();
    void LoadPictures();
    void PlaceCaptionButton(QWidget *button, int right);
    void ComposeFrame();
    void SetMaximizeButton(bool maximized);
    bool SkinLoaded() const;
    bool Skinned() const;
    bool PressFrame(QPoint clientPos, QPoint globalPos, bool doubleClick);
    void ShowSystemMenu(QPoint globalPos);
    // With the user's "Magnetic" setting a window moved near an edge of the work area lies on it.
    void SnapToScreenEdges();

    QWidget &FWindow;
    THooks FHooks;
    std::array<QWidget *, SkinHitTest::PieceCount> FPieces{};
    TMButtonImage *FSysClose = nullptr;
    TMButtonImage *FSysMaximize = nullptr;
    TMButtonImage *FSysMinimize = nullptr;
    TMButtonImage *FStayOnTop = nullptr;
    TMButtonImage *FLock = nullptr;
    TMButtonImage *FDefaultMenu = nullptr;
    TMButtonImage *FOption = nullptr;
    TMButtonImage *FGrip = nullptr;
    std::array<TMButtonImage *, UserMenuCount> FUserMenuButtons{};
    TMCustomHint *FCustomHint = nullptr;
    QImage FFramePicture;
    bool FApplying = false;
    bool FSnapping = false;
    int FGripX = 0;
    int FGripHalf = 0;
    int FGripScale = 1;
    // Moving or sizing by hand where the window system cannot do it for us.
    int FDragCode = 0;
    QPoint FDragStart;
    QRect FDragGeometry;
};
