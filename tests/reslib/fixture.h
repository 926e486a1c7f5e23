// Shared set-up of the resource library tests: a private directory, library state reset
// before and after, and fault plans cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/support.h"
#include "platform/support_faults.h"
#include "reslib/ldrfile.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"
#include "reslib/restrctd.h"
#include "reslib/saveresf.h"
#include "support/libwriter.h"
#include "support/reset.h"
#include "support/tempdir.h"

class ResLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    live_ = MemLiveBlocks();
  }
  void TearDown() override {
    ResetAll();
    EXPECT_EQ(MemLiveBlocks(), live_) << "blocks leaked";
  }
  // Writes a fixture library and returns its path.
  std::string Write(const std::string& name, const std::vector<FixtureRes>& resources,
                    Layout layout = Layout::AsSaved) {
    WriteFileBytes(name, BuildLibrary(resources, layout).bytes);
    return name;
  }

  TempDir dir;
  long live_ = 0;
};

inline Bytes DataOf(const char* type, int16_t id) {
  ResEntry e;
  if (GetResInfo(type, id, &e) != 0) return {};
  const uint8_t* p = LoadRes(type, id, nullptr);
  if (p == nullptr) return {};
  return Bytes(p, p + e.size);
}
