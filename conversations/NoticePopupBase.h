#pragma once
// What the e-mail and the groupware notice pop-ups share: a top-most window that grows out of
// the task bar 5 pixels every 20 ms, stays for its display time, slides away by itself when
// asked to, and marks its notice read whichever button closes it. Without a skin it keeps its
// design size and paints its own background; with one it takes the skin's picture and shape.

#include "core/uNotifyPopupSlots.h"
#include "core/uTopmostFormBase.h"

class NoticePopupServices;
class QLabel;
class QTimer;
class TMButtonImage;

class TNoticePopupBase : public TTopmostFormBase
{
    Q_OBJECT
public:
    enum TGrowPhase { gpGrow = 0, gpShown = 1, gpShrink = 2 };
    static constexpr int GrowInterval = 20;
    static constexpr int DefaultDisplayTime = 5000;

    // Milliseconds a pop-up stays: seconds 1 to 999 as given, anything else 5 seconds.
    static int DisplayTimeFor(int displaySeconds);

    bool AutoClose() const { return FAutoClose; }
    bool PlaySound() const { return FPlaySound; }
    int DisplayTime() const { return FDisplayTime; }
    int FullHeight() const { return FFullHeight; }
    TGrowPhase GrowPhase() const { return FGrowPhase; }
    // The logical top and height (the window itself is never less than one pixel high).
    TNotifyFrame Frame() const { return FFrame; }
    // True while the skin's picture gives the pop-up its size and shape.
    bool Shaped() const { return FShaped; }

    void ChangeSkin() override;

    // Controls, named as the form's.
    QLabel *Img_Bg = nullptr;
    TMButtonImage *MImg_YES = nullptr;
    TMButtonImage *MImg_NO = nullptr;
    TMButtonImage *BImg_Close = nullptr;
    TMButtonImage *BImg_Options = nullptr;
    QLabel *Lbl_Caption = nullptr;
    QTimer *Tm_Grow = nullptr;

public slots:
    // One animation step; the timer calls it, tests may call it by hand.
    void Tm_GrowTimer();
    void MImg_YESClick();
    void MImg_NOClick();
    void BImg_CloseClick();

protected:
    TNoticePopupBase(QWidget *owner, NoticePopupServices &services, bool autoClose, bool playSound, int displaySeconds,
                     const QSize &designSize, const QString &skinPicture);

    // Plays the new-mail sound when asked, sizes the pop-up 5 pixels high at the bottom of the
    // work area, its left edge leftGap pixels left of (right edge - width), and starts growing.
    void StartGrowing(int leftGap);
    // The Yes button's own action (before the notice is marked read and the pop-up closes).
    virtual void OpenItem() = 0;
    virtual QString NoticeCode() const = 0;
    virtual QString NoticeType() const = 0;
    // Marks the notice read in the store, the history window and the main window's list.
    void MarkRead();
    // A label that lets mouse presses through to the window (which drags it when asked to).
    QLabel *MakeLabel(const char *name, const QRect &at, const QString &text);
    TMButtonImage *MakeTextButton(const char *name, const QPoint &at, const QString &text, const QColor &face);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    NoticePopupServices &FServices;
    bool FDraggable = false;

private:
    void ApplyFrame();
    void CloseAfterButton();

    const bool FAutoClose;
    const bool FPlaySound;
    const int FDisplayTime;
    const QSize FDesignSize;
    const QString FSkinPicture;
    int FFullHeight = 0;
    int FLeft = 0;
    bool FOpened = false;
    bool FShaped = false;
    TGrowPhase FGrowPhase = gpGrow;
    TNotifyFrame FFrame;
    QPoint FDragOffset;
    bool FDragging = false;
};
