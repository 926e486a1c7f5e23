#include "config/kvttape.h"

#include <cstring>
#include <string>

#include "config/records.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "reslib/format.h"
#include "reslib/restrctd.h"

namespace {

inline constexpr size_t kNameLimit = 21;

struct DriverAccess {
  // Stays 1 until a load succeeds, so after a failed load the next request that needs the driver
  // tries again.
  int16_t loadPending = 1;
  // Set when loading fails or when the driver reports interface id 0.
  int16_t driverFailed = 0;
  uint8_t selector = 0;
  int16_t farMode = 0;
  int16_t interfaceId = 0;
  uint32_t entryPoint = 0;  // 0 = no driver
  bool areaInUse = false;
  std::string libraryPath;  // empty: "KVT.RLB", looked for
  ResFileHeader header;
  // Each ReadResource overwrites this buffer, so a record must be copied out before the next one
  // is read.
  uint8_t staging[kDriverAreaSize];  // resources pass through here on their way in
};

DriverAccess g_access;

int32_t CallDriver(uint16_t request, uint32_t argument, uint16_t extra) {
  if (g_access.entryPoint == 0) return -1;
  return static_cast<int32_t>(DriverHostCall(static_cast<uint16_t>(g_access.entryPoint >> 16),
                                             static_cast<uint16_t>(g_access.entryPoint & 0xFFFF),
                                             request, argument, extra));
}

void PokeBytes(uint16_t segment, uint16_t offset, const uint8_t* bytes, size_t size) {
  MachinePokeBytes(segment, offset, bytes, size);
}

// Reads a resource of at most limit bytes into the staging buffer; its size, or -1 when it is
// missing, larger than limit, or cannot be read.
int32_t ReadResource(const char* type, int16_t id, size_t limit) {
  ResEntry entry;
  if (RestrictedGetResInfo(type, id, &entry) != 0 || entry.size > limit) return -1;
  if (RestrictedLoadRes(type, id, g_access.staging) == nullptr) return -1;
  return entry.size;
}

uint32_t PointerArgument(uint32_t argument) {
  return g_access.farMode ? argument : DataFarPointer(static_cast<uint16_t>(argument & 0xFFFF));
}

int32_t Load() {
  g_access.farMode = 0;
  if (LoadDriver(g_access.selector) == 0) {
    g_access.interfaceId = -1;
    g_access.driverFailed = 1;
    return -1;
  }
  g_access.loadPending = 0;
  g_access.driverFailed = 0;
  CallDriver(kReqConfigBuffer, DataFarPointer(kConfigBufferOffset), 0);
  g_access.interfaceId = static_cast<int16_t>(CallDriver(kReqInterfaceId, 0, 0));
  if (g_access.interfaceId == 0) {
    g_access.driverFailed = 1;
    return 0;
  }
  uint32_t name = static_cast<uint32_t>(CallDriver(kReqName, 0, 0));
  for (size_t i = 0; i < kNameLimit; ++i) {
    uint8_t c =
        MachinePeek(static_cast<uint16_t>(name >> 16), static_cast<uint16_t>((name & 0xFFFF) + i));
    MachinePoke(kProgramDataSegment, static_cast<uint16_t>(kDriverNameOffset + i), c);
    if (c == 0) break;
  }
  MachinePoke(kProgramDataSegment, kDriverNameOffset + kNameLimit, 0);
  CallDriver(kReqFarModeOn, 0, 0);
  return g_access.interfaceId;
}

}  // namespace

int32_t DriverCall(uint16_t request, uint32_t argument, uint16_t extra) {
  if (request == kReqSelect) {
    if (!g_access.loadPending) {
      if (!g_access.driverFailed) {
        int32_t answer = CallDriver(kReqReselect, 0, 0);
        if (static_cast<int16_t>(answer) == -8) return answer;
      }
      UnloadDriver();
      g_access.driverFailed = 0;
      g_access.loadPending = 1;
    }
    g_access.selector = static_cast<uint8_t>(argument & 0xFF);
  }
  if (g_access.loadPending && request != kReqName) return Load();
  if (g_access.driverFailed && request != kReqInterfaceId && request != kReqName) return -1;

  switch (request) {
    case kReqName:
      return static_cast<int32_t>(DataFarPointer(kDriverNameOffset));
    case kReqInterfaceId:
      return g_access.interfaceId;
    case kReqFarModeOff:
      g_access.farMode = 0;
      return 0;
    case kReqFarModeOn:
      g_access.farMode = 1;
      return 0;
    case kReqVersioned:
      if (MachinePeekWord(kDriverAreaSegment, kDrvrVersion) != kDrvrInterfaceVersion) return -1;
      return CallDriver(request, PointerArgument(argument), 0);
    case kReqWithExtra:
      return CallDriver(request, PointerArgument(argument),
                        g_access.farMode ? extra : static_cast<uint16_t>(argument >> 16));
    case 0:
    case 2:
    case 8:
    case 37:
    case 38:
    case 40:
    case 41:
    case 217:
      return CallDriver(request, PointerArgument(argument), 0);
    default:
      return CallDriver(request, argument, 0);
  }
}

uint32_t LoadDriver(uint8_t selector) {
  const char* library = g_access.libraryPath.empty() ? "KVT.RLB" : g_access.libraryPath.c_str();
  if (RestrictedOpenResFile(library, &g_access.header) != 1) return 0;
  uint32_t result = 0;
  uint8_t card[kCardSize] = {};
  // A CARD 1 of another length gives its first 28 bytes, padded with zeros.
  int32_t size = ReadResource("CARD", 1, kDriverAreaSize);
  if (size >= 0) {
    std::memcpy(card, g_access.staging,
                static_cast<size_t>(size) < kCardSize ? static_cast<size_t>(size) : kCardSize);
    if (g_access.areaInUse) UnloadDriver();
    g_access.areaInUse = true;
    int16_t driverId = selector;
    int16_t ccioId = selector;
    uint16_t slotId = 0, driverSize = 0;
    if (selector <= 1 && CardSlotGet(card, kCardSize, selector, &slotId, &driverSize)) {
      driverId = static_cast<int16_t>(slotId);
      ccioId = CcioIdFor(slotId, selector);
    }
    size = ReadResource("DRVR", driverId, kDriverAreaSize);
    if (size >= 0) {
      PokeBytes(kDriverAreaSegment, 0, g_access.staging, static_cast<size_t>(size));
      PokeBytes(kDriverAreaSegment, kDrvrCardCopy, card, kCardSize);
      // An old 28-byte parallel-port record gives its first 8 bytes.
      size = ReadResource("CCIO", ccioId, kDriverAreaSize);
      if (size >= 0) {
        uint8_t ccio[kCcioSize] = {};
        std::memcpy(ccio, g_access.staging,
                    static_cast<size_t>(size) < kCcioSize ? static_cast<size_t>(size) : kCcioSize);
        PokeBytes(kDriverAreaSegment, kDrvrCcioCopy, ccio, kCcioSize);
      }
      size = ReadResource("DCFG", driverId, kConfigBufferSize);
      if (size >= 0) {
        PokeBytes(kProgramDataSegment, kConfigBufferOffset, g_access.staging,
                  static_cast<size_t>(size));
      }
      result = CheckDriver();
    }
  }
  RestrictedCloseResFile();
  return result;
}

uint32_t CheckDriver() {
  if (!g_access.areaInUse) return 0;
  if (MachinePeekWord(kDriverAreaSegment, kDrvrMagic1) != kDrvrMagicWord1 ||
      MachinePeekWord(kDriverAreaSegment, kDrvrMagic2) != kDrvrMagicWord2) {
    UnloadDriver();
    return 0;
  }
  g_access.entryPoint = static_cast<uint32_t>(kDriverAreaSegment) << 16 |
                        MachinePeekWord(kDriverAreaSegment, kDrvrEntryPoint);
  return static_cast<uint32_t>(kDriverAreaSegment) << 16 |
         MachinePeekWord(kDriverAreaSegment, kDrvrInfoBlock);
}

void UnloadDriver() {
  g_access.areaInUse = false;
  g_access.entryPoint = 0;
}

void DriverConfigSet(const uint8_t* config, size_t size) {
  PokeBytes(kProgramDataSegment, kConfigBufferOffset, config,
            size < kConfigBufferSize ? size : kConfigBufferSize);
}

void DriverLibrarySet(std::string_view path) {
  g_access.libraryPath = path;
}

void ResetDriverAccess() {
  ResetRestricted();
  ResetDriverHost();
  g_access.loadPending = 1;
  g_access.driverFailed = 0;
  g_access.selector = 0;
  g_access.farMode = 0;
  g_access.interfaceId = 0;
  g_access.entryPoint = 0;
  g_access.areaInUse = false;
  g_access.libraryPath.clear();
  for (uint16_t i = 0; i < 22; ++i)
    MachinePoke(kProgramDataSegment, static_cast<uint16_t>(kDriverNameOffset + i), 0);
}
