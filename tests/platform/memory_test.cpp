#include "platform/memory.h"

#include <gtest/gtest.h>

TEST(MemoryTest, NthRequestFailsTransientOrPersistent) {
  long live = MemLiveBlocks();
  MemFaultsReset();
  MemFaultsPlan(2);
  void* a = MemAlloc(8);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(MemResize(a, 16), nullptr);  // the second request; the block is unchanged
  void* b = MemAlloc(0);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(MemLiveBlocks(), live + 2);
  MemFree(a);
  MemFree(b);
  MemFaultsReset();
  MemFaultsPlan(1, true);
  EXPECT_EQ(MemAlloc(1), nullptr);
  EXPECT_EQ(MemAlloc(1), nullptr);
  EXPECT_EQ(MemRequestCount(), 2);
  MemFaultsReset();
  EXPECT_EQ(MemLiveBlocks(), live);
}
