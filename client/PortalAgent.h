#pragma once
// The web portal's agent: an outside program whose window of the class
// "Torlin_agent_ocx_data_to_activex" hears of a forced logout, so that the portal logs out too;
// and, when the service INI asks for it, the watch that logs the messenger out once the agent
// has been gone for four seconds.

#include "platform/Programs.h"

#include <QObject>
#include <functional>

class QTimer;

class TPortalAgent : public QObject
{
    Q_OBJECT
public:
    static const QString AgentClass;
    static constexpr quint32 LogoutData = 2001;
    static constexpr int SendTimeoutMs = 3000;
    static constexpr int PingMs = 1000;

    struct Hooks
    {
        // Every window of the agent's class, class compared without regard to case.
        std::function<QList<platform::ProgramWindowRef>()> FindAgents;
        // Hands the data to one window; may block up to the time-out, so it runs off the main thread.
        std::function<bool(const platform::ProgramWindowRef &, quint32 dwData, const QByteArray &data, int timeoutMs)>
            SendCopyData;
        std::function<int()> LoginState;
        std::function<QString()> UserId;
        std::function<bool()> LogoutByPortalLogout;
        // The logout of the menu item, with the login form shown again.
        std::function<void()> Logout;
        // Runs a send; by default on the thread pool. Tests run it in place.
        std::function<void(std::function<void()>)> RunSend;
    };

    explicit TPortalAgent(Hooks hooks, QObject *parent = nullptr);

    // The bytes the agent receives: product name, CR LF, "/logout_portal", CR LF, the id, a NUL.
    static QByteArray LogoutText(const QString &userId);
    // Every agent window is told of the forced logout; only while signed in.
    void LogoutPortalToActiveX();

    // Login success starts the watch; logout stops it.
    void Start();
    void Stop();
    void Tm_ActiveXAlivePingTimer();

    QTimer *Tm_ActiveXAlivePing() const { return FPing; }
    int Tag() const { return FTag; }
    static QList<platform::ProgramWindowRef> FindAgentWindows();

private:
    Hooks FHooks;
    QTimer *FPing;
    int FTag = 0;
    // An agent window was seen since the login: only then does its absence count.
    bool FAgentSeen = false;
};
