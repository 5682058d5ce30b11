#pragma once
// The base of the messenger's skinned windows. It gives every window:
//  - a skinned, borderless frame with caption buttons, a transparency slider, a stay-on-top
//    button and a shape cut from the frame pictures (uFormBaseFrame.cpp);
//  - an entry in the process-wide window list with a kind letter ("L" independent windows,
//    "M" dialogs owned by a control, "T" pop-ups), a key and the login id of the user who
//    opened it, so that windows are found, shown, hidden and closed by class name and key;
//  - hooks that the main window calls on every open window of the current login when the skin,
//    the login state or a presence changes.
// Application windows derive from TListFormBase, TModalFormBase or TTopmostFormBase, never from
// this class directly, and carry Q_OBJECT: the class name is what the finders compare.
//
// C++ calls the base versions of virtual operations while a constructor runs: the frame is
// built by the base, and a window that overrides ChangeSkin loads its own pictures at the end of
// its own constructor.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class TBuddyStatus;
class TMButtonImage;
class TSkinInfo;
class TSkinPiece;

class TFormBase : public QWidget
{
    Q_OBJECT
public:
    enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
    enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

    ~TFormBase() override;

    // Identity and state.
    QString Kind() const { return FKind; }
    bool Created() const { return FCreated; }
    QString Key;
    QString OwnerId;
    bool ForcedClose = false;
    bool KeepHidden = false;
    // A window opened from this one; activated when this one is destroyed.
    QPointer<QWidget> ReturnWindow;

    // Creation options.
    bool Skinned() const { return FSkinned; }
    bool ShowTransparencyBar() const { return FShowTransparencyBar; }
    bool ShowStayOnTop() const { return FShowStayOnTop; }
    quint8 BottomBarStyle() const { return FBottomBarStyle; }

    // The caption buttons the frame offers and whether the window is sized with the mouse.
    int BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(int icons);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);

    // Hooks, in the order of the original's virtual table.
    virtual void DrawSkinFrame(bool Reload);
    virtual void ChangeSkin();
    virtual void SkinChanged() {}
    virtual void ReservedHook() {}
    virtual void ChangeLoginState() {}
    virtual void ChangeMyStatus() {}
    virtual void ChangeBuddyStatus(TBuddyStatus &Status) {}
    virtual void ChangeBuddyDisplay() {}
    virtual void ChangeBuddyInfo(const QString &Id, const QByteArray &Detail) {}
    virtual void ChangeBuddyPicture(const QString &Id, const QByteArray &Picture) {}

    // Show variants; the plain ones do nothing while the messenger is locked.
    virtual void ShowForeground();
    void ShowForegroundAlways();
    void ShowNoActivate();
    void ShowMinimizedNoActivate();
    void ShowNoActivateAlways();

    // The window list. ClassName compares case-insensitively, Key exactly; empty means any.
    // Only windows opened under the current login id are seen (FindFormByHandle sees all).
    static void CloseFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key);
    static TFormBase *FindFormOfKind(const QString &Kind, const QString &ClassName, const QString &Key);
    static TFormBase *FindFormByHandle(const QString &Kind, WId Handle);
    static void HideFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key);
    static void ShowFormsOfKind(const QString &Kind, const QString &ClassName, const QString &Key);
    // Every registered window in creation order.
    static const std::vector<TFormBase *> &FormList();
    // Whether this window is of Kind, passes the class-name and key filters and belongs to the
    // current login.
    bool Matches(const QString &Kind, const QString &ClassName, const QString &Key) const;

    static void BroadcastSkin();
    static void BroadcastLoginState();
    static void BroadcastMyStatus();
    static void BroadcastBuddyStatus(const TBuddyStatus &Status);
    static void BroadcastBuddyDisplay();

    // Frame operations.
    void SetCaptionText(const QString &Text);
    void SetTransparency(int Value);
    void SetStayOnTop(bool Value);
    void ToggleStayOnTop();
    int Transparency() const;
    bool IsStayOnTop() const;
    // The frame's hit code for a point in client coordinates (1 when the frame is off).
    int FrameHitTest(QPoint clientPos) const;
    // The shape picture of the last composition (magenta outside the window).
    QImage FramePicture() const { return FFramePicture; }

    // What the frame reads from the rest of the program: the main window hands in the user
    // record's skin catalogue (stay-on-top and the slider react only while a skin is current;
    // without one the user record's own catalogue is read) and its caption icon at start.
    static void SetSkinInfo(const TSkinInfo *skins);
    static void SetMainCaptionIcon(const QPixmap &icon);

protected:
    TFormBase(QWidget *AOwner, const QString &Kind, bool Skinned, bool ShowTransparencyBar, bool ShowStayOnTop,
              quint8 BottomBarStyle);

    static QString CurrentLoginId();
    static bool MessengerLocked();

    // Caption-button and system commands; the kind classes adjust them.
    virtual void MinimizeCommand();
    virtual void MaximizeCommand();
    virtual void RestoreCommand();

    void LoadSkinImages();
    void FreeSkinImages();

    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceFrameControls();
    void ComposeShape();
    void ApplyTopmost(bool topmost);
    void UpdateMaximizeButton();
    void ShowSystemMenu(QPoint globalPos);
    bool FrameActive() const;

    QString FKind;
    bool FCreated = false;
    bool FSkinned = false;
    bool FShowTransparencyBar = false;
    bool FShowStayOnTop = false;
    quint8 FBottomBarStyle = 0;
    int FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TBorderStyle FBorderStyle = bsSizeable;

    bool FStayOnTopApplied = false;
    bool FPolished = false;
    bool FComposing = false;
    bool FFrameLoaded = false;
    QImage FFramePicture;
    std::array<TSkinPiece *, 17> FPieces{};
    TSkinPiece *FCaptionIcon = nullptr;
    QLabel *FCaptionLabel = nullptr;
    TMButtonImage *FCloseButton = nullptr;
    TMButtonImage *FMaximizeButton = nullptr;
    TMButtonImage *FMinimizeButton = nullptr;
    TMButtonImage *FStayOnTopButton = nullptr;
    TSkinPiece *FTransparencyBar = nullptr;
    TMButtonImage *FTransparencyGrip = nullptr;
    TSkinPiece *FSizeGrip = nullptr;
    int FDragX = 0;
    int FHalfGrip = 0;

    // Moving or sizing by hand where the platform cannot do it for us.
    int FDragCode = 0;
    QPoint FDragStart;
    QRect FDragGeometry;
};
