// Feeds arbitrary text to the settings reader as TESSEL.INI, on a headless screen whose
// message boxes are answered by closing them. Whatever the file holds, the reader must come
// back, and every setting must hold a value the settings can have: ABOUTDELAY from 0 to
// 29999, the switches 0 or 1, NETWORKBACKUP 12 characters, the shadow and 3-D settings on or
// off.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "forms/display.h"
#include "fuzz_support.h"
#include "platform/screen/screen_headless.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui/colors_ini.h"
#include "ui/misc.h"

namespace {

bool OnOff(int16_t v) {
  return v == 0 || v == 1;
}
bool Flag(int16_t v) {
  return v == 0 || v == -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchFile("TESSEL.INI");
  if (!fuzz::WriteFile(path, fuzz::Bytes(data, data + size))) std::abort();

  // A screen of this input's own: nothing it holds outlives the input.
  HeadlessScreen screen;
  AttachScreen(&screen);
  ResetForms();
  ResetColors();
  ResetSettings();
  ResetMsgs();
  ResetMisc();
  // The reader finds the file beside the program (unless the current directory has one).
  Misc().programPath = fuzz::Scratch().dir + "/kvt_cfg";
  ReadINIFile();
  AttachScreen(nullptr);

  const SettingsState& s = Settings();
  if (s.aboutDelay < 0 || s.aboutDelay >= 30000) std::abort();
  if (!OnOff(s.alwaysUseMono) || !OnOff(s.showHeadsUp) || !OnOff(s.icrcDefault) ||
      !OnOff(s.promptForIcrc))
    std::abort();
  if (s.networkBackup.size() != kNetworkBackupLength) std::abort();
  for (ColorKey k : {ColorKey::kActiveWindowShadow, ColorKey::kThreeD}) {
    const ColorPair& pair = ColorSetting(k);
    if (!Flag(pair.value[0]) || !Flag(pair.value[1])) std::abort();
  }
  if (!OnOff(Colors().mono)) std::abort();
  return 0;
}
