#pragma once
// The desktop window's link to one viewed host: it decodes the host's screen and pointer (on the
// thread where the data arrives, under the link lock), paints them scaled onto a viewer control
// (on the main thread, under the same lock), decides when the viewer holds the host's mouse and
// keyboard, and maps local input onto the host's screen.

#include "remote/Modules/ScreenPlayback.h"
#include "remote/Modules/rmtpDesktopControl.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QPainter;
class TRmtPDesktopControlUI;
class TRmtPDesktopViewer;

enum class TRmtPDesktopControlMode {
    rmtpNoControl,     // view only
    rmtpManualControl, // a click, wheel or key takes control
    rmtpAutoControl,   // as manual; control goes back when another user moves the host pointer
    rmtpFullControl,   // a mouse move over the picture takes control as well
    rmtpTotalControl,  // as full; losing the foreground keeps control
};

enum class TRmtRemoteCursorMarkStyle { rcm_None, rcm_Circle, rcm_Square, rcm_Cross };

// The mark drawn around a host pointer that another user moves.
struct TRmtRemoteCursorMark
{
    TRmtRemoteCursorMarkStyle Style = TRmtRemoteCursorMarkStyle::rcm_Circle;
    int Size = 3;
    QColor Color1 = QColor(128, 0, 0); // fill
    QColor Color2 = QColor(255, 0, 0); // outline
};

// Shrinking with a smoothing scaler, chosen by name for every link of the process.
namespace rmtpDesktopScalers {
QStringList Names(); // "StretchBlt", "StretchDIBits"
QString Selected();
// False for a name that is not registered (the selection stays).
bool Select(const QString &name);
// Draws the whole bottom-up memory image into target, smoothed to target's size.
void Draw(const QImage &memoryImage, QImage &target);
} // namespace rmtpDesktopScalers

// Screen cursor 200: a 32 x 32 pointer, a 5 x 5 dot with a black ring and a white centre, hot
// spot (2, 2). Shown while the host's own pointer is painted into the picture.
constexpr int PointCursorNumber = 200;
QCursor PointCursor();
// Gives control screen cursor number: 200, a host stock pointer as -n (0 the default arrow).
// Changes it only when it differs; true when it changed.
bool SetDesktopCursor(QWidget *control, int number);

using TRmtPDesktopControlUIEvent = std::function<void(TRmtPDesktopControlUI *sender)>;

// What the link asks of the desktop around the viewer; tests put their own answers in.
struct TRmtDesktopPointerAccess
{
    // Whether the window holding the control is the foreground window.
    std::function<bool(const QWidget *control)> IsForeground;
    // The widget under the local mouse pointer (none outside this program).
    std::function<QWidget *()> WidgetUnderPointer;
    // Moves the pointer to where it is, so a new cursor shape shows at once.
    std::function<void()> RefreshPointer;
    static TRmtDesktopPointerAccess Application();
};

class TRmtPDesktopControlUI : public TRmtAbsPDesktopControlUI
{
public:
    TRmtPDesktopControlUI();
    ~TRmtPDesktopControlUI() override;

    // --- settings ---
    bool Active() const;
    void SetActive(bool value);
    bool SmoothScale() const { return FSmoothScale; }
    void SetSmoothScale(bool value);
    bool ExactCursor() const { return FExactCursor; }
    void SetExactCursor(bool value);
    TRmtPDesktopControlMode ControlMode() const { return FControlMode; }
    void SetControlMode(TRmtPDesktopControlMode value);
    bool AutoScroll = false;
    TRmtRemoteCursorMark MarkRemoteCursor;
    QColor BackgroundColor = Qt::black;
    TRmtPDesktopViewer *Viewer() const { return FViewer; }
    // Detaches the old control and attaches the new one, which repaints at once when a screen is there.
    void SetViewer(TRmtPDesktopViewer *viewer);
    TRmtDesktopPointerAccess Pointer = TRmtDesktopPointerAccess::Application();

    TRmtPDesktopControlUIEvent OnOpen, OnClose, OnError, OnLogOut, OnData;

    // --- notifications from the module ---
    void Call_Open(QObject *sender) override;
    void Call_Close(QObject *sender) override;
    void Call_Error(QObject *sender) override;
    void Call_LogOut(QObject *sender) override;
    void Call_Data(QObject *sender, const QByteArray &screenData, const QByteArray &cursorData) override;
    void Call_Command(int cmd) override;
    void Call_Show() override;

    // --- input, passed on only while the matching control is held ---
    void Send_MouseDown(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button, QObject *sender) override;
    void Send_MouseUp(int x, int y, Qt::KeyboardModifiers shift, Qt::MouseButton button, QObject *sender) override;
    void Send_MouseMove(int x, int y, Qt::KeyboardModifiers shift, QObject *sender) override;
    void Send_MouseWheel(int wheel, Qt::KeyboardModifiers shift, QObject *sender) override;
    void Send_KeyDown(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                      const QString &text = QString()) override;
    void Send_KeyUp(std::uint16_t key, Qt::KeyboardModifiers shift, std::int32_t keyData, QObject *sender,
                    const QString &text = QString()) override;
    void Send_KeyRaw(std::uint8_t makeCode, std::uint8_t flags, std::uint8_t reserved, std::uint8_t vkey,
                     std::uint32_t message, std::uint32_t extraInformation, QObject *sender) override;

    // Paints the picture onto canvas (width x height); control is the widget it shows on, whose
    // cursor follows the pointer policy (none: the host pointer is always painted).
    void DrawScreen(QPainter &canvas, int width, int height, QWidget *control, bool fullRepaint);
    int ScreenWidth() const;
    int ScreenHeight() const;
    bool ScreenReady() const;
    bool InControl() const;
    // The scale of the last paint.
    double Scale() const;
    // Gives the host's mouse and keyboard back, releasing held modifiers on the host.
    void ReleaseControl(QObject *sender);

    // --- commands for the window ---
    void Send_AltTab(QObject *sender);
    void Send_CtrlAltDel(QObject *sender);
    void Send_Copy(QObject *sender);
    void Send_HideDesktop(QObject *sender);
    void Send_ShowDesktop(QObject *sender);
    void Send_RefreshDesktop(QObject *sender);
    void Send_BlankScreen(QObject *sender);
    void Send_ChangeHangul(QObject *sender);
    void Send_ToggleAero(QObject *sender);
    void Send_LockInputs(QObject *sender, bool locked);
    void Send_SpecialKey(const QByteArray &name, QObject *sender);
    void Send_Dialog(QObject *sender, const QString &text);

    // --- this link's own parameter batch: one "chgdesk" when the outermost pair ends ---
    void ChgDesktop_Begin();
    void ChgDesktop_End(QObject *sender);
    void ChgDesktop_EncoderClassName(const QString &name);
    void ChgDesktop_AllMonitors(bool value);
    void ChgDesktop_LayeredWindows(bool value);
    void ChgDesktop_ColorLimit(std::uint8_t value);
    void ChgDesktop_ColorLowLimit(std::uint8_t value);
    void ChgDesktop_ColorReducePercent(int value);
    void ChgDesktop_FrameRate(std::uint8_t value);
    void ChgDesktop_SendScreenInBlocks(std::uint8_t value);
    void ChgDesktop_SendScreenRefineBlocks(std::uint8_t value);
    void ChgDesktop_SendScreenRefineDelay(int value);
    void ChgDesktop_SendScreenSizeLimit(std::uint8_t value);
    void ChgDesktop_UseMouseDriver(bool value);

private:
    friend class TRmtPDesktopViewer;
    // What painting needs of the last decode; carried from the receiving thread to the painter.
    struct DrawState
    {
        bool CursorDrawn = false;
        QRect CursorRect;      // valid or null
        QRect DrawnCursorRect; // where the pointer was painted last
        bool ImageChanged = false;
        bool CursorChanged = false;
        double Scale = 1.0;
    };
    // What giving back control sends, decided under the lock and sent after it.
    struct ReleaseSteps
    {
        std::vector<std::pair<bool, std::uint16_t>> Keys; // (down, virtual key)
        bool GetClipboard = false;
    };

    void ResetControl(); // under the lock
    // An error or a log-out ends every open at once.
    void EndAllOpens(QObject *sender, const QString &event, const TRmtPDesktopControlUIEvent &handler);
    ReleaseSteps ReleaseLocked();
    void SendRelease(const ReleaseSteps &steps, QObject *sender);
    void Raise(QObject *sender, const QString &event, const std::function<void()> &handler);
    void RaiseRepaint(const QString &event);
    void RepaintAfterData(bool fullRepaint);
    // Takes control under the lock; true when the local clipboard is to be pushed.
    bool TakeMouseControl();
    bool TakeKeyboardControl();
    // Whether input of that kind (keys or mouse) goes to the host, taking control first when the
    // mode lets it; underLock runs under the link lock once it goes. The clipboard is pushed
    // (outside the lock) when control was just taken.
    bool TakeControlToSend(bool keyboard, QObject *sender, const std::function<void()> &underLock = {});
    // A local coordinate on the host's screen, whose extent along the axis is extent.
    int ToHost(int local, int extent) const;
    void ChgDesktop_Field(const std::function<void(TRmtFunctionInfo &)> &set);

    // Painting, under the lock (rmtpDesktopControlViewPaint.cpp).
    void ComputeCursorRect(QWidget *control);
    void PaintPicture(QPainter &canvas, bool fullRepaint, int sw, int sh);
    void PaintPointer(QPainter &canvas);
    void PaintMark(QPainter &canvas);
    bool SetCursorOf(QWidget *control, int number);
    bool MovedByOtherUser() const;
    void ApplyPointerPolicy(QPainter &canvas, QWidget *control, ReleaseSteps &release);

    mutable std::mutex FLock;
    int FOpenCount = 0;
    TRmtScreenPlayback FPlayback;
    bool FScreenReady = false;
    bool FMouseControl = false;
    bool FKeyboardControl = false;
    int FPressed = 0;
    bool FShiftHeld = false, FCtrlHeld = false, FAltHeld = false, FLeftWinHeld = false, FRightWinHeld = false;
    int FLastX = -1, FLastY = -1;
    DrawState FState, FSnapshot;
    QImage FSmoothBuffer;
    QString FLoginName; // the portal's user, as of the paint under way (main thread)

    bool FSmoothScale = false;
    bool FExactCursor = false;
    TRmtPDesktopControlMode FControlMode = TRmtPDesktopControlMode::rmtpNoControl;
    TRmtPDesktopViewer *FViewer = nullptr;
    std::uint8_t FSavedColorIndex = 0;
    bool FColorIndexSaved = false;
    int FChgCount = 0;
    std::unique_ptr<TRmtFunctionInfo> FChgCall;
};

// The control a desktop window shows the host's picture on. It keeps what was painted, so new
// screen data only paints what changed; mouse presses, releases and moves go to the link in the
// control's own coordinates.
class TRmtPDesktopViewer : public QWidget
{
public:
    explicit TRmtPDesktopViewer(QWidget *parent = nullptr);
    ~TRmtPDesktopViewer() override;

    TRmtPDesktopControlUI *Link() const { return FLink; }
    // Paints the link's picture onto the kept canvas (everything or only what changed) and shows it.
    void DrawNow(bool fullRepaint);
    const QImage &Canvas() const { return FCanvas; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    friend class TRmtPDesktopControlUI;
    void ForwardMouse(QMouseEvent *event);
    void EnsureCanvas();
    TRmtPDesktopControlUI *FLink = nullptr;
    QImage FCanvas;
};
