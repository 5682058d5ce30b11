#pragma once
// The window in which the viewer sees and controls one host's desktop: the picture in a scroll
// box, a toolbar that slides in from the top edge, a settings panel for the host's screen
// parameters, windowed or full screen, fitted or 1:1. It is a top-level window of its own (own
// taskbar entry) and frees itself when closed.

#include "remote/Modules/rmtpDesktopControlView.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolButton;
class TRmtPFileTransfer;

// What the window asks of the desktop around it; tests put their own answers in.
struct TrdDesktopViewerShell
{
    std::function<QDateTime()> Now;
    // The date and time as the user's locale writes them; only its digits name a screenshot.
    std::function<QString(const QDateTime &)> FormatDateTime;
    std::function<QString()> PicturesFolder;
    // A folder chosen under start; empty when cancelled.
    std::function<QString(const QString &start)> ChooseFolder;
    // Yes to the question after a screenshot.
    std::function<bool(const QString &text)> Confirm;
    // Tells the person of a failure they can act on; a box that does not wait.
    std::function<void(const QString &text)> Tell;
    // The message for the host; none when cancelled.
    std::function<std::optional<QString>()> AskMessage;
    // Opens an existing local folder in the file manager.
    std::function<bool(const QString &folder)> OpenFolder;
    std::function<void()> Beep;
    static TrdDesktopViewerShell Desktop(QWidget *parent);
};

class TrdDesktopViewer : public QWidget
{
    Q_OBJECT // the program counts its windows by this class name
        public : explicit TrdDesktopViewer(QWidget *parent = nullptr);
    ~TrdDesktopViewer() override;

    TRmtPDesktopControlUI myUI;
    TrdDesktopViewerShell Shell;
    // Set by the main window; may stay none. Files dropped on the window go through it.
    TRmtPFileTransfer *FileTransfer() const { return FFileTransfer; }
    void SetFileTransfer(TRmtPFileTransfer *module);
    bool OpenInFullScreen = false;
    // Opens the chat with a host (the toolbar's chat button); none leaves the button idle.
    std::function<void(const QString &user)> OpenChat;
    // The window whose monitor the first screen is sized to (this window when none).
    QPointer<QWidget> MainWindow;

    // --- layout ---
    // Sizes the window to the host's screen on the monitor nearest to monitorWindow.
    void ResizeToScreen(QWidget *monitorWindow);
    // The same on the monitor with the given bounds.
    void ResizeToScreen(const QRect &monitor);
    void SetWindowed();
    void SetFullScreen();
    void RequestHostParams();
    void ShowOptionsPanel();
    bool PictureFills() const { return FFill; }
    bool Borderless() const;

    // --- commands of the toolbar ---
    void btnSettingsClick();
    void btnAcceptClick();
    void btnCycleClick();
    void btnScaleClick();
    void btnSendMessageClick();
    void btnInboxClick();
    // The file written, empty when none was.
    QString btnScreenShotClick();
    void DesktopTimerTimer();
    void FormDeactivate();

    // A caption as a file name: path separators and control characters are left out.
    static QString SafeFileName(const QString &caption);
    // The slide: one step of 3 pixels; false once the panel is where it goes.
    bool SlideStep();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A plain Tab reaches the host at its release (the link sends its down then), never moves focus.
    bool focusNextPrevChild(bool) override { return true; }

private:
    // Building (rdDesktopViewer.cpp, rdDesktopViewerSettings.cpp).
    void BuildToolbar();
    void BuildSettingsPanel();
    QToolButton *AddButton(const char *name, const QString &hint, int icon, bool checkable, bool down,
                           const std::function<void()> &click);

    // The link's events.
    void myUIOpen();
    void myUIClose();
    void myUIError();
    void myUILogOut();
    void myUIData();
    void ShowEnded(const QString &captionSuffix, const QString &status, bool resizePicture);
    void ShowWaiting(const QString &status, const QColor &colour);

    // Layout (rdDesktopViewerLayout.cpp).
    void SetFill(bool fill);
    void ShowBars(bool shown);
    void ScrollToOrigin();
    void ApplyScaleMode();
    void PutOptionsAway();
    void PictureMouseMove(const QPoint &inWindow);
    void PicturePress();
    void StartSlide(int action);
    void CentreOptions();
    void AcceptDrops();
    void SetBorderless(bool borderless);

    // The Windows keys (rdDesktopViewer.cpp).
    bool WindowsKeyCommand(std::uint16_t key);

    QString Caption() const;

public:
    // --- controls, by their names ---
    QScrollArea *Scroll = nullptr;
    TRmtPDesktopViewer *pImage = nullptr;
    QLabel *sStatus = nullptr;
    QFrame *panSettings = nullptr;
    QFrame *panOptions = nullptr;
    QWidget *ToolBar1 = nullptr;
    QWidget *paClose = nullptr;
    QToolButton *btnSettings = nullptr, *btnCycle = nullptr, *btnAutoScroll = nullptr, *btnScale = nullptr,
                *btnSmoothScale = nullptr, *btnMapKeys = nullptr, *btnExactCursor = nullptr, *btnSendMessage = nullptr,
                *btnShowFileTransferWin = nullptr, *btnChat = nullptr, *btnGetSelected = nullptr, *btnInbox = nullptr,
                *btnUserInputs = nullptr, *btnCtrlAltDel = nullptr, *btnAltTAB = nullptr, *btnWin = nullptr,
                *btnToggleAero = nullptr, *btnWallpaper = nullptr, *btnHideScreen = nullptr, *btnScreenShot = nullptr,
                *btnRefreshScreen = nullptr, *btnMinimize = nullptr, *btnClose = nullptr;
    QComboBox *grpColor = nullptr, *grpColorLow = nullptr, *grpScreenBlocks = nullptr, *grpScreenBlocks2 = nullptr,
              *grpScreen2Refine = nullptr, *grpScreenLimit = nullptr, *grpFrame = nullptr, *cbEncoder = nullptr,
              *cbScalers = nullptr;
    QCheckBox *grpMonitors = nullptr, *grpLayered = nullptr, *grpMouse = nullptr;
    QSpinBox *cbReduceColors = nullptr;
    QFrame *Panel1 = nullptr;
    QTimer *DesktopTimer = nullptr;
    QTimer *tiOptionsAction = nullptr;

private:
    TRmtPFileTransfer *FFileTransfer = nullptr;
    std::int32_t FKeyData = 0;
    bool FLeftWinHeld = false, FRightWinHeld = false;
    bool FLeftButtonHeld = false, FRightButtonHeld = false;
    int FSlideAction = 0;    // 0 none, 1 in, 2 out
    bool FGuard = false;     // the timer is setting button states
    bool FFill = true;       // the picture fills the box (scaled by the link)
    bool FSwitching = false; // a border change re-creates the window: not a deactivation
};
