#pragma once
// The Memvo program made as its main makes it, over a data folder, a registry and a programs
// folder of its own, with a stand-in messenger window that answers "/islogon" with a set value,
// short timers, message boxes that answer from a script and a recorder of the program's end.

#include "core/RichEdit.h"
#include "core/SiteSettings.h"
#include "fakes/FakeAudio.h"
#include "fakes/ProgramProcess.h"
#include "fakes/TemporaryRegistryDir.h"
#include "notes/MemvoProgram.h"
#include "notes/NewNote.h"
#include "notes/NoteListModel.h"
#include "platform/Programs.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <gtest/gtest.h>

class MemvoFixture : public ::testing::Test
{
protected:
    static constexpr char Ident[] = "ORLIN-TEST-IDENTIFICATION-TEXT-034";
    static constexpr char ProgramPath[] = "/opt/orlin/plugin/Memvo/Memvo";

    void SetUp() override
    {
        ASSERT_TRUE(registry.isValid());
        const QString ipc = registry.filePath(QStringLiteral("ipc"));
        ASSERT_TRUE(QDir().mkpath(ipc));
        QFile::setPermissions(ipc, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        platform::setProgramsFolder(ipc);
        dataDir = registry.filePath(QStringLiteral("data/Tavin Messenger/"));
        memvo::TFrm_NewNote::LastNewLeft = memvo::TFrm_NewNote::LastNewTop = memvo::TFrm_NewNote::LastNewColor = -1;
        StartMessenger();
    }
    void TearDown() override
    {
        program.reset();
        messenger.reset();
        platform::setProgramsFolder(QString());
    }

    // For a test of the real program started as notes: this test's data, settings and programs
    // folders become that program's, and the stand-in messenger is there. Returns the
    // identification text of the settings shipped beside the programs.
    QString OnTheFoldersOf(ProgramProcess &notes)
    {
        dataDir = notes.Folder("XDG_DATA_HOME") + QStringLiteral("/Tavin Messenger/");
        platform::setRegistryFolder(notes.Folder("XDG_CONFIG_HOME") + QStringLiteral("/Tavin Messenger"));
        platform::setProgramsFolder(notes.Folder("XDG_RUNTIME_DIR") + QStringLiteral("/orlin"));
        StartMessenger();
        return QString::fromUtf8(
            SiteSettings::fromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/orlin.conf"))
                .identificationText());
    }

    void StartMessenger()
    {
        messenger = std::make_unique<platform::ProgramWindow>(QStringLiteral("TFrm_Main_Orlin"),
                                                              QString::fromUtf8("Tavin군 메신저"), nullptr);
        messenger->setCopyDataHandler([this](quint32, const QByteArray &data) {
            logons << data;
            return qintptr(messengerAnswer);
        });
    }

    static QStringList RunLine(const QString &userId = QStringLiteral("org.kim"), const QString &mode = "Show")
    {
        return {QLatin1String(ProgramPath),  QStringLiteral("/run"),
                QLatin1String(Ident),        QStringLiteral("4"),
                QString::fromUtf8("메모장"), userId,
                QString::fromUtf8("김철수"), mode};
    }
    // The lock, unlock and stop lines of the plug-in.
    static QStringList PlugInLine(const char *word, const QString &userId = QStringLiteral("org.kim"))
    {
        return {QLatin1String(ProgramPath), QLatin1String(word),         QLatin1String(Ident),
                QStringLiteral("4"),        QString::fromUtf8("메모장"), userId,
                QString::fromUtf8("김철수")};
    }

    memvo::TMemvoEnvironment Environment(const QStringList &commandLine)
    {
        memvo::TMemvoEnvironment env;
        env.CommandLine = commandLine;
        env.IdentificationText = Ident;
        env.DataDir = dataDir;
        env.Sound = &sound;
        env.TimerScale = 0.02; // 1 s -> 20 ms, 10 s -> 200 ms
        env.Quit = [this] {
            ++quits;
        };
        env.AskYesNo = [this](const QString &, const QString &text) {
            questions << text;
            const bool yes = answers.empty() || answers.front();
            if (!answers.empty())
                answers.pop_front();
            return yes;
        };
        env.ShowInfo = [this](const QString &, const QString &text) {
            notices << text;
        };
        if (!realDialogs)
            env.RunDialog = [this](QWidget *dialog) {
                if (onDialog)
                    onDialog(dialog);
            };
        return env;
    }

    // The program started with commandLine, past its first refresh unless it ended (at once
    // without a messenger, or at the messenger's answer).
    memvo::TFrm_Orlin_Memvo *Start(const QStringList &commandLine = RunLine())
    {
        program = memvo::MakeMemvo(Environment(commandLine));
        EXPECT_TRUE(QTest::qWaitFor([&] { return program->Ended() || program->ListLoads() > 0; }));
        return program.get();
    }

    // A copy-data message to the program's window, as another program sends it.
    qintptr Send(quint32 dwData, const QByteArray &text)
    {
        const platform::ProgramWindowRef window = platform::FindWindow(
            QLatin1String(memvo::TFrm_Orlin_Memvo::ClassName), memvo::TFrm_Orlin_Memvo::MainCaption);
        qintptr answer = -99;
        EXPECT_FALSE(window.isNull());
        EXPECT_TRUE(platform::SendCopyData(window, dwData, text, answer));
        return answer;
    }
    static QByteArray Lines(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")).toUtf8(); }

    // A new note from the manager, shown, with text typed and saved.
    memvo::TFrm_NewNote *StoredNote(const QString &text)
    {
        program->findChild<QPushButton *>("Btn_NewNote")->click();
        memvo::TFrm_NewNote *note = memvo::TFrm_NewNote::NoteWindows().last();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !note->findChild<QTimer *>("Tm_Start")->isActive(); }));
        note->Editor()->insertPlainText(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return note->Stored(); }));
        return note;
    }
    void Select(int row)
    {
        QTreeView *view = program->ListView();
        view->setCurrentIndex(view->model()->index(row, 0));
    }
    int Rows() const { return program->NoteList()->rowCount(); }
    // The manager's list read again and shown.
    void Refresh()
    {
        const int loads = program->ListLoads();
        program->RefreshList();
        // A read that began before this request is followed by one more.
        EXPECT_TRUE(QTest::qWaitFor([&] { return program->ListLoads() > loads && !program->ListLoading(); }));
    }

    TemporaryRegistryDir registry;
    QString dataDir;
    std::unique_ptr<platform::ProgramWindow> messenger;
    int messengerAnswer = 2;
    QByteArrayList logons;
    std::unique_ptr<memvo::TFrm_Orlin_Memvo> program;
    FakeSoundPlayer sound;
    int quits = 0;
    std::deque<bool> answers;
    QStringList questions, notices;
    std::function<void(QWidget *)> onDialog;
    // Dialogs run as the program runs them (exec) instead of through onDialog.
    bool realDialogs = false;
};
