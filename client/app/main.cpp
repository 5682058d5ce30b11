// The Orlin messenger program.
#include "client/LoginFormFont.h"
#include "client/MainWindow.h"
#include "client/ProgramEntry.h"
#include "client/TrayBusAhead.h"
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/ProgramApplication.h"
#include "core/RegInfo.h"
#include "core/RegInfoSecretStore.h"
#include "core/SiteSettings.h"
#include "core/UserInfo.h"
#include "history/DmHistory.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/FileSizeSignal.h"
#include "platform/Programs.h"
#include "platform/Registry.h"
#include "platform/TerminateSignals.h"
#include "platform/ThreadsAtExit.h"
#include "protocol/CSocket.h"
#include "protocol/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <future>
#include <optional>

namespace {

// The site settings read on a thread of their own while the application object connects to the
// display, and the file they were read from.
struct SiteSettingsAhead
{
    QString Path;
    std::optional<SiteSettings> Settings; // none when the file failed
};

// The file is named before the application object exists: the program's folder is where the
// kernel's link to the running program points, as the application object finds it. The settings
// are taken only when that is the file TProgramApplication::LoadSiteSettings reads; otherwise, or
// when the file failed, LoadSiteSettings reads it again and tells its error.
std::future<SiteSettingsAhead> ReadSiteSettingsAhead()
{
    return std::async(std::launch::async, [] {
        SiteSettingsAhead ahead;
        ahead.Path = qEnvironmentVariableIsSet("ORLIN_SITE_SETTINGS")
                         ? qEnvironmentVariable("ORLIN_SITE_SETTINGS")
                         : QDir(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path())
                               .filePath(QStringLiteral("orlin.conf"));
        try {
            ahead.Settings = SiteSettings::fromFile(ahead.Path);
        } catch (const std::exception &) {
        }
        return ahead;
    });
}

} // namespace

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    // First, while the process has no other thread: the check forks the child that asks the bus.
    platform::SessionBusCheck busCheck;
    platform::finishRunningThreadsAtExit();
    // The process holds messages, passwords and keys: no core file, no reading by ptrace.
    platform::forbidCoreDumps();
    // Qt takes the first thread that asks for its thread object for the main thread: this one,
    // before the workers below start.
    QThread::currentThread();
    // On a first start the settings file is created here, beside the start of the windows.
    platform::prepareRegistryInBackground(platform::RootKey::CurrentUser, {TRegInfo::MessengerKey, TRegInfo::SoundKey});
    std::future<SiteSettingsAhead> siteSettingsRead = ReadSiteSettingsAhead();
    TProgramApplication app(argc, argv, busCheck);
    const QStringList commandLine = app.CommandLine();

    platform::NamedMutex mutex(QString::fromLatin1(ProgramEntry::MutexName));
    if (mutex.alreadyExists()) {
        // Another start runs: it gets our command line; a window not made yet loses it.
        ProgramEntry::HandOver(commandLine);
        return 0;
    }
    // The form's font is looked up and the tray's bus connected while the program objects are made.
    const LoginFormFont::TEarlyLookUp loginFormFont;
    const TTrayBusAhead trayBus;
    // Without a usable mutex this start cannot tell whether another runs: it runs, and says so.
    QStringList startNotes;
    if (!platform::programsFolderNote().isEmpty())
        startNotes << platform::programsFolderNote();
    if (mutex.unusable())
        startNotes << QStringLiteral("the single-instance mutex cannot be used: a second start is not detected");
    if (app.SessionBus() == platform::SessionBusAnswer::Silent)
        startNotes << QStringLiteral("the session bus did not answer: no tray icon of the bus, no saved password");

    QCoreApplication::setApplicationName(QStringLiteral("Orlin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORLIN_VERSION));
    app.setQuitOnLastWindowClosed(false);

    SiteSettingsAhead siteSettingsAhead = siteSettingsRead.get();
    if (siteSettingsAhead.Settings && siteSettingsAhead.Path == TProgramApplication::SiteSettingsPath())
        SiteSettings::adoptProcessSettings(std::move(*siteSettingsAhead.Settings));
    const SiteSettings *site = TProgramApplication::LoadSiteSettings("Orlin", {"PlugInPublicKey"});
    if (!site)
        return 1;
    TCSocket::InitPrebuiltFrames(site->identificationText());
    // The copy of the server traffic for the log viewer is for the service desk only.
    TLogger::Instance().SetEnabled(site->value(QStringLiteral("TrafficCopy")) == QLatin1String("1"));

    std::unique_ptr<RegSecretStore> secrets = CreateDesktopSecretStore(2000);
    std::unique_ptr<platform::AudioStreams> audioDevices = platform::createAudioStreams();
    std::unique_ptr<platform::SoundPlayer> clipPlayer = platform::createSoundPlayer();

    TMainWindowEnvironment environment;
    environment.CommandLine = commandLine;
    environment.WebServer = site->webServer();
    environment.IdentificationText = site->identificationText();
    environment.ServiceDeskLine = site->value(QStringLiteral("ServiceDeskLine"));
    environment.SchoolGroupUrl = site->value(QStringLiteral("SchoolGroupUrl"));
    environment.Tray = std::make_unique<QtTrayIcon>();
    environment.Idle = std::make_unique<XScreenSaverIdleSource>();
    environment.Secrets = secrets.get();
    environment.AudioDevices = audioDevices.get();
    environment.MakeHistory = [] {
        auto history = std::make_unique<TDmHistory>([] { return UserInfo ? UserInfo->UserID : QString(); },
                                                    TDmHistory::Folders{DataRoot(AppInfo), AppInfo.AppDir});
        history->SetKeptRoot(platform::registryFolder());
        history->SetNoteAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryMsg3) : 1; });
        history->SetDialogAutoSave([] { return UserInfo ? int(UserInfo->AutoSaveHistoryDialog3) : 1; });
        DmHistory = history.get();
        return history;
    };
    environment.MakeFileEncrypt = [] {
        auto module = std::make_unique<TDmFileEncrypt>();
        ::DmFileEncrypt = module.get();
        return module;
    };

    // The windows of the other subsystems outlive the main window that reaches them.
    ProgramEntry::Program program;
    std::unique_ptr<platform::Cameras> cameras = platform::createCameras();
    program.Calls.SetSources(
        {dynamic_cast<platform::AudioStreams *>(audioDevices.get()), cameras.get(), site->callRouter(), QString()});
    program.SetAudio(audioDevices.get(), clipPlayer.get(), QCoreApplication::applicationDirPath());

    int result = 0;
    {
        auto window = ProgramEntry::MakeMainWindow<TFrm_Main_Orlin>(program, std::move(environment));
        // Errors that reach the event loop go to the main window's handler instead of ending the program.
        app.OnException = [target = QPointer(window.get())](const QString &message) {
            if (target)
                target->ApplicationEvents1Exception(message);
        };
        for (const QString &note : startNotes)
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("ProgramEntry > ") + note);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, window.get(),
                         [&window](QSessionManager &) { window->WMQueryEndSession(); });
        // A terminate signal ends the program as its exit menu does, whatever windows are open.
        platform::setTerminateAction([target = QPointer(window.get())] {
            if (target)
                target->TerminateApplication();
        });
        if (!window->ApplicationEnding() && !platform::terminateRequested())
            result = app.exec();
        platform::setTerminateAction({});
    }
    TLogThread::Shutdown();
    return result;
}
