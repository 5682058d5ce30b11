// The note program asked to end while a note cannot be stored: its notes folder refuses files, its
// database refuses writes, or its disk is full. Whatever asks (TERM, INT, HUP, both TERM and HUP
// as a desktop's end sends them, the plug-in's "/stop" or "/lock"), the program ends at once, with
// nobody to answer a box, and cleanly (a shared index made unwritable beside the store brings no
// SIGBUS: the store maps none); a new start is possible right after. At that start a text kept in the
// database comes back, and a text the store could not take is offered back from the settings,
// stored and told; nothing typed is lost, also when the settings lie on the same full disk, and
// for runs in a row on a home that stays full.
#include "ImmutablePath.h"
#include "MemvoFixture.h"
#include "core/RichEdit.h"
#include "fakes/ProgramProcess.h"
#include "fakes/SmallFileSystem.h"
#include "notes/NoteFiles.h"
#include "platform/Registry.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

using namespace memvo;

namespace {

enum class TBroken {
    NoteFolder, // the user's note folder takes no file; the database still takes rows
    Store,      // the database with its log and shared index, and both folders, take nothing
    Disk,       // the note root lies on a full disk
    Home,       // the note root and the settings lie on one full disk
    Index,      // only the database's shared index takes nothing: the notes are still stored
};

enum class TEnd { Term, Int, Hup, TermAndHup, Stop, Lock };

struct TEndCase
{
    const char *name;
    TBroken broken;
    TEnd end;
};

void PrintTo(const TEndCase &c, std::ostream *out)
{
    *out << c.name;
}

class MemvoUnsavableEnd : public MemvoFixture, public ::testing::WithParamInterface<TEndCase>
{
protected:
    void TearDown() override
    {
        for (const QString &path : immutable)
            SetImmutable(path, false);
        MemvoFixture::TearDown();
    }

    QString NoteRoot() const { return dataDir + QStringLiteral("4"); }
    // The note root and the settings on disk.
    void HomeOn(const SmallFileSystem &disk)
    {
        ASSERT_TRUE(QDir().mkpath(dataDir) && QDir().mkpath(disk.path() + QStringLiteral("/notes")) &&
                    QDir().mkpath(disk.path() + QStringLiteral("/settings")));
        ASSERT_TRUE(QFile::link(disk.path() + QStringLiteral("/notes"), NoteRoot()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(platform::registryFolder()).path()));
        ASSERT_TRUE(QFile::link(disk.path() + QStringLiteral("/settings"), platform::registryFolder()));
    }
    // The program keeps its notes and settings on a small ext4 disk of their own (smallDisk) and
    // is started there; the test is skipped where no such disk can be mounted.
    void StartsOnASmallHome(ProgramProcess &notes)
    {
        ident = OnTheFoldersOf(notes);
        smallDisk = std::make_unique<SmallFileSystem>(4 * 1024 * 1024, SmallFileSystem::Kind::Ext4SmallBlocks);
        if (!smallDisk->isMounted())
            GTEST_SKIP() << smallDisk->error().toStdString();
        HomeOn(*smallDisk);
        ASSERT_FALSE(HasFatalFailure());
        StartProgram(notes);
    }
    std::unique_ptr<SmallFileSystem> smallDisk;
    // Starts the program; false (with the reason recorded) when it is not running once started.
    void StartProgram(ProgramProcess &notes)
    {
        const qsizetype before = logons.size();
        notes.Start(PlugInWords("/run"));
        ASSERT_TRUE(WaitUntil([&] { return logons.size() >= before + 2 || !notes.Running(); }, 60000))
            << notes.Output().constData();
        ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    }
    // A new note the messenger hands over, whose save fails.
    void NewNoteNotSaved(ProgramProcess &notes, const QString &text)
    {
        const qsizetype before = SaveFailuresLogged(notes);
        Send(TFrm_Orlin_Memvo::CopyDataNewNote, text.toUtf8());
        ASSERT_TRUE(WaitUntil([&] { return SaveFailuresLogged(notes) > before || !notes.Running(); }, 20000));
        ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    }
    // At the next start, in this process: the text is offered back, told as kept, and nothing is
    // named as lost.
    void NextStartOffersBack(const QString &text)
    {
        notices.clear();
        Start();
        EXPECT_TRUE(notices.filter(QString::fromUtf8("저장하지 못했습니다")).isEmpty())
            << notices.join(QStringLiteral(" | ")).toStdString();
        const QStringList toldKept = notices.filter(QString::fromUtf8("따로 보관해 두었습니다"));
        ASSERT_EQ(toldKept.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(toldKept[0].contains(text.left(20))) << toldKept[0].toStdString();
        ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 1);
        TFrm_NewNote *note = TFrm_NewNote::NoteWindows().first();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        EXPECT_EQ(note->Editor()->PlainText(), text);
    }

    // The program's words on the command line as the plug-in writes them.
    QStringList PlugInWords(const char *word) const
    {
        QStringList words = {QLatin1String(word),       ident,
                             QStringLiteral("4"),       QString::fromUtf8("메모장"),
                             QStringLiteral("org.kim"), QString::fromUtf8("김철수")};
        if (QLatin1String(word) == QLatin1String("/run"))
            words << QStringLiteral("Show");
        return words;
    }

    void Immutable(const QString &path)
    {
        if (!QFileInfo::exists(path))
            return;
        ASSERT_TRUE(SetImmutable(path, true)) << path.toStdString();
        immutable << path;
    }

    // A shared index beside the database made unwritable, its pages written back: a write into a
    // mapping of it would be refused by the file system, not only noted for later. The store keeps
    // none: there is nothing to break, and the notes are stored as ever.
    void ImmutableIndex(const QString &database)
    {
        const QString index = database + QStringLiteral("-shm");
        if (!QFileInfo::exists(index))
            return;
        Immutable(index);
        const int fd = ::open(QFile::encodeName(index).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::fdatasync(fd), 0);
        ::close(fd);
    }

    static QString NoteText(const TNotePaths &paths, const QString &code)
    {
        TRichEdit reader;
        reader.SetRtf(ReadNoteFile(paths.NoteFile(code), paths.UserId));
        return reader.PlainText();
    }
    // The note file of a note holding text, once there is one.
    static QString FileHolding(const TNotePaths &paths, const QString &text)
    {
        for (const QFileInfo &file : QDir(paths.UserFolder).entryInfoList({QStringLiteral("*.npd")}, QDir::Files))
            if (NoteText(paths, file.completeBaseName()) == text)
                return file.filePath();
        return {};
    }

    // Whether the program logged a failed save of a note (its logs lie beside its data).
    static bool SaveFailureLogged(const ProgramProcess &notes) { return SaveFailuresLogged(notes) > 0; }
    // How many failed saves the program's runs logged.
    static qsizetype SaveFailuresLogged(const ProgramProcess &notes)
    {
        qsizetype failures = 0;
        QDirIterator logs(notes.Folder("XDG_DATA_HOME"), {QStringLiteral("ERROR*.log")}, QDir::Files,
                          QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile log(logs.next());
            if (log.open(QIODevice::ReadOnly))
                failures += log.readAll().count("TFrm_NewNote.SaveNote >");
        }
        return failures;
    }

    QString ident;
    QStringList immutable;
};

} // namespace

TEST_P(MemvoUnsavableEnd, EndsAtOnceAndOffersTheTextBackAtTheNextStart)
{
    const TEndCase c = GetParam();
    ProgramProcess notes(QStringLiteral("Memvo"));
    // The program's data and settings are those this test starts the program on afterwards.
    ident = OnTheFoldersOf(notes);
    std::unique_ptr<SmallFileSystem> disk;
    if (c.broken == TBroken::Disk || c.broken == TBroken::Home) {
        disk = std::make_unique<SmallFileSystem>(2 * 1024 * 1024);
        if (!disk->isMounted())
            GTEST_SKIP() << disk->error().toStdString();
        ASSERT_TRUE(QDir().mkpath(dataDir));
        ASSERT_TRUE(QDir().mkpath(disk->path() + QStringLiteral("/notes")));
        ASSERT_TRUE(QFile::link(disk->path() + QStringLiteral("/notes"), NoteRoot()));
    }
    if (c.broken == TBroken::Home) {
        const QString settings = platform::registryFolder();
        ASSERT_TRUE(QDir().mkpath(disk->path() + QStringLiteral("/settings")));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
        ASSERT_TRUE(!QFileInfo::exists(settings) || QDir(settings).removeRecursively());
        ASSERT_TRUE(QFile::link(disk->path() + QStringLiteral("/settings"), settings));
    }

    notes.Start(PlugInWords("/run"));
    ASSERT_TRUE(WaitUntil([&] { return logons.size() >= 2 || !notes.Running(); }, 60000)) << notes.Output().constData();
    ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    const std::optional<TNotePaths> paths = TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"));
    ASSERT_TRUE(paths && QFile::exists(paths->Database));
    switch (c.broken) {
    case TBroken::NoteFolder:
        Immutable(paths->UserFolder);
        break;
    case TBroken::Store:
        for (const char *suffix : {"", "-wal"})
            Immutable(paths->Database + QLatin1String(suffix));
        ImmutableIndex(paths->Database);
        Immutable(paths->UserFolder);
        Immutable(NoteRoot());
        break;
    case TBroken::Disk:
    case TBroken::Home:
        ASSERT_TRUE(disk->fill());
        break;
    case TBroken::Index:
        ImmutableIndex(paths->Database);
        break;
    }
    // The messenger hands over a new note; its first save fails (but where only the index broke).
    const QString text = QStringLiteral("a note made while nothing could store it");
    Send(TFrm_Orlin_Memvo::CopyDataNewNote, text.toLatin1());
    if (c.broken == TBroken::Index)
        ASSERT_TRUE(WaitUntil([&] { return !FileHolding(*paths, text).isEmpty() || !notes.Running(); }, 20000));
    else
        ASSERT_TRUE(WaitUntil([&] { return SaveFailureLogged(notes) || !notes.Running(); }, 20000));
    ASSERT_TRUE(notes.Running()) << notes.Output().constData();

    QElapsedTimer ending;
    ending.start();
    switch (c.end) {
    case TEnd::Term:
    case TEnd::Int:
    case TEnd::Hup:
        ::kill(pid_t(notes.process.processId()), c.end == TEnd::Term ? SIGTERM : c.end == TEnd::Int ? SIGINT : SIGHUP);
        break;
    case TEnd::TermAndHup:
        // A desktop session's end: the session manager's TERM and the terminal's HUP at once.
        ::kill(pid_t(notes.process.processId()), SIGTERM);
        ::kill(pid_t(notes.process.processId()), SIGHUP);
        break;
    case TEnd::Stop:
    case TEnd::Lock:
        // What the plug-in's later start of the program hands over: its path and the command.
        // The answer may not come back: the program ends while it gives it.
        {
            qintptr answer = 0;
            platform::SendCopyData(
                platform::FindWindow(QLatin1String(TFrm_Orlin_Memvo::ClassName), TFrm_Orlin_Memvo::MainCaption),
                TFrm_Orlin_Memvo::CopyDataCommand,
                CommandText(QStringList{notes.path} + PlugInWords(c.end == TEnd::Stop ? "/stop" : "/lock")), answer);
        }
        break;
    }
    // Ended within a few seconds (its own end, then the sanitizers' checks at exit), not waiting.
    const bool ended = WaitUntil([&] { return !notes.Running(); }, 5000);
    const qint64 took = ending.elapsed();
    if (!ended) {
        notes.process.kill();
        notes.process.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running " << took << " ms after the request; " << notes.Output().constData();
    EXPECT_EQ(notes.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(notes.ExitCode(), 0) << notes.Output().constData();

    // The single-instance mark went with the program: the next start runs.
    TMemvoStart start = StartMemvo(RunLine(), 0);
    ASSERT_TRUE(start.RunHere) << "the ended program still holds the mark";
    // Kept for the next start as the note files keep texts: enciphered, nowhere in the clear.
    const bool keptForThisStart = c.broken == TBroken::Store || c.broken == TBroken::Disk || c.broken == TBroken::Home;
    if (keptForThisStart)
        EXPECT_FALSE(notes.AnyFileHolds(text.toLatin1())) << "the unsaved text lies in the clear";
    for (const QString &path : std::exchange(immutable, {}))
        SetImmutable(path, false);
    if (disk)
        disk->release();
    notices.clear();
    Start();
    // Nothing is named as lost: what the store could not take was kept for this start.
    EXPECT_TRUE(notices.filter(QString::fromUtf8("저장하지 못했습니다")).isEmpty())
        << notices.join(QStringLiteral(" | ")).toStdString();
    const QStringList toldKept = notices.filter(QString::fromUtf8("따로 보관해 두었습니다"));
    ASSERT_EQ(toldKept.size(), keptForThisStart ? 1 : 0) << notices.join(QStringLiteral(" | ")).toStdString();
    if (keptForThisStart)
        EXPECT_TRUE(toldKept[0].contains(text.left(20))) << toldKept[0].toStdString();
    ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 1);
    TFrm_NewNote *note = TFrm_NewNote::NoteWindows().first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
    EXPECT_EQ(note->Editor()->PlainText(), text);
    // Stored now: its file holds the text, and the start after this one shows it and says nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return NoteText(*paths, note->Code()) == text; }));
    EXPECT_FALSE(note->SavePending());
    program.reset();
    notices.clear();
    Start();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QStringLiteral(" | ")).toStdString();
    ASSERT_EQ(TFrm_NewNote::NoteWindows().size(), 1);
    note = TFrm_NewNote::NoteWindows().first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
    EXPECT_EQ(note->Editor()->PlainText(), text);
}

INSTANTIATE_TEST_SUITE_P(Ends, MemvoUnsavableEnd,
                         ::testing::Values(TEndCase{"TermOnAFullDisk", TBroken::Disk, TEnd::Term},
                                           TEndCase{"TermAndHupOnAFullHome", TBroken::Home, TEnd::TermAndHup},
                                           TEndCase{"TermAndHupOnAFullDisk", TBroken::Disk, TEnd::TermAndHup},
                                           TEndCase{"TermAndHupWithAReadOnlyStore", TBroken::Store, TEnd::TermAndHup},
                                           TEndCase{"TermWithAnUnwritableSharedIndex", TBroken::Index, TEnd::Term},
                                           TEndCase{"IntWithAReadOnlyStore", TBroken::Store, TEnd::Int},
                                           TEndCase{"HupOnAFullDisk", TBroken::Disk, TEnd::Hup},
                                           TEndCase{"StopWithAReadOnlyStore", TBroken::Store, TEnd::Stop},
                                           TEndCase{"LockOnAFullDisk", TBroken::Disk, TEnd::Lock},
                                           TEndCase{"TermWithAReadOnlyNoteFolder", TBroken::NoteFolder, TEnd::Term}),
                         [](const auto &info) { return std::string(info.param.name); });

// The notes and the settings on one disk that fills up and is then turned read-only, as the kernel
// turns a disk after an error: the end can write nothing, not even the words of what it lost. The
// next start names the note all the same, from the mark written in place while the note waited.
TEST_F(MemvoUnsavableEnd, OnAHomeTurnedReadOnlyTheNextStartNamesTheUnsavedNote)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    StartsOnASmallHome(notes);
    if (IsSkipped() || HasFatalFailure())
        return;
    SmallFileSystem &disk = *smallDisk;
    ASSERT_TRUE(disk.fill());
    const QString text = QStringLiteral("a note typed before the disk turned read-only");
    Send(TFrm_Orlin_Memvo::CopyDataNewNote, text.toLatin1());
    ASSERT_TRUE(WaitUntil([&] { return SaveFailureLogged(notes) || !notes.Running(); }, 20000));
    ASSERT_TRUE(notes.Running()) << notes.Output().constData();
    // What the program marks in place goes with the failed save; a moment for it to land.
    WaitUntil(
        [&] {
            QDirIterator marks(disk.path() + QStringLiteral("/settings/MemvoWaiting"), {QStringLiteral("*.mark")},
                               QDir::Files);
            while (marks.hasNext()) {
                QFile mark(marks.next());
                if (mark.open(QIODevice::ReadOnly) && mark.readAll().contains(text.left(20).toLatin1()))
                    return true;
            }
            return false;
        },
        2000);
    ASSERT_TRUE(disk.setReadOnly(true)) << disk.error().toStdString();

    EXPECT_TRUE(notes.EndsOn(kLogOut, 5000)) << notes.Output().constData();
    EXPECT_EQ(notes.ExitCode(), 0) << notes.Output().constData();

    notices.clear();
    Start();
    const QStringList lost = notices.filter(QString::fromUtf8("저장하지 못했습니다"));
    ASSERT_EQ(lost.size(), 1) << notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(lost[0].contains(text.left(20))) << lost[0].toStdString();
}

// The home's disk filled while the program did not run: the room the run before left standing
// keeps the text typed in this run, which the next start offers back.
TEST_F(MemvoUnsavableEnd, OnAHomeFullBeforeTheStartTheRoomLeftByTheRunBeforeKeepsTheText)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    StartsOnASmallHome(notes);
    if (IsSkipped() || HasFatalFailure())
        return;
    SmallFileSystem &disk = *smallDisk;
    ASSERT_TRUE(notes.EndsOn(kLogOut, 5000)) << notes.Output().constData();

    ASSERT_TRUE(disk.fill());
    StartProgram(notes);
    ASSERT_FALSE(HasFatalFailure());
    const QString text = QStringLiteral("a note typed on a home full since before the start");
    NewNoteNotSaved(notes, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(notes.EndsOn(kLogOut, 5000)) << notes.Output().constData();

    disk.release();
    NextStartOffersBack(text);
}

// The home stays full for two runs in a row, and another program takes what each end leaves
// free: what the first end did not take of the room keeps the text of the second run, and the
// start that finds room again offers back both, naming nothing as lost.
TEST_F(MemvoUnsavableEnd, OnAHomeThatStaysFullTheRoomKeepsTheTextsOfTwoRunsInARow)
{
    ProgramProcess notes(QStringLiteral("Memvo"));
    StartsOnASmallHome(notes);
    if (IsSkipped() || HasFatalFailure())
        return;
    SmallFileSystem &disk = *smallDisk;
    ASSERT_TRUE(notes.EndsOn(kLogOut, 5000)) << notes.Output().constData();
    ASSERT_TRUE(disk.fill());

    const QStringList texts = {QStringLiteral("a note typed in the first run on a home that stays full"),
                               QStringLiteral("a note typed in the second run on a home that stays full")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        StartProgram(notes);
        ASSERT_FALSE(HasFatalFailure());
        NewNoteNotSaved(notes, text);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(notes.EndsOn(kLogOut, 5000)) << notes.Output().constData();
        ASSERT_TRUE(disk.fill());
    }

    disk.release();
    notices.clear();
    Start();
    EXPECT_TRUE(notices.filter(QString::fromUtf8("저장하지 못했습니다")).isEmpty())
        << notices.join(QStringLiteral(" | ")).toStdString();
    QStringList offered;
    for (TFrm_NewNote *note : TFrm_NewNote::NoteWindows()) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        offered << note->Editor()->PlainText();
    }
    offered.sort();
    EXPECT_EQ(offered, texts);
}

// Every sync of the program refused by the disk (EIO, injected by strace into the running
// program): the note cannot be stored, nor kept with the settings, whose journal cannot be synced.
// The text is kept in a file written whole all the same, and the next start offers it back.
TEST_F(MemvoUnsavableEnd, WithEverySyncRefusedTheTextIsKeptAndOfferedBackAtTheNextStart)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh)";
    ProgramProcess notes(QStringLiteral("Memvo"));
    ident = OnTheFoldersOf(notes);
    StartProgram(notes);
    ASSERT_FALSE(HasFatalFailure());

    QProcess injector;
    injector.setProcessChannelMode(QProcess::SeparateChannels);
    injector.start(strace, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                            QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync"), QStringLiteral("-e"),
                            QStringLiteral("inject=fsync,fdatasync:error=EIO"), QStringLiteral("-p"),
                            QString::number(notes.process.processId())});
    ASSERT_TRUE(injector.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(WaitUntil(
        [&] {
            said += injector.readAllStandardError();
            return said.contains("attached") || injector.state() == QProcess::NotRunning;
        },
        10000));
    if (!said.contains("attached"))
        GTEST_SKIP() << "strace cannot attach here: " << said.constData();

    const QString text = QStringLiteral("a note typed while the disk refused every sync");
    NewNoteNotSaved(notes, text);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(notes.EndsOn(kLogOut, 20000)) << notes.Output().constData();
    injector.waitForFinished(10000);

    NextStartOffersBack(text);
}
