// The OrlinViewer program: started by the remote-control plug-in to view another user's desktop.
#include "core/AppInfo.h"
#include "core/LogThread.h"
#include "core/ProgramApplication.h"
#include "core/RegInfoSecretStore.h"
#include "core/SiteSettings.h"
#include "platform/FileSizeSignal.h"
#include "platform/Programs.h"
#include "platform/TerminateSignals.h"
#include "platform/ThreadsAtExit.h"
#include "remote/Modules/ViewerProgram.h"

#include <QPointer>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// The start's last word in the transport log, as "FATAL ERROR <class>: <message>".
void FatalError(const char *className, const QString &message)
{
    ViewerStart::WriteTransportLog(QStringLiteral("FATAL ERROR %1: %2").arg(QLatin1String(className), message));
}

} // namespace

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    // First, while the process has no other thread: the check forks the child that asks the bus.
    platform::SessionBusCheck busCheck;
    platform::finishRunningThreadsAtExit();
    // The process holds the gateway's keys and the login: no core file, no reading by ptrace.
    platform::forbidCoreDumps();
    TProgramApplication app(argc, argv, busCheck);
    const QStringList commandLine = app.CommandLine();
    if (!ViewerStart::Parse(commandLine))
        return 0;

    QCoreApplication::setApplicationName(QStringLiteral("Orlin Remote Control Client"));
    app.setQuitOnLastWindowClosed(false);
    const SiteSettings *site = TProgramApplication::LoadSiteSettings(
        "OrlinViewer", {"RemoteGateSecureKey", "RemoteGateControlAddends", "RemoteSettingsKey"});
    if (!site)
        return 1;
    std::unique_ptr<RegSecretStore> secrets = CreateDesktopSecretStore(2000);

    TViewerEnvironment environment;
    environment.CommandLine = commandLine;
    environment.DataFolder = LocalAppDataFolder();
    environment.Site = site;
    environment.Secrets = secrets.get();

    int result = 0;
    try {
        std::unique_ptr<TControlMainForm> window = MakeViewer(std::move(environment));
        // The main window is never shown by the program; closing it ends the program, with the
        // exit code of a start that failed.
        TControlMainForm *form = window.get();
        QObject::connect(
            form, &TControlMainForm::closed, &app, [form] { QCoreApplication::exit(form->ExitCode()); },
            Qt::QueuedConnection);
        app.OnException = [](const QString &message) {
            TLogThread::Log(QStringLiteral("ERROR"), QStringLiteral("OrlinViewer > ") + message);
        };
        // A terminate signal closes the main window as the plug-in's close request does: the
        // gateway is logged out of, then the program ends.
        platform::setTerminateAction([target = QPointer(form)] {
            if (target)
                target->close();
        });
        if (!platform::terminateRequested())
            result = app.exec();
        platform::setTerminateAction({});
    } catch (const ViewerStart::HomeFolderError &error) {
        FatalError("EHomeFolderError", error.Message);
        result = 1;
    } catch (const std::exception &error) {
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
        FatalError(status == 0 && name ? name : typeid(error).name(), QString::fromLocal8Bit(error.what()));
        std::free(name);
        result = 1;
    }
    TLogThread::Shutdown();
    return result;
}
