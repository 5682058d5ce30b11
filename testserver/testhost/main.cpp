// orlin-testhost: stands in for the outside remote-control host program in local runs and tests.
// Started as the plug-in starts that program:
//   orlin-testhost ORLINREMOTE <real name> <gateway address> <port> <user name>
// it logs in to the gateway under the real name, offers this desktop (the X11 display when there
// is one, else a fixed picture), and logs out and ends on message 2028 from another program.
#include "core/SiteSettings.h"
#include "platform/FileSizeSignal.h"
#include "platform/ThreadsAtExit.h"
#include "testserver/TestHostProgram.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    platform::finishRunningThreadsAtExit();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A wrong command line ends at once, without a window.
    const auto line = testserver::THostMainForm::Parse(arguments);
    if (!line)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orlin-testhost"));

    testserver::RemoteTestHost::Options options;
    options.Address = line->Address;
    options.Port = line->Port;
    options.User = line->User;
    options.RealName = line->RealName;
    try {
        options.Cipher = GateCipherSettings::FromSite(SiteSettings::loadProcessSettings());
    } catch (const SiteSettingsError &e) {
        std::fprintf(stderr, "orlin-testhost: %s\n", e.what());
        return 1;
    }
    options.Inbox = QDir::temp().filePath(QStringLiteral("orlin-testhost-inbox"));
    QDir().mkpath(options.Inbox);
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        options.DesktopScreen = testserver::RemoteTestHost::Screen::X11;
    testserver::THostMainForm form(options);
    form.show();
    return app.exec();
}
