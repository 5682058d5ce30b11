#pragma once
// The viewer main window's desktop windows: one window per admitted host, set up from the option
// controls of the control page, which then hand their view commands to every open window. The file
// transfer module behind the windows' dropped files is the main window's one.

#include "remote/Modules/RmtPFileTransfer.h"
#include "remote/Modules/rmtpDesktopControlView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class TControlMainForm;
class TrdDesktopViewer;
class TRmtPDesktopControl;

class TControlDesktopWindows : public QObject
{
public:
    // Lives as a child of form. files is the main window's file transfer module; a host gets file
    // access when its desktop is open here or when alsoAllowed says so.
    TControlDesktopWindows(TControlMainForm &form, TRmtPFileTransfer &files,
                           std::function<bool(const QString &user)> alsoAllowed = {});
    ~TControlDesktopWindows() override;

    TRmtPFileTransfer &PFileTrans;
    // What the windows' chat button does with their host; none leaves it idle.
    std::function<void(const QString &user)> OpenChat;

    // The window for user's desktop, made and set up; raises "Error creating Window".
    TrdDesktopViewer *PDesktopControlNewUI(TRmtPDesktopControl *module, const QString &user);
    // The open window of user, none when there is none.
    TrdDesktopViewer *Window(const QString &user) const;

    // The view command an option control hands every window.
    static int ControlModeCommand(int comboIndex);
    static TRmtPDesktopControlMode ControlMode(int comboIndex);

private:
    void ConnectOptions();
    void Notify(int command);

    TControlMainForm &FForm;
    QHash<QString, QPointer<TrdDesktopViewer>> FWindows; // by lower-case user name
};
