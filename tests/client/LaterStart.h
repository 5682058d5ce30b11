#pragma once
// The real program started again beside a window of the test, as a person or another program of
// the session starts it: it finds the running window under the test's folder, hands its command
// line over the local IPC and ends.

#include "MainWindowFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// The program built beside the tests.
inline QString BuiltOrlin()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/Orlin")).canonicalFilePath();
}

// Runs the program with arguments while the event loop serves the running window; its exit code
// (-1 when it did not end by itself) and, in output, what it wrote.
inline int RunLaterStart(const QTemporaryDir &dir, const QStringList &arguments, QByteArray &output)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program looks for the running window where the test's window listens.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(BuiltOrlin(), arguments);
    EXPECT_TRUE(spinUntil([&] { return program.state() == QProcess::NotRunning; }, 60000));
    output = program.readAll();
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}
