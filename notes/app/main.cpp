// The Memvo sticky-note program.
#include "core/LogThread.h"
#include "core/SiteSettings.h"
#include "notes/MemvoProgram.h"
#include "platform/Audio.h"
#include "platform/Programs.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <cstdio>

namespace {

// Errors that reach the event loop end the program with its message, after the notes are saved.
class MemvoApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QPointer<memvo::TFrm_Orlin_Memvo> MainWindow;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            if (MainWindow)
                MainWindow->ApplicationException(QString::fromUtf8(e.what()));
        } catch (...) {
            if (MainWindow)
                MainWindow->ApplicationException(QStringLiteral("unknown error"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    platform::forbidCoreDumps();
    MemvoApplication app(argc, argv);
    QStringList commandLine = app.arguments();
    if (!commandLine.isEmpty())
        commandLine[0] = QCoreApplication::applicationFilePath();

    memvo::TMemvoStart start = memvo::StartMemvo(commandLine);
    if (!start.RunHere)
        return 0;

    QCoreApplication::setApplicationName(QStringLiteral("Orlin - Memvo"));
    app.setQuitOnLastWindowClosed(false);
    const QString settingsPath = qEnvironmentVariableIsSet("ORLIN_SITE_SETTINGS")
                                     ? qEnvironmentVariable("ORLIN_SITE_SETTINGS")
                                     : SiteSettings::defaultPath();
    const SiteSettings *site = nullptr;
    try {
        site = &SiteSettings::loadProcessSettings(settingsPath);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Memvo: %s\n", e.what());
        return 1;
    }
    std::unique_ptr<platform::SoundPlayer> sound = platform::createSoundPlayer();

    memvo::TMemvoEnvironment environment;
    environment.CommandLine = commandLine;
    environment.IdentificationText = site->identificationText();
    environment.Sound = sound.get();

    int result = 0;
    {
        std::unique_ptr<memvo::TFrm_Orlin_Memvo> window = memvo::MakeMemvo(std::move(environment));
        app.MainWindow = window.get();
        // The end of the desktop session is always agreed to, once the notes are saved.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, window.get(),
                         [&window](QSessionManager &) { window->QueryEndSession(); });
        if (!window->Ended())
            result = app.exec();
    }
    TLogThread::Shutdown();
    return result;
}
