// Feeds arbitrary bytes to the read-only access as a library file. Every type and id that the
// file's maps hold is looked up and loaded into a buffer of exactly the resource's size; a
// lookup that succeeds must give the file's own bytes, and a resource whose data runs past the
// end of the file must not load.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reslib/rescodes.h"
#include "reslib/restrctd.h"

namespace {

// The map walk of a lookup reads one entry at a time from the file; a bound on the lookups
// keeps a single input fast.
constexpr size_t kMaxLookups = 64;

void Look(const fuzz::Bytes& file, const char* type, int16_t id) {
  ResEntry entry;
  if (RestrictedGetResInfo(type, id, &entry) != 0) {
    if (RestrictedResError() == 0) std::abort();  // a failure leaves its code
    return;
  }
  if (entry.id != id) std::abort();
  if (entry.name != nullptr && std::strlen(entry.name) > 64) std::abort();
  std::vector<uint8_t> buffer(entry.size == 0 ? 1 : entry.size);
  const uint8_t* data = RestrictedLoadRes(type, id, buffer.data());
  // An empty resource reads nothing, wherever it is said to lie.
  bool inside = entry.size == 0 || uint64_t{entry.dataOffset} + entry.size <= file.size();
  if (data == nullptr) {
    if (RestrictedResError() == 0) std::abort();
    return;
  }
  if (data != buffer.data() || !inside || entry.size > 30000) std::abort();
  if (entry.size != 0 && std::memcmp(data, &file[entry.dataOffset], entry.size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::ScratchFile("lib.rlb");
  fuzz::Bytes bytes(data, data + size);
  // Only the header is checked here; the maps are shaped all the same, to keep the counts
  // small enough for a lookup to be quick.
  if (!fuzz::TakeAsIs(data, size)) fuzz::FixLibrary(bytes);
  if (!fuzz::WriteFile(path, bytes)) return 0;

  ResFileHeader header;
  if (RestrictedOpenResFile(path.c_str(), &header) == 1) {
    ResFileHeader second;
    if (RestrictedOpenResFile(path.c_str(), &second) != BAD_ACCESS) std::abort();
    for (const fuzz::RawRes& r : fuzz::RawResources(bytes, kMaxLookups)) Look(bytes, r.type, r.id);
    Look(bytes, "CARD", 1);  // mostly absent: the failing lookups
    RestrictedCloseResFile();
  }
  ResetRestricted();
  return 0;
}
