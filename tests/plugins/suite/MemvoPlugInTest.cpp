// The sticky-note plug-in with the real note program (lock and unlock) and with the stand-in
// (command lines, the hand-over of requests).
#include "PlugInFixture.h"
#include "core/SiteSettings.h"

#include <QThread>

using namespace plugintest;

namespace {

const char *const NotesClass = "TFrm_Orlin_Memvo";
const char *const NotesMutex = "ORLIN-MEMVO";

QString NotesCaption()
{
    return QString::fromUtf8("Tavin군 메신저 - 메모장");
}

bool NotesRun()
{
    // The window first: the program holds its mutex before it makes its window, so the mutex is
    // never probed while the program is taking it.
    return !platform::FindWindow(QLatin1String(NotesClass), NotesCaption()).isNull() &&
           platform::NamedMutex::exists(QLatin1String(NotesMutex));
}

void EndNotes()
{
    for (const platform::ProgramWindowRef &window : platform::FindWindows(QLatin1String(NotesClass)))
        platform::StartedProcess(window.Pid).kill();
    Spin([] { return platform::FindWindows(QLatin1String(NotesClass)).isEmpty(); }, 10000);
}

// The messenger's window as the note program asks it: signed in (2) for every "/islogon". It runs
// on a thread of its own, as the messenger's would not be the one waiting for the note program.
class MessengerThread : public QThread
{
protected:
    void run() override
    {
        platform::ProgramWindow window(QStringLiteral("TFrm_Main_Orlin"), QString::fromUtf8("Tavin군 메신저"), nullptr);
        window.setCopyDataHandler([](quint32, const QByteArray &) { return qintptr(2); });
        exec();
    }
};

class MemvoPlugIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScratchRoot();
        HostCalls().clear();
        messenger.start();
    }
    void TearDown() override
    {
        if (library.Handle) {
            library.Message(nullptr, PlugIn::PIM_CLOSE);
            Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, library.Module) > 0; });
            library.Unload();
        }
        EndNotes();
        messenger.quit();
        messenger.wait();
    }
    QWidget *Form()
    {
        const QList<QWidget *> forms = TopLevels("Form1");
        return forms.size() == 1 ? forms.first() : nullptr;
    }

    MessengerThread messenger;
    Library library;
};

TEST_F(MemvoPlugIn, LockEndsTheNotesUnlockBringsThemBackAndTheLibraryLeavesNoThread)
{
    const int threadsBefore = ThreadCount();
    ASSERT_TRUE(library.Load(BuiltPlugIn("4", "Memvo"))) << dlerror();
    ASSERT_NE(library.StartAs(3, "M1", "kim", "Kim"), 0);
    QWidget *form = Form();
    ASSERT_TRUE(form);
    auto *watch = FindTimer<QTimer>(form, "Tm_Check_Exe");
    ASSERT_TRUE(watch && watch->isActive());
    watch->setInterval(100);
    ASSERT_TRUE(Spin(NotesRun, 30000)) << "the note program did not start";
    Serve(500); // the run check is answered 10: the form stays
    ASSERT_EQ(Form(), form);

    library.Message(nullptr, PlugIn::PIM_LOCKSTATE, 1);
    EXPECT_FALSE(watch->isActive());
    ASSERT_TRUE(Spin([] { return !platform::NamedMutex::exists(QLatin1String(NotesMutex)); }, 20000));
    Serve(300);
    EXPECT_EQ(Form(), form) << "the form waits for the unlock";

    library.Message(nullptr, PlugIn::PIM_LOCKSTATE, 0);
    EXPECT_TRUE(watch->isActive());
    ASSERT_TRUE(Spin(NotesRun, 30000)) << "the notes did not come back";
    Serve(500);
    EXPECT_EQ(Form(), form);
    EXPECT_EQ(CountCalls(PlugIn::PCB_CLOSED), 0);

    // Closing the plug-in leaves the notes running and no thread of the library behind.
    library.Message(nullptr, PlugIn::PIM_CLOSE);
    ASSERT_TRUE(Spin([&] { return CountCalls(PlugIn::PCB_CLOSED, library.Module) == 1; }));
    EXPECT_TRUE(NotesRun());
    library.Unload();
    Serve(100);
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

class MemvoPlugInWithStandIn : public MemvoPlugIn
{
protected:
    void SetUp() override
    {
        MemvoPlugIn::SetUp();
        // The stand-in's window appears late, after the requests were queued.
        copy.AddStub(QStringLiteral("Memvo"), "guard=0\ndelay=1500");
        ASSERT_TRUE(library.Load(copy.LibraryPath)) << dlerror();
    }
    void TearDown() override
    {
        MemvoPlugIn::TearDown();
        for (qint64 pid : platform::findProcesses(copy.Folder + QStringLiteral("Memvo")))
            platform::StartedProcess(pid).kill();
    }
    // The copy-data blocks of the requests (1002 and 1003) the stand-in received, as "<dwData> <size> <hex>".
    QByteArrayList Requests() const
    {
        QByteArrayList requests;
        for (const QByteArray &line : copy.Read(QStringLiteral("Memvo.log")).split('\n'))
            if (line.startsWith("1002") || line.startsWith("1003"))
                requests << line;
        return requests;
    }

    PlugInCopy copy{BuiltPlugIn("4", "Memvo"), QStringLiteral("Memvo")};
};

TEST_F(MemvoPlugInWithStandIn, CommandLinesKeepEachItemWholeAndModesStartOrNot)
{
    EXPECT_EQ(library.StartAs(2, "M0", "kim", "Kim"), 0);
    EXPECT_TRUE(TopLevels("Form1").isEmpty());

    const char *name = "Kim \"K\"";
    const std::intptr_t handle = library.StartAs(3, "M1", "kim", name);
    ASSERT_NE(handle, 0);
    const QByteArray ident = SiteSettings::fromFile(SiteSettings::defaultPath()).identificationText();
    const QByteArray expected =
        "/run\n\"" + ident + "\"\n4\n\"" + QByteArray("메모장") + "\"\n\"kim\"\n\"Kim \"K\"\"\n\"Hide\"\n";
    ASSERT_TRUE(Spin([&] { return copy.Read(QStringLiteral("Memvo.args")) == expected; }, 20000))
        << copy.Read(QStringLiteral("Memvo.args")).constData();

    // The run check, as the program reads it: seven lines, no line end after the last, a zero.
    FindTimer<QTimer>(TopLevels("Form1").value(0), "Tm_Check_Exe")->setInterval(100);
    const QByteArray check = "ORLIN-MEMVO\r\n/isrun\r\n\"" + ident + "\"\r\n4\r\n\"" + QByteArray("메모장") +
                             "\"\r\n\"kim\"\r\n\"Kim \"K\"\"" + QByteArray(1, '\0');
    ASSERT_TRUE(Spin([&] { return copy.Read(QStringLiteral("Memvo.log")).contains("\n1001 "); }, 20000));
    EXPECT_TRUE(copy.Read(QStringLiteral("Memvo.log"))
                    .contains("1001 " + QByteArray::number(check.size()) + ' ' + check.toHex() + '\n'));

    // A later start reuses the form; mode 0 shows the notes.
    QFile::remove(copy.Folder + QStringLiteral("Memvo.args"));
    EXPECT_EQ(library.StartAs(0, "M2", "kim", name), handle);
    ASSERT_TRUE(Spin([&] { return copy.Read(QStringLiteral("Memvo.args")).endsWith("\"Show\"\n"); }, 20000));
    EXPECT_EQ(TopLevels("Form1").size(), 1);
}

TEST_F(MemvoPlugInWithStandIn, OnlyTheLastRequestIsHandedOverOnceTheWindowIsThere)
{
    ASSERT_NE(library.StartAs(3, "M1", "kim", "Kim"), 0);
    QWidget *form = TopLevels("Form1").value(0);
    auto *handOver = FindTimer<QTimer>(form, "Timer_ShowNewMemo");
    ASSERT_TRUE(handOver);
    library.Message("K1", PlugIn::PIM_MEMO, 1, reinterpret_cast<std::intptr_t>("first"));
    library.Message("K2", PlugIn::PIM_MEMO, 2, reinterpret_cast<std::intptr_t>("ignored"));
    handOver->setInterval(50);
    ASSERT_TRUE(Spin([&] { return !Requests().isEmpty(); }, 20000));
    Serve(300);
    // The note manager's request: four bytes, all zero.
    EXPECT_EQ(Requests(), QByteArrayList{"1003 4 00000000"});

    library.Message("K3", PlugIn::PIM_MEMO, 1, reinterpret_cast<std::intptr_t>("ab"));
    ASSERT_TRUE(Spin([&] { return Requests().size() == 2; }, 5000));
    // "ab", its zero, and room for four bytes a character.
    EXPECT_EQ(Requests().last(), QByteArray("1002 12 616200000000000000000000"));
}

} // namespace
