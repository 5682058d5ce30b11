// The Memvo sticky-note program.
#include "core/LogThread.h"
#include "core/ProgramApplication.h"
#include "core/SiteSettings.h"
#include "notes/MemvoProgram.h"
#include "platform/Audio.h"
#include "platform/FileSizeSignal.h"
#include "platform/Programs.h"
#include "platform/TerminateSignals.h"
#include "platform/ThreadsAtExit.h"

#include <QPointer>
#include <QSessionManager>
#include <cstdio>

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    // First, while the process has no other thread: the check forks the child that asks the bus.
    platform::SessionBusCheck busCheck;
    platform::finishRunningThreadsAtExit();
    platform::forbidCoreDumps();
    TProgramApplication app(argc, argv, busCheck);
    const QStringList commandLine = app.CommandLine();

    memvo::TMemvoStart start = memvo::StartMemvo(commandLine);
    if (!start.RunHere) {
        if (start.Failure.isEmpty())
            return 0;
        // A command typed by a person that reached nothing says so.
        TLogThread::Log(QStringLiteral("EVENT"), QStringLiteral("Memvo: ") + start.Failure);
        std::fprintf(stderr, "Memvo: %s\n", qPrintable(start.Failure));
        TLogThread::Shutdown();
        return 1;
    }

    QCoreApplication::setApplicationName(QStringLiteral("Orlin - Memvo"));
    app.setQuitOnLastWindowClosed(false);
    const SiteSettings *site = TProgramApplication::LoadSiteSettings("Memvo");
    if (!site)
        return 1;
    std::unique_ptr<platform::SoundPlayer> sound = platform::createSoundPlayer();

    memvo::TMemvoEnvironment environment;
    environment.CommandLine = commandLine;
    environment.IdentificationText = site->identificationText();
    environment.Sound = sound.get();

    int result = 0;
    {
        std::unique_ptr<memvo::TFrm_Orlin_Memvo> window = memvo::MakeMemvo(std::move(environment));
        // Errors that reach the event loop end the program with their message, once the notes are saved.
        app.OnException = [target = QPointer(window.get())](const QString &message) {
            if (target)
                target->ApplicationException(message);
        };
        // The end of the desktop session is always agreed to, once the notes are saved.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, window.get(),
                         [&window](QSessionManager &) { window->QueryEndSession(); });
        // A terminate signal ends the program as its exit command does: the notes are saved first.
        platform::setTerminateAction([target = QPointer(window.get())] {
            if (target)
                target->EndProgram(QStringLiteral("terminate signal"));
        });
        if (!window->Ended() && !platform::terminateRequested())
            result = app.exec();
        platform::setTerminateAction({});
    }
    TLogThread::Shutdown();
    return result;
}
