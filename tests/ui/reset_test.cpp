// ResetAll, the fixtures' reset: what a test left behind in a module is gone after it.
#include <gtest/gtest.h>

#include "editor/cardopts.h"
#include "platform/machine/machine.h"
#include "platform/memory.h"
#include "platform/support.h"
#include "platform/support_faults.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "support/libwriter.h"
#include "support/reset.h"
#include "support/tempdir.h"
#include "ui/colors.h"
#include "ui/misc.h"
#include "updater/kvt_updt.h"

namespace {

// Changes state in the resource library, machine, colour, fault-planning, editor and updater
// modules, then checks that one ResetAll puts it back. The first call gives a known start, from
// which the default colour is taken.
TEST(ResetAll, PutsBackWhatATestLeftBehind) {
  TempDir dir;
  WriteFileBytes("KVT.RLB", BuildLibrary({{"CARD", 1, Fill(28, 1)}}));
  ResetAll();
  const ColorPair defaultForm = ColorSetting(ColorKey::kFormForeColor);

  ASSERT_GT(LoadResFile("KVT.RLB"), 0);
  // The failed load comes second, so that an open library and an error are both there to be
  // cleared.
  EXPECT_EQ(LoadResFile("missing.rlb"), BAD_PATH);
  ASSERT_EQ(MachineConfigure("[aspi]\n", "reset.ini"), "");
  Misc().programPath = "/somewhere/kvt_cfg";
  // One more than the default, so the change shows whatever the default is.
  ColorSetting(ColorKey::kFormForeColor).value[0] = static_cast<int16_t>(defaultForm.value[0] + 1);
  FileFaultsPlan({FileCall::Open, 1, FaultMode::Fail, true});
  MemFaultsPlan(1, true);
  Editor().libraryPath = "./KVT.RLB";
  Editor().exitStatus = 3;
  g_updt.verbose = 1;
  g_updt.newPath = "new/KVT.RLB";

  ResetAll();
  EXPECT_EQ(CurResFile(), 0) << "the library was closed";
  EXPECT_EQ(ResError(), 0);
  EXPECT_FALSE(MachineAspiInstalled());
  EXPECT_EQ(Misc().programPath, "");
  EXPECT_EQ(ColorSetting(ColorKey::kFormForeColor).value[0], defaultForm.value[0]);
  EXPECT_EQ(FileCallCount(FileCall::Open), 0);
  EXPECT_EQ(Editor().libraryPath, "");
  EXPECT_EQ(Editor().exitStatus, EditorState{}.exitStatus);
  EXPECT_EQ(g_updt.verbose, 0);
  EXPECT_EQ(g_updt.newPath, "");
  int handle = -1;
  // A plan left over would fail the first open or allocation, so making one of each is the test.
  EXPECT_EQ(FileOpen("KVT.RLB", kOpenRead, &handle), 0) << "no file fault is planned";
  FileClose(handle);
  void* block = MemAlloc(8);
  EXPECT_NE(block, nullptr) << "no memory fault is planned";
  MemFree(block);
  // Leaves nothing behind for the next test in this process.
  ResetAll();
}

}  // namespace
