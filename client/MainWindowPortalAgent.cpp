// The main window's share of the web portal's agent: the forced-logout notice and the watch.
#include "client/MainWindow.h"
#include "client/PortalAgent.h"
#include "core/UserInfo.h"

// Makes the portal agent at its first use, with the window as its parent, and passes the forced
// logout on to it. Its callbacks read the user record at each call and give 0, an empty ID or
// false while there is none.
TPortalAgent &TFrm_Main_Orlin::PortalAgent()
{
    if (!FPortalAgent) {
        TPortalAgent::Hooks hooks;
        hooks.LoginState = [] {
            return UserInfo ? int(UserInfo->LoginState) : 0;
        };
        hooks.UserId = [] {
            return UserInfo ? UserInfo->UserID : QString();
        };
        hooks.LogoutByPortalLogout = [] {
            return UserInfo && UserInfo->LogoutByPortalLogout;
        };
        hooks.Logout = [this] {
            MI_File_LogoutClick();
        };
        FPortalAgent = new TPortalAgent(std::move(hooks), this);
    }
    return *FPortalAgent;
}

void TFrm_Main_Orlin::LogoutPortalToActiveX()
{
    PortalAgent().LogoutPortalToActiveX();
}
