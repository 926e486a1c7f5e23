/*
 * Fills the caller's work record from the attached screen and remembers a successful start, which
 * KitStarted then reports until ResetKit clears it.
 */
#include "forms/kit.h"

#include "forms/display.h"

namespace {

struct KitState {
  bool started = false;
};
KitState g_kit;

}  // namespace

bool KitStartup(KitWork* work) {
  // A refusal leaves the record as it was.
  if (work == nullptr || AttachedScreen() == nullptr) return false;
  SyncMonochrome();
  work->screenRows = static_cast<int16_t>(ScreenHeight());
  work->screenCols = static_cast<int16_t>(ScreenWidth());
  work->monochrome = ScreenIsMonochrome();
  work->fullScreen = FullScreenAvailable();
  work->started = true;
  g_kit.started = true;
  return true;
}

bool KitStarted() {
  return g_kit.started;
}

void ResetKit() {
  g_kit = KitState{};
}
