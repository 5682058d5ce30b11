// Records built on several threads share their repeated texts: the counts must hold, and a text
// leaves the shared table only when no record keeps it.
#include "core/BuddyInfoRecord.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(BuddyInfoStorage, RecordsOfSeveralThreadsShareTextsSafelyAndPurgeKeepsWhatIsHeld)
{
    const QByteArray unit = "A unit name every member repeats";
    RecordStorage::PurgeSharedTexts();
    const qsizetype before = RecordStorage::PurgeSharedTexts();
    TBuddyInfo kept;
    kept.SetDeptName(unit);

    std::vector<std::vector<TBuddyInfo>> built(4);
    std::vector<std::thread> workers;
    for (auto &records : built)
        workers.emplace_back([&records, &unit, &kept] {
            for (int i = 0; i < 2000; ++i) {
                TBuddyInfo buddy;
                buddy.SetDeptName(unit);
                buddy.SetOrgName("The organisation of everybody " + QByteArray::number(i % 3));
                buddy.SetName("member number " + QByteArray::number(i));
                records.push_back(buddy); // a copy shares the texts
                TBuddyInfo other = kept;  // copies of a record of another thread
                other.SetDeptName("x");
                RecordStorage::PurgeSharedTexts();
            }
        });
    for (std::thread &worker : workers)
        worker.join();
    for (const auto &records : built)
        for (const TBuddyInfo &buddy : records)
            ASSERT_EQ(buddy.DeptName(), unit);
    EXPECT_EQ(RecordStorage::PurgeSharedTexts(), before + 4); // the unit and three organisations
    built.clear();
    EXPECT_EQ(RecordStorage::PurgeSharedTexts(), before + 1);
    EXPECT_EQ(kept.DeptName(), unit);
    kept = TBuddyInfo();
    EXPECT_EQ(RecordStorage::PurgeSharedTexts(), before);
}
