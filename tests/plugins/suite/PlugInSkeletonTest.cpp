// What the three libraries share: the identity record byte for byte, their exports, the close
// protocol over the list of session forms, and ending a started program on timers.
#include "plugins/common/PlugInSkeleton.h"
#include "PlugInFixture.h"
#include "core/SiteSettings.h"
#include "platform/Shell.h"
#include "plugins/common/ProgramEnd.h"

#include <QProcess>
#include <cstring>

using namespace plugintest;

namespace {

// A record is filled by each built library and compared with one put together here from the
// layout, so a shifted field, a wrong width or a stray write into the gaps shows up as a
// difference.
TEST(PlugInIdentity, EachLibraryWritesItsRecordAndLeavesTheRestAsItWas)
{
    const QByteArray ident = SiteSettings::fromFile(SiteSettings::defaultPath()).identificationText();
    // The length is checked first because the expected record below puts the text into exactly 34
    // bytes; a text of another length would resize the array and move the fields behind it.
    ASSERT_EQ(ident.size(), 34);
    struct Case
    {
        const char *Number, *Name;
        int Id, MaxBuddies, PickerFlag;
    };
    for (const Case &c :
         {Case{"4", "Memvo", 4, 0, 0}, Case{"107", "Quarn", 107, 1, 1}, Case{"108", "Vurn", 108, 0, 0}}) {
        SCOPED_TRACE(c.Name);
        Library library;
        ASSERT_TRUE(library.Load(BuiltPlugIn(c.Number, c.Name))) << dlerror();
        std::uint8_t record[272];
        // The filler makes untouched bytes tell themselves apart from bytes the library set to
        // zero.
        std::memset(record, 0xCC, sizeof record);
        library.Info(reinterpret_cast<TPlugInDllInfo *>(record));

        QByteArray expected(272, char(0xCC));
        // A length byte comes first, then the text in bytes 1 to 34; bytes 35 to 255 must still
        // hold the filler.
        expected[0] = char(34);
        expected.replace(1, 34, ident);
        // Three little-endian 32-bit numbers and a single flag byte, placed at 256, 260, 264 and
        // 268. For Quarn that is 1, 107 (0x6B), 1 and 1. Bytes 269 to 271 keep the filler.
        const std::uint8_t numbers[] = {
            1, 0, 0, 0, std::uint8_t(c.Id), 0, 0, 0, std::uint8_t(c.MaxBuddies), 0, 0, 0, std::uint8_t(c.PickerFlag)};
        expected.replace(256, sizeof numbers, reinterpret_cast<const char *>(numbers), sizeof numbers);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(record), 272).toHex(), expected.toHex());
        library.Unload();

        // Nothing but the three functions is visible from outside.
        QProcess nm;
        nm.start(QStringLiteral("nm"),
                 {QStringLiteral("-D"), QStringLiteral("--defined-only"), BuiltPlugIn(c.Number, c.Name)});
        ASSERT_TRUE(nm.waitForFinished(30000));
        QStringList names;
        // The symbol name is the last word of each line that nm prints.
        for (const QByteArray &line : nm.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                names << QString::fromLatin1(line.split(' ').last());
        names.sort();
        EXPECT_EQ(names, (QStringList{"GetPlugInDllInfo", "SendToPlugInMessage", "StartPlugIn"}));
    }
}

// A session form of no plug-in in particular: it reports its end and the order of its end.
class TestForm : public plugin::TSessionForm
{
public:
    // The form keeps a reference to the log, so the log has to outlive it; the fixture deletes
    // leftover forms in TearDown, while its log still exists.
    TestForm(const QByteArray &session, QStringList &log)
        : plugin::TSessionForm(session, 0)
        , FLog(log)
    {}
    ~TestForm() override
    {
        // The line is written before the host is called, so in the log "destroy B" stands directly
        // ahead of the "0x8002 B" that the callback adds.
        FLog << QStringLiteral("destroy ") + QString::fromLatin1(SessionText());
        plugin::CallHost(SessionText(), PlugIn::PCB_LAUNCHCLOSED);
    }

private:
    QStringList &FLog;
};

class CloseProtocol : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostCalls().clear();
        // Each report becomes a line of its code in hex and its session text, such as "0x8000 A",
        // in the same list the forms write to, which makes the order of both comparable.
        OnHostCall() = [this](const HostCall &call) {
            log << QStringLiteral("0x%1 %2").arg(call.Code, 0, 16).arg(QString::fromLatin1(call.Text));
        };
    }
    void TearDown() override
    {
        // Forms go first, since their destructors still report through the handler. The handler
        // captures this fixture and must be cleared before the fixture is gone, and the list is
        // dropped so that the next test begins without one.
        for (plugin::TSessionForm *form : plugin::AllForms())
            delete form;
        plugin::Globals().Forms.reset();
        OnHostCall() = nullptr;
    }
    void Start() { plugin::BeginStart(&RecordingCallback, "kim", "Kim"); }

    QStringList log;
};

TEST_F(CloseProtocol, MessagesZeroTwoAndSevenCloseAsTheHostExpects)
{
    // Nothing started: a close or a cancelled picker reports the end at once.
    Start();
    // Start is still needed for the callback; dropping the list brings back the state in which no
    // form was ever made.
    plugin::Globals().Forms.reset();
    plugin::HandleCommonMessage(PlugIn::PIM_CLOSE, 0);
    EXPECT_EQ(log, QStringList{"0x8000 "});
    log.clear();
    plugin::HandleCommonMessage(PlugIn::PIM_CANCEL, 0);
    EXPECT_EQ(log, QStringList{"0x8000 "});
    log.clear();

    // Two forms: the last one first, then one report that the plug-in closed.
    Start();
    new TestForm("A", log);
    new TestForm("B", log);
    plugin::HandleCommonMessage(PlugIn::PIM_CANCEL, 0); // a list exists: nothing
    EXPECT_TRUE(log.isEmpty());
    plugin::HandleCommonMessage(PlugIn::PIM_CLOSE, 0);
    // B was made last and goes first. The closing report carries the session of the form destroyed
    // last, here A.
    EXPECT_EQ(log, (QStringList{"destroy B", "0x8002 B", "destroy A", "0x8002 A", "0x8000 A"}));
    EXPECT_FALSE(plugin::Globals().Forms);

    // Message 7: a presence code keeps the forms, anything else closes them.
    struct Case
    {
        const char *Code;
        bool Closes;
    };
    // The code is passed as a pointer to its text; "pho" shows that lower case is accepted as
    // well.
    for (const Case &c : {Case{"OFF", false}, Case{"pho", false}, Case{"", true}, Case{"XYZ", true}}) {
        SCOPED_TRACE(c.Code);
        log.clear();
        Start();
        new TestForm("C", log);
        plugin::HandleCommonMessage(7, reinterpret_cast<std::intptr_t>(c.Code));
        EXPECT_EQ(plugin::AllForms().isEmpty(), c.Closes);
        EXPECT_EQ(log.contains(QStringLiteral("0x8000 C")), c.Closes);
        // Forms that were kept must go before the next round, which expects to see its own form
        // alone.
        for (plugin::TSessionForm *form : plugin::AllForms())
            delete form;
    }
}

TEST_F(CloseProtocol, SessionsMatchByTheWholeTextWithCaseAndLastFirst)
{
    Start();
    auto *first = new TestForm("S1", log);
    new TestForm("other", log);
    auto *last = new TestForm("S1", log);
    // The newest form comes first, and "other" between the two is left out.
    EXPECT_EQ(plugin::FormsOfSession("S1"), (QList<plugin::TSessionForm *>{last, first}));
    EXPECT_TRUE(plugin::FormsOfSession("s1").isEmpty());
    EXPECT_TRUE(plugin::FormsOfSession("S").isEmpty());
    EXPECT_TRUE(plugin::FormsOfSession(nullptr).isEmpty());
    EXPECT_EQ(plugin::RunningForm(), nullptr); // more than one form is not "the running one"
}

class ProgramEnding : public CloseProtocol
{
protected:
    void SetUp() override
    {
        CloseProtocol::SetUp();
        ScratchRoot();
    }
    // Starts the stand-in as OrlinHost and waits for its window.
    std::unique_ptr<platform::StartedProcess> StartHost(const QByteArray &conf)
    {
        // The program's window must be up before a test goes on, because EndProgram is given a
        // window class to ask. The pid is noted separately since the caller may move the process
        // object away; TearDown then ends the program even if an assertion stopped the test early.
        folder.AddStub(QStringLiteral("OrlinHost"), conf);
        auto process =
            plugin::StartProgram(folder.Folder + QStringLiteral("OrlinHost"), {QStringLiteral("a b"), "\"c\""});
        EXPECT_TRUE(Spin([&] { return folder.Read(QStringLiteral("OrlinHost.log")).contains("up"); }, 20000));
        if (process)
            started.push_back(process->pid());
        return process;
    }
    void TearDown() override
    {
        for (qint64 pid : started)
            platform::StartedProcess(pid).kill();
        CloseProtocol::TearDown();
    }
    std::vector<qint64> started;
    PlugInCopy folder{BuiltPlugIn("107", "Quarn"), QStringLiteral("Quarn")};
};

TEST_F(ProgramEnding, TheStartedProgramIsAskedToLeaveThenEndedAndTheCloseReportWaitsForIt)
{
    struct Case
    {
        const char *Conf;
        bool Leaves;
    };
    for (const Case &c : {Case{"logout=1", true}, Case{"logout=0", false}}) {
        SCOPED_TRACE(c.Conf);
        // The old log has to go: its "up" would end the wait in StartHost at once, and its "2028"
        // would satisfy the check below. The program file goes too because QFile::copy does not
        // overwrite an existing one.
        QFile::remove(folder.Folder + QStringLiteral("OrlinHost.log"));
        QFile::remove(folder.Folder + QStringLiteral("OrlinHost"));
        log.clear();
        std::unique_ptr<platform::StartedProcess> host = StartHost(c.Conf);
        ASSERT_TRUE(host && host->isRunning());
        // Arguments arrive one by one, blanks and quotes included.
        EXPECT_EQ(folder.Read(QStringLiteral("OrlinHost.args")), QByteArray("a b\n\"c\"\n"));
        platform::StartedProcess *watched = host.get();
        std::vector<std::unique_ptr<platform::StartedProcess>> processes;
        processes.push_back(std::move(host));
        Start();
        new TestForm("E", log);

        QElapsedTimer clock;
        clock.start();
        // Ownership of the process passes to the skeleton here, and the call returns while the
        // program may still be running. The form is then deleted with that end pending, which is
        // the case under test.
        plugin::EndProgram(QStringLiteral("THostMainForm"), std::move(processes));
        delete plugin::AllForms().first();
        // The session end is reported at once; the close waits for the program.
        EXPECT_EQ(log, (QStringList{"destroy E", "0x8002 E"}));
        // The ending runs on timers, so the event loop has to be served for it to get anywhere.
        ASSERT_TRUE(Spin([&] { return log.contains(QStringLiteral("0x8000 E")); }, 10000));
        // A program that ignores the request gets at least 500 ms before it is ended; for one that
        // leaves there is no lower limit.
        EXPECT_GE(clock.elapsed(), c.Leaves ? 0 : 500);
        EXPECT_EQ(plugin::PendingProgramEnds(), 0);
        EXPECT_TRUE(folder.Read(QStringLiteral("OrlinHost.log")).contains("2028"));
        Q_UNUSED(watched);
    }
}

TEST_F(ProgramEnding, LeftoversAreOnlyThisProgramFileAndAnotherInstanceIsNotTouched)
{
    // Folder name and program name are the same as in the fixture's copy, but each copy has a
    // temporary directory of its own, so the two programs differ by their full path.
    PlugInCopy other(BuiltPlugIn("107", "Quarn"), QStringLiteral("Quarn"));
    other.AddStub(QStringLiteral("OrlinHost"), "guard=0");
    auto elsewhere = plugin::StartProgram(other.Folder + QStringLiteral("OrlinHost"), {});
    started.push_back(elsewhere->pid());
    ASSERT_TRUE(Spin([&] { return other.Read(QStringLiteral("OrlinHost.log")).contains("up"); }, 20000));

    // Programs whose path can be read: a guarded one cannot be found by its file at all.
    std::unique_ptr<platform::StartedProcess> mine = StartHost("logout=0\nguard=0");
    // Confirms that the search by file finds exactly this one program before the ending relies on
    // the same path.
    EXPECT_EQ(platform::findProcesses(folder.Folder + QStringLiteral("OrlinHost")), QList<qint64>{mine->pid()});
    plugin::EndLeftoverPrograms(QStringLiteral("THostMainForm"), folder.Folder + QStringLiteral("OrlinHost"));
    ASSERT_TRUE(Spin([&] { return plugin::PendingProgramEnds() == 0; }, 10000));
    EXPECT_FALSE(mine->isRunning());
    EXPECT_TRUE(elsewhere->isRunning());
    // The other instance must not even have been asked to leave, which its still running alone
    // would not prove.
    EXPECT_FALSE(other.Read(QStringLiteral("OrlinHost.log")).contains("2028"));
    elsewhere->kill();
}

} // namespace
