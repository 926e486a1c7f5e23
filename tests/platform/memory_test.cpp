/*
 * Checks the allocator's planned failures and its count of live blocks, measured against the count
 * at the start of each test.
 */
#include "platform/memory.h"

#include <gtest/gtest.h>

TEST(MemoryTest, NthRequestFailsTransientOrPersistent) {
  long live = MemLiveBlocks();
  ResetMemFaults();
  MemFaultsPlan(2);
  void* a = MemAlloc(8);
  EXPECT_NE(a, nullptr);
  // Resizing counts as a request: MemAlloc(8) was the first and this is the second. The plan fails
  // it once, so MemAlloc(0) succeeds again.
  EXPECT_EQ(MemResize(a, 16), nullptr);  // the second request; the block is unchanged
  void* b = MemAlloc(0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(MemLiveBlocks(), live + 2);
  MemFree(a);
  MemFree(b);
  ResetMemFaults();
  MemFaultsPlan(1, true);
  EXPECT_EQ(MemAlloc(1), nullptr);
  EXPECT_EQ(MemAlloc(1), nullptr);
  EXPECT_EQ(MemRequestCount(), 2);
  ResetMemFaults();
  EXPECT_EQ(MemLiveBlocks(), live);
}

TEST(MemoryTest, HeldBlocksAreCountedAcrossAReset) {
  long live = MemLiveBlocks();
  void* held = MemAlloc(4);
  ASSERT_NE(held, nullptr);
  ResetMemFaults();
  EXPECT_EQ(MemLiveBlocks(), live + 1);
  held = MemResize(held, 64);
  ASSERT_NE(held, nullptr);
  ResetMemFaults();
  EXPECT_EQ(MemLiveBlocks(), live + 1);
  MemFree(held);
  EXPECT_EQ(MemLiveBlocks(), live);
}
