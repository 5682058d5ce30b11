#pragma once
// Another user's program reduced to its session link, for tests of what travels between two
// users through the test service: the main window's part is recorded.

#include "../protocol/SessionTestSupport.h"
#include "MainWindowFixture.h"
#include "protocol/CSocket_CT_SS.h"
#include "protocol/UserStores.h"
#include "testserver/LoginService.h"

#include <QRegularExpression>

// It signs in with its certificate. Main may stand in for more of the program than recording.
template<class Main = LoginMainWindow> class BareClientOf
{
public:
    explicit BareClientOf(const QString &certificate)
    {
        InstallUserStores(user);
        user.LoginMethod = QStringLiteral("C");
        user.CertCode = certificate;
        user.StatusCode = "ONL";
        main.Ss = &ss;
        main.User = &user;
    }
    ~BareClientOf() { ss.Disconnect(); }

    bool Login(const QString &address)
    {
        user.LoginState = 1;
        ss.ConnectByAddress(address, testserver::LoginService::DefaultSsPort);
        return spinUntil([this] { return user.LoginState == 2; }, 10000);
    }
    void Line(const QByteArrayList &segments) { ss.SendTextByBas(segments.join(' ') + "\r\n", 0); }
    // A line (with its CR LF) to another user, in an envelope from this one.
    void Relay(const QByteArray &to, const QByteArray &line)
    {
        ss.SendTextByBASByICP(user.UserID.toUtf8(), to, line, 0, false);
    }
    bool Heard(const QString &prefix)
    {
        return spinUntil([&] { return main.CountCalls(QRegularExpression::escape(prefix)) > 0; }, 5000);
    }

    PostedMessages posted;
    Main main;
    TUserInfo user{QFont(), QString()};
    TCSocket_CT_SS ss{&posted, user, main, nullptr};
};

using BareClient = BareClientOf<>;
