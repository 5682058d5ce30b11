// The remote-support program's start after its set-up programs, the setting it reads at start,
// the process lookup by file name and the server number of a user's organisation.
#include "client/RemoteControlPrograms.h"
#include "platform/Programs.h"
#include "platform/Registry.h"

#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The same name goes into the environment under test and into the key paths built below, so both
// sides meet at one registry key.
const QString Vendor = QStringLiteral("Kestrova Remote");
// Three different texts of 24 characters each: the difference shows which entry was written, and
// the length enters the size check of the first test.
const QStringList Values = {QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAA"), QStringLiteral("BBBBBBBBBBBBBBBBBBBBBBBB"),
                            QStringLiteral("CCCCCCCCCCCCCCCCCCCCCCCC")};

// One recorded call of the start hook. The hook fills it by position, so the fields must keep the
// order of the hook's parameters.
struct Start
{
    QString Program;
    QStringList Arguments;
    QString Folder;
};

// Replaces the process table, the starting and the ending of programs by lists the tests fill or
// read. The tests call the timer handlers themselves instead of waiting for the timers, so they
// take no real time and decide what is running at each tick.
class RemoteControlPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Read before the redirection below, since TearDown puts this folder back.
        previousRegistry = platform::registryFolder();
        // The registry lies in this test's own temporary folder, so a key made by one test is
        // absent in the next.
        platform::setRegistryFolder(dir.filePath(QStringLiteral("registry")));
        TRemoteControlEnv env;
        env.AppDir = QStringLiteral("/opt/orlin/");
        env.RemoteServerDir = QStringLiteral("/home/kim/.roaming/runRemoteServer/");
        env.RemoteViewerDir = QStringLiteral("/home/kim/.roaming/runRemoteViewer/");
        env.SetupPrograms = {QStringLiteral("RunRemoteServerSetup"), QStringLiteral("RemoteViewerSetup")};
        env.SettingsVendor = Vendor;
        env.ServerValues = Values;
        // Reads the list at the moment of the call, so a test can change what is running between
        // two ticks.
        env.ProcessTable = [this] {
            return processes;
        };
        // Recorded, not started: no process to keep.
        env.StartProgram = [this](const QString &program, const QStringList &arguments,
                                  const QString &folder) -> std::unique_ptr<platform::StartedProcess> {
            starts.push_back({program, arguments, folder});
            return nullptr;
        };
        // Path and timeout are joined into one text, so a single comparison checks both, and their
        // order too.
        env.TerminateProgram = [this](const QString &path, int timeoutMs) {
            ends << path + QStringLiteral(" ") + QString::number(timeoutMs);
        };
        programs = std::make_unique<TRemoteControlPrograms>(env);
    }
    void TearDown() override { platform::setRegistryFolder(previousRegistry); }

    static void CreateSettingsKey()
    {
        platform::Registry registry;
        ASSERT_TRUE(registry.createKey(QStringLiteral("\\Software\\") + Vendor + QStringLiteral("\\Settings")));
    }
    // A missing key gives a marker text, which keeps it apart from a key whose value is empty.
    static QString StoredValue()
    {
        platform::Registry registry;
        if (!registry.openKeyReadOnly(QStringLiteral("\\Software\\") + Vendor + QStringLiteral("\\Settings")))
            return QStringLiteral("<no key>");
        return registry.readString(QStringLiteral("REG_PLUGIN_SERVER_IP"));
    }
    // Counts bytes, not characters, and so shows the closing NULs that the text read back leaves
    // out.
    static int StoredSize()
    {
        platform::Registry registry;
        registry.openKeyReadOnly(QStringLiteral("\\Software\\") + Vendor + QStringLiteral("\\Settings"));
        return registry.dataSize(QStringLiteral("REG_PLUGIN_SERVER_IP"));
    }

    QTemporaryDir dir;
    QString previousRegistry;
    QStringList processes;
    std::vector<Start> starts;
    QStringList ends;
    // Declared last and so destroyed first, while the lists its hooks refer to still exist.
    std::unique_ptr<TRemoteControlPrograms> programs;
};

TEST_F(RemoteControlPrograms, TheProgramStartsTwoSecondsAfterTheLastSetUpProgramEnded)
{
    CreateSettingsKey();
    // The first entry is a bystander. The last is in lower case though the set-up program is
    // configured as RemoteViewerSetup, so it holds up the start only if case is ignored.
    processes = {QStringLiteral("/usr/bin/bash"), QStringLiteral("/opt/orlin/plugin/RunRemoteServerSetup"),
                 QStringLiteral("/tmp/x/remoteviewersetup")};
    programs->BeginRemoteSetupCheck(QStringLiteral("runRemoteServer"), QStringLiteral("0123456789ABCDEF"), 1);
    ASSERT_TRUE(programs->tmSetupCheck()->isActive());
    EXPECT_EQ(programs->tmSetupCheck()->interval(), 1000);

    programs->tmSetupCheckTimer();
    processes.removeAt(1); // one set-up program still runs
    programs->tmSetupCheckTimer();
    EXPECT_TRUE(programs->tmSetupCheck()->isActive());
    EXPECT_FALSE(programs->tmSetupCheck2()->isActive());
    EXPECT_TRUE(starts.empty());

    // Only bash is left now, which is no set-up program and must not prolong the wait.
    processes.removeLast();
    programs->tmSetupCheckTimer();
    EXPECT_FALSE(programs->tmSetupCheck()->isActive());
    ASSERT_TRUE(programs->tmSetupCheck2()->isActive());
    EXPECT_EQ(programs->tmSetupCheck2()->interval(), 2000);
    EXPECT_TRUE(programs->tmSetupCheck2()->isSingleShot());
    EXPECT_TRUE(starts.empty());

    // Called by hand, so the timer is still active on entry and the handler has to stop it itself.
    programs->tmSetupCheck2Timer();
    EXPECT_FALSE(programs->tmSetupCheck2()->isActive());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Program, QStringLiteral("/home/kim/.roaming/runRemoteServer/runRemoteServer"));
    EXPECT_EQ(starts[0].Arguments, (QStringList{QStringLiteral("-Run"), QStringLiteral("0123456789ABCDEF"),
                                                QStringLiteral("4"), QStringLiteral("0")}));
    EXPECT_EQ(starts[0].Folder, QStringLiteral("/home/kim/.roaming/runRemoteServer/"));
    // Written with one NUL after the text (and the terminator), read back up to it.
    EXPECT_EQ(StoredValue(), Values[0]);
    // 24 characters, the added NUL and the terminator make 26 units of two bytes, 52 in all.
    EXPECT_EQ(StoredSize(), (24 + 2) * 2);
}

// The program name stays the same in each round, so the folder can only come from the mode. Modes
// 5 and 0 start nothing but still write their value.
TEST_F(RemoteControlPrograms, EachModeWritesItsValueSetAndStartsInItsSidesFolder)
{
    CreateSettingsKey();
    struct Case
    {
        int Mode;
        QString Value;
        // The expected values alternate from row to row, so a round that failed to write would
        // still show the value of the round before.
        QString Folder; // empty: nothing starts
    } cases[] = {{1, Values[0], QStringLiteral("/home/kim/.roaming/runRemoteServer/")},
                 {2, Values[1], QStringLiteral("/home/kim/.roaming/runRemoteViewer/")},
                 {3, Values[0], QStringLiteral("/home/kim/.roaming/runRemoteServer/")},
                 {4, Values[1], QStringLiteral("/home/kim/.roaming/runRemoteViewer/")},
                 {5, Values[0], QString()},
                 {0, Values[1], QString()}};
    for (const Case &c : cases) {
        starts.clear();
        programs->BeginRemoteSetupCheck(QStringLiteral("runRemoteViewer"), QStringLiteral("S"), c.Mode);
        // The process table is empty here, so one tick is enough to end the first wait.
        programs->tmSetupCheckTimer();
        programs->tmSetupCheck2Timer();
        EXPECT_EQ(StoredValue(), c.Value) << c.Mode;
        ASSERT_EQ(starts.size(), c.Folder.isEmpty() ? 0u : 1u) << c.Mode;
        if (!c.Folder.isEmpty())
            EXPECT_EQ(starts[0].Folder, c.Folder) << c.Mode;
    }
}

// Name, argument and mode must all come from the second call, and only one start may follow. No
// settings key is made here, so the start doesn't depend on the setting being written.
TEST_F(RemoteControlPrograms, ALaterWaitReplacesTheEarlierOne)
{
    programs->BeginRemoteSetupCheck(QStringLiteral("runRemoteServer"), QStringLiteral("FIRST"), 1);
    programs->BeginRemoteSetupCheck(QStringLiteral("runRemoteViewer"), QStringLiteral("SECOND"), 2);
    programs->tmSetupCheckTimer();
    programs->tmSetupCheck2Timer();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Program, QStringLiteral("/home/kim/.roaming/runRemoteViewer/runRemoteViewer"));
    EXPECT_EQ(starts[0].Arguments.value(1), QStringLiteral("SECOND"));
}

// The name is appended to a folder ending in a slash: "../bin/sh" would lead out of it, and an
// empty name would leave the folder itself as the program.
TEST_F(RemoteControlPrograms, AProgramNameThatIsAPathStartsNothing)
{
    for (const QString &name : {QStringLiteral("../bin/sh"), QStringLiteral("/bin/sh"), QString()}) {
        programs->BeginRemoteSetupCheck(name, QStringLiteral("S"), 1);
        programs->tmSetupCheckTimer();
        programs->tmSetupCheck2Timer();
    }
    EXPECT_TRUE(starts.empty());
}

TEST_F(RemoteControlPrograms, TheSettingIsWrittenOnlyWhereTheProgramMadeItsKey)
{
    EXPECT_EQ(programs->WriteRemoteProgramRegistry(1), QString());
    EXPECT_EQ(StoredValue(), QStringLiteral("<no key>"));
    CreateSettingsKey();
    // Sets count from 1, so 3 gives the third value, at index 2.
    EXPECT_EQ(programs->WriteRemoteProgramRegistry(3), Values[2]);
    EXPECT_EQ(programs->WriteRemoteProgramRegistry(7), QString()); // another set writes an empty text
    EXPECT_EQ(StoredValue(), QString());
    // Even an empty text is stored with its NUL and terminator: (0 + 2) * 2 = 4 bytes.
    EXPECT_EQ(StoredSize(), 4);
}

// A name matches either the whole file name or the whole path. The beginning of a file name, the
// tail of a path such as "x/RemoteViewerSetup", a parent folder and an empty name all fail.
TEST_F(RemoteControlPrograms, AProcessIsFoundByFileNameOrWholePathInAnyCase)
{
    processes = {QStringLiteral("/opt/x/RemoteViewerSetup"), QStringLiteral("/usr/lib/Helper"),
                 QStringLiteral("/srv/a/b/c")};
    const struct
    {
        const char *Name;
        bool Running;
    } cases[] = {{"RemoteViewerSetup", true},
                 {"REMOTEVIEWERSETUP", true},
                 {"remoteviewersetup", true},
                 {"/usr/lib/helper", true},
                 {"/SRV/A/B/C", true},
                 {"RemoteViewer", false},
                 {"x/RemoteViewerSetup", false},
                 {"", false},
                 {"/srv/a/b", false}};
    for (const auto &c : cases)
        EXPECT_EQ(programs->IsProcessRunning(QString::fromUtf8(c.Name)), c.Running) << c.Name;
}

// The list is flat, three entries to an organisation: name, code, number. The code sought is the
// part of the id before its first dot, compared with case, so "busan.lee.x" gives 3 while
// "SEOUL.kim" falls back to 1.
TEST(RemoteControlServerNumber, TheFirstOrganisationWithTheIdsCodeGivesItsNumber)
{
    const QStringList orgs = {QStringLiteral("Seoul Office"), QStringLiteral("seoul"), QStringLiteral("2"),
                              QStringLiteral("Busan"),        QStringLiteral("busan"), QStringLiteral("3"),
                              QStringLiteral("Seoul again"),  QStringLiteral("seoul"), QStringLiteral("9")};
    // An id without a dot has an empty code: "kim" finds this row and gets 4, but gets 1 from the
    // list without it.
    const QStringList withEmptyCode = orgs + QStringList{QStringLiteral("No code"), QString(), QStringLiteral("4")};
    const struct
    {
        QStringList List;
        const char *Id;
        // "2" for seoul, not "9", shows that the first match wins. Cutting the list to five
        // entries leaves busan without its number, which gives the fallback "1" as well.
        const char *Number;
    } cases[] = {{orgs, "seoul.kim", "2"},          {orgs, "busan.lee.x", "3"},
                 {orgs, "daegu.park", "1"},         {orgs, "kim", "1"},
                 {withEmptyCode, "kim", "4"},       {orgs, "SEOUL.kim", "1"},
                 {QStringList(), "seoul.kim", "1"}, {orgs.mid(0, 5), "busan.lee", "1"}};
    for (const auto &c : cases)
        EXPECT_EQ(TRemoteControlPrograms::GetServerNoOfUser(c.List, QString::fromUtf8(c.Id)),
                  QString::fromUtf8(c.Number))
            << c.Id;
}

TEST_F(RemoteControlPrograms, LeftOverProgramsAreEndedByPathWithinASecond)
{
    programs->EndVncPrograms();
    programs->EndRemoteViewer();
    EXPECT_EQ(ends, (QStringList{QStringLiteral("/opt/orlin/plugin/remotecontrol/vncviewer 1000"),
                                 QStringLiteral("/opt/orlin/plugin/remotecontrol/WinVNC 1000"),
                                 QStringLiteral("/home/kim/.roaming/runRemoteViewer/runRemoteViewer 1000")}));
    // Emptied so that the count at the end covers only what the clean-up adds.
    ends.clear();
    programs->StartCleanup();
    EXPECT_EQ(programs->Tm_RemoteControl()->interval(), 100);
    EXPECT_TRUE(programs->Tm_RemoteControl()->isSingleShot());
    programs->Tm_RemoteControlTimer();
    EXPECT_FALSE(programs->Tm_RemoteControl()->isActive());
    EXPECT_EQ(ends.size(), 2); // the VNC programs only
}

} // namespace
