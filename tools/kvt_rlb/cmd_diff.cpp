// diff: what changed between two libraries, resource by resource.
//
// Resources are matched by type, id and place among equals: ids may repeat within a type and a
// type may have more than one entry in the type map, so the k-th resource with a type and an id
// in the old library is matched with the k-th one in the new library. Lines follow the new
// library's type map and, within a type, its resource map; resources of a type that only the old
// library has, and the old library's resources that the new one lacks, follow in the old library's
// order. Records that show decodes are compared field by field; --bytes adds the rows of changed
// bytes.
//
// Both libraries stay open while they are compared, and diff walks their own maps: it keeps
// nothing of its own for each resource, only the data of those not loaded, read into one block
// for each library, and a few words for each entry of the type maps.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "kvt_rlb/commands.h"
#include "kvt_rlb/diff_report.h"
#include "platform/support.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

// Exit status of diff when a library cannot be read, as for a usage error (diff's "trouble").
constexpr int kExitTrouble = kExitUsage;

constexpr uint32_t kNone = UINT32_MAX;

// Whether diff reads the entry's data: it is not loaded and not empty.
bool Unloaded(const ResEntry& e) {
  return (e.attributes & kResLoaded) == 0 && e.size != 0;
}

bool HasEntries(const TypeEntry& type) {
  return type.map != nullptr && type.count > 0;
}

// An open library. The data of the entries that are not loaded is read into one block, made as
// large as it needs to be before the first read: where that data lies close together in the
// file, as in a saved library, the block holds the file's bytes from base on (image), read in a
// few large reads; otherwise only that data, in the library's order (type map, then map), and
// dataAt holds, for each entry of the type map, where in the block the data of its map begins.
struct Library {
  int16_t handle = -1;
  ResFile* file = nullptr;  // null when it has no types
  std::unique_ptr<uint8_t[]> read;
  bool image = false;
  uint32_t base = 0;
  std::vector<uint32_t> dataAt;
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (handle >= 0) (void)CloseResFile(handle);
  }

  [[nodiscard]] uint32_t Types() const { return file != nullptr ? file->header.numTypes : 0; }
  [[nodiscard]] const TypeEntry& Type(uint32_t t) const { return file->header.typeMap[t]; }
};

// The resource of an entry, with its data at unloaded when diff read it.
DiffItem ItemOf(const TypeEntry& type, const ResEntry& e, const uint8_t* unloaded) {
  DiffItem item;
  item.type = type.type;
  item.id = e.id;
  item.size = e.size;
  item.preload = (e.attributes & kResPreload) != 0;
  item.name = e.name;
  if ((e.attributes & kResLoaded) != 0) {
    item.data = e.data;
    if (item.data == nullptr) item.size = 0;
  } else if (e.size != 0) {
    item.data = unloaded;
  }
  return item;
}

// A walk along one type entry's map, with the place of each entry's data in the block read.
struct Walk {
  const Library* lib = nullptr;
  const TypeEntry* type = nullptr;  // null: nothing to walk
  const uint8_t* packed = nullptr;  // the data of the entry at r, when the block is no image
  uint32_t r = 0;

  Walk(const Library& library, uint32_t t) : lib(&library) {
    if (t == kNone) return;
    type = &lib->Type(t);
    if (!lib->image && lib->read != nullptr) packed = lib->read.get() + lib->dataAt[t];
  }
  [[nodiscard]] bool Done() const { return type == nullptr || r >= type->count; }
  [[nodiscard]] const ResEntry& Entry() const { return type->map[r]; }
  [[nodiscard]] uint16_t Id() const { return static_cast<uint16_t>(Entry().id); }
  [[nodiscard]] DiffItem Item() const {
    const ResEntry& e = Entry();
    if (lib->image && Unloaded(e))
      return ItemOf(*type, e, lib->read.get() + (e.dataOffset - lib->base));
    return ItemOf(*type, e, packed);
  }
  void Next() {
    if (!lib->image && Unloaded(Entry())) packed += Entry().size;
    ++r;
  }
};

// An entry of the type map and a place in its map.
struct Spot {
  uint32_t t = 0;
  uint32_t r = 0;
};

// The first entry at or after spot whose data diff reads; its t is the number of types when
// there is none.
Spot NextUnloaded(const ResFileHeader& h, Spot s) {
  for (; s.t < h.numTypes; ++s.t, s.r = 0) {
    const TypeEntry& type = h.typeMap[s.t];
    for (; type.map != nullptr && s.r < type.count; ++s.r) {
      if (Unloaded(type.map[s.r])) return s;
    }
  }
  return s;
}

// How the report names the resource at spot: by its type, id and place among the resources
// before it with both.
std::string Subject(const std::string& path, const ResFileHeader& h, Spot at) {
  const TypeEntry& type = h.typeMap[at.t];
  DiffItem item = ItemOf(type, type.map[at.r], nullptr);
  for (uint32_t t = 0; t <= at.t; ++t) {
    const TypeEntry& earlier = h.typeMap[t];
    if (earlier.type != type.type || earlier.map == nullptr) continue;
    const uint32_t end = t == at.t ? at.r : earlier.count;
    for (uint32_t r = 0; r < end; ++r) item.ordinal += earlier.map[r].id == item.id ? 1 : 0;
  }
  return path + ": " + DiffWhat(item);
}

// The data of one entry, when it is not loaded. Loading by type and id would give the first of
// resources that share them, so the entry's own data is read from the library's file at the
// entry's offset, as LoadRes reads it, to the end of the block.
int ReadEntryBytes(Console& console, const std::string& path, ResFile& library, Spot at,
                   uint8_t* block) {
  const ResEntry& entry = library.header.typeMap[at.t].map[at.r];
  if (entry.size > kMaxReadCount) {
    return ReportCode(console, Subject(path, library.header, at), READ_ERROR,
                      "the resource holds " + std::to_string(entry.size) +
                          " bytes; the library loads at most " + std::to_string(kMaxReadCount));
  }
  if (library.header.fileHandle == -1) {
    return ReportCode(console, Subject(path, library.header, at), SEEK_ERROR);
  }
  if (ReadEntryData(&library, entry, block) != 0) {
    return ReportCode(console, Subject(path, library.header, at), READ_ERROR);
  }
  return kExitOk;
}

// Reads the data of count entries not loaded, from k on, into the block at at: in one read
// where they are more than one and lie together in the file (total bytes), else one by one.
// Where the read of several fails, they are read one by one, so that the first that cannot be
// read is the one reported, as when each is read alone; false (reported) then.
bool ReadTogether(Console& console, const std::string& path, ResFile& library, Spot k, size_t count,
                  size_t total, uint8_t* at) {
  const ResFileHeader& h = library.header;
  if (count > 1 && h.fileHandle != -1) {
    ResEntry span;
    span.dataOffset = h.typeMap[k.t].map[k.r].dataOffset;
    span.size = static_cast<uint16_t>(total);
    if (ReadEntryData(&library, span, at) == 0) return true;
  }
  for (size_t j = 0; j < count; ++j, k = NextUnloaded(h, {k.t, k.r + 1})) {
    if (ReadEntryBytes(console, path, library, k, at) != kExitOk) return false;
    at += h.typeMap[k.t].map[k.r].size;
  }
  return true;
}

// Reads the data of the entries not loaded, in the library's order, into its block: the data
// of entries that lie one after the other in the file, up to kMaxReadCount bytes, in one read
// (a large one straight into the block), the others one by one; false (reported) when one
// cannot be read.
bool ReadUnloaded(Console& console, const std::string& path, Library* lib) {
  ResFile& library = *lib->file;
  const ResFileHeader& h = library.header;
  uint8_t* at = lib->read.get();
  // The entries whose data lies together, from first on.
  Spot first;
  size_t count = 0, total = 0;
  uint64_t end = 0;  // where their data ends in the file
  for (uint32_t t = 0; t < h.numTypes; ++t) {
    const TypeEntry& type = h.typeMap[t];
    for (uint32_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      if (!Unloaded(e)) continue;
      if (count > 0 &&
          (e.size > kMaxReadCount || total + e.size > kMaxReadCount || end != e.dataOffset)) {
        if (!ReadTogether(console, path, library, first, count, total, at)) return false;
        at += total;
        count = 0;
        total = 0;
      }
      if (count == 0) first = {t, r};
      // More than the library loads: reported, alone.
      if (e.size > kMaxReadCount) return ReadTogether(console, path, library, first, 1, 0, at);
      ++count;
      total += e.size;
      end = uint64_t{e.dataOffset} + e.size;
    }
  }
  return count == 0 || ReadTogether(console, path, library, first, count, total, at);
}

// Reads size bytes of the library's file from base on into the block, in as few reads of at
// most kMaxReadCount bytes as it takes, of about the same size (so that each goes straight
// into the block); false when one fails.
bool ReadImage(ResFile& library, uint32_t base, size_t size, uint8_t* block) {
  const size_t reads = (size + kMaxReadCount - 1) / kMaxReadCount;
  const size_t each = (size + reads - 1) / reads;
  for (size_t at = 0; at < size; at += each) {
    ResEntry span;
    span.dataOffset = static_cast<uint32_t>(base + at);
    span.size = static_cast<uint16_t>(std::min(each, size - at));
    if (ReadEntryData(&library, span, block + at) != 0) return false;
  }
  return true;
}

// Opens the library at path and reads the data of its resources that are not loaded; false
// (reported) when the library cannot be opened or a resource cannot be read.
bool OpenLibrary(Console& console, const std::string& path, Library* out) {
  out->handle = LoadResFile(path.c_str());
  if (out->handle < 0) {
    (void)ReportCode(console, path, out->handle, OpenFailureHint(out->handle));
    return false;
  }
  const int16_t rc = IterateTypes(out->handle, [out](const TypeEntry&, ResFile& library) {
    out->file = &library;
    return int16_t{0};
  });
  if (rc != 0) {
    (void)ReportCode(console, path, rc);
    return false;
  }
  // How many bytes the data read needs, so that nothing grows (and moves) while it is filled:
  // the data stays where it was read. And where it lies in the file.
  size_t unloaded = 0;
  bool any = false, within = true;  // within: none holds more than the library loads
  uint64_t first = UINT64_MAX, end = 0;
  for (uint32_t t = 0; t < out->Types(); ++t) {
    const TypeEntry& type = out->Type(t);
    for (uint32_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      if (!Unloaded(e)) continue;
      any = true;
      if (e.size > kMaxReadCount) {
        within = false;
        continue;
      }
      unloaded += e.size;
      first = std::min<uint64_t>(first, e.dataOffset);
      end = std::max<uint64_t>(end, uint64_t{e.dataOffset} + e.size);
    }
  }
  if (!any) return true;
  ResFile& library = *out->file;
  const size_t span = within ? static_cast<size_t>(end - first) : 0;
  // The bytes between the data are read too where they are few (and every read of them starts
  // at an offset the file's maps can name).
  bool image =
      within && library.header.fileHandle != -1 && span <= 2 * unloaded + 4096 && end <= UINT32_MAX;
  if (image) out->read.reset(new (std::nothrow) uint8_t[std::max(unloaded, span)]);
  // Without memory for the bytes between, only the data.
  if (out->read == nullptr && unloaded > 0) {
    image = false;
    out->read.reset(new (std::nothrow) uint8_t[unloaded]);
    if (out->read == nullptr) {
      (void)ReportCode(console, path, NO_MEMORY);
      return false;
    }
  }
  if (image && ReadImage(library, static_cast<uint32_t>(first), span, out->read.get())) {
    out->image = true;
    out->base = static_cast<uint32_t>(first);
    return true;
  }
  // Only the data, entry by entry, which also finds the first that cannot be read.
  out->dataAt.resize(out->Types());
  size_t at = 0;
  for (uint32_t t = 0; t < out->Types(); ++t) {
    const TypeEntry& type = out->Type(t);
    out->dataAt[t] = static_cast<uint32_t>(at);
    for (uint32_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      if (Unloaded(e) && e.size <= kMaxReadCount) at += e.size;
    }
  }
  return ReadUnloaded(console, path, out);
}

// The types of both libraries as the report orders them: every entry of the type maps that
// holds resources belongs to the slot of its type, and the slots are numbered as their types
// first come, in the new library's type map and then the old one's. For each library (0 the
// new one, 1 the old one), first[s] is its first entry of slot s; where a library has the type
// of a slot in more than one entry, next[t] is the entry after t in the same slot (kNone:
// none), and next is empty for a library without such a type.
struct Slots {
  uint32_t count = 0;
  std::vector<uint32_t> first[2];
  std::vector<uint32_t> next[2];

  [[nodiscard]] uint32_t Next(int side, uint32_t t) const {
    return next[side].empty() ? kNone : next[side][t];
  }
};

// The slots found by the types' codes in a table of open addressing, at most half full, of
// 16-bit slot numbers: an open library has at most kMaxOpenTypes types, so two have fewer slots
// than an empty place's mark. A function of its own, so that the merges, which run for every
// resource, keep their registers.
[[gnu::noinline]] Slots MakeSlots(const Library& after, const Library& before) {
  using Index = uint16_t;
  static_assert(2 * kMaxOpenTypes < std::numeric_limits<Index>::max());
  constexpr Index kEmpty = std::numeric_limits<Index>::max();
  const Library* libs[2] = {&after, &before};
  int bits = 4;
  while ((size_t{1} << bits) < 2 * (size_t{libs[0]->Types()} + libs[1]->Types())) ++bits;
  const size_t size = size_t{1} << bits;
  std::vector<Index> table(size, kEmpty);
  std::vector<uint32_t> codes;
  const auto place = [&](uint32_t code) {
    size_t k = static_cast<uint32_t>(code * 0x9E3779B1u) >> (32 - bits);
    while (table[k] != kEmpty && codes[table[k]] != code) k = (k + 1) & (size - 1);
    return k;
  };
  Slots slots;
  bool repeated[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    const Library& lib = *libs[side];
    for (uint32_t t = 0; t < lib.Types(); ++t) {
      const TypeEntry& type = lib.Type(t);
      if (!HasEntries(type)) continue;
      const size_t k = place(type.type);
      if (table[k] == kEmpty) {
        table[k] = static_cast<Index>(codes.size());
        codes.push_back(type.type);
        slots.first[0].push_back(kNone);
        slots.first[1].push_back(kNone);
      }
      uint32_t& first = slots.first[side][table[k]];
      if (first == kNone)
        first = t;
      else
        repeated[side] = true;
    }
  }
  slots.count = static_cast<uint32_t>(codes.size());
  // The lists of a library that has a type in more than one entry, linked from its last entry.
  for (int side = 0; side < 2; ++side) {
    if (!repeated[side]) continue;
    const Library& lib = *libs[side];
    std::vector<uint32_t>& first = slots.first[side];
    std::vector<uint32_t>& next = slots.next[side];
    next.assign(lib.Types(), kNone);
    std::fill(first.begin(), first.end(), kNone);
    for (uint32_t t = lib.Types(); t-- > 0;) {
      if (!HasEntries(lib.Type(t))) continue;
      const uint32_t s = table[place(lib.Type(t).type)];
      next[t] = first[s];
      first[s] = t;
    }
  }
  return slots;
}

// Whether the ids of a map rise strictly: then none repeats and every ordinal is 0.
bool IdsRise(const Library& lib, uint32_t t) {
  if (t == kNone) return true;
  const TypeEntry& type = lib.Type(t);
  for (uint32_t r = 1; r < type.count; ++r) {
    if (static_cast<uint16_t>(type.map[r - 1].id) >= static_cast<uint16_t>(type.map[r].id))
      return false;
  }
  return true;
}

// A resource of a slot in the general case, and the place of its match in the other library's
// resources of the slot.
struct Ref {
  DiffItem item;
  uint32_t match = kNone;
};

// What the matching of the slots reuses from one slot to the next.
struct Scratch {
  std::vector<Ref> refs[2];
  std::vector<std::pair<uint16_t, uint32_t>> keys[2];  // id and place, sorted
  std::vector<uint32_t> removed;
};

// A slot with at most one entry in each library whose ids rise in both: one merge of the two
// maps in id order. The new library's resources are reported as the merge passes them, the old
// library's that it lacks after them.
void MatchRising(const Library& after, uint32_t ta, const Library& before, uint32_t tb,
                 Scratch* scratch, DiffReport* report) {
  Walk a(after, ta), b(before, tb);
  std::vector<uint32_t>& removed = scratch->removed;
  removed.clear();
  while (!a.Done() && !b.Done()) {
    if (b.Id() < a.Id()) {
      removed.push_back(b.r);
      b.Next();
    } else if (a.Id() < b.Id()) {
      ReportAdded(report, a.Item());
      a.Next();
    } else {
      const DiffItem was = b.Item(), is = a.Item();
      if (DiffItemsDiffer(was, is)) ReportChanged(report, was, is);
      a.Next();
      b.Next();
    }
  }
  for (; !a.Done(); a.Next()) ReportAdded(report, a.Item());
  for (; !b.Done(); b.Next()) removed.push_back(b.r);
  for (const uint32_t r : removed) ReportRemoved(report, ItemOf(*b.type, b.type->map[r], nullptr));
}

// Any other slot: its resources of each library in their order, sorted by id and place, their
// ordinals set, and matched by one merge of the two sorted lists.
void MatchSorted(const Library* libs[2], const Slots& slots, uint32_t s, Scratch* scratch,
                 DiffReport* report) {
  for (int side = 0; side < 2; ++side) {
    std::vector<Ref>& refs = scratch->refs[side];
    std::vector<std::pair<uint16_t, uint32_t>>& keys = scratch->keys[side];
    refs.clear();
    keys.clear();
    for (uint32_t t = slots.first[side][s]; t != kNone; t = slots.Next(side, t)) {
      for (Walk w(*libs[side], t); !w.Done(); w.Next()) {
        keys.emplace_back(w.Id(), static_cast<uint32_t>(refs.size()));
        refs.push_back({w.Item(), kNone});
      }
    }
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < keys.size(); ++i) {
      if (keys[i - 1].first == keys[i].first)
        refs[keys[i].second].item.ordinal = refs[keys[i - 1].second].item.ordinal + 1;
    }
  }
  std::vector<Ref>& after = scratch->refs[0];
  std::vector<Ref>& before = scratch->refs[1];
  const auto& afterKeys = scratch->keys[0];
  const auto& beforeKeys = scratch->keys[1];
  const auto key = [](const std::vector<Ref>& refs, const std::pair<uint16_t, uint32_t>& k) {
    return std::pair<uint16_t, uint32_t>(k.first, refs[k.second].item.ordinal);
  };
  for (size_t b = 0, a = 0; b < beforeKeys.size() && a < afterKeys.size();) {
    const auto kb = key(before, beforeKeys[b]), ka = key(after, afterKeys[a]);
    if (kb < ka) {
      ++b;
    } else if (ka < kb) {
      ++a;
    } else {
      before[beforeKeys[b].second].match = afterKeys[a].second;
      after[afterKeys[a].second].match = beforeKeys[b].second;
      ++b;
      ++a;
    }
  }
  for (const Ref& ref : after) {
    if (ref.match == kNone)
      ReportAdded(report, ref.item);
    else if (DiffItemsDiffer(before[ref.match].item, ref.item))
      ReportChanged(report, before[ref.match].item, ref.item);
  }
  for (const Ref& ref : before) {
    if (ref.match == kNone) ReportRemoved(report, ref.item);
  }
}

void Compare(const Library& before, const Library& after, DiffReport* report) {
  const Slots slots = MakeSlots(after, before);
  const Library* libs[2] = {&after, &before};
  Scratch scratch;
  for (uint32_t s = 0; s < slots.count; ++s) {
    const uint32_t ta = slots.first[0][s], tb = slots.first[1][s];
    const bool single =
        (ta == kNone || slots.Next(0, ta) == kNone) && (tb == kNone || slots.Next(1, tb) == kNone);
    if (single && IdsRise(after, ta) && IdsRise(before, tb))
      MatchRising(after, ta, before, tb, &scratch, report);
    else
      MatchSorted(libs, slots, s, &scratch, report);
  }
}

}  // namespace

int RunDiff(const Invocation& inv, Console& console) {
  Library before;
  Library after;
  if (!OpenLibrary(console, inv.args[0].text, &before)) return kExitTrouble;
  if (!OpenLibrary(console, inv.args[1].text, &after)) return kExitTrouble;
  DiffReport report;
  report.json = inv.Has("--json");
  report.bytes = inv.Has("--bytes");
  Compare(before, after, &report);
  console.out << (report.json ? DiffJsonText(inv, &report) : report.text);
  console.out.flush();
  if (!console.out) {
    (void)ReportFailure(console, "standard output", "cannot be written");
    return kExitTrouble;
  }
  return report.changes == 0 ? kExitOk : kExitFailure;
}
