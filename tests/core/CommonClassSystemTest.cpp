/*
 * Checks what TCommonClass reports about the computer it runs on: the system information block,
 * processors, memory and platform flags. The values differ between machines, so the tests compare
 * line prefixes, relations between numbers and the refusal of impossible processor indexes instead
 * of fixed texts.
 */
#include "core/CommonClass.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(CommonClassSystem, SystemInformationBlock)
{
    const QStringList lines = TCommonClass::GetSystemInfoToString().split(QStringLiteral("\r\n"));
    const QStringList prefixes = {
        QStringLiteral("ComputerName: "),
        QStringLiteral("CurrentUserName: "),
        QStringLiteral("CurrentLocale: "),
        QStringLiteral("SystemDefaultLangID: "),
        QStringLiteral("GetSystemDefaultLang: "),
        QStringLiteral("OS: "),
        QStringLiteral("IP: "),
        QStringLiteral("IEVersion: "),
        QStringLiteral("Memory: "),
        QStringLiteral("CPU:"),
    };
    // Fatal on purpose: the lines are indexed below, which needs all ten to be there.
    ASSERT_EQ(lines.size(), prefixes.size());
    for (int i = 0; i < prefixes.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(prefixes[i])) << lines[i].toStdString();
    // "CurrentUserName: " is 17 characters long, so the rest is the name; it belongs to the
    // effective user, not to an environment variable.
    EXPECT_EQ(lines[1].mid(17), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name));
    EXPECT_GT(lines[8].mid(8).toULongLong(), 0u);
}

TEST(CommonClassSystem, ProcessorsAndMemory)
{
    QString name, identifier, vendor;
    ASSERT_TRUE(TCommonClass::GetCPUInfo(0, name, identifier, vendor));
    EXPECT_FALSE(identifier.isEmpty());
    EXPECT_FALSE(TCommonClass::GetCPUInfo(100000, name, identifier, vendor));
    EXPECT_FALSE(TCommonClass::GetCPUInfo(-1, name, identifier, vendor));

    TCommonClass::TMemoryStatus memory;
    TCommonClass::GetMemoryStatus(memory);
    EXPECT_GT(memory.TotalPhys, 0u);
    EXPECT_LE(memory.AvailPhys, memory.TotalPhys);
    // The page file total includes physical memory, so it can equal it without swap but never be
    // smaller.
    EXPECT_GE(memory.TotalPageFile, memory.TotalPhys);
    EXPECT_TRUE(TCommonClass::IsWin2000OrLater() && TCommonClass::IsVistaOrLater());
    EXPECT_TRUE(TCommonClass::IsWinsockReady());
}

} // namespace
