/*
 * Links the login state with the agent's windows in both directions. A logout looks up those
 * windows on the calling thread and sends them a text from a pool job, while a timer running
 * between Start and Stop counts how long a once-seen agent has been missing and then calls the
 * Logout hook. The constructor gives defaults to the search, the send and its runner; the other
 * hooks may stay empty and are tested before use.
 */
#include "client/PortalAgent.h"

#include "client/NamedTimer.h"
#include "core/LogThread.h"

#include <QThreadPool>
#include <QTimer>

const QString TPortalAgent::AgentClass = QStringLiteral("Torlin_agent_ocx_data_to_activex");

TPortalAgent::TPortalAgent(Hooks hooks, QObject *parent)
    : QObject(parent)
    , FHooks(std::move(hooks))
    , FPing(NamedTimer(this, "Tm_ActiveXAlivePing", PingMs))
{
    connect(FPing, &QTimer::timeout, this, &TPortalAgent::Tm_ActiveXAlivePingTimer);
    if (!FHooks.FindAgents)
        FHooks.FindAgents = &TPortalAgent::FindAgentWindows;
    if (!FHooks.SendCopyData)
        FHooks.SendCopyData = [](const platform::ProgramWindowRef &window, quint32 dwData, const QByteArray &data,
                                 int timeoutMs) {
            qintptr answer = 0;
            return platform::SendCopyData(window, dwData, data, answer, timeoutMs);
        };
    if (!FHooks.RunSend)
        FHooks.RunSend = [](std::function<void()> send) {
            QThreadPool::globalInstance()->start(std::move(send));
        };
}

QList<platform::ProgramWindowRef> TPortalAgent::FindAgentWindows()
{
    QList<platform::ProgramWindowRef> agents;
    for (const platform::ProgramWindowRef &window : platform::FindWindows())
        if (window.ClassName.compare(AgentClass, Qt::CaseInsensitive) == 0)
            agents << window;
    return agents;
}

QByteArray TPortalAgent::LogoutText(const QString &userId)
{
    // The id goes out in the local 8-bit encoding. The NUL is appended by hand so that it counts
    // in the size: id "kim" gives 37 bytes.
    return QByteArrayLiteral("Tavin Messenger\r\n/logout_portal\r\n") + userId.toLocal8Bit() + '\0';
}

void TPortalAgent::LogoutPortalToActiveX()
{
    // Call this before the login state leaves 2, otherwise nothing is sent. A missing hook counts
    // as not signed in.
    if (!FHooks.LoginState || FHooks.LoginState() != 2)
        return;
    const QList<platform::ProgramWindowRef> agents = FHooks.FindAgents();
    if (agents.isEmpty())
        return;
    const QByteArray text = LogoutText(FHooks.UserId ? FHooks.UserId() : QString());
    // The job gets copies and no pointer to this object, so it can still run after the object is
    // gone.
    const auto send = FHooks.SendCopyData;
    FHooks.RunSend([agents, text, send] {
        for (const platform::ProgramWindowRef &agent : agents) {
            // Caught per window, so that one failing send neither ends the loop nor escapes into
            // the pool thread.
            try {
                if (!send(agent, LogoutData, text, SendTimeoutMs))
                    TLogThread::Log(QStringLiteral("EVENT"),
                                    QStringLiteral("TFrm_Main_Orlin LogoutPortalToActiveX - the agent did not answer"));
            } catch (const std::exception &e) {
                TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("TFrm_Main_Orlin LogoutPortalToActiveX - ") +
                                                             QString::fromUtf8(e.what()));
            }
        }
    });
}

void TPortalAgent::Start()
{
    FTag = 0;
    FAgentSeen = false;
    FPing->start();
}

void TPortalAgent::Stop()
{
    FPing->stop();
    FTag = 0;
    FAgentSeen = false;
}

void TPortalAgent::Tm_ActiveXAlivePingTimer()
{
    if (!FHooks.LogoutByPortalLogout || !FHooks.LogoutByPortalLogout())
        return;
    const bool loggedOut = !FHooks.LoginState || FHooks.LoginState() == 0;
    const bool agentRuns = !loggedOut && !FHooks.FindAgents().isEmpty();
    FAgentSeen = FAgentSeen || agentRuns;
    // One sighting resets the count, so only consecutive misses add up.
    if (loggedOut || agentRuns) {
        FTag = 0;
        return;
    }
    // A computer without the agent is not signed out: the watch counts once an agent was there.
    if (!FAgentSeen)
        return;
    // Misses one to three only count; the fourth brings FTag to 4 and logs out.
    if (++FTag > 3 && FHooks.Logout)
        FHooks.Logout();
}
