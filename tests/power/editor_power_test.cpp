// A power loss at any moment of the save that kvt_cfg's Ok makes leaves the old library or the
// new one at its path, and the next Ok puts everything right (power/saves.h).
#include <gtest/gtest.h>

#include <cstdio>

#include "editor/editor_fixture.h"
#include "power/saves.h"
#include "support/libwriter.h"

namespace {

// The editor's Ok: the RBX panel's address changed, the card left as it is, the library saved.
// Every run starts the editor afresh on the library in its directory.
class EditorPowerLoss : public EditorTest {
 protected:
  // A fresh editor on the library in the directory, its dialog shown.
  void StartAfresh() {
    TearDown();
    SetUp();
    Start();
  }
  int OkOnRbx() {
    if (Ended()) return -1;
    Choose("cboList1", 0);
    PressOk("n");
    return Ended() ? 0 : -1;
  }
};

TEST_F(EditorPowerLoss, EveryStateOkCanLeaveHoldsTheOldOrTheNewLibrary) {
  const SaveCase c{"kvt_cfg Ok",
                   [] {
                     return DiskState{{kLib, BuildLibrary(StandardLibrary(10))}};
                   },
                   [this] { return OkOnRbx(); }, [this] { StartAfresh(); }};
  Recorded r;
  Record(c, &r);
  ASSERT_FALSE(HasFatalFailure());
  RecordProperty("crash_states", static_cast<int>(ExpectEveryCrashStateRight(c, r)));
}

}  // namespace
