// The driver host: what stands in for the tape drivers' x86 code.
//
// A driver image in the simulated address space is entered by a far call with a request
// code, a 32-bit argument and a 16-bit extra value. x86 code cannot run here, so the call
// comes to this host, which reads a stand-in descriptor at the image's entry point and
// answers as a driver of that interface would, against the simulated PC: drives come from
// the machine's ASPI and Windows NT sections or, on a host machine, from the running system,
// read again whenever a scan starts over with its first drive. An image whose entry point holds no
// descriptor answers 0 to every request, so that it reports no interface and counts as unusable.
//
// Far pointers travel as 32-bit values: segment in the high word, offset in the low word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drivers/requests.h"

// The stand-in descriptor, 16 bytes at the entry point.
inline constexpr size_t kStandInSize = 16;
// 8 bytes: "KVTSTAND".
inline constexpr size_t kStandInMagicAt = 0;
inline constexpr char kStandInMagic[8] = {'K', 'V', 'T', 'S', 'T', 'A', 'N', 'D'};
// u16: the interface id the driver serves.
inline constexpr size_t kStandInId = 8;
// u16: offset in the image of the driver's name, a NUL-terminated text.
inline constexpr size_t kStandInName = 10;
// u16: flags (below).
inline constexpr size_t kStandInFlags = 12;
// u16 at 14: 0.
// The driver refuses to be dropped for a reselection (request 222 answers -8).
inline constexpr uint16_t kStandInRefuseReselect = 0x0001;

// Drive records the ASPI (32 bytes) and Windows NT (34 bytes) drivers fill.
inline constexpr size_t kAspiDriveRecordSize = 32;
inline constexpr size_t kNtDriveRecordSize = 34;
// Answers to the drive requests of the Windows NT driver.
inline constexpr int32_t kNtDriveUsable = 2;
inline constexpr int32_t kNtDriveInUse = 1;

// A far call into the image at segment:entry.
[[nodiscard]] uint32_t DriverHostCall(uint16_t segment, uint16_t entry, uint16_t request,
                                      uint32_t argument, uint16_t extra);

// Forgets the configuration buffer and the scan positions, for tests.
void ResetDriverHost();

// A complete stand-in driver image: the driver header (magic words, interface version 2,
// entry point and information block offsets, room for the CARD and CCIO copies), the
// descriptor and the name, padded with zeros to at least minimumSize bytes.
[[nodiscard]] std::vector<uint8_t> StandInDriverImage(uint16_t interfaceId, const std::string& name,
                                                      uint16_t flags = 0, size_t minimumSize = 0);
