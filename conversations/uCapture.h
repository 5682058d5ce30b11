#pragma once
// TfrmCapture "화면캡처": a borderless, top-most window over the monitor under the mouse that
// shows a still picture of it; the person drags a rectangle, which is saved as a JPEG file and
// handed to the composer. Escape closes without a picture. Moving the mouse onto another monitor
// captures that monitor instead.

#include "conversations/ConversationContext.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QTimer;

class TfrmCapture : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SettleMs = 100;
    static constexpr int MonitorCheckMs = 100;
    static constexpr int JpegQuality = 100;

    // owner: the composer; it and the main window are hidden while the capture runs.
    TfrmCapture(QWidget *owner, TConversationContext &context);
    ~TfrmCapture() override;

    // Covers the monitor under the mouse and captures it after a short settling wait.
    void Start();
    // Takes the picture of the covered monitor now.
    void CaptureMonitor();
    // The 100 ms check of the monitor under the mouse.
    void Timer_MonitorTimer();
    // "<folder><YYMMDDHHMMSS>_ScreenCapture.jpg"; a name taken already gets "(2)", "(3)" ...
    static QString CaptureFileName(const QString &folder, const QDateTime &now);

    bool IsCaptured = false;
    bool Dragging = false;
    int Monitor() const { return FMonitor; }
    const QImage &Picture() const { return FPicture; }
    QLabel *Lbl_Capture = nullptr;
    QTimer *Timer_Monitor = nullptr;

signals:
    // The saved picture, for the composer's attachments.
    void Captured(const QString &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Cover(int monitor);
    // Saves the cut-out and hands it on; false with the reason in Error when none was saved.
    bool Save(const QRect &cut, QString &Error);

    TConversationContext &FContext;
    QPointer<QWidget> FOwner;
    bool FOwnerWasVisible = false;
    QPointer<QWidget> FMain; // the main window, when it is a window
    bool FMainWasVisible = false;
    std::unique_ptr<platform::ScreenSource> FScreens;
    int FMonitor = -1;
    QImage FPicture;
    QPoint FFrom, FTo;
};
