// carry: the second phase of the update command, which carries the user's settings from an
// old library into a newly installed one.
//
// Preparing the old library loads exactly what is to be carried (the carry list, every DCFG
// and XTBL resource) and converts the settings that old libraries kept inside their drivers
// into today's ConfigInfo records. Carrying then moves every loaded resource of the old
// library into the new one, which is saved. The old library is never saved.
//
// An update is whole or not at all: a resource that is absent is skipped, but any other failure
// while preparing or carrying ends the update before the new library is saved, reported with
// the place where it was detected ("Error: CARRY.B>PrepareOldLibrary:1") and the text of its
// code.
//
// Every data block handed from one library to the other ends up owned by a library, so
// whichever library holds it releases it when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reslib/format.h"

// The id deltas of the two XTBL renumbering passes; together they add 2 (modulo 65536).
inline constexpr uint16_t kXtblFirstDelta = 0x4002;
inline constexpr uint16_t kXtblSecondDelta = 0xC000;

// The ConfigInfo record the RB-6/QM/3 and RBX conversions start from.
inline constexpr size_t kConfigTemplateSize = 50;
// Fills record (kConfigTemplateSize bytes): zeros, drive type 14 and the default drive entry.
void MakeConfigInfoTemplate(uint8_t* record);

// Where preparing or carrying failed: the procedure and, when it reports from more than one
// place, the number of the place (counted from 1 in the order of the source), the library's
// code and the resource it concerned. text, when set, is the system's own message for the
// failure, said instead of the code's.
struct CarryFailure {
  const char* procedure = nullptr;  // null: nothing failed
  int place = 0;                    // 0: the procedure's only place
  int16_t code = 0;
  char type[kMaxTypeLength + 1] = {};
  int16_t id = 0;
  const char* text = nullptr;
  [[nodiscard]] bool failed() const { return procedure != nullptr; }
};

// Prints a failure: "Error: CARRY.B>" with the procedure and place, the reporter's text of the
// code for the resource (or the failure's own text; a code without a text is given by its
// number), and that the new library at newPath was not updated.
void ReportCarryFailure(const CarryFailure& failure, const char* newPath);

// Prepares the old library (it becomes the current one), opens the new library at newPath
// again, carries, saves the new library and closes both. oldStyle: the old library has no
// VERS 1, so its XTBL resources are renumbered. Returns the exit status.
[[nodiscard]] int UpdateSecondPhase(int16_t oldHandle, const char* newPath, bool oldStyle);

[[nodiscard]] CarryFailure PrepareOldLibrary(int16_t oldHandle, bool oldStyle);
// The conversions work on the current library. A source that is absent or holds no settings
// is no failure: the conversion then adds nothing.
[[nodiscard]] CarryFailure ConvertRb6Config();
[[nodiscard]] CarryFailure ConvertRbxConfig();
[[nodiscard]] CarryFailure ConvertLmqConfig();
[[nodiscard]] CarryFailure CarryResources(int16_t newHandle, int16_t oldHandle);
