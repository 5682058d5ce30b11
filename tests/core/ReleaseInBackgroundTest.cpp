#include "core/ReleaseInBackground.h"

#include <QList>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Counts where its copies end: on the test's thread or on another.
struct Tracked
{
    static inline std::atomic<int> HereCount{0}, ElsewhereCount{0};
    static inline QThread *Here = nullptr;
    bool Live = true;

    Tracked() = default;
    Tracked(const Tracked &) = default;
    Tracked(Tracked &&other) noexcept { other.Live = false; }
    ~Tracked()
    {
        if (Live)
            ++(QThread::currentThread() == Here ? HereCount : ElsewhereCount);
    }
};

} // namespace

TEST(ReleaseInBackground, ALongListIsFreedOnAWorkerAndAShortOneAtOnce)
{
    Tracked::Here = QThread::currentThread();
    struct Case
    {
        qsizetype size;
        int expectedHere, expectedElsewhere;
    } cases[] = {{9999, 9999, 0}, {10000, 0, 10000}, {200000, 0, 200000}};
    for (const Case &c : cases) {
        Tracked::HereCount = 0;
        Tracked::ElsewhereCount = 0;
        {
            QList<Tracked> list(c.size);
            ReleaseInBackground(std::move(list));
            EXPECT_TRUE(list.isEmpty()) << c.size; // taken, not copied
        }
        // A short list is gone on return; a long one once the worker has run.
        if (c.expectedElsewhere == 0)
            EXPECT_EQ(Tracked::HereCount.load(), c.expectedHere) << c.size;
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(Tracked::HereCount.load(), c.expectedHere) << c.size;
        EXPECT_EQ(Tracked::ElsewhereCount.load(), c.expectedElsewhere) << c.size;
    }
}
