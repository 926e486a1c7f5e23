// The driver protocol's request codes: the first argument of a far call into a driver image.
// Some are answered by the driver host on a stand-in's behalf, some by the driver access itself
// before a driver sees them; every program names them from here.
#pragma once

#include <cstdint>

// Answered by the driver host for a stand-in driver.
inline constexpr uint16_t kReqNextDrive = 204;
inline constexpr uint16_t kReqFirstDrive = 205;
inline constexpr uint16_t kReqConfigBuffer = 211;
inline constexpr uint16_t kReqStackerQuery = 213;
inline constexpr uint16_t kReqReselect = 222;
inline constexpr uint16_t kReqName = 224;
inline constexpr uint16_t kReqInterfaceId = 237;

// Answered by the driver access (DriverCall) itself.
inline constexpr uint16_t kReqVersioned = 128;
inline constexpr uint16_t kReqWithExtra = 228;
inline constexpr uint16_t kReqFarModeOff = 239;
inline constexpr uint16_t kReqFarModeOn = 240;
inline constexpr uint16_t kReqSelect = 0x55AA;
