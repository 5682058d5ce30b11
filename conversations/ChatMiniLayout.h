#pragma once
// The chat window's two layouts. The normal layout has the skinned frame, the participant panel,
// the tool bars and the send button; the small layout ("미니대화") is a borderless 250 x 200
// window with a caption strip of its own, one-pixel edge lines, a size grip in the corner and a
// menu. This class owns the small layout's controls and state, switches between the layouts,
// moves and sizes the borderless window from its strip, edges and grip, and arranges all small
// chat windows over the screen.
//
// Layout work is done only while a skin is in use (the built-in one counts); without one the
// window keeps the layout it was built with.

#include "conversations/ChatArrangement.h"

#include <QObject>
#include <QRect>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QWidget;
class TFrm_Dialog;

class TChatMiniLayout : public QObject
{
    Q_OBJECT
public:
    explicit TChatMiniLayout(TFrm_Dialog &dialog);

    // Lays the window out for its MiniMode and shows what that layout has.
    void Switch();
    // Renews the small layout's borderless style, region and edge lines (after a frame redraw).
    void Renew();
    // The bottom panel and send panel after a skin change (the new frame hidden in the small layout).
    void SkinChanged();

    // The hit code of a client point of the small window (SkinFrame::HitCode).
    int HitTest(QPoint clientPos) const;
    chatarrange::MiniHitAreas HitAreas() const;

    // "창 정렬": all small chat windows, arranged around this one.
    void PSM_Sort_GaroClick();
    void PSM_Sort_SeroClick();
    void PSM_Sort_stepClick();
    // The work area of the monitor that shows the window; tests give their own.
    std::function<QRect()> WorkArea;

    static bool SkinInUse();

    // The client size given back when the small layout ends.
    int NormalClientWidth = 0, NormalClientHeight = 0;

    QWidget *Lbl_MiniCaption = nullptr; // its "Tag" property: 1 while the small layout is set up
    QLabel *Lbl_MiniTitle = nullptr;
    QPushButton *BImg_Mini_NotMini = nullptr;
    QPushButton *BImg_Mini_Menu = nullptr;
    QPushButton *BImg_Mini_Minimized = nullptr;
    QPushButton *BImg_Mini_Close = nullptr;
    QWidget *Lbl_Main_Left = nullptr;
    QWidget *Lbl_Main_Right = nullptr;
    QWidget *Lbl_Main_Bottom = nullptr;
    QWidget *Lbl_Main_Top = nullptr;
    QWidget *Pnl_Mini_RightCorner = nullptr;
    QLabel *Img_RightCorner_Mini = nullptr;
    QMenu *Pmu_MiniMenu = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyMini();
    void ApplyNormal();
    void ShowLayoutControls();
    void ShowSkinFrame(bool visible);
    void BuildMenu();
    void MenuEmoticon();
    // Moves the other small chat windows to the positions arrange gives them.
    void Arrange(std::vector<QPoint> (*arrange)(const QRect &, const std::vector<QSize> &, const QRect &), bool raise);

    TFrm_Dialog &D;
};
