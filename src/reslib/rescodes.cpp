/*
 * Translates a negative result code into its symbolic name or a sentence for people. Both public
 * functions go through one range-checked lookup in a constant table, where the negated code is the
 * index, and both give null when the lookup finds nothing.
 */
#include "reslib/rescodes.h"

namespace {

// Both pointers refer to string literals, which last as long as the program and must not be freed.
struct CodeInfo {
  const char* name;
  const char* text;
};

// Indexed by -code.
constexpr CodeInfo kCodes[] = {
    {nullptr, nullptr},
    {"NOT_RES_FILE", "the file does not start with the resource library signature"},
    {"FILE_DAMAGED", "the header check word or a map checksum is wrong"},
    {"BAD_PATH", "the library file cannot be opened"},
    {"ID_IN_USE", "the id is already used in that type"},
    {"NO_RES_FILE",
     "no library is open, a file needed by a save cannot be created, renamed or reopened, or "
     "the library cannot be found"},
    {"RES_NOT_FOUND", "there is no resource with that id"},
    {"TYPE_NOT_FOUND", "there is no such type in the library"},
    {"DISK_FULL", "the disk is full"},
    {"BAD_ACCESS", "the read-only access was used wrongly"},
    {"BAD_TYPE_MAP", "the type map is bad"},
    {"BAD_RES_MAP", "a resource map is bad"},
    {"FILE_EXHISTS", "the file to be created already exists"},
    {"BAD_RES_REF", "no open library has that handle"},
    {"NO_MEMORY", "no memory was available"},
    {"READ_ERROR", "reading failed or ended early, or more than 30000 bytes were asked for"},
    {"SEEK_ERROR", "positioning in the file failed"},
    {"WRITE_ERROR",
     "writing failed or wrote fewer bytes (disk full), closing the file failed, or a save refused "
     "for a file larger than the format's 32-bit offsets address"},
    {"STRING_TO_BIG",
     "a type longer than 4 or a name or path longer than 64 characters, or a save refused "
     "for a name list or a preloaded resource of more than 30000 bytes"},
    {"NOT_LOADED", "the resource's data is not in memory"},
    {"RES_CHANGED",
     "the resource has changed and cannot be unloaded, or another program replaced or "
     "rewrote the library file since it was opened"},
    {"NO_TYPES_LEFT",
     "there are no more types, or a save refused for more types than a library can be opened "
     "with"},
    {"NO_RESOURCES_LEFT",
     "there are no more resources of that type, or a save refused for more resources in a "
     "type than a library can be opened with"},
    {"RES_TOO_BIG", "the resource is larger than the place it is to be copied into"},
    {"NO_WRITE_ACCESS", "the library file may not be written by this user"},
};

// Code -2 selects entry 2, FILE_DAMAGED; 0, positive values and anything below kFirstResCode, such
// as -25, give null. The table has no check of its own, so a new code needs an entry at the end
// and kFirstResCode moved to it together: moving only the limit would let the index run past the
// table, while adding only the entry would leave it unreachable.
const CodeInfo* Find(int16_t code) {
  if (code >= 0 || code < kFirstResCode) return nullptr;
  return &kCodes[-code];
}

}  // namespace

// The null for an unknown code must be tested before the result is used as a string.
const char* ResCodeName(int16_t code) {
  const CodeInfo* info = Find(code);
  return info ? info->name : nullptr;
}

const char* ResCodeText(int16_t code) {
  const CodeInfo* info = Find(code);
  return info ? info->text : nullptr;
}
