#pragma once
// A program of the suite started as a person starts it, in a world of its own: home, settings,
// data, cache and runtime folders inside a temporary folder, the offscreen display, and no
// session bus unless the test gives one. For what only the whole program shows: how it starts
// and how it ends.

#include "fakes/EventLoopWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// What a desktop's log-out (and a closing terminal) sends a program: SIGTERM and, at once, SIGHUP.
// ProgramProcess::EndsOn takes it in place of a signal.
constexpr int kLogOut = -1;

class ProgramProcess
{
public:
    explicit ProgramProcess(const QString &relativePath)
        : path(QCoreApplication::applicationDirPath() + QLatin1Char('/') + relativePath)
    {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = world.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert(QString::fromLatin1(name), folder);
        }
        // An address no bus answers at: nothing of the test machine's session is reached.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + world.filePath("no-bus"));
    }
    ~ProgramProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    void Start(const QStringList &arguments)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(path, arguments);
        process.waitForStarted(30000);
    }
    bool Running() const { return process.state() != QProcess::NotRunning; }

    // Sends signal (or kLogOut's pair) and serves the event loop until the program ended, at most
    // ms. True when it ended on its own (with an exit code) rather than being killed by the signal
    // or left running.
    bool EndsOn(int signal, int ms)
    {
        if (process.state() != QProcess::Running)
            return false;
        if (signal == kLogOut) {
            ::kill(pid_t(process.processId()), SIGTERM);
            ::kill(pid_t(process.processId()), SIGHUP);
        } else {
            ::kill(pid_t(process.processId()), signal);
        }
        if (!WaitUntil([this] { return process.state() == QProcess::NotRunning; }, ms))
            return false;
        return process.exitStatus() == QProcess::NormalExit;
    }

    // What the program wrote, and how it ended.
    QByteArray Output()
    {
        output += process.readAll();
        if (process.state() != QProcess::NotRunning)
            return output;
        return output + (process.exitStatus() == QProcess::NormalExit ? "\n[exit code " : "\n[killed by signal ") +
               QByteArray::number(process.exitCode()) + "]";
    }

    // The program's folder of the environment variable name (XDG_RUNTIME_DIR and so on).
    QString Folder(const char *name) const { return world.filePath(QString::fromLatin1(name)); }

    // Whether a file below the world's folders holds text.
    bool AnyFileHolds(const QByteArray &text) const
    {
        QDirIterator files(world.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
                return true;
        }
        return false;
    }

    int ExitCode() const { return process.exitCode(); }

    const QString path;
    QTemporaryDir world;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess process;

private:
    QByteArray output;
};

// A session bus that takes every connection and never says a word: a bus that hangs.
class SilentSessionBus
{
public:
    explicit SilentSessionBus(const QString &socketPath)
    {
        QLocalServer::removeServer(socketPath);
        server.listen(socketPath);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *connection = server.nextPendingConnection())
                held.emplace_back(connection);
        });
        // A socket file nobody listens on: its bound socket is closed.
        const QByteArray deadPath = QFile::encodeName(socketPath + QStringLiteral("-dead"));
        sockaddr_un name = {};
        name.sun_family = AF_UNIX;
        std::memcpy(name.sun_path, deadPath.constData(), qMin(size_t(deadPath.size()), sizeof name.sun_path - 1));
        const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        deadBound = ::bind(dead, reinterpret_cast<sockaddr *>(&name), sizeof name) == 0;
        ::close(dead);
        deadAddress = QStringLiteral("unix:path=") + QFile::decodeName(deadPath);
    }
    bool Listening() const { return server.isListening() && deadBound; }
    QString Address() const { return QStringLiteral("unix:path=") + server.fullServerName(); }
    // This bus as the second entry of an address, after the dead socket: the bus library passes
    // over the first and connects to the second.
    QString AddressBehindADeadSocket() const { return deadAddress + QLatin1Char(';') + Address(); }

private:
    QLocalServer server;
    std::vector<std::unique_ptr<QLocalSocket>> held;
    bool deadBound = false;
    QString deadAddress;
};

// An X display of the test's own (Xvfb picks a free number). A program on it with the xcb platform
// asks the session bus as on a desktop: for its tray icon and the accessibility bridge.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (!server.canReadLine() && server.waitForReadyRead(20000)) {
        }
        const QByteArray number = server.readLine().trimmed();
        if (!number.isEmpty())
            name = QLatin1Char(':') + QString::fromLatin1(number);
    }
    ~PrivateDisplay()
    {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        server.waitForFinished(5000);
    }
    // Empty when the server did not start.
    QString name;

    void Use(ProgramProcess &program) const
    {
        program.env.insert(QStringLiteral("DISPLAY"), name);
        program.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

private:
    QProcess server;
};
