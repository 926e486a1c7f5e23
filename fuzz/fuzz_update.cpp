// Feeds arbitrary bytes to the update command as the old library, with the demo library as the
// new one. Whatever the old library holds, the update must end with status 0 or 1 and every
// library closed, must leave the old file as it was, must leave the new file as it was when it
// fails, and must leave a library that has the layout of a save and opens when it succeeds. The
// header's reserved byte, which means nothing to the library, chooses the verbose trace, so that
// the reporter's texts are fuzzed as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kvt_rlb/demo.h"
#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"
#include "updater/kvt_updt.h"

namespace {

// The demo library as "kvt_rlb demo" writes it.
fuzz::Bytes DemoLibrary() {
  std::vector<DemoResource> resources;
  if (!DemoResources(&resources)) std::abort();
  const std::string path = fuzz::ScratchFile("demo.rlb");
  std::remove(path.c_str());
  int16_t handle = NewResFile(path.c_str());
  if (handle <= 0) std::abort();
  for (DemoResource& r : resources) {
    if (AddRes(r.type.c_str(), r.id, r.name.empty() ? nullptr : r.name.c_str(), r.data.data(),
               static_cast<uint16_t>(r.data.size())) != 0)
      std::abort();
  }
  if (SaveResFile(handle) != 0) std::abort();
  (void)CloseResFile(handle);
  ResetResLib();
  fuzz::Bytes bytes = fuzz::ReadFile(path);
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The update's own messages are not what is looked at; the fuzzer reports on stderr.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::Bytes demo = DemoLibrary();
  static const std::string oldPath = fuzz::ScratchFile("old.rlb");
  static const std::string newPath = fuzz::ScratchFile("new.rlb");
  fuzz::Bytes old(data, data + size);
  if (!fuzz::TakeAsIs(data, size)) fuzz::FixLibrary(old);
  if (!fuzz::WriteFile(oldPath, old) || !fuzz::WriteFile(newPath, demo)) return 0;

  ResetUpdt();
  g_updt.oldPath = oldPath;
  g_updt.newPath = newPath;
  g_updt.verbose = old.size() > 87 && (old[87] & 1) ? 1 : 0;
  const int status = update();
  std::fflush(stdout);
  if (status != 0 && status != 1) std::abort();
  if (CurResFile() != 0) std::abort();               // every library is closed again
  if (fuzz::ReadFile(oldPath) != old) std::abort();  // the old library is never saved
  if (status == 1 && fuzz::ReadFile(newPath) != demo) std::abort();
  if (status == 0) {
    if (!fuzz::SavedLayout(fuzz::ReadFile(newPath))) std::abort();
    const int16_t handle = LoadResFile(newPath.c_str());
    if (handle <= 0) std::abort();  // an updated library opens
    (void)CloseResFile(handle);
  }
  ResetResLib();
  ResetUpdt();
  return 0;
}
