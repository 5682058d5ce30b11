/*
 * Plays the viewing end of a desktop session without a window. When the control module announces a
 * new user interface, a Link is made for that user and tied to the module. Screen data reaching
 * the link is appended to a list, and Screens() hands out a copy of it under the same lock.
 */
#include "testserver/RemoteTestDesktopViewer.h"

namespace testserver {

class RemoteTestDesktopViewer::Link : public TRmtAbsPDesktopControlUI
{
public:
    Link(RemoteTestDesktopViewer &owner, const QString &user)
        : FOwner(owner)
    {
        SetUserName(user);
    }
    void Call_LogOut(QObject *) override {}
    void Call_Error(QObject *) override {}
    void Call_Open(QObject *) override {}
    void Call_Close(QObject *) override {}
    void Call_Data(QObject *, const QByteArray &screen, const QByteArray &) override
    {
        std::lock_guard guard(FOwner.FLock);
        FOwner.FScreens << screen;
    }
    void Call_Command(int) override {}

private:
    RemoteTestDesktopViewer &FOwner;
};

RemoteTestDesktopViewer::RemoteTestDesktopViewer(TAbsPortalClient &client)
{
    FControl.OnNewUI = [this](TRmtPDesktopControl *module, const QString &user) {
        // The assignment destroys an earlier link, so one link at most exists at a time.
        FLink = std::make_unique<Link>(*this, user);
        FLink->SetModule(module);
    };
    FControl.SetClient(&client);
}

RemoteTestDesktopViewer::~RemoteTestDesktopViewer()
{
    // The link goes first, while the module it is tied to still exists.
    FLink.reset();
    FControl.SetClient(nullptr);
}

QList<QByteArray> RemoteTestDesktopViewer::Screens() const
{
    std::lock_guard guard(FLock);
    return FScreens;
}

void RemoteTestDesktopViewer::Click(const QString &user, int x, int y)
{
    FControl.Send_MouseDown(user, x, y, Qt::NoModifier, Qt::LeftButton, nullptr);
    FControl.Send_MouseUp(user, x, y, Qt::NoModifier, Qt::LeftButton, nullptr);
}

} // namespace testserver
