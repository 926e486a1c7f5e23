// Resource library timings: opening a library of 1500 resources, and saving a library of about
// 16 MB next to writing, flushing and renaming the same bytes directly, which is the least a
// durable save can cost. The save benchmarks also time the direct write in every iteration and
// report save time / direct time as "ratio" (it should stay below 1.5).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"
#include "support/libwriter.h"
#include "support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

std::vector<FixtureRes> ManySmall() {
  std::vector<FixtureRes> res;
  const char* types[] = {"DRVR", "DCFG", "CCIO", "DTBL", "TYP1",
                         "TYP2", "TYP3", "TYP4", "TYP5", "TYP6"};
  for (int i = 0; i < 1500; ++i) {
    const uint16_t preload = i % 10 == 0 ? 0x0008 : 0;
    res.push_back({types[i % 10], static_cast<int16_t>(i / 10),
                   Pattern(32, static_cast<uint8_t>(i)), "Resource " + std::to_string(i), preload});
  }
  return res;
}

// 256 resources of 65535 bytes: about 16 MB.
constexpr int kBigCount = 256;
constexpr uint16_t kBigSize = 65535;

std::vector<FixtureRes> Big(uint8_t seed) {
  std::vector<FixtureRes> res;
  for (int i = 0; i < kBigCount; ++i) {
    res.push_back({i % 2 ? "DRVR" : "DATA", static_cast<int16_t>(i),
                   Pattern(kBigSize, static_cast<uint8_t>(seed + i)), "", 0});
  }
  return res;
}

// Writes bytes to a temporary file beside path in writes of at most piece bytes, flushes it,
// renames it over path and flushes the directory, as a durable save does. Seconds taken, or a
// negative value on failure.
double DirectWrite(const Bytes& bytes, const std::string& dir, const std::string& path,
                   size_t piece) {
  const std::string temp = path + ".tmp";
  Clock::time_point start = Clock::now();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, std::min(piece, bytes.size() - done));
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return -1;
  if (std::rename(temp.c_str(), path.c_str()) != 0) return -1;
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd < 0) return -1;
  int rc = ::fsync(dfd);
  ::close(dfd);
  return rc == 0 ? Seconds(start) : -1;
}

void BM_LoadResFile_1500(benchmark::State& state) {
  TempDir dir(false);
  const std::string path = dir / "many.rlb";
  WriteFileBytes(path, BuildLibrary(ManySmall()).bytes);
  for (auto _ : state) {
    int16_t handle = LoadResFile(path.c_str());
    if (handle < 0) {
      state.SkipWithError("LoadResFile failed");
      break;
    }
    CloseResFile(handle);
  }
  state.counters["resources"] = 1500;
}

enum class SaveFrom { Memory, File };

// Every resource is changed before each save: with new data in memory (ChangeResData), or
// marked changed while not loaded so that the save copies it from the old file
// (MarkResChanged).
void BM_SaveResFile_16MB(benchmark::State& state, SaveFrom from) {
  TempDir dir(false);
  const std::string path = dir / "big.rlb";
  const std::string direct = dir / "direct.rlb";
  const Bytes original = BuildLibrary(Big(1)).bytes;
  const Bytes changed = Pattern(kBigSize, 77);
  WriteFileBytes(path, original);
  WriteFileBytes(direct, original);
  double saveTotal = 0, directTotal = 0;
  for (auto _ : state) {
    int16_t handle = LoadResFile(path.c_str());
    if (handle < 0) {
      state.SkipWithError("LoadResFile failed");
      break;
    }
    bool ok = true;
    for (int i = 0; i < kBigCount && ok; ++i) {
      const char* type = i % 2 ? "DRVR" : "DATA";
      const auto id = static_cast<int16_t>(i);
      ok = (from == SaveFrom::Memory ? ChangeResData(type, id, changed.data(), kBigSize)
                                     : MarkResChanged(type, id)) == 0;
    }
    Clock::time_point start = Clock::now();
    ok = ok && SaveResFile(handle) == 0;
    const double saveTime = Seconds(start);
    CloseResFile(handle);
    const double directTime = DirectWrite(original, dir.path(), direct, original.size());
    if (!ok || directTime < 0) {
      state.SkipWithError("save or direct write failed");
      break;
    }
    state.SetIterationTime(saveTime);
    saveTotal += saveTime;
    directTotal += directTime;
  }
  if (directTotal > 0) {
    state.counters["direct_ms"] =
        benchmark::Counter(directTotal * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = saveTotal / directTotal;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(original.size()));
}

// The direct write in one piece, and in pieces of at most 65535 bytes: the most the file
// primitives take in one write, so the save issues one write per resource.
void BM_DirectWrite_16MB(benchmark::State& state, size_t piece) {
  TempDir dir(false);
  const std::string path = dir / "direct.rlb";
  const Bytes original = BuildLibrary(Big(1)).bytes;
  WriteFileBytes(path, original);
  for (auto _ : state) {
    const double t = DirectWrite(original, dir.path(), path, piece ? piece : original.size());
    if (t < 0) {
      state.SkipWithError("direct write failed");
      break;
    }
    state.SetIterationTime(t);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(original.size()));
}

}  // namespace

BENCHMARK(BM_LoadResFile_1500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveResFile_16MB, from_memory, SaveFrom::Memory)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveResFile_16MB, copied_from_file, SaveFrom::File)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectWrite_16MB, one_piece, size_t{0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectWrite_16MB, pieces_of_65535, size_t{65535})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
