/*
 * Checks a table that stores values under 16-bit handles, where zero means no handle. Storage
 * grows by whole blocks, and a removed handle may be given out again.
 */
#include "platform/winsnmp/handle_table.h"

#include <gtest/gtest.h>

#include <set>

using kv::winsnmp::HandleTable;

TEST(HandleTable, HandlesStartAtOneAndGrowInBlocks)
{
    HandleTable<int> table;
    EXPECT_EQ(table.allocated(), 0u);
    EXPECT_EQ(table.add(10), 1);
    EXPECT_EQ(table.add(11), 2);
    EXPECT_EQ(table.used(), 2u);
    EXPECT_EQ(table.allocated(), HandleTable<int>::kBlock);
    for (int i = 0; i < 15; ++i)
        table.add(i);
    // 2 + 15 = 17 entries no longer fit in one block, so a second is added.
    EXPECT_EQ(table.allocated(), 2 * HandleTable<int>::kBlock);
    EXPECT_EQ(table.find(0), nullptr);
    ASSERT_NE(table.find(2), nullptr);
    EXPECT_EQ(*table.find(2), 11);
}

TEST(HandleTable, RemovedHandleIsStaleUntilReused)
{
    HandleTable<int> table;
    const auto first = table.add(1);
    const auto second = table.add(2);
    EXPECT_TRUE(table.remove(first));
    EXPECT_FALSE(table.remove(first));
    EXPECT_EQ(table.find(first), nullptr);
    EXPECT_EQ(table.used(), 1u);
    EXPECT_EQ(*table.find(second), 2);
    // The freed handle is used again before a new number, so an old copy of it would now find the
    // new value.
    EXPECT_EQ(table.add(3), first);
    EXPECT_FALSE(table.remove(9999));
}

TEST(HandleTable, FullTableRefusesWithZero)
{
    HandleTable<char> table;
    std::set<std::uint16_t> handles;
    for (std::size_t i = 0; i < HandleTable<char>::kMaxEntries; ++i)
        handles.insert(table.add('x'));
    EXPECT_EQ(handles.size(), HandleTable<char>::kMaxEntries);
    EXPECT_EQ(handles.count(0), 0u);
    EXPECT_EQ(table.add('y'), 0);
    // All 16-bit values but zero.
    EXPECT_EQ(table.allocated(), 65535u);
    table.remove(500);
    // Only the slot just freed can be given.
    EXPECT_EQ(table.add('z'), 500);
}

TEST(HandleTable, RemoveIfKeepsTheRest)
{
    HandleTable<int> table;
    for (int i = 1; i <= 6; ++i)
        table.add(i);
    // Handles equal values here, so 2, 4 and 6 go.
    table.removeIf([](int value) { return value % 2 == 0; });
    EXPECT_EQ(table.used(), 3u);
    EXPECT_NE(table.find(1), nullptr);
    EXPECT_EQ(table.find(2), nullptr);
}
