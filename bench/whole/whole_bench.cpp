// Whole-program figures: kvt_updt and kvt_rlb are started as processes and timed from their
// start to their exit, against small C programs (base_durable_copy, base_read_files) that do
// the least the same job needs, started and timed the same way, in alternation. And the growth
// of opening and walking a library with the number of its types and of its resources per type,
// measured inside this program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/figures.h"
#include "common/library.h"
#include "common/process.h"
#include "reslib/ldrfile.h"
#include "support/libwriter.h"
#include "support/tempdir.h"
#include "updater/rlb_fixture.h"

namespace {

using bench::Clock;
using bench::Pairs;
using bench::SecondsSince;

const std::string kUpdater = BuildPath("src/updater/kvt_updt");
const std::string kTool = BuildPath("tools/kvt_rlb/kvt_rlb");
const std::string kCopy = BuildPath("bench/base_durable_copy");
const std::string kRead = BuildPath("bench/base_read_files");

double Run(const std::vector<std::string>& argv, int status = 0) {
  return bench::RunProcess(argv, status);
}

// Writes a fixture file and flushes it, so that its writing is not left to the flushes of
// the run that follows.
void WriteFlushed(const std::string& path, const Bytes& bytes) {
  WriteFileBytes(path, bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::fsync(fd);
    ::close(fd);
  }
}

// The programs and their baselines are timed as copies in one scratch directory, each written
// whole by one write and flushed, and not where the build left them. How the host's page cache
// holds a program's file decides part of its start: the linker writes in small pieces, which
// the cache keeps as single pages, a whole write is kept in large pieces, and a start from the
// one took some 60 microseconds longer than from the other for kvt_rlb and 40 for base_read_files,
// for the same bytes. Copied alike, both sides of a figure start from files held alike,
// whatever the build happened to write.
const TempDir& Scratch() {
  static const TempDir dir(false);
  return dir;
}

// The copy of a built program in the scratch directory (made at its first use), or the empty
// string when it cannot be made.
const std::string& Staged(const std::string& program) {
  static std::map<std::string, std::string> staged;
  auto found = staged.find(program);
  if (found != staged.end()) return found->second;
  std::string copy = Scratch() / program.substr(program.rfind('/') + 1);
  const Bytes bytes = ReadFileBytes(program);
  WriteFlushed(copy, bytes);
  if (bytes.empty() || ::chmod(copy.c_str(), 0755) != 0) copy.clear();
  return staged.emplace(program, copy).first->second;
}

bool Built(benchmark::State& state, const char* figure, const std::string& program) {
  if (::access(program.c_str(), X_OK) != 0) {
    bench::ReportNotBuilt(figure, program + " does not exist");
    state.SkipWithError("not built");
    return false;
  }
  if (!Staged(program).empty()) return true;
  bench::ReportFailed(state, figure, "no copy of " + program + " could be made to time");
  return false;
}

// The programs see no machine file: the default PC, as on a host without one.
void PlainEnvironment() {
  ::unsetenv("KVT_MACHINE");
  ::unsetenv("KVT_MACHINE_TRACE");
}

constexpr char kDurable[] =
    "copying the new library to a new file, fsync, rename over it, fsync of the directory (C)";

// ---- kvt_updt -u ----

// kvt_updt -u OLD NEW, the new library written anew before each run, against the durable copy
// of the same new library over itself: both replace the same freshly written file.
void CompareUpdate(benchmark::State& state, const char* figure, const TempDir& dir,
                   const Bytes& oldBytes, const Bytes& newBytes, double goal) {
  if (!Built(state, figure, kUpdater) || !Built(state, figure, kCopy)) return;
  PlainEnvironment();
  const std::string oldPath = dir / "OLD.RLB";
  const std::string newPath = dir / "KVT.RLB";
  WriteFlushed(oldPath, oldBytes);
  Pairs pairs;
  auto update = [&] {
    WriteFlushed(newPath, newBytes);
    return Run({Staged(kUpdater), "-u", oldPath, newPath});
  };
  auto copy = [&] {
    WriteFlushed(newPath, newBytes);
    return Run({Staged(kCopy), newPath, newPath});
  };
  if (bench::TimePairs(state, &pairs, update, copy))
    bench::ReportRatio(state, figure, kDurable, pairs, goal);
}

void BM_WholeUpdateDemo(benchmark::State& state) {
  const char* figure = "kvt_updt -u on the demo library (whole program)";
  if (!Built(state, figure, kTool)) return;
  TempDir dir(false);
  if (Run({Staged(kTool), "demo", dir / "demo"}) < 0) {
    bench::ReportFailed(state, figure, "kvt_rlb demo failed");
    return;
  }
  const Bytes demo = ReadFileBytes(dir / "demo/KVT.RLB");
  CompareUpdate(state, figure, dir, demo, demo, 1.1);
}

void BM_WholeUpdateManyTables(benchmark::State& state) {
  TempDir dir(false);
  CompareUpdate(state, "kvt_updt -u, 1500 XTBL (whole program)", dir,
                BuildLibrary(bench::InstalledLibrary(0x20, 1498, false)).bytes,
                BuildLibrary(bench::InstalledLibrary(0x40, 1500, true)).bytes, 1.2);
}

// ---- kvt_rlb ----

// 1500 named resources of 32 bytes in ten types, every tenth one preloaded; seed changes the
// data of every 50th.
Bytes ManySmall(uint8_t seed) {
  static const char* const kTypes[] = {"DRVR", "DCFG", "CCIO", "XTBL", "DTBL",
                                       "TYP1", "TYP2", "TYP3", "TYP4", "TYP5"};
  std::vector<FixtureRes> res;
  for (int i = 0; i < 1500; ++i) {
    const uint16_t preload = i % 10 == 0 ? kResPreload : 0;
    const auto data = static_cast<uint8_t>(i % 50 == 0 ? i + seed : i);
    res.push_back({kTypes[i % 10], static_cast<int16_t>(i / 10), Filled(32, data),
                   "Resource " + std::to_string(i), preload});
  }
  return BuildLibrary(res).bytes;
}

// The type code T000 to T999 of type t.
std::string GridType(int t) {
  return {'T', static_cast<char>('0' + t / 100 % 10), static_cast<char>('0' + t / 10 % 10),
          static_cast<char>('0' + t % 10)};
}

// count named resources of 32 bytes spread over types types (T000...), every tenth one
// preloaded; seed changes the data of every 50th.
Bytes ManyInTypes(uint8_t seed, int types, int count) {
  std::vector<FixtureRes> res;
  res.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint16_t preload = i % 10 == 0 ? kResPreload : 0;
    const auto data = static_cast<uint8_t>(i % 50 == 0 ? i + seed : i);
    res.push_back({GridType(i % types), static_cast<int16_t>(i / types), Filled(32, data),
                   "Resource " + std::to_string(i), preload});
  }
  return BuildLibrary(res).bytes;
}

void BM_WholeVerify(benchmark::State& state) {
  const char* figure = "kvt_rlb verify, 1500 resources (whole program)";
  if (!Built(state, figure, kTool) || !Built(state, figure, kRead)) return;
  TempDir dir(false);
  const std::string lib = dir / "lib.rlb";
  WriteFlushed(lib, ManySmall(0));
  Pairs pairs;
  if (bench::TimePairs(
          state, &pairs,
          [&] {
            return Run({Staged(kTool), "verify", lib});
          },
          [&] {
            return Run({Staged(kRead), lib});
          }))
    bench::ReportRatio(state, figure, "opening the file and reading it whole (C)", pairs, 1.1);
}

void BM_WholeDiff(benchmark::State& state) {
  const char* figure = "kvt_rlb diff, two of 1500 resources (whole program)";
  if (!Built(state, figure, kTool) || !Built(state, figure, kRead)) return;
  TempDir dir(false);
  const std::string a = dir / "a.rlb";
  const std::string b = dir / "b.rlb";
  WriteFlushed(a, ManySmall(0));
  WriteFlushed(b, ManySmall(1));
  Pairs pairs;
  // diff answers 1: the libraries differ.
  if (bench::TimePairs(
          state, &pairs,
          [&] {
            return Run({Staged(kTool), "diff", a, b}, 1);
          },
          [&] {
            return Run({Staged(kRead), a, b});
          }))
    bench::ReportRatio(state, figure, "opening both files and reading them whole (C)", pairs, 1.5);
}

// The growth of diff with the number of types: two libraries of 10000 resources in 1000 types
// against two of 10000 in 10 types, both pairs differing in every 50th resource.
void BM_WholeDiffTypes(benchmark::State& state) {
  const char* figure = "kvt_rlb diff, 10000 resources, 1000 types vs 10";
  if (!Built(state, figure, kTool)) return;
  TempDir dir(false);
  const std::string manyA = dir / "many_a.rlb";
  const std::string manyB = dir / "many_b.rlb";
  const std::string fewA = dir / "few_a.rlb";
  const std::string fewB = dir / "few_b.rlb";
  WriteFlushed(manyA, ManyInTypes(0, 1000, 10000));
  WriteFlushed(manyB, ManyInTypes(1, 1000, 10000));
  WriteFlushed(fewA, ManyInTypes(0, 10, 10000));
  WriteFlushed(fewB, ManyInTypes(1, 10, 10000));
  Pairs pairs;
  if (bench::TimePairs(
          state, &pairs,
          [&] {
            return Run({Staged(kTool), "diff", manyA, manyB}, 1);
          },
          [&] {
            return Run({Staged(kTool), "diff", fewA, fewB}, 1);
          }))
    bench::ReportRatio(state, figure,
                       "kvt_rlb diff of two libraries of 10000 resources in 10 types", pairs, 1.1);
}

void BM_WholeReplace16MB(benchmark::State& state) {
  const char* figure = "kvt_rlb replace in a 16 MB library (whole program)";
  if (!Built(state, figure, kTool) || !Built(state, figure, kCopy)) return;
  TempDir dir(false);
  std::vector<FixtureRes> res;
  for (int i = 0; i < 256; ++i) {
    res.push_back({i % 2 ? "DRVR" : "DATA", static_cast<int16_t>(i),
                   Filled(65535, static_cast<uint8_t>(i)), "", 0});
  }
  const std::string lib = dir / "big.rlb";
  const std::string data = dir / "data";
  WriteFlushed(lib, BuildLibrary(res).bytes);
  WriteFlushed(data, Filled(65535, 0x77));
  Pairs pairs;
  if (bench::TimePairs(
          state, &pairs,
          [&] {
            return Run({Staged(kTool), "replace", lib, "DRVR", "1", data});
          },
          [&] {
            return Run({Staged(kCopy), "-r", lib, lib});
          }))
    bench::ReportRatio(state, figure,
                       "a durable copy of the library over itself by copy_file_range, fsync, "
                       "rename, fsync of the directory (C)",
                       pairs, 1.1);
}

// ---- Growth ----

constexpr int kTypeCounts[] = {10, 100, 1000};
constexpr int kPerType[] = {100, 500, 1500};

// A library of types x perType resources of 4 bytes, without names.
Bytes Grid(int types, int perType) {
  std::vector<FixtureRes> res;
  res.reserve(static_cast<size_t>(types) * perType);
  for (int t = 0; t < types; ++t) {
    const std::string type = GridType(t);
    for (int r = 0; r < perType; ++r)
      res.push_back({type, static_cast<int16_t>(r), Filled(4, static_cast<uint8_t>(r)), "", 0});
  }
  return BuildLibrary(res).bytes;
}

// Opens the library, loads every resource of every type by its type and id while iterating,
// and closes it: seconds per resource, or -1.
double OpenAndWalk(const std::string& path, int resources) {
  const Clock::time_point start = Clock::now();
  const int16_t h = LoadResFile(path.c_str());
  if (h < 0) return -1;
  bool ok = true;
  (void)IterateTypes(h, [&](const TypeEntry& type, ResFile&) -> int16_t {
    char text[kMaxTypeLength + 1];
    for (size_t i = 0; i < kMaxTypeLength; ++i) text[i] = static_cast<char>(type.type >> (8 * i));
    text[kMaxTypeLength] = '\0';
    (void)IterateRes(h, text, [&](const ResEntry& entry, ResFile&) -> int16_t {
      ok = ok && LoadRes(text, entry.id, nullptr) != nullptr;
      return 1;
    });
    return 1;
  });
  (void)CloseResFile(h);
  return ok ? SecondsSince(start) / resources : -1;
}

// Every cell of the table, run in turn (forwards, then backwards) five times; the figures
// compare the median cost per resource of the largest with the smallest along each axis.
void BM_Growth(benchmark::State& state) {
  TempDir dir(false);
  std::vector<std::string> paths;
  std::vector<int> sizes;
  for (int types : kTypeCounts) {
    for (int perType : kPerType) {
      paths.push_back(dir / ("grid" + std::to_string(types) + "x" + std::to_string(perType)));
      WriteFileBytes(paths.back(), Grid(types, perType));
      sizes.push_back(types * perType);
    }
  }
  const size_t cells = paths.size();
  std::vector<std::vector<double>> costs(cells);
  for (auto _ : state) {
    for (int round = 0; round < 5; ++round) {
      for (size_t k = 0; k < cells; ++k) {
        const size_t i = round % 2 ? cells - 1 - k : k;
        const double cost = OpenAndWalk(paths[i], sizes[i]);
        if (cost < 0) {
          bench::ReportFailed(state, "open and walk", "the library could not be walked");
          return;
        }
        costs[i].push_back(cost);
      }
    }
    state.SetIterationTime(1);
  }
  std::printf("\nopen and walk, microseconds per resource (medians of %zu runs)\n",
              costs[0].size());
  std::printf("%14s", "types \\ per type");
  for (int perType : kPerType) std::printf("%10d", perType);
  std::printf("\n");
  for (size_t t = 0; t < std::size(kTypeCounts); ++t) {
    std::printf("%16d", kTypeCounts[t]);
    for (size_t r = 0; r < std::size(kPerType); ++r)
      std::printf("%10.3f", bench::Median(costs[t * std::size(kPerType) + r]) * 1e6);
    std::printf("\n");
  }
  // The figures give the time per 1000 resources.
  for (std::vector<double>& cell : costs) {
    for (double& cost : cell) cost *= 1000;
  }
  const size_t last = std::size(kPerType) - 1;
  for (size_t r = 0; r < std::size(kPerType); ++r) {
    Pairs pairs{costs[(std::size(kTypeCounts) - 1) * std::size(kPerType) + r], costs[r]};
    bench::ReportRatio(state,
                       "open and walk per 1000 resources, 1000 types vs 10, " +
                           std::to_string(kPerType[r]) + " each",
                       "the same with 10 types", pairs, 1.25);
  }
  for (size_t t = 0; t < std::size(kTypeCounts); ++t) {
    Pairs pairs{costs[t * std::size(kPerType) + last], costs[t * std::size(kPerType)]};
    bench::ReportRatio(state,
                       "open and walk per 1000 resources, 1500 per type vs 100, " +
                           std::to_string(kTypeCounts[t]) + " types",
                       "the same with 100 per type", pairs, 1.25);
  }
}

BENCHMARK(BM_WholeUpdateDemo)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeUpdateManyTables)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeVerify)->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDiff)->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDiffTypes)->UseManualTime()->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeReplace16MB)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Growth)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
