// The settings file TESSEL.INI (module COLORS): the options the program shares with the tape
// software, and the reader that sets them and the colour settings from the file.
//
// The file is looked for with FindProgram; a missing file is no error (the defaults apply).
// Its first line must be "[tessel]"; then every line "KEY = first[, second]" sets an option
// or a colour setting (keys compared in upper case; "#" starts a comment line). Failures while
// reading are reported with Retry and Cancel, with the failure's own text and the file's name:
// Retry repeats the failing step, Cancel goes on after it. A path that names no regular file
// (a FIFO, a device) is such a failure of the open, and so is a file larger than
// kMaxSettingsFileSize. A message box that cannot be shown ends the reading at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kNetworkBackupLength = 12;
// The largest settings file read, in bytes (1 MiB).
inline constexpr uint64_t kMaxSettingsFileSize = 1024 * 1024;

struct SettingsState {
  int16_t aboutDelay = 4000;
  int16_t alwaysUseMono = 0;
  int16_t showHeadsUp = 1;
  int16_t icrcDefault = 0;
  int16_t promptForIcrc = 1;
  std::string networkBackup = "QSV.EXE     ";  // always kNetworkBackupLength characters
};
SettingsState& Settings();
void ResetSettings();

// Every option := its default, then SetColorDefaults.
void SetSettingDefaults();
// Sets every setting from TESSEL.INI (or the defaults) and hands the toolkit its 18 slots.
void ReadINIFile();

// The number a settings value begins with: leading blanks, a sign, digits with a decimal
// point and an exponent; rounded to the nearest whole number, halves to the even one. A text
// that does not begin with a number gives 0. False when the number lies outside
// -32768...32767 (*value is then unchanged).
[[nodiscard]] bool ReadIniNumber(std::string_view text, int16_t* value);
