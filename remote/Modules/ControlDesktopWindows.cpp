/*
 * Opens a viewer window for each desktop session the form reports, and keeps the windows by
 * lower-case user name. The same list decides who may exchange files, since the file transfer
 * module asks it through a callback. A new window takes its options from the form's controls when
 * it opens; later changes by the person go as numbered commands to the desktop control module. The
 * callbacks installed in the constructor are removed in the destructor.
 */
#include "remote/Modules/ControlDesktopWindows.h"

#include "remote/Lib/RmtErrors.h"
#include "remote/Modules/ControlMainForm.h"
#include "remote/Modules/rdDesktopViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

// The order of the control mode list: View, Support, Teach, Admin, Total control.
constexpr int ModeCommands[] = {20, 22, 21, 23, 24};

} // namespace

// The form becomes the parent object. Both references are kept and used again in the destructor,
// so the file transfer module has to outlive this object.
TControlDesktopWindows::TControlDesktopWindows(TControlMainForm &form, TRmtPFileTransfer &files,
                                               std::function<bool(const QString &user)> alsoAllowed)
    : QObject(&form)
    , PFileTrans(files)
    , FForm(form)
{
    // Files are exchanged only with a host whose desktop this viewer opened (or that the person
    // chose for a file transfer or chat).
    PFileTrans.OnQueryAccess = [this, alsoAllowed = std::move(alsoAllowed)](TRmtPModule *, const QString &user,
                                                                           bool &allow) {
        allow = Window(user) != nullptr || (alsoAllowed && alsoAllowed(user));
    };
    form.OnNewDesktopWindow = [this](TRmtPDesktopControl *module, const QString &user) {
        PDesktopControlNewUI(module, user);
    };
    ConnectOptions();
}

TControlDesktopWindows::~TControlDesktopWindows()
{
    // This callback and OnQueryAccess capture this object and must not stay set after it is gone.
    FForm.OnNewDesktopWindow = {};
    // The windows use the file transfer module: they go first.
    for (const QPointer<TrdDesktopViewer> &window : std::as_const(FWindows))
        delete window.data();
    PFileTrans.OnQueryAccess = {};
}

// The entries follow the order of the mode list, as ModeCommands does, so the two tables must
// change together. No selection (-1) or an index past the end gives the mode without control.
TRmtPDesktopControlMode TControlDesktopWindows::ControlMode(int comboIndex)
{
    using M = TRmtPDesktopControlMode;
    static constexpr M modes[] = {M::rmtpNoControl, M::rmtpAutoControl, M::rmtpManualControl, M::rmtpFullControl,
                                  M::rmtpTotalControl};
    return comboIndex >= 0 && comboIndex < int(std::size(modes)) ? modes[comboIndex] : M::rmtpNoControl;
}

// The commands do not rise with the index: entry 1 sends 22 and entry 2 sends 21. An index outside
// the list falls back to 20, the command of the first entry.
int TControlDesktopWindows::ControlModeCommand(int comboIndex)
{
    return comboIndex >= 0 && comboIndex < int(std::size(ModeCommands)) ? ModeCommands[comboIndex] : 20;
}

// Gives null for an unknown user and also for a window already destroyed, because the map holds
// QPointers. File access granted through the window ends with it.
TrdDesktopViewer *TControlDesktopWindows::Window(const QString &user) const
{
    return FWindows.value(user.toLower()).data();
}

TrdDesktopViewer *TControlDesktopWindows::PDesktopControlNewUI(TRmtPDesktopControl *module, const QString &user)
{
    TrdDesktopViewer *window = nullptr;
    try {
        window = new TrdDesktopViewer;
    } catch (const std::bad_alloc &) {
        throw ERmtPlain(QStringLiteral("Error creating Window"));
    }
    window->myUI.SetUserName(user);
    window->myUI.SetModule(module);
    window->SetFileTransfer(&PFileTrans);
    window->MainWindow = &FForm;
    // OpenChat is looked up when the window asks for it, so it may be set after the window was
    // opened.
    window->OpenChat = [this](const QString &host) {
        if (OpenChat)
            OpenChat(host);
    };
    // Name, module and options are set before show, so the window first appears with the form's
    // current choices.
    window->myUI.MapKeys = FForm.xKeyMapping->isChecked();
    window->myUI.SetSmoothScale(FForm.xSmoothView->isChecked());
    window->myUI.SetExactCursor(FForm.xForceCursor->isChecked());
    window->myUI.SetControlMode(ControlMode(FForm.cbControlMode->currentIndex()));
    window->show();
    window->OpenInFullScreen = FForm.xFullScreen->isChecked();
    FForm.Tm_Check_Viewer.start();
    if (!window->isMinimized()) {
        window->raise();
        window->activateWindow();
    }
    FWindows.insert(user.toLower(), window);
    return window;
}

void TControlDesktopWindows::Notify(int command)
{
    FForm.PDesktopControl().NotifyUI_Command(command);
}

void TControlDesktopWindows::ConnectOptions()
{
    // The form saves the settings on each of these first; the windows follow.
    const auto pair = [this](QCheckBox *box, int checked, int unchecked) {
        // clicked reports only what the person does; setting a box from code sends no command. The
        // same holds for activated on the mode list.
        connect(box, &QCheckBox::clicked, this,
                [this, checked, unchecked](bool on) { Notify(on ? checked : unchecked); });
    };
    pair(FForm.xKeyMapping, 31, 30);
    pair(FForm.xReduceColors, 51, 50);
    pair(FForm.xSmoothView, 1, 0);
    pair(FForm.xForceCursor, 11, 10);
    // Checked hides the host's wallpaper (40), as the window's own wallpaper button does.
    pair(FForm.xHideWallpaper, 40, 41);
    connect(FForm.cbControlMode, &QComboBox::activated, this, [this](int index) { Notify(ControlModeCommand(index)); });
    const auto explorerCaption = [this] {
        FForm.btnFileTransfer->setText(FForm.xWithExplorer->isChecked() ? QStringLiteral("File Explorer")
                                                                        : QStringLiteral("File Transfer"));
    };
    // toggled also fires when code changes the box, so the caption follows either way. The direct
    // call afterwards sets it for the present state.
    connect(FForm.xWithExplorer, &QCheckBox::toggled, this, explorerCaption);
    explorerCaption();
}
