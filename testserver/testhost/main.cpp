// orlin-testhost: stands in for the outside remote-control host program in local runs and tests.
// Started as the plug-in starts that program:
//   orlin-testhost ORLINREMOTE <real name> <gateway address> <port> <user name>
// it logs in to the gateway under the real name, offers this desktop (the X11 display when there
// is one, else a fixed picture), and logs out and ends on message 2028 from another program, or on
// one TERM, INT or HUP: the viewers hear that the host is gone.
//
// Installed as the outside remote-support programs (runRemoteServer, runRemoteViewer) it takes
// their command line, "-Run <session code> 4 0": as runRemoteServer it offers this desktop under
// the session code on the gateway of the site settings; as runRemoteViewer it becomes OrlinViewer
// (the program beside its own file) looking for the host of that session code.
#include "core/ProgramApplication.h"
#include "core/SiteSettings.h"
#include "platform/FileSizeSignal.h"
#include "platform/TerminateSignals.h"
#include "platform/ThreadsAtExit.h"
#include "testserver/RemoteSupportStandIn.h"
#include "testserver/TestHostProgram.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Replaces this process with OrlinViewer; returns only when that failed.
int RunViewer(const QStringList &arguments)
{
    const QString viewer = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
                               .dir()
                               .filePath(QStringLiteral("OrlinViewer"));
    std::vector<QByteArray> bytes{QFile::encodeName(viewer)};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "orlin-testhost: cannot start %s\n", qPrintable(viewer));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    platform::finishRunningThreadsAtExit();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    namespace StandIn = testserver::RemoteSupportStandIn;
    const std::optional<QString> sessionCode = StandIn::SessionCode(arguments);
    // A wrong command line ends at once, without a window.
    std::optional<testserver::THostMainForm::CommandLine> line = testserver::THostMainForm::Parse(arguments);
    if (!line && !sessionCode)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orlin-testhost"));
    platform::installTerminateSignals();

    testserver::RemoteTestHost::Options options;
    try {
        const SiteSettings &site = SiteSettings::loadProcessSettings(TProgramApplication::SiteSettingsPath());
        options.Cipher = GateCipherSettings::FromSite(site);
        if (sessionCode) {
            const QStringList remote =
                StandIn::RemoteArguments(*sessionCode, site.value(QStringLiteral("RemoteRelayAddress")));
            if (StandIn::IsViewerSide(QString::fromLocal8Bit(argv[0])))
                return RunViewer(remote);
            line = testserver::THostMainForm::Parse(remote);
            if (!line)
                return 2;
        }
    } catch (const SiteSettingsError &e) {
        std::fprintf(stderr, "orlin-testhost: %s\n", e.what());
        return 1;
    }
    options.Address = line->Address;
    options.Port = line->Port;
    options.User = line->User;
    options.RealName = line->RealName;
    options.Inbox = QDir::temp().filePath(QStringLiteral("orlin-testhost-inbox"));
    QDir().mkpath(options.Inbox);
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        options.DesktopScreen = testserver::RemoteTestHost::Screen::X11;
    testserver::THostMainForm form(options);
    // Ending logs out of the gateway, as message 2028 does; a process gone without it would stay
    // logged in there, its last picture on the viewers' screens.
    platform::setTerminateAction([&form] { form.btnLogoutClick(); });
    form.show();
    const int result = platform::terminateRequested() ? 0 : app.exec();
    platform::setTerminateAction({});
    return result;
}
