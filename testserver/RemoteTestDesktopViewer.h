#pragma once
// The test host viewing a desktop shown to it: a desktop control module on the host's login that
// asks a user for the desktop on request, keeps the screen data that arrives and sends mouse
// clicks, so a test sees what the other end shows and what it lets through.

#include "remote/Modules/rmtpDesktopControl.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <mutex>

namespace testserver {

class RemoteTestDesktopViewer
{
public:
    explicit RemoteTestDesktopViewer(TAbsPortalClient &client);
    ~RemoteTestDesktopViewer();
    RemoteTestDesktopViewer(const RemoteTestDesktopViewer &) = delete;
    RemoteTestDesktopViewer &operator=(const RemoteTestDesktopViewer &) = delete;

    TRmtPDesktopControl &Control() { return FControl; }
    // Asks user for the desktop; the window link is made when the user admits it.
    void View(const QString &user) { FControl.Open(user); }
    // The screen data of every update received, in order.
    QList<QByteArray> Screens() const;
    void Click(const QString &user, int x, int y);

private:
    class Link;
    TRmtPDesktopControl FControl;
    std::unique_ptr<Link> FLink;
    mutable std::mutex FLock;
    QList<QByteArray> FScreens;
};

} // namespace testserver
