// The web portal's agent: the exact forced-logout bytes reach an agent window of a second
// process only while the user is signed in, and the watch that logs out once the agent has gone.
#include "client/PortalAgent.h"
#include "MainWindowFixture.h"

#include <QProcess>
#include <QTimer>

namespace {

const char *const FolderVariable = "ORLIN_AGENT_PROGRAMS_FOLDER";
const char *const OutputVariable = "ORLIN_AGENT_OUTPUT";

// Run by the test below as a second process: an agent window (its class in another letter case)
// that writes what it receives and ends after the first message.
TEST(PortalAgentSecondProcess, DISABLED_AgentWindow)
{
    // The folder is set before the window is made, so that both processes use the same one and the
    // sender can find this window.
    platform::setProgramsFolder(qEnvironmentVariable(FolderVariable));
    QObject target;
    platform::ProgramWindow agent(QStringLiteral("TORLIN_Agent_OCX_data_to_ActiveX"), QStringLiteral("agent"), &target);
    ASSERT_TRUE(agent.isListening());
    bool received = false;
    agent.setCopyDataHandler([&](quint32 dwData, const QByteArray &data) {
        QFile out(qEnvironmentVariable(OutputVariable));
        if (out.open(QIODevice::Append))
            out.write(QByteArray::number(dwData) + ' ' + data.toHex() + '\n');
        received = true;
        return qintptr(1);
    });
    QElapsedTimer waited;
    waited.start();
    // The handler runs from event processing, so the loop has to keep it going. The limit of 30000
    // ms ends the process even when no message comes.
    while (!received && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(received);
}

class PortalAgentWindow : public MainWindowFixture
{};

TEST_F(PortalAgentWindow, TheAgentOfASecondProcessHearsOfTheForcedLogoutOnlyWhileSignedIn)
{
    Create();
    LogIn();
    const QString output = dir.filePath(QStringLiteral("agent.txt"));
    QProcess agent;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(FolderVariable), platform::programsFolder());
    env.insert(QString::fromLatin1(OutputVariable), output);
    agent.setProcessEnvironment(env);
    // The second process's failure text goes into the same stream that is printed when its exit
    // code is not 0.
    agent.setProcessChannelMode(QProcess::MergedChannels);
    // The program runs itself with a filter for the one agent test. That test is disabled by name,
    // so an ordinary run skips it and the second switch is needed here.
    agent.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PortalAgentSecondProcess.DISABLED_AgentWindow"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    // Sending before the agent window can be found would reach nobody.
    ASSERT_TRUE(spinUntil([] { return !TPortalAgent::FindAgentWindows().isEmpty(); }, 30000));

    UserInfo->LoginState = 1; // still logging in: the agent is not told
    window->LogoutPortalToActiveX();
    UserInfo->LoginState = 2;
    window->LogoutPortalToActiveX();
    // The second process ends after its first message or at its own time limit, so its end also
    // means the output file is complete.
    ASSERT_TRUE(spinUntil([&] { return agent.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(agent.exitCode(), 0) << agent.readAll().constData();
    QFile got(output);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // The number is written in decimal and the data in hex. The closing zero byte belongs to the
    // message; it is added as a character because a string literal given to QByteArray ends at its
    // first zero.
    EXPECT_EQ(got.readAll(),
              "2001 " + (QByteArray("Tavin Messenger\r\n/logout_portal\r\norg.kim") + '\0').toHex() + '\n');
}

class PortalAgentWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each hook reads the fixture's fields when it is called, so a test changes the agent's
        // surroundings by setting a field, without building the agent again.
        TPortalAgent::Hooks hooks;
        hooks.FindAgents = [this] {
            return agentRuns ? QList<platform::ProgramWindowRef>{{QStringLiteral("1"), TPortalAgent::AgentClass,
                                                                  QString(), 1}}
                             : QList<platform::ProgramWindowRef>();
        };
        hooks.SendCopyData = [this](const platform::ProgramWindowRef &, quint32, const QByteArray &, int) {
            ++sends;
            return true;
        };
        hooks.LoginState = [this] {
            return loginState;
        };
        hooks.LogoutByPortalLogout = [this] {
            return setting;
        };
        hooks.Logout = [this] {
            ++logouts;
        };
        // The send runs at once in the caller, so the sends counter can be checked right after the
        // call.
        hooks.RunSend = [](std::function<void()> send) {
            send();
        };
        agent = std::make_unique<TPortalAgent>(hooks);
        agent->Start();
    }
    // Ticks the watch once per character: '+' the agent runs, '-' it is gone.
    void Ticks(const char *pattern)
    {
        for (const char *c = pattern; *c; ++c) {
            agentRuns = *c == '+';
            agent->Tm_ActiveXAlivePingTimer();
        }
    }

    std::unique_ptr<TPortalAgent> agent;
    bool agentRuns = false;
    bool setting = true;
    int loginState = 2;
    int logouts = 0;
    int sends = 0;
};

TEST_F(PortalAgentWatch, TheFourthTickWithoutTheAgentLogsOut)
{
    // Four misses in a row after the agent was seen log out once; three do not. In "+--+---" the
    // second '+' starts the count again, so the misses are 2 and 3, never 4. An agent that was
    // never seen does not count as gone, and with the setting off even seven misses do nothing.
    const struct
    {
        const char *Pattern;
        bool Setting;
        int Logouts;
    } cases[] = {{"+----", true, 1},    {"+---", true, 0},    {"+--+---", true, 0},
                 {"+--+----", true, 1}, {"-------", true, 0}, {"+-------", false, 0}};
    for (const auto &c : cases) {
        setting = c.Setting;
        logouts = 0;
        // Starting again makes the watch forget the agent seen in the case before; without that
        // "-------" would log out.
        agent->Stop();
        agent->Start();
        EXPECT_EQ(agent->Tm_ActiveXAlivePing()->interval(), 1000);
        Ticks(c.Pattern);
        EXPECT_EQ(logouts, c.Logouts) << c.Pattern << (c.Setting ? "" : " (setting off)");
    }
}

TEST_F(PortalAgentWatch, SignedOutTheWatchCountsNothingAndNoAgentGetsNoText)
{
    Ticks("+--");
    loginState = 0;
    Ticks("----");
    loginState = 2;
    Ticks("---");
    EXPECT_EQ(logouts, 0);
    // Two misses were counted before signing out. Had they been kept, the three after signing in
    // would have made five and logged out at the fourth; a tag of 3 shows that the count began
    // again from zero.
    EXPECT_EQ(agent->Tag(), 3);
    agentRuns = false;
    agent->LogoutPortalToActiveX();
    EXPECT_EQ(sends, 0);
    agentRuns = true;
    agent->LogoutPortalToActiveX();
    EXPECT_EQ(sends, 1);
}

} // namespace
