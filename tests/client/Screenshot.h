#pragma once
// Pictures of windows for a person to look at: with ORLIN_SCREENSHOT_DIR naming a folder (best
// under Xvfb with QT_QPA_PLATFORM=xcb) the widget is saved there as a PNG; otherwise nothing.

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

inline void SaveScreenshot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORLIN_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QTest::qWait(300); // let a real display server paint first
    EXPECT_TRUE(widget.grab().save(QDir(folder).filePath(name))) << name.toStdString();
}
