#pragma once
// The stand-in for the outside remote-control host program: started like it ("ORLINREMOTE", the
// real name to log in under, the gateway's address and port, the user name at the gateway), it
// logs in to the gateway with a RemoteTestHost and shows a small window of class "THostMainForm"
// that other programs find. Message 2028 posted by another program (the plug-in ending the
// session) logs out and closes the window; WM_CLOSE does the same.

#include "platform/Programs.h"
#include "testserver/RemoteTestHost.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;

namespace testserver {

class THostMainForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint32 WM_REMOTE_LOGOUT = 2028; // WM_USER + 1004
    static constexpr char ClassName[] = "THostMainForm";

    struct CommandLine
    {
        QString RealName, Address, User;
        quint16 Port = 0;
    };
    // The arguments after the program's own name; none unless the first is exactly "ORLINREMOTE"
    // and the four others are there, not empty, with a port of 1..65535.
    static std::optional<CommandLine> Parse(const QStringList &arguments);

    // The host of options (Address, Port, User, RealName as the command line gives them), logged in
    // at once. MainWindow of the options is this window.
    explicit THostMainForm(RemoteTestHost::Options options, QWidget *parent = nullptr);
    ~THostMainForm() override;

    RemoteTestHost &Host() { return *FHost; }
    platform::ProgramWindow &ProgramWindow() { return *FProgramWindow; }

    // Logs out and closes the window ("Log out" and message 2028).
    void btnLogoutClick();

signals:
    void loggedOut();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void Tm_StatusTimer();
    void ListViewer(const QString &user, bool joined);

    QLabel *lblStatus = nullptr;
    QListWidget *eConnected = nullptr;
    QTimer Tm_Status;
    QString FRealName, FGateway;
    bool FWasLoggedIn = false;
    bool FLoggingOut = false;
    std::unique_ptr<RemoteTestHost> FHost;
    std::unique_ptr<platform::ProgramWindow> FProgramWindow;
};

} // namespace testserver
