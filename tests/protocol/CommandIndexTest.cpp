// The command index must find exactly what a walk over the table finds: the first entry of a
// name, and nothing for a line that no entry names, however the names crowd its slots.
#include "protocol/CommandIndex.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

int Walk(const TProtocols &table, QByteArrayView line)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (line.size() >= 3 && std::memcmp(line.data(), table[i].Command, 3) == 0)
            return int(i);
    return -1;
}

TEST(CommandIndex, FindsWhatAWalkOverTheTableFinds)
{
    TProtocols table;
    for (int i = 0; i < 120; ++i) // more names than the first size of the index holds
        table.push_back({{char('A' + i % 26), char('A' + i / 26), 'X', '\0'}, i % 5});
    table.push_back({"INF", 2});
    table.push_back({"AAX", 9}); // a second entry of a name: the first one counts
    const TCommandIndex index(table);
    QByteArrayList lines{"INF TST", "AAX 1", "ZDX", "BEX\r\n", "AB", "", "ABX", "QQQ 1", "inf x", "AAY"};
    for (const TProtocol &entry : table)
        lines << QByteArray(entry.Command) + " field";
    for (const QByteArray &line : lines)
        EXPECT_EQ(index.Find(line), Walk(table, line)) << line.constData();
    EXPECT_EQ(TCommandIndex(TProtocols{}).Find("INF x"), -1);
}

} // namespace
