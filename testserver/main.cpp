// orlin-testserver: plays a server of the messenger on one address for local runs.
#include "testserver/ScriptedServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in messenger server for tests and local runs."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address to listen on."),
                                    QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
                                  QStringLiteral("6931"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("Accept connections but never greet."));
    const QCommandLineOption noVerify(QStringLiteral("no-verify"), QStringLiteral("Greet but never confirm VRF."));
    const QCommandLineOption send(QStringLiteral("send"), QStringLiteral("A command line to send after VRF 10."),
                                  QStringLiteral("line"));
    parser.addOptions({listen, port, silent, noVerify, send});
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "orlin-testserver: bad port\n");
        return 2;
    }
    testserver::ScriptedServer server;
    testserver::ScriptedServer::Script script;
    script.Greet = !parser.isSet(silent);
    script.AnswerVerify = !parser.isSet(noVerify);
    for (const QString &line : parser.values(send))
        script.AfterVerify.append(line.toUtf8());
    server.SetScript(script);
    if (!server.Listen(parser.value(listen), quint16(portNumber))) {
        std::fprintf(stderr, "orlin-testserver: %s\n", qPrintable(server.Error()));
        return 1;
    }
    QObject::connect(&server, &testserver::ScriptedServer::lineReceived, [](const QByteArray &line) {
        // Login and password lines are shown by their word only.
        const QByteArray word = line.left(3);
        const bool secret = word == "LGN" || word == "CON" || word == "CPW" || word == "MKF";
        std::printf("%s\n", secret ? (word + " ...").constData() : line.constData());
        std::fflush(stdout);
    });
    return app.exec();
}
