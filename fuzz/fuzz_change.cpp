// Another program changes the library file while the library has it open: it rewrites the
// file in place (the same length or longer), cuts it short, renames another file over it or
// removes it, after the open, after the first load or just before the save. Nothing may crash
// or read out of bounds; a load after a change in place must not hand out the other program's
// bytes; a save after any change but the removal returns RES_CHANGED and leaves the file as the
// other program left it; whatever a save writes has the layout of a save and opens again; no
// temporary file is left behind.
//
// The input is a library file (shaped as the other library targets shape theirs). Its header's
// memory-only path field, which the library ignores on disk, says what happens: byte 22 when
// (% 3: after the open, after the first load, before the save), byte 23 what (% 6: rewrite in
// place, rewrite longer, cut short, rename over, remove, nothing), bytes 24-25 an argument.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "reslib/format.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

enum class What { Rewrite, Longer, Cut, RenameOver, Remove, Nothing };

struct Plan {
  int when = 0;
  What what = What::Nothing;
  uint16_t arg = 0;
};

bool InPlace(What w) {
  return w == What::Rewrite || w == What::Longer || w == What::Cut;
}

// A broken check names its line of this file before it stops the run.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "check at line %d failed\n", line);
  std::abort();
}

// What the other program does to the file at path; the file's bytes afterwards (empty and
// gone is told by *present).
fuzz::Bytes Change(const std::string& path, const fuzz::Bytes& before, const Plan& p,
                   bool* present) {
  *present = true;
  fuzz::Bytes after = before;
  switch (p.what) {
    case What::Rewrite:
      if (!after.empty()) after[p.arg % after.size()] ^= 0x5A;
      break;
    case What::Longer:
      after.insert(after.end(), p.arg % 600 + 1, static_cast<uint8_t>(p.arg >> 8));
      break;
    case What::Cut:
      after.resize(before.empty() ? 0 : p.arg % before.size());
      break;
    case What::RenameOver: {
      const std::string other = fuzz::ScratchFile("OTHER.RLB");
      after.push_back(0x4B);
      Check(fuzz::WriteFile(other, after));
      Check(std::rename(other.c_str(), path.c_str()) == 0);
      return after;
    }
    case What::Remove:
      Check(std::remove(path.c_str()) == 0);
      *present = false;
      return {};
    case What::Nothing:
      return after;
  }
  // In place: the same file, written through, cut to its new length, its modification time
  // moved away from now so that the change shows even within one tick of the host's clock.
  const int fd = ::open(path.c_str(), O_WRONLY);
  Check(fd >= 0);
  Check(after.empty() ||
        ::pwrite(fd, after.data(), after.size(), 0) == static_cast<ssize_t>(after.size()));
  Check(::ftruncate(fd, static_cast<off_t>(after.size())) == 0);
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  Check(::futimens(fd, times) == 0);
  ::close(fd);
  return after;
}

// The resources the library holds, by type text and id, and whether each is loaded.
struct Res {
  std::string type;
  int16_t id = 0;
};
std::vector<Res> Resources(int16_t handle) {
  std::vector<Res> out;
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile& lib) {
    std::string name = TypeToStr(type.type);
    (void)IterateRes(lib.header.handle, name.c_str(), [&](const ResEntry& e, ResFile&) {
      out.push_back({name, e.id});
      return int16_t{out.size() < 64};
    });
    return int16_t{out.size() < 64};
  });
  return out;
}

// The text of the library's first type, or a new type when it has none.
std::string FirstType(int16_t handle) {
  std::string first = "MINE";
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile&) {
    first = TypeToStr(type.type);
    return int16_t{0};
  });
  return first;
}

bool Loaded(const Res& r) {
  ResEntry info;
  return GetResInfo(r.type.c_str(), r.id, &info) == 0 && (info.attributes & kResLoaded) &&
         info.data != nullptr;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Bytes file(data, data + size);
  if (!fuzz::TakeAsIs(data, size)) fuzz::FixLibrary(file);
  Plan plan;
  if (file.size() > 25) {
    plan.when = file[22] % 3;
    plan.what = static_cast<What>(file[23] % 6);
    plan.arg = fuzz::Get16(file, 24);
  }
  static const std::string path = fuzz::ScratchFile("KVT.RLB");
  static const std::string temp = path.substr(0, path.rfind('.')) + ".&'!";
  std::remove(temp.c_str());
  if (!fuzz::WriteFile(path, file)) std::abort();

  const int16_t handle = LoadResFile(path.c_str());
  if (handle <= 0) return 0;
  bool changed = false, present = true;
  fuzz::Bytes left;  // the file as the other program left it
  auto changeAt = [&](int when) {
    if (plan.when != when || plan.what == What::Nothing) return;
    left = Change(path, file, plan, &present);
    changed = true;
  };
  // A load after a change in place finds the file changed; what was loaded stays loaded.
  auto load = [&](const Res& r) {
    const bool was = Loaded(r);
    const uint8_t* got = LoadRes(r.type.c_str(), r.id, nullptr);
    if (changed && InPlace(plan.what) && !was) Check(got == nullptr && ResError() == RES_CHANGED);
  };

  changeAt(0);
  std::vector<Res> all = Resources(handle);
  if (!all.empty()) load(all[0]);
  changeAt(1);
  for (size_t i = 1; i < all.size(); i += 2) load(all[i]);
  // A change of the library's own, so that the save writes. A resource added has no name and
  // goes to a type the library has where it has one, so that the library stays within what a
  // save writes (the limits of its name list and type map).
  const fuzz::Bytes mine(plan.arg % 300, 0xC3);
  const Res added{FirstType(handle), 1};
  if (all.empty()) {
    Check(AddRes(added.type.c_str(), added.id, nullptr, const_cast<uint8_t*>(mine.data()),
                 static_cast<uint16_t>(mine.size())) == 0);
  } else {
    Check(ChangeResData(all[0].type.c_str(), all[0].id, mine.data(),
                        static_cast<uint16_t>(mine.size())) == 0);
  }
  changeAt(2);
  const int16_t rc = SaveResFile(handle);
  const fuzz::Bytes now = fuzz::ReadFile(path);
  if (changed && plan.what != What::Remove) {
    // Another program's file is never saved over.
    Check(rc == RES_CHANGED);
    Check(Exists(path) && now == left);
  } else if (rc == 0) {
    Check(fuzz::SavedLayout(now));
  } else if (!changed) {
    Check(now == file);
  } else {
    Check(!Exists(path) || fuzz::SavedLayout(now));
  }
  Check(!Exists(temp));
  (void)CloseResFile(handle);
  if (rc == 0) {
    // What was saved opens again and holds the library's change.
    const int16_t again = LoadResFile(path.c_str());
    Check(again > 0);
    const Res mineAt = all.empty() ? added : all[0];
    ResEntry info;
    Check(GetResInfo(mineAt.type.c_str(), mineAt.id, &info) == 0 && info.size == mine.size());
    (void)CloseResFile(again);
  }
  return 0;
}
