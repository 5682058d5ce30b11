#pragma once
// An image used as a button all over the program: caption buttons, OK and Cancel, tool buttons.
// Its picture is a strip of three equal frames (normal, hover, pressed); with the mouse effect
// on it shows the frame that fits the mouse. To give a button a new strip: switch the effect
// off, assign the strip with SetPicture, switch the effect on.

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <array>

class TMButtonImage : public QWidget
{
    Q_OBJECT
public:
    enum TMouseType { mtAuto, mtDefault, mtMouseOver, mtMouseDown };
    enum TMouseDirection { mdVertical, mdHorizontal };
    enum State { NormalState, HoverState, PressedState };

    explicit TMButtonImage(QWidget *parent = nullptr);
    ~TMButtonImage() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption) { FCaption = caption; }

    // The picture on display. With the effect off this is what the effect cuts when turned on.
    QPixmap Picture() const { return FPicture; }
    void SetPicture(const QPixmap &picture);

    bool MouseEffect() const { return FMouseEffect; }
    void SetMouseEffect(bool value);
    TMouseType MouseEffectType() const { return FMouseEffectType; }
    void SetMouseEffectType(TMouseType value);
    TMouseDirection MouseEffectDirection() const { return FMouseEffectDirection; }
    void SetMouseEffectDirection(TMouseDirection value);

    // The control takes the size of its picture.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // A free value for the owner (the frame keeps button states and the slider level here).
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    bool Pressed() const { return FPressed; }
    bool Hovering() const { return FHovering; }
    // The state frame on display, or -1 when the picture shown is none of them.
    int ShownState() const;
    QPixmap StatePicture(State state) const { return FStates[state]; }

    // The button whose hover is being followed, if any.
    static TMButtonImage *TrackedButton();

signals:
    void clicked();
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void CutStrip();
    void ShowState(State state);
    void ApplyEffectType();
    bool FollowsMouse() const { return FMouseEffect && FMouseEffectType == mtAuto; }
    void TrackHover();
    void EnterHover();
    void LeaveHover();
    void HandFocusToGhost();

    QString FCaption;
    bool FMouseEffect = false;
    TMouseType FMouseEffectType = mtAuto;
    TMouseDirection FMouseEffectDirection = mdVertical;
    bool FAutoSize = false;
    int FTag = 0;
    QPixmap FPicture;
    QPixmap FSource;
    std::array<QPixmap, 3> FStates;
    bool FPressed = false;
    bool FHovering = false;

    static QPointer<TMButtonImage> FTracked;
};
