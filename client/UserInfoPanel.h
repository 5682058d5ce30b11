#pragma once
// The small person panels of the main window: the buddy tab's Pnl_UInfo, the organisation tab's
// Pnl_UInfo_Team and the school-group tab's Pnl_UInfo_SchoolGroup. Each shows a picture (with a
// waiting image while it downloads), the name, phone, extension, mobile and e-mail labels and a
// close button; the controls carry the panel's suffix in their names ("", "_Team",
// "_SchoolGroup"). The panel only shows; TUserPanels decides what clicks do.

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class TMButtonImage;

// A picture that stands in for a person's photo until it is loaded, with its waiting image.
// The hand cursor says that a real picture is shown (a click opens the viewer).
class TPictureView
{
public:
    TPictureView(QLabel *picture, QLabel *waiting, QPixmap defaultPicture);
    // The default picture with the arrow cursor, shown, the waiting image hidden.
    void ShowDefault();
    // A loaded picture with the hand cursor, shown, the waiting image hidden.
    void ShowPicture(const QPixmap &picture);
    // The picture hidden and the waiting image shown (a download runs).
    void ShowWaiting();
    bool ShowsPicture() const;
    QLabel *Picture() const { return FPicture; }
    QLabel *Waiting() const { return FWaiting; }

private:
    QLabel *FPicture;
    QLabel *FWaiting;
    QPixmap FDefault;
};

class TUserInfoPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PictureSide = 50;
    // Label colours (the Windows values 0x00EBAF8B and 0x00774F36).
    static const QColor HoverColour;
    static const QColor LabelColour;

    // suffix: "" (buddy tab), "_Team" or "_SchoolGroup".
    TUserInfoPanel(const QString &suffix, QWidget *parent);

    QString Suffix() const { return FSuffix; }
    TPictureView &PictureView() { return FPictureView; }
    QLabel *NameLabel() const { return FName; }
    QLabel *PhoneLabel() const { return FPhone; }
    QLabel *PhoneInnerLabel() const { return FPhoneInner; }
    QLabel *MobileLabel() const { return FMobile; }
    QLabel *EmailLabel() const { return FEmail; }
    TMButtonImage *CloseButton() const { return FClose; }
    // The tree state of the person shown (the name label's tag): 2, 7 or 9; 0 for none.
    int NameTag() const { return FNameTag; }
    void SetNameTag(int tag) { FNameTag = tag; }

    void SetTexts(const QString &name, const QString &phone, const QString &phoneInner, const QString &mobile,
                  const QString &email);
    // The name label emptied and the panel hidden.
    void ClearAndHide();

    // The default pictures of a person (also the buddy panel's own "no picture").
    static QPixmap DefaultPicture();
    static QPixmap WaitingPicture();

signals:
    void NameClicked();
    void PictureClicked();
    void CloseClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *MakeLabel(const QString &name);

    QString FSuffix;
    QLabel *FName, *FPhone, *FPhoneInner, *FMobile, *FEmail;
    TMButtonImage *FClose;
    TPictureView FPictureView;
    int FNameTag = 0;
};
