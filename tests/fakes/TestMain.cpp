// One main for every test executable: a QApplication exists so that widgets, timers and
// queued calls work in tests (offscreen platform, set by CTest).
#include "platform/ThreadsAtExit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // The programs' own end: threads Qt ends late finish before its library clean-up.
    platform::finishRunningThreadsAtExit();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests that read files of the repository find it through this variable.
    if (qEnvironmentVariableIsEmpty("ORLIN_SOURCE_DIR"))
        qputenv("ORLIN_SOURCE_DIR", ORLIN_SOURCE_DIR_DEFAULT);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
