// orlin-testserver: plays servers of the messenger for local runs. With --login it plays the
// dispatch and session servers of the login road from a user data file; otherwise it plays one
// scripted server. Its remote-control gateway lets any user name log in, and with --remote-host
// the remote-control host program logs in to it under the given real name.
#include "core/SiteSettings.h"
#include "platform/FileSizeSignal.h"
#include "platform/TerminateSignals.h"
#include "platform/ThreadsAtExit.h"
#include "testserver/FileServer.h"
#include "testserver/LoginService.h"
#include "testserver/MessageServer.h"
#include "testserver/OrganisationFiles.h"
#include "testserver/RemoteGateway.h"
#include "testserver/RemoteGatewayPortal.h"
#include "testserver/ScriptedServer.h"
#include "testserver/TestHostProgram.h"
#include "testserver/TfsServer.h"
#include "testserver/UdpRouter.h"
#include "testserver/UserDirectory.h"
#include "testserver/WebServer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Login and password lines are shown by their word only.
void PrintLine(const char *prefix, const QByteArray &line)
{
    // The first three bytes are taken as the command word. "LGN kim pw" is printed as "LGN ...",
    // while a line with a word not listed here is printed whole.
    const QByteArray word = line.left(3);
    const bool secret = word == "LGN" || word == "CON" || word == "CPW" || word == "MKF";
    std::printf("%s%s\n", prefix, secret ? (word + " ...").constData() : line.constData());
    // Output to a pipe or file is buffered in blocks; flushing shows each line while the server is
    // still running.
    std::fflush(stdout);
}

// The gateway's portal, and with --remote-host the host program logged in to it.
struct GatewayPortal
{
    // The gateway is taken by reference and must outlive this object, so both callers declare it
    // first. The host is declared after the portal and is therefore destroyed before it.
    GatewayPortal(testserver::RemoteGateway &gateway, const QCommandLineParser &parser, const QString &address)
        : portal(gateway)
    {
        // Set before the host is created, so the rule is in place when the host's user name comes
        // in.
        portal.AcceptNewUsers = true;
        const QString realName = parser.value(QStringLiteral("remote-host"));
        // Without a real name the portal runs alone and host stays null.
        if (realName.isEmpty())
            return;
        testserver::RemoteTestHost::Options options;
        options.Address = address;
        // The same address and port that RunLogin and RunGateway give their gateway; change them
        // together or the host knocks at the wrong place.
        options.Port = testserver::RemoteGateway::DefaultPort;
        options.User = parser.value(QStringLiteral("host-user"));
        options.RealName = realName;
        // Reads the settings of the process, so LoadSiteSettings must have succeeded before this
        // runs.
        options.Cipher = GateCipherSettings::FromSite(SiteSettings::process());
        options.Inbox = QDir(parser.value(QStringLiteral("files"))).filePath(QStringLiteral("host-inbox"));
        QDir().mkpath(options.Inbox);
        // The platform name is known because MakeApplication builds a QApplication when
        // --remote-host is given. On platforms other than xcb the option keeps its default.
        if (QGuiApplication::platformName() == QStringLiteral("xcb"))
            options.DesktopScreen = testserver::RemoteTestHost::Screen::X11;
        host = std::make_unique<testserver::THostMainForm>(options);
        host->show();
    }
    testserver::RemoteGatewayPortal portal;
    std::unique_ptr<testserver::THostMainForm> host;
};

// Starts the servers one after the other and returns at the first that cannot listen. They are
// locals, so they live until the event loop ends and are then destroyed in reverse order. The
// result is 1 for a failed load or listen, 2 for a bad option value, otherwise that of the event
// loop.
int RunLogin(QCoreApplication &app, const QCommandLineParser &parser, const QString &address)
{
    testserver::UserDirectory directory;
    QString error;
    if (!directory.Load(parser.value(QStringLiteral("users")), &error)) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(error));
        return 1;
    }
    bool ok = false;
    const int orgSize = parser.value(QStringLiteral("org-size")).toInt(&ok);
    // Zero is allowed and asks for no generated members. Text such as "abc" fails through ok, as
    // toInt returns 0 for it too.
    if (!ok || orgSize < 0 || orgSize > 1000000) {
        std::fprintf(stderr, "orlin-testserver: bad organisation size\n");
        return 2;
    }
    // Done before the servers and the published files are built from the directory, so they start
    // from the full organisation.
    directory.GenerateOrganisation(orgSize);
    testserver::LoginService::Options options;
    options.Address = address;
    const SiteSettings &site = SiteSettings::process();
    // The login service and the message server are given this same text.
    options.IdentificationText = site.identificationText();
    const SiteAccount webAccount = site.webServerAccount();
    const SiteAccount fileAccount = site.fileServerAccount();
    testserver::LoginService service(directory, options);
    if (!service.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(service.Error()));
        return 1;
    }
    // The letter tells which of the two login servers received the line: 'D' prints "DS< ",
    // anything else "SS< ".
    QObject::connect(&service, &testserver::LoginService::lineReceived,
                     [](char server, const QByteArray &line) { PrintLine(server == 'D' ? "DS< " : "SS< ", line); });
    testserver::MessageServer messages(directory,
                                       {address, testserver::MessageServer::DefaultPort, options.IdentificationText});
    if (!messages.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(messages.Error()));
        return 1;
    }
    QObject::connect(&messages, &testserver::MessageServer::lineReceived,
                     [](const QByteArray &line) { PrintLine("MS< ", line); });
    // Joins the two servers: the login service asks the message server for the notes waiting for a
    // user. The lambda holds a reference, valid throughout the event loop because messages lives
    // in this function.
    service.SetWaitingNotes(
        [&messages](const QString &uid, const QByteArray &kind) { return messages.WaitingNotes(uid, kind); });
    testserver::WebServer web({address, testserver::WebServer::DefaultPort});
    // The account, the organisation files and the folders are all set before Listen, so the first
    // request already meets the complete server.
    web.SetAccount(webAccount.User, webAccount.Password);
    testserver::OrganisationFiles::Publish(web, directory);
    // The history back-ups the file server keeps, under the service INI's "History" address.
    web.ServeFolder(QStringLiteral("/orlin/history/"),
                    QDir(parser.value(QStringLiteral("files"))).filePath(QStringLiteral("history")));
    // A note's attachment is "<Attach address><stored path>", the stored path being where the file
    // server put it below its root ("attach/kim_...enc1").
    web.ServeFolder(QStringLiteral("/orlin/attach/"), parser.value(QStringLiteral("files")));
    if (!web.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(web.Error()));
        return 1;
    }
    // Stores into the same folder that the web server hands out above. An upload stored as
    // "attach/x.enc1" below this root is thus fetched from "/orlin/attach/attach/x.enc1".
    testserver::FileServer files({address, testserver::FileServer::DefaultPort, parser.value(QStringLiteral("files")),
                                  fileAccount.User, fileAccount.Password});
    if (!files.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(files.Error()));
        return 1;
    }
    // The TFS server of other organisations' files: nothing is stored there in a local run.
    testserver::TfsServer tfs(address);
    // Takes the web server's account, not the file server's.
    tfs.SetAccount(webAccount.User, webAccount.Password);
    if (!tfs.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(tfs.Error()));
        return 1;
    }
    // The router of the UDP call paths.
    testserver::UdpRouter router(address);
    if (!router.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(router.Error()));
        return 1;
    }
    // The remote-control gateway the viewer logs in to.
    testserver::RemoteGateway gateway({address, testserver::RemoteGateway::DefaultPort});
    if (!gateway.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(gateway.Error()));
        return 1;
    }
    // Comes after the gateway is listening, because with --remote-host the host program is a
    // client of it.
    GatewayPortal portal(gateway, parser, address);
    return app.exec();
}

// The gateway part of RunLogin on its own, with no user directory or other servers. The portal is
// again created after Listen and destroyed before the gateway.
int RunGateway(QCoreApplication &app, const QCommandLineParser &parser, const QString &address)
{
    testserver::RemoteGateway gateway({address, testserver::RemoteGateway::DefaultPort});
    if (!gateway.Listen()) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(gateway.Error()));
        return 1;
    }
    GatewayPortal portal(gateway, parser, address);
    return app.exec();
}

// The run's one settings file, read before any server listens: the login road's texts and the
// gateway's keys come from it. A file a person got wrong is named with its line, never aborts.
bool LoadSiteSettings(const QString &path)
{
    // Loading and the check for the two gateway keys share one try block, so a missing key is
    // reported in the same way as an unreadable file. Other exception types pass through.
    try {
        SiteSettings::loadProcessSettings(path).require({"RemoteGateSecureKey", "RemoteGateControlAddends"});
        return true;
    } catch (const SiteSettingsError &e) {
        std::fprintf(stderr, "orlin-testserver: %s\n", e.what());
        return false;
    }
}

// The host program needs windows: with a display they show, without one they stay off screen.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char **argv)
{
    // The arguments are searched by hand because the kind of application must be settled before
    // the parser can process them. Comparing 13 characters, the length of "--remote-host", also
    // catches "--remote-host=Kim".
    bool windows = false;
    for (int i = 1; i < argc; ++i)
        windows |= std::strncmp(argv[i], "--remote-host", 13) == 0;
    // Runs without the host program need no window system and get the plain console application.
    if (!windows)
        return std::make_unique<QCoreApplication>(argc, argv);
    // Applied when all three variables are empty, so a platform chosen by the user or a present
    // display wins. It must be set before QApplication is constructed, which is when the platform
    // is picked.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    // The gateway keeps running after the host logged out and closed its window.
    app->setQuitOnLastWindowClosed(false);
    return app;
}

} // namespace

// Picks one of three roles: the login servers, the gateway alone, or the scripted server. Each
// role ends by running the event loop, and its result becomes the exit code.
int main(int argc, char **argv)
{
    platform::ignoreFileSizeSignal();
    platform::finishRunningThreadsAtExit();
    // Created ahead of the servers and so destroyed after them, as Qt's sockets and timers need a
    // living application. Qt also keeps a reference to argc, which is why MakeApplication takes it
    // by reference.
    const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
    QCoreApplication &app = *application;
    // TERM, INT and HUP leave the event loop: the servers close in order and the run's files go.
    platform::installTerminateSignals();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in messenger server for tests and local runs."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // Read for the scripted server alone; the other roles listen on their fixed default ports.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                  QStringLiteral("6931"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Accept connections but never greet."));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"), QStringLiteral("Greet but never confirm VRF."));
    // May be given several times; the lines are sent in the order of the command line.
    const QCommandLineOption send(QStringLiteral("send"), QStringLiteral("A command line to send after VRF 10."),
                                  QStringLiteral("line"));
    const QCommandLineOption login(
        QStringLiteral("login"),
        QStringLiteral(
            "Play the dispatch (6930), session (6931), message (6932), file (6934), web (6935) and "
            "remote-control gateway (7004) servers."));
    // The macro must expand to a string literal, since it is joined to the file name at compile
    // time.
    const QCommandLineOption users(QStringLiteral("users"), QStringLiteral("User data file of --login."),
                                   QStringLiteral("file"), QStringLiteral(ORLIN_TESTSERVER_DATA "/demo-users.json"));
    const QCommandLineOption orgSize(QStringLiteral("org-size"),
                                     QStringLiteral("Members to generate in the organisation (--login)."),
                                     QStringLiteral("count"), QStringLiteral("200"));
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("Site settings file (--login, --gateway, --remote-host)."),
                                  QStringLiteral("file"), QStringLiteral(ORLIN_SITE_SETTINGS));
    const QCommandLineOption files(
        QStringLiteral("files"), QStringLiteral("Folder the file server (6934) stores uploads in (--login)."),
        QStringLiteral("folder"), QDir::temp().filePath(QStringLiteral("orlin-testserver-files")));
    const QCommandLineOption gateway(QStringLiteral("gateway"),
                                     QStringLiteral("Play the remote-control gateway (7004) alone."));
    const QCommandLineOption remoteHost(
        QStringLiteral("remote-host"),
        QStringLiteral("With the gateway (--login or --gateway), play the remote-control host program logged in "
                       "under this real name."),
        QStringLiteral("real name"));
    const QCommandLineOption hostUser(QStringLiteral("host-user"),
                                      QStringLiteral("User name of the --remote-host at the gateway."),
                                      QStringLiteral("name"), QStringLiteral("orlinhost"));
    parser.addOptions({listen, port, silent, noVerify, send, login, users, orgSize, site, files, gateway, remoteHost,
                       hostUser});
    // Prints a message and exits the process by itself on --help or an unknown option, so the code
    // below sees valid option names.
    parser.process(app);

    const bool servesLogin = parser.isSet(login);
    // Giving --remote-host is enough to ask for the gateway, as the host program needs one to log
    // in to.
    const bool servesGateway = parser.isSet(gateway) || parser.isSet(remoteHost);
    // The scripted server uses no site settings, so it starts without a settings file.
    if ((servesLogin || servesGateway) && !LoadSiteSettings(parser.value(site)))
        return 1;
    // Tested before the gateway, because RunLogin starts a gateway as well; --login together with
    // --gateway still runs every server.
    if (servesLogin)
        return RunLogin(app, parser, parser.value(listen));
    if (servesGateway)
        return RunGateway(app, parser, parser.value(listen));

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The range is checked before the cast to 16 bits, where 70000 would silently become port
    // 4464. Port 0 is refused too, since the system would then choose a port the caller does not
    // know.
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "orlin-testserver: bad port\n");
        return 2;
    }
    testserver::ScriptedServer server;
    testserver::ScriptedServer::Script script;
    // Both options switch something off, hence the negation: with neither given, the server greets
    // and confirms.
    script.Greet = !parser.isSet(silent);
    script.AnswerVerify = !parser.isSet(noVerify);
    for (const QString &line : parser.values(send))
        script.AfterVerify.append(line.toUtf8());
    // The script is handed over before Listen, so the first client already meets it.
    server.SetScript(script);
    if (!server.Listen(parser.value(listen), quint16(portNumber))) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(server.Error()));
        return 1;
    }
    // One server means one source of lines, so no prefix is needed.
    QObject::connect(&server, &testserver::ScriptedServer::lineReceived,
                     [](const QByteArray &line) { PrintLine("", line); });
    return app.exec();
}
