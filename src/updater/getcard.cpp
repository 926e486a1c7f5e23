#include "updater/getcard.h"

#include <cstdio>
#include <cstring>

#include "config/hwprobe.h"
#include "config/records.h"
#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"
#include "updater/kvt_updt.h"

namespace {

// Ends the command: the library is closed without saving anything more.
int16_t Finish(int16_t handle, int16_t result) {
  if (handle > 0) (void)CloseResFile(handle);
  return result;
}

}  // namespace

int16_t getcard(const char* libraryPath) {
  const int16_t handle = LoadResFile(libraryPath);
  ReportNotRegularFile(libraryPath, handle);

  const int16_t id = DetectInterface();
  if (id == kIfNone) return Finish(handle, -1);

  const uint8_t* loaded = LoadResTraced("CARD", kCardResId);
  if (loaded == nullptr) return Finish(handle, -1);

  // The record is handled at its full 28 bytes whatever the stored resource's length: a shorter
  // one is padded with zeros, a longer one is cut (CARD 1 is written back with 28 bytes).
  uint8_t card[kCardSize] = {};
  ResEntry cardInfo;
  if (GetResInfo("CARD", kCardResId, &cardInfo) == 0) {
    std::memcpy(card, loaded, cardInfo.size < kCardSize ? cardInfo.size : kCardSize);
  }

  ResEntry driver;
  const int16_t info = GetResInfo("DRVR", id, &driver);
  if (info != 0) {
    ReportResCode("DRVR", id, info);
    return Finish(handle, -1);
  }
  if (!CardSlotSet(card, kCardSize, 0, static_cast<uint16_t>(id), driver.size))
    return Finish(handle, -1);

  const int16_t changed = ChangeResData("CARD", kCardResId, card, kCardSize);
  if (changed != 0) {
    ReportResCode("CARD", kCardResId, changed);
    return Finish(handle, -1);
  }

  const int16_t saved = SaveResFile(handle);
  if (saved != 0) {
    ReportSaveFailure(libraryPath, handle, saved, ResHostError());
    return Finish(handle, -1);
  }
  g_updt.saved = 1;
  if (g_updt.verbose) {
    const InterfaceInfo* found = FindInterface(static_cast<uint16_t>(id));
    std::printf("Recorded interface %d (%s) with its driver's size, %u bytes, in CARD:%d of %s\n",
                id, found != nullptr ? found->name : "unknown", static_cast<unsigned>(driver.size),
                kCardResId, libraryPath);
  }
  ReportSaveNotes(libraryPath);
  return Finish(handle, 0);
}
