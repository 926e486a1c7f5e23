// kvt_updt -u on a realistic library and on one with the most XTBL tables a type can hold,
// against the floor of any update: writing the new library's bytes and flushing them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "support/tempdir.h"
#include "updater/kvt_updt.h"
#include "updater/rlb_fixture.h"

namespace {

Bytes Driver(size_t size, uint8_t seed) {
  Bytes d = Filled(size, seed);
  PutLe16(d, 0, 0xFDEC);
  PutLe16(d, 2, 0x90CB);
  PutLe16(d, 4, 2);
  return d;
}

// A library as installed: seven drivers of some kilobytes, the configuration records, the
// selection, the parallel-port records and the tables; xtbl tables of 200 bytes.
std::vector<FixtureRes> Library(uint8_t seed, int xtbl, bool withVers) {
  std::vector<FixtureRes> r;
  if (withVers) r.push_back({"VERS", 1, Bytes{4, 0}, "", 0});
  Bytes card(28, 0);
  PutLe16(card, 0, 10);
  r.push_back({"CARD", 1, card, "", 0});
  size_t size = 6000;
  for (int id : {3, 4, 5, 10, 15, 20, 50}) {
    r.push_back({"DRVR", static_cast<int16_t>(id), Driver(size, seed), "Driver", 0});
    size += 2000;
  }
  r.push_back({"DCFG", 3, Filled(50, seed), "RB6_QM/3 Configuration Table", 0});
  r.push_back({"DCFG", 10, Filled(50, seed), "RBX Configuration Table", 0});
  r.push_back({"DCFG", 15, Filled(130, seed), "", 0});
  r.push_back({"DCFG", 20, Filled(256, seed), "LMQ Configuration Table", 0});
  r.push_back({"DCFG", 50, Filled(52, seed), "", 0});
  r.push_back({"CCIO", 5, Filled(8, seed), "", 0});
  r.push_back({"CCIO", 20, Filled(8, seed), "", 0});
  r.push_back({"CCIO", 261, Filled(8, seed), "", 0});
  r.push_back({"DTBL", 1, Filled(512, seed), "", 0});
  r.push_back({"XSET", 0, Filled(100, seed), "", 0});
  for (int id = 1; id <= xtbl; ++id) {
    r.push_back(
        {"XTBL", static_cast<int16_t>(id), Filled(200, static_cast<uint8_t>(seed + id)), "", 0});
  }
  return r;
}

struct Files {
  TempDir dir{false};
  std::string oldPath = dir / "OLD.RLB";
  std::string newPath = dir / "KVT.RLB";
  std::string copyPath = dir / "COPY.RLB";
  Bytes newBytes;
  Files(int xtbl, bool oldStyle) {
    WriteFileBytes(oldPath, BuildLibrary(Library(0x20, xtbl, !oldStyle)));
    newBytes = BuildLibrary(Library(0x40, xtbl, true));
  }
};

void RunUpdates(benchmark::State& state, int xtbl, bool oldStyle) {
  Files files(xtbl, oldStyle);
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileBytes(files.newPath, files.newBytes);
    ResLibReset();
    UpdtStateReset();
    gUpdt.oldPath = files.oldPath;
    gUpdt.newPath = files.newPath;
    state.ResumeTiming();
    if (update() != 0) state.SkipWithError("update failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.newBytes.size()));
}

void RunCopies(benchmark::State& state, int xtbl) {
  Files files(xtbl, false);
  for (auto _ : state) {
    int handle = -1;
    if (FileOpen(files.copyPath.c_str(), kOpenWrite | kOpenCreate, &handle) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    size_t done = 0;
    while (done < files.newBytes.size()) {
      const size_t left = files.newBytes.size() - done;
      const uint16_t count = static_cast<uint16_t>(left < 16384 ? left : 16384);
      uint16_t written = 0;
      if (FileWrite(handle, files.newBytes.data() + done, count, &written) != 0 ||
          written != count) {
        state.SkipWithError("write failed");
        break;
      }
      done += count;
    }
    if (FileSync(handle) != 0) state.SkipWithError("sync failed");
    (void)FileClose(handle);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.newBytes.size()));
}

// A realistic library: seven drivers, the records and a handful of tables.
void BM_UpdateRealistic(benchmark::State& state) {
  RunUpdates(state, 20, false);
}
void BM_CopyAndFlushRealistic(benchmark::State& state) {
  RunCopies(state, 20);
}
// 1500 XTBL tables, as many as one type's map can hold, from an old-style library, so that
// every table is also renumbered.
void BM_UpdateManyTables(benchmark::State& state) {
  RunUpdates(state, 1500, true);
}
void BM_CopyAndFlushManyTables(benchmark::State& state) {
  RunCopies(state, 1500);
}

BENCHMARK(BM_UpdateRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndFlushRealistic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateManyTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyAndFlushManyTables)->Unit(benchmark::kMillisecond);

}  // namespace
