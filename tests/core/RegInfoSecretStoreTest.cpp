// The desktop secret store waits for its answers without running the caller's event loop.
#include "core/RegInfoSecretStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(DesktopSecretStore, CallsRunNoEventsOfTheCallerWhileTheyWait)
{
    const auto store = CreateDesktopSecretStore(300);
    int ranMeanwhile = 0;
    QObject context;
    // Whatever answers the desktop gives here (none, an error, a store), no event posted before
    // the calls may run during them: a command of another program must not land in a logout.
    QMetaObject::invokeMethod(
        &context, [&ranMeanwhile] { ++ranMeanwhile; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &context, [&ranMeanwhile] { ++ranMeanwhile; });
    QElapsedTimer timer;
    timer.start();
    store->Available();
    store->Read(QStringLiteral("probe"));
    store->Write(QStringLiteral("probe"), QStringLiteral("x"));
    store->Remove(QStringLiteral("probe"));
    EXPECT_EQ(ranMeanwhile, 0);
    EXPECT_LT(timer.elapsed(), 4 * 300 + 500) << "each call waits at most its time limit";
    QCoreApplication::processEvents();
    EXPECT_EQ(ranMeanwhile, 2);
}

} // namespace
