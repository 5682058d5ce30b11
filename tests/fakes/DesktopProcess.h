#pragma once
// One case of this test program run again in a process of its own on a desktop of a given kind:
// an offscreen screen of a given size, with Qt's scaling or a larger font resolution. Qt reads
// both only when the application starts, so a test of them cannot change its own process.
// The case to run is a disabled one (DISABLED_ before its name); it checks Running() and
// skips when run by hand.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct Desktop
{
    QSize screen{1280, 900}; // device pixels
    QByteArray scale;        // QT_SCALE_FACTOR; empty: none
    int fontDpi = 96;        // the screen's logical resolution
};

namespace DesktopProcess {

inline const char *Marker = "ORLIN_DESKTOP_CASE";

// Whether this process is the one a test started for the case.
inline bool Running()
{
    return !qEnvironmentVariableIsEmpty(Marker);
}

// Runs Suite.DISABLED_Case of this program on desktop; passes when the case passed there.
inline ::testing::AssertionResult RunCase(const char *suiteAndCase, const Desktop &desktop)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "no room for the screen's settings";
    file.write(QStringLiteral(R"({"screens": [{"name": "Screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                              R"( "logicalDpi": %3, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(desktop.screen.width())
                   .arg(desktop.screen.height())
                   .arg(desktop.fontDpi)
                   .toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(Marker), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_FONT_DPI"));
    if (!desktop.scale.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(desktop.scale));
    if (desktop.fontDpi != 96) {
        // A larger desktop font without scaling, as a person sets it.
        env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(desktop.fontDpi));
        env.insert(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"), QStringLiteral("0"));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QString name = QString::fromLatin1(suiteAndCase);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + name, QStringLiteral("--gtest_also_run_disabled_tests")});
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(5000);
        return ::testing::AssertionFailure() << name.toStdString() << " did not end";
    }
    const QByteArray output = program.readAll();
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0 ||
        !output.contains("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << output.constData();
    return ::testing::AssertionSuccess();
}

} // namespace DesktopProcess
