#pragma once
// Hints drawn by the program itself: TMCustomHint replaces the application's tooltips with a
// TNxHintWindow that shows multi-line hints over a copy of the screen below it, with an
// owner-draw event. The main window owns one and installs it.

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;
class TMCustomHint;

class TNxHintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TNxHintWindow(TMCustomHint *hint);

    // Shows Hint with its top-left corner at Rect's top-left, sized to the text.
    void ActivateHint(const QRect &Rect, const QString &Hint);
    QStringList Lines() const { return FLines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<TMCustomHint> FHint;
    QStringList FLines;
    QPixmap FBitmap; // the screen below the hint, then the hint composed on it
    bool FComposed = false;
};

class TMCustomHint : public QObject
{
    Q_OBJECT
public:
    explicit TMCustomHint(QObject *owner = nullptr);
    ~TMCustomHint() override;

    int HintPauseTime() const { return FHintPauseTime; }
    void SetHintPauseTime(int milliseconds);

    // Called to draw the hint's background; without it a rectangle in Pen and BackColor is drawn.
    std::function<void(QWidget *Sender, QPainter &Canvas, const QRect &Rect)> OnDrawHint;
    // Called when the mouse comes over a control with a hint.
    std::function<void(QObject *Sender, const QString &Hint)> OnHint;
    // Called before a hint shows; it may change the text or refuse the hint.
    std::function<void(QString &HintStr, bool &CanShow, QWidget *Control)> OnShowHint;

    QPen Pen;
    QBrush Brush{Qt::yellow};
    QFont Font;
    QColor TextColor{Qt::black};
    QColor BackColor{0xFF, 0xFF, 0x00};

    // Takes over the application's hints.
    void InstallHintWindow();
    TNxHintWindow *HintWindow() const { return FWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowPendingHint();

    int FHintPauseTime = 500;
    bool FInstalled = false;
    TNxHintWindow *FWindow = nullptr;
    QTimer *FPause = nullptr;
    QPointer<QWidget> FPending;
    QPoint FPendingPos;
};
