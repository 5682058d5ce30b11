#pragma once
// The notification pop-up: slides up out of the lower-right corner of the work area to say that
// a buddy logged in, a chat or file transfer needs attention, notes are unread or were read, or
// the messenger is locked. Pop-ups stack upwards in slots of one pop-up height; a click on the
// message performs the action of the pop-up's kind. It never takes the focus, except kind 8,
// which has a taskbar entry so that it can be flashed.
//
// Kinds: 1 login, 2 note, 3 chat, 4 file sent, 5 file received, 6 vote, 7 video call,
// 8 unread notes, 9 note, 10 locked, 11 read receipt.

#include "core/uNotifyPopupData.h"
#include "core/uNotifyPopupServices.h"
#include "core/uNotifyPopupSlots.h"
#include "core/uTopmostFormBase.h"

#include <QLabel>

class QCheckBox;
class QTimer;
class TMButtonImage;

// The message label: a label that reports clicks and the mouse entering and leaving it.
class TNotifyMessageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TNotifyMessageLabel(QWidget *parent)
        : QLabel(parent)
    {}

signals:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class TFrm_NotifyPopup : public TTopmostFormBase
{
    Q_OBJECT
public:
    enum TGrowPhase { gpGrow = 0, gpShown = 1, gpShrink = 2 };
    static constexpr int GrowInterval = 20;
    static constexpr int ShowInterval = 5000;
    static constexpr int MaxUnreadForms = 10;

    // Opens at the free slot, 5 pixels high, and starts growing. The services must outlive the
    // pop-up (the main window owns both).
    TFrm_NotifyPopup(QWidget *AOwner, TNotifyPopupServices &Services, bool AutoClose, bool PlaySound, quint8 Kind,
                     const QString &Message, TNotifyPopupData Data);
    ~TFrm_NotifyPopup() override;

    bool AutoClose() const { return FAutoClose; }
    bool PlaySound() const { return FPlaySound; }
    // The pop-up's kind 1..11 (TFormBase::Kind, the window-list letter, is "T").
    quint8 Kind() const { return FKind; }
    QString Message() const { return FMessage; }
    const TNotifyPopupData &Data() const { return FData; }
    int FullHeight() const { return FFullHeight; }
    int Slot() const { return FSlot; }
    TGrowPhase GrowPhase() const { return FGrowPhase; }
    // The pop-up's logical top and height (the window cannot be less than one pixel high).
    TNotifyFrame Frame() const { return FFrame; }

    // Closes every open pop-up of the kind, newest first.
    static void CloseByKind(quint8 Kind);
    // The oldest open pop-up of the kind, or null.
    static TFrm_NotifyPopup *FindByKind(quint8 Kind);
    static int CountByKind(quint8 Kind);
    // Replaces the message of a pop-up; nothing for null.
    static void SetMessageText(TFrm_NotifyPopup *Popup, const QString &Text);
    // Every open pop-up, oldest first.
    static const std::vector<TFrm_NotifyPopup *> &Popups();
    // The caption word of a kind ("로그인", "쪽지", ...); empty for an unknown kind.
    static QString CaptionWord(quint8 Kind);

    void ChangeSkin() override;

    // Controls, named as the form's.
    QLabel *Img_Bg = nullptr;
    TMButtonImage *MImg_YES = nullptr;
    TNotifyMessageLabel *Lbl_Message = nullptr;
    TMButtonImage *BImg_Options = nullptr;
    TMButtonImage *BImg_Close = nullptr;
    QLabel *Img_CI = nullptr;
    QLabel *Lbl_Caption = nullptr;
    QCheckBox *Chb_UnreadMsg_AllRead = nullptr;
    QTimer *Tm_Grow = nullptr;

public slots:
    void Lbl_MessageClick();
    void MImg_YESClick();
    void Lbl_MessageMouseEnter();
    void Lbl_MessageMouseLeave();
    void BImg_OptionsClick();
    void BImg_CloseClick();
    void Chb_UnreadMsg_AllReadClick();
    // One animation step; the timer calls it, tests may call it by hand.
    void Tm_GrowTimer();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void FormCreate();
    void MessageClick();
    void ClickLogin();
    void ApplyFrame();
    // Leaves the pop-up list and releases the data; safe to call more than once.
    void Withdraw();
    // Drops the pop-up at once (a newer one takes its slot).
    void Evict();

    TNotifyPopupServices &FServices;
    bool FAutoClose = false;
    bool FPlaySound = false;
    quint8 FKind = 0;
    QString FMessage;
    TNotifyPopupData FData;
    int FFullHeight = 0;
    int FSlot = 0;
    bool FOpened = false;
    TGrowPhase FGrowPhase = gpGrow;
    TNotifyFrame FFrame;
    QRect FWorkArea;
};
