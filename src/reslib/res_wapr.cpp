/*
 * Converts string arguments into zero-terminated buffers held in one static record, passes them to
 * the global library functions and turns the results into codes, copied bytes or blank-padded
 * records. A string that does not fit ends the call before the library is reached. The same record
 * holds the two listing positions, which live on from call to call, so a listing starts with index
 * 0 and then steps. Nothing here locks that record.
 */
#include "reslib/res_wapr.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/libstate.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace res_wapr {
namespace {

// The three buffers are scratch space, overwritten by the next conversion; the two positions must
// survive between calls.
struct BindingState {
  char type[kMaxTypeLength + 1] = {};
  char text[kMaxNameLength + 1] = {};
  char path[kMaxPathLength + 1] = {};
  uint16_t resPosition = 0;
  uint16_t typePosition = 0;
};

BindingState g_binding;

// Copies text into buffer, which holds capacity characters and a terminator; STRING_TO_BIG
// (also the last error) when text is longer.
int16_t ConvertString(const std::string& text, char* buffer, size_t capacity) {
  // Text of exactly capacity characters fits, since each buffer has one byte more: a 4-character
  // type passes, 5 fail and leave the buffer as it was.
  if (text.size() > capacity) return SetResError(STRING_TO_BIG);
  // Clearing the whole buffer supplies the terminator and removes the rest of a longer earlier
  // string.
  std::memset(buffer, 0, capacity + 1);
  std::memcpy(buffer, text.data(), text.size());
  return 0;
}

int16_t ConvertType(const std::string& type) {
  return ConvertString(type, g_binding.type, kMaxTypeLength);
}

int16_t ConvertText(const std::string& text) {
  return ConvertString(text, g_binding.text, kMaxNameLength);
}

// A library keeps its full path, as long as the host allows.
int16_t ConvertPath(const std::string& path) {
  return ConvertString(path, g_binding.path, kMaxPathLength);
}

void FillInfo(const ResEntry& entry, const char* name, ResInfo* info) {
  info->id = entry.id;
  info->attributes = entry.attributes;
  info->size = entry.size;
  info->data = entry.data;
  // The field has 65 bytes and a name fills at most 64, so the last byte stays blank.
  std::memset(info->name, ' ', sizeof info->name);
  if (name != nullptr) std::memcpy(info->name, name, strnlen(name, kMaxNameLength));
}

// Restarts or steps a position counter. It stops at the largest count a map can hold, so a
// listing that is stepped on after its end stays at its end.
uint16_t Step(uint16_t* position, int16_t index) {
  if (index <= 0) {
    *position = 0;
  } else if (*position < 0xFFFF) {
    // Without the limit, a step from 0xFFFF would wrap to 0 and restart the listing.
    ++*position;
  }
  return *position;
}

}  // namespace

// The leading :: matters in these wrappers: a plain LoadResFile would find this function again,
// since a char array converts to std::string, and recurse without end.
int16_t LoadResFile(const std::string& path) {
  if (int16_t rc = ConvertPath(path)) return rc;
  return ::LoadResFile(g_binding.path);
}

int16_t NewResFile(const std::string& path) {
  if (int16_t rc = ConvertPath(path)) return rc;
  return ::NewResFile(g_binding.path);
}

int16_t LoadRes(const std::string& type, int16_t id, void* destination, size_t destinationSize) {
  if (int16_t rc = ConvertType(type)) return rc;
  const uint8_t* data = ::LoadRes(g_binding.type, id, nullptr);
  if (data == nullptr) return ResError();
  ResEntry entry;
  if (int16_t rc = ::GetResInfo(g_binding.type, id, &entry)) return rc;
  // The size is known only from the entry, so it is fetched before anything is written to
  // destination.
  if (entry.size > destinationSize) return RES_TOO_BIG;
  if (entry.size != 0) std::memcpy(destination, data, entry.size);
  return 0;
}

int16_t LoadResStr(const std::string& type, int16_t id, std::string* value) {
  if (int16_t rc = ConvertType(type)) return rc;
  const uint8_t* data = ::LoadRes(g_binding.type, id, nullptr);
  if (data == nullptr) return ResError();
  ResEntry entry;
  if (int16_t rc = ::GetResInfo(g_binding.type, id, &entry)) return rc;
  // The length comes from the entry, so zero bytes inside the data are kept.
  value->assign(reinterpret_cast<const char*>(data), entry.size);
  return 0;
}

int16_t GetResInfo(const std::string& type, int16_t id, ResInfo* info) {
  if (int16_t rc = ConvertType(type)) return rc;
  ResEntry entry;
  if (int16_t rc = ::GetResInfo(g_binding.type, id, &entry)) return rc;
  FillInfo(entry, entry.name, info);
  return 0;
}

// The id argument finds the resource and info->id is the one it gets, so differing values renumber
// it. The attributes in info are not passed on.
int16_t SetResInfo(const std::string& type, int16_t id, const ResInfo* info) {
  if (int16_t rc = ConvertType(type)) return rc;
  // Trailing blanks are padding: "AB" followed by 63 blanks gives length 2. A name that really
  // ends in blanks loses them.
  size_t length = sizeof info->name;
  while (length > 0 && info->name[length - 1] == ' ') --length;
  if (length > kMaxNameLength) length = kMaxNameLength;
  char name[kMaxNameLength + 1] = {};
  std::memcpy(name, info->name, length);
  ResEntry entry;
  entry.id = info->id;
  entry.size = info->size;
  entry.data = info->data;
  // An all-blank field becomes null, which the library treats as an empty name and so removes the
  // present one.
  entry.name = length != 0 ? name : nullptr;
  return ::SetResInfo(g_binding.type, id, &entry);
}

int16_t ChangeResData(const std::string& type, int16_t id, const void* source, uint16_t size) {
  if (int16_t rc = ConvertType(type)) return rc;
  return ::ChangeResData(g_binding.type, id, static_cast<const uint8_t*>(source), size);
}

int16_t ChangeResDataStr(const std::string& type, int16_t id, const std::string& data) {
  if (int16_t rc = ConvertType(type)) return rc;
  // The library takes a 16-bit size; 65536 bytes would be cast to 0 and empty the resource.
  if (data.size() > 0xFFFF) return SetResError(STRING_TO_BIG);
  const auto* bytes = data.empty() ? nullptr : reinterpret_cast<const uint8_t*>(data.data());
  return ::ChangeResData(g_binding.type, id, bytes, static_cast<uint16_t>(data.size()));
}

int16_t AddRes(const std::string& type, int16_t id, const std::string& name,
               const std::string& data) {
  if (int16_t rc = ConvertType(type)) return rc;
  if (int16_t rc = ConvertText(name)) return rc;
  if (data.size() > 0xFFFF) return SetResError(STRING_TO_BIG);
  auto* block = static_cast<uint8_t*>(MemAlloc(data.size()));
  if (block == nullptr) return NO_MEMORY;
  std::memcpy(block, data.data(), data.size());
  int16_t rc =
      ::AddRes(g_binding.type, id, g_binding.text, block, static_cast<uint16_t>(data.size()));
  // The block is the library's from here on, released with the resource; a resource that was
  // not added gives it back at once.
  ResFile* lib = ResLib().front;
  // The result code cannot tell who owns the block: the library's AddRes can return NO_MEMORY for
  // the name after the entry is already in the map. The id will not do either, as -1 is replaced
  // by a free one. New entries go at the end of their type's map, so the last entry is compared by
  // its data pointer.
  TypeEntry* t = lib ? FindType(lib, StrToType(g_binding.type)) : nullptr;
  ResEntry* e = t && t->count > 0 ? &t->map[t->count - 1] : nullptr;
  if (e != nullptr && e->data == block) {
    e->attributes |= kResOwned;
  } else {
    MemFree(block);
  }
  return rc;
}

int16_t DelRes(const std::string& type, int16_t id) {
  if (int16_t rc = ConvertType(type)) return rc;
  return ::DelRes(g_binding.type, id);
}

int16_t CountRes(int16_t handle, const std::string& type) {
  if (int16_t rc = ConvertType(type)) return rc;
  return ::CountRes(handle, g_binding.type);
}

// One position serves every handle and type, so two listings cannot be interleaved. With 2
// resources, indexes 0, 1, 1 give positions 0, 1, 2, and the third call returns NO_RESOURCES_LEFT.
// Deleting the resource just listed moves the next one into its place, and a further step passes
// over it.
int16_t GetNextResInfo(int16_t handle, const std::string& type, int16_t index, ResInfo* info) {
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  uint16_t position = Step(&g_binding.resPosition, index);
  if (int16_t rc = ConvertType(type)) return rc;
  TypeEntry* t = FindType(lib, StrToType(g_binding.type));
  if (t == nullptr) return TYPE_NOT_FOUND;
  if (position >= t->count) return NO_RESOURCES_LEFT;
  const ResEntry& entry = t->map[position];
  FillInfo(entry, EntryName(lib, entry), info);
  return 0;
}

int16_t GetNextType(int16_t handle, int16_t index, ResTypeInfo* info) {
  ResFile* lib = FindLib(handle);
  if (lib == nullptr) return BAD_RES_REF;
  uint16_t position = Step(&g_binding.typePosition, index);
  if (position >= lib->header.numTypes) return NO_TYPES_LEFT;
  const TypeEntry& t = lib->header.typeMap[position];
  // The first character is in the lowest byte: 0x44434241 gives "ABCD", without a terminator.
  for (size_t i = 0; i < kMaxTypeLength; ++i) info->type[i] = static_cast<char>(t.type >> (8 * i));
  info->count = t.count;
  return 0;
}

void ResetBinding() {
  g_binding = BindingState{};
}

}  // namespace res_wapr
