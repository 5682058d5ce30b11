// Memvo in two desktop sessions of one user sharing the home: each session a process of its own
// with its own runtime folder and display, both on the home's notes and settings, both with the
// same stored note open. Session A types a word into it and it is saved; session B then types
// into its window of the note, either after A's save (its window had no edits of its own) or
// before it (its save comes after A's: at once, at the end of B's program or at the log-out before
// it). The next start must hold both words, and B must have been told when its text went into a
// note of its own (by the next start, when that happened at B's end). Notes made new in each
// session are kept alike.
#include "MemvoFixture.h"
#include "PlainTextRtf.h"
#include "notes/NoteFiles.h"
#include "notes/NoteStore.h"
#include "platform/Registry.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace memvo;

namespace {

const QString Code = QStringLiteral("20260102030405000ABC");
const char *const StepsVariable = "ORLIN_MEMVO_SESSION_STEPS";

// The steps the two sessions wait for each other at, as files in a folder both see.
class Steps
{
public:
    explicit Steps(const QString &folder)
        : folder(folder)
    {}
    void Mark(const char *name) const
    {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // serveEvents false: the session's event loop stands still meanwhile, as in a long keystroke.
    bool WaitFor(const char *name, bool serveEvents = true) const
    {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (serveEvents)
            return QTest::qWaitFor([&] { return QFile::exists(path); }, 60000);
        const QDeadlineTimer deadline(60000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(5);
        return QFile::exists(path);
    }
    void Write(const char *name, const QStringList &lines) const
    {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(Separator).toUtf8());
    }
    QStringList Read(const char *name) const
    {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("(nothing written)")};
        const QString text = QString::fromUtf8(file.readAll());
        return text.isEmpty() ? QStringList() : text.split(Separator);
    }

private:
    static constexpr QChar Separator = QChar(0x1E); // in no text of the program
    QString folder;
};

class MemvoSession : public MemvoFixture
{
protected:
    // The session's program on the shared home, with the note open and shown.
    TFrm_NewNote *StartOnTheHome()
    {
        dataDir = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavin Messenger/");
        platform::setRegistryFolder(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tavin Messenger"));
        platform::setProgramsFolder(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
        StartMessenger();
        Start();
        TFrm_NewNote *note = TFrm_NewNote::FindNote(Code);
        EXPECT_TRUE(note && QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        return note;
    }
    static void TypeAtTheEnd(TFrm_NewNote *note, const QString &text)
    {
        note->Editor()->moveCursor(QTextCursor::End);
        note->Editor()->insertPlainText(text);
    }
    static bool Saved(TFrm_NewNote *note)
    {
        return QTest::qWaitFor([&] { return !note->HasUnsavedEdits(); });
    }
};

// One session; run by MemvoTwoSessions in processes of their own.
TEST_F(MemvoSession, DISABLED_Session)
{
    if (qEnvironmentVariableIsEmpty(StepsVariable))
        GTEST_SKIP() << "runs in the processes of MemvoTwoSessions";
    const Steps steps(qEnvironmentVariable(StepsVariable));
    const bool sessionA = qEnvironmentVariable("ORLIN_MEMVO_SESSION") == QLatin1String("A");
    const QString sessionCase = qEnvironmentVariable("ORLIN_MEMVO_SESSION_CASE");
    // Ended before: B's program ends (a TERM) while its typing waits, and the end's save meets A's;
    // logged out: the desktop's log-out asks it to save first, and that save meets A's.
    const bool loggedOut = sessionCase == QLatin1String("logged out before its save");
    const bool endedBefore = loggedOut || sessionCase == QLatin1String("ended before its save");
    const bool typedBefore = endedBefore || sessionCase == QLatin1String("typed before");
    TFrm_NewNote *note = StartOnTheHome();
    ASSERT_TRUE(note);
    ASSERT_EQ(note->Editor()->PlainText(), QString::fromUtf8("처음"));
    steps.Mark(sessionA ? "A open" : "B open");
    ASSERT_TRUE(steps.WaitFor(sessionA ? "B open" : "A open"));

    if (sessionA) {
        if (typedBefore)
            ASSERT_TRUE(steps.WaitFor("B typed"));
        TypeAtTheEnd(note, QString::fromUtf8(" 사과"));
        ASSERT_TRUE(Saved(note));
        EXPECT_TRUE(note->findChild<QLabel *>("Lbl_LastModifyDate")->text().startsWith(QString::fromUtf8("최종 수정")));
        ASSERT_TRUE(Saved(StoredNote(QString::fromUtf8("A에서 만든 메모"))));
        steps.Mark("A saved");
        ASSERT_TRUE(steps.WaitFor("B done"));
    } else if (typedBefore) {
        if (endedBefore)
            ASSERT_TRUE(Saved(StoredNote(QString::fromUtf8("B에서 만든 메모"))));
        TypeAtTheEnd(note, QString::fromUtf8(" 배"));
        steps.Mark("B typed");
        // A saves while this keystroke is still being handled; the save follows at once.
        ASSERT_TRUE(steps.WaitFor("A saved", false));
        if (endedBefore) {
            if (loggedOut)
                program->QueryEndSession();
            program->EndProgram(QStringLiteral("terminate signal"));
            steps.Write("B notices", notices);
            steps.Mark("B done");
            program.reset();
            return;
        }
        note->FlushPendingSaves();
    } else {
        ASSERT_TRUE(steps.WaitFor("A saved"));
        // The window may take A's text now; the person types on after what it shows.
        QTest::qWaitFor([&] { return note->Editor()->PlainText().contains(QString::fromUtf8("사과")); }, 3000);
        TypeAtTheEnd(note, QString::fromUtf8(" 배"));
    }
    if (!sessionA) {
        ASSERT_TRUE(Saved(note));
        ASSERT_TRUE(Saved(StoredNote(QString::fromUtf8("B에서 만든 메모"))));
        steps.Write("B notices", notices);
        steps.Mark("B done");
    }
    program.reset();
}

class MemvoTwoSessions : public MemvoFixture
{};

TEST_F(MemvoTwoSessions, ANoteSavedInOneSessionIsNeverWrittenOverUntoldFromTheOther)
{
    const struct
    {
        const char *name;
        QString noteText;     // the note at the next start
        QStringList newNotes; // the other notes at the next start, sorted
        bool bTold;
        bool toldAtNextStart;
    } cases[] = {
        {"B's window had no edits",
         QString::fromUtf8("처음 사과 배"),
         {QString::fromUtf8("A에서 만든 메모"), QString::fromUtf8("B에서 만든 메모")},
         false,
         false},
        {"typed before",
         QString::fromUtf8("처음 사과"),
         {QString::fromUtf8("A에서 만든 메모"), QString::fromUtf8("B에서 만든 메모"), QString::fromUtf8("처음 배")},
         true,
         false},
        {"ended before its save",
         QString::fromUtf8("처음 사과"),
         {QString::fromUtf8("A에서 만든 메모"), QString::fromUtf8("B에서 만든 메모"), QString::fromUtf8("처음 배")},
         true,
         true},
        {"logged out before its save",
         QString::fromUtf8("처음 사과"),
         {QString::fromUtf8("A에서 만든 메모"), QString::fromUtf8("B에서 만든 메모"), QString::fromUtf8("처음 배")},
         true,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {"data", "config", "runtime-A", "runtime-B", "steps"}) {
            ASSERT_TRUE(QDir().mkpath(home.filePath(QLatin1String(folder))));
            QFile::setPermissions(home.filePath(QLatin1String(folder)),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        dataDir = home.filePath(QStringLiteral("data/Tavin Messenger/"));
        const std::optional<TNotePaths> paths = TNotePaths::ForUser(dataDir, QStringLiteral("org.kim"));
        ASSERT_TRUE(paths);
        paths->ForceFolders();
        {
            TDm_History seed;
            ASSERT_TRUE(seed.OpenDatabase(paths->Database));
            TNoteInfo info;
            info.Title = QString::fromUtf8("장보기");
            info.Contents = QString::fromUtf8("처음");
            info.FormRect = {40, 50, 290, 300};
            info.LastModifyDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
            ASSERT_EQ(seed.SaveNote(QStringLiteral("org.kim"), Code, false, info), TDm_History::Inserted);
            ASSERT_TRUE(WriteNoteFile(paths->NoteFile(Code), RtfOf(info.Contents), QStringLiteral("org.kim")));
        }

        QProcess sessions[2];
        for (int i = 0; i < 2; ++i) {
            const QString name = QLatin1String(i == 0 ? "A" : "B");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("HOME"), home.path());
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime-") + name));
            env.insert(QLatin1String(StepsVariable), home.filePath(QStringLiteral("steps")));
            env.insert(QStringLiteral("ORLIN_MEMVO_SESSION"), name);
            env.insert(QStringLiteral("ORLIN_MEMVO_SESSION_CASE"), QLatin1String(c.name));
            sessions[i].setProcessEnvironment(env);
            sessions[i].setProcessChannelMode(QProcess::MergedChannels);
            sessions[i].start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=MemvoSession.DISABLED_Session"),
                               QStringLiteral("--gtest_also_run_disabled_tests")});
        }
        for (QProcess &session : sessions) {
            EXPECT_TRUE(session.waitForFinished(120000));
            const QByteArray output = session.readAll();
            EXPECT_TRUE(session.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.constData();
        }
        const Steps steps(home.filePath(QStringLiteral("steps")));
        const QStringList told = steps.Read("B notices");
        EXPECT_EQ(told.size(), c.bTold ? 1 : 0) << told.join(QLatin1Char('\n')).toStdString();
        if (c.bTold && !told.isEmpty())
            EXPECT_TRUE(told[0].contains(QString::fromUtf8("다른 곳"))) << told[0].toStdString();

        // The next start on the home shows every note.
        platform::setRegistryFolder(home.filePath(QStringLiteral("config/Tavin Messenger")));
        notices.clear();
        Start();
        // B's box went with its program: the next start says it.
        EXPECT_EQ(notices.filter(QString::fromUtf8("다른 곳")).size(), c.toldAtNextStart ? 1 : 0)
            << notices.join(QLatin1Char('\n')).toStdString();
        QString noteText;
        QStringList newNotes;
        for (TFrm_NewNote *note : TFrm_NewNote::NoteWindows()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
            if (note->Code() == Code)
                noteText = note->Editor()->PlainText();
            else
                newNotes << note->Editor()->PlainText();
        }
        newNotes.sort();
        EXPECT_EQ(noteText, c.noteText);
        EXPECT_EQ(newNotes, c.newNotes);
        program.reset();
        platform::setRegistryFolder(registry.registryFolder());
    }
}

} // namespace
