// carry: the second phase of the update command, which carries the user's settings from an
// old library into a newly installed one.
//
// Preparing the old library loads exactly what is to be carried (the carry list, every DCFG
// and XTBL resource) and converts the settings that old libraries kept inside their drivers
// into today's ConfigInfo records. Carrying then moves every loaded resource of the old
// library into the new one, which is saved. The old library is never saved.
//
// Every data block handed from one library to the other ends up owned by a library, so
// whichever library holds it releases it when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>

// The id deltas of the two XTBL renumbering passes; together they add 2 (modulo 65536).
inline constexpr uint16_t kXtblFirstDelta = 0x4002;
inline constexpr uint16_t kXtblSecondDelta = 0xC000;

// The ConfigInfo record the RB-6/QM/3 and RBX conversions start from.
inline constexpr size_t kConfigTemplateSize = 50;
// Fills record (kConfigTemplateSize bytes): zeros, drive type 14 and the default drive entry.
void MakeConfigInfoTemplate(uint8_t* record);

// Prepares the old library (it becomes the current one), opens the new library again
// (gUpdt.newPath), carries, saves the new library and closes both. Returns the exit status.
[[nodiscard]] int UpdateSecondPhase(int16_t oldHandle);

void PrepareOldLibrary(int16_t oldHandle);
// The conversions work on the current library.
void ConvertRb6Config();
void ConvertRbxConfig();
void ConvertLmqConfig();
void CarryResources(int16_t newHandle, int16_t oldHandle);
