/*
 * Turns a result code of the resource library into its name or a short explanation, through a
 * constant table in which a code's row follows from its value. A check at compile time ties the
 * table to the range of codes, which lets the lookup index it directly instead of searching. Both
 * queries share that lookup and hand back string literals, so callers have nothing to release.
 */
#include "reslib/rescodes.h"

namespace {

struct CodeInfo {
  int16_t code;
  const char* name;
  const char* text;
};

// One row per code, keyed by the code's name, in the order of the codes (checked below).
#define RES_CODE(code, text) \
  { code, #code, text }
// A new code needs its row at the end and kFirstResCode moved down to it; doing only one of the
// two stops the build.
constexpr CodeInfo kCodes[] = {
    RES_CODE(NOT_RES_FILE, "the file does not start with the resource library signature"),
    RES_CODE(FILE_DAMAGED, "the header check word or a map checksum is wrong"),
    RES_CODE(BAD_PATH, "the library file cannot be opened"),
    RES_CODE(ID_IN_USE, "the id is already used in that type"),
    RES_CODE(
        NO_RES_FILE,
        "no library is open, a file needed by a save cannot be created, renamed or reopened, or "
        "the library cannot be found"),
    RES_CODE(RES_NOT_FOUND, "there is no resource with that id"),
    RES_CODE(TYPE_NOT_FOUND, "there is no such type in the library"),
    RES_CODE(DISK_FULL, "the disk is full"),
    RES_CODE(BAD_ACCESS, "the read-only access was used wrongly"),
    RES_CODE(BAD_TYPE_MAP, "the type map is bad"),
    RES_CODE(BAD_RES_MAP, "a resource map is bad"),
    RES_CODE(FILE_EXHISTS, "the file to be created already exists"),
    RES_CODE(BAD_RES_REF, "no open library has that handle"),
    RES_CODE(NO_MEMORY, "no memory was available"),
    RES_CODE(READ_ERROR, "reading failed or ended early, or more than 30000 bytes were asked for"),
    RES_CODE(SEEK_ERROR, "positioning in the file failed"),
    RES_CODE(WRITE_ERROR,
             "writing failed or wrote fewer bytes (disk full), closing the file failed, or a save "
             "refused "
             "for a file larger than the format's 32-bit offsets address"),
    RES_CODE(STRING_TO_BIG,
             "a type longer than 4 or a name or path longer than 64 characters, or a save refused "
             "for a name list or a preloaded resource of more than 30000 bytes"),
    RES_CODE(NOT_LOADED, "the resource's data is not in memory"),
    RES_CODE(RES_CHANGED,
             "the resource has changed and cannot be unloaded, or another program replaced or "
             "rewrote the library file since it was opened"),
    RES_CODE(
        NO_TYPES_LEFT,
        "there are no more types, or a save refused for more types than a library can be opened "
        "with"),
    RES_CODE(NO_RESOURCES_LEFT,
             "there are no more resources of that type, or a save refused for more resources in a "
             "type than a library can be opened with"),
    RES_CODE(RES_TOO_BIG, "the resource is larger than the place it is to be copied into"),
    RES_CODE(NO_WRITE_ACCESS, "the library file may not be written by this user"),
};
#undef RES_CODE

// Walks the rows expecting -1, -2 and so on, so a gap, a duplicate or a swapped pair fails at the
// first row out of place.
constexpr bool EveryCodeInItsRow() {
  int16_t expected = -1;
  for (const CodeInfo& info : kCodes) {
    if (info.code != expected) return false;
    --expected;
  }
  // After the last row, -24, expected is -25, and adding 1 gives -24 again; a row missing at the
  // end would leave it at -23.
  return expected + 1 == kFirstResCode;
}
static_assert(EveryCodeInItsRow(), "kCodes holds every code once, from -1 down");

const CodeInfo* Find(int16_t code) {
  // Zero means success and has no row; a value below the lowest code would index past the table.
  if (code >= 0 || code < kFirstResCode) return nullptr;
  // Code -1 gives row 0 and -24 gives row 23.
  return &kCodes[-code - 1];
}

}  // namespace

const char* ResCodeName(int16_t code) {
  const CodeInfo* info = Find(code);
  // Null passes through, so callers must test the result before printing it.
  return info ? info->name : nullptr;
}

const char* ResCodeText(int16_t code) {
  const CodeInfo* info = Find(code);
  return info ? info->text : nullptr;
}
