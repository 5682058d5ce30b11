#pragma once
// One case of this test program run again in a process of its own on a desktop of a given kind:
// offscreen screens of given sizes and resolutions, with Qt's scaling or a larger font. Qt reads
// both only when the application starts, so a test of them cannot change its own process.
// The case to run is a disabled one (DISABLED_ before its name); it checks Running() and
// skips when run by hand.

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

struct Desktop
{
    struct Screen
    {
        QSize size{1280, 900}; // device pixels
        int dpi = 96;          // its logical resolution
    };
    // Side by side, left to right; the first is the primary one.
    std::vector<Screen> screens{Screen()};
    QByteArray scale; // QT_SCALE_FACTOR; empty: none
    // QT_FONT_DPI for every screen (scaling off, as a person sets a larger font); 0: none.
    int fontDpi = 0;
};

namespace DesktopProcess {

inline const char *Marker = "ORLIN_DESKTOP_CASE";

// Whether this process is the one a test started for the case.
inline bool Running()
{
    return !qEnvironmentVariableIsEmpty(Marker);
}

// Whether window is shown wholly inside the primary screen's work area, caption and all.
inline ::testing::AssertionResult InsideWorkArea(const QWidget *window)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!window || !window->isVisible())
        return ::testing::AssertionFailure() << "not shown";
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window->metaObject()->className() << " at " << frame.x() << "," << frame.y()
                                         << " " << frame.width() << "x" << frame.height() << " outside " << area.width()
                                         << "x" << area.height();
}

// Runs Suite.DISABLED_Case of this program on desktop; passes when the case passed there.
inline ::testing::AssertionResult RunCase(const char *suiteAndCase, const Desktop &desktop)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "no room for the screen's settings";
    QByteArray screens;
    int left = 0;
    for (const Desktop::Screen &screen : desktop.screens) {
        screens += QStringLiteral(R"(%1{"name": "Screen%2", "x": %3, "y": 0, "width": %4, "height": %5,)"
                                  R"( "logicalDpi": %6, "logicalBaseDpi": 96, "dpr": 1})")
                       .arg(screens.isEmpty() ? QString() : QStringLiteral(", "))
                       .arg(left)
                       .arg(left)
                       .arg(screen.size.width())
                       .arg(screen.size.height())
                       .arg(screen.dpi)
                       .toUtf8();
        left += screen.size.width();
    }
    file.write("{\"screens\": [" + screens + "]}");
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QString::fromLatin1(Marker), QStringLiteral("1"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_FONT_DPI"));
    if (!desktop.scale.isEmpty())
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(desktop.scale));
    if (desktop.fontDpi > 0)
        env.insert(QStringLiteral("QT_FONT_DPI"), QString::number(desktop.fontDpi));
    if (desktop.fontDpi > 0 || desktop.screens.size() > 1) {
        // Fonts follow each screen's resolution only without scaling.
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
