// Resource library figures.
//
// Opening a library of 1500 resources, alone and with a walk that loads every resource, in
// microseconds beside the start of a process, and against the same seeks and reads as the
// library makes, by plain code (which tells the library's own work from its reading); saving a
// library of about 16 MB, with its data in memory and with its data copied from the old file,
// against writing the same bytes to a new file, flushing it, renaming it over the old one and
// flushing the directory, the least a durable save can cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/figures.h"
#include "common/process.h"
#include "reslib/ldrfile.h"
#include "reslib/saveresf.h"
#include "support/libwriter.h"
#include "support/tempdir.h"

namespace {

using bench::Clock;
using bench::Pairs;
using bench::SecondsSince;

Bytes Pattern(size_t size, uint8_t seed) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

const char* const kTypes[] = {"DRVR", "DCFG", "CCIO", "DTBL", "TYP1",
                              "TYP2", "TYP3", "TYP4", "TYP5", "TYP6"};

// 1500 named resources of 32 bytes in ten types, every tenth one preloaded.
std::vector<FixtureRes> ManySmall() {
  std::vector<FixtureRes> res;
  for (int i = 0; i < 1500; ++i) {
    const uint16_t preload = i % 10 == 0 ? 0x0008 : 0;
    res.push_back({kTypes[i % 10], static_cast<int16_t>(i / 10),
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

// Writes bytes to a new file beside path, flushes it, renames it over path and flushes the
// directory, as a durable save does. Seconds taken, or a negative value on failure.
double DurableWrite(const Bytes& bytes, const std::string& dir, const std::string& path) {
  const std::string temp = path + ".tmp";
  const Clock::time_point start = Clock::now();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) return -1;
  if (std::rename(temp.c_str(), path.c_str()) != 0) return -1;
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return -1;
  int rc = ::fsync(dfd);
  ::close(dfd);
  return rc == 0 ? SecondsSince(start) : -1;
}

// The pieces, offset and size, that opening ManySmall's library reads, in the order the
// library reads them (the header first, without a seek); with walk also every resource that is
// not preloaded, type by type in map order, as the walk loads them.
std::vector<std::pair<uint32_t, uint32_t>> ReadsOf(const LibImage& image, bool walk) {
  std::vector<std::pair<uint32_t, uint32_t>> reads = {{0, 128}, {image.typeMapOffset, 10 * 16}};
  for (int t = 0; t < 10; ++t) {
    reads.push_back({image.mapOffsets[static_cast<size_t>(t)], 150 * 20});
    for (int i = t; i < 1500; i += 10) {
      if (i % 10 == 0) reads.push_back({image.dataOffsets[static_cast<size_t>(i)], 32});
    }
  }
  reads.push_back({image.nameListOffset, Le16(image.bytes, 114)});
  for (int t = 0; walk && t < 10; ++t) {
    for (int i = t; i < 1500; i += 10) {
      if (i % 10 != 0) reads.push_back({image.dataOffsets[static_cast<size_t>(i)], 32});
    }
  }
  return reads;
}

// Reads the pieces of the file at path as the library does, each after a seek to it. Seconds
// taken, or a negative value on failure.
double ReadPieces(const std::string& path, const std::vector<std::pair<uint32_t, uint32_t>>& reads,
                  Bytes* buffer) {
  const Clock::time_point start = Clock::now();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  bool ok = true;
  for (size_t i = 0; i < reads.size() && ok; ++i) {
    if (i > 0) ok = ::lseek(fd, reads[i].first, SEEK_SET) == reads[i].first;
    ok = ok && ::read(fd, buffer->data(), reads[i].second) == reads[i].second;
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer->data());
  return ok ? SecondsSince(start) : -1;
}

const std::string kStart = BuildPath("bench/base_read_files");
constexpr char kStartReference[] =
    "the start of a process that does nothing (base_read_files without files)";
constexpr char kPiecesBaseline[] =
    "the same seeks and reads by plain code (what the library's own work adds)";

// Opens the library. Seconds taken, or a negative value on failure.
double Load(const std::string& path) {
  const Clock::time_point start = Clock::now();
  int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) return -1.0;
  (void)CloseResFile(handle);
  return SecondsSince(start);
}

// Opens the library, then walks it type by type and loads every resource's data. Seconds
// taken, or a negative value on failure.
double LoadAndWalk(const std::string& path) {
  const Clock::time_point start = Clock::now();
  int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) return -1.0;
  int loaded = 0;
  (void)IterateTypes(handle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    char name[kMaxTypeLength + 1] = {};
    for (size_t i = 0; i < kMaxTypeLength; ++i) name[i] = TypeToStr(type.type)[i];
    (void)IterateRes(handle, name, [&](const ResEntry& entry, ResFile&) -> int16_t {
      if (LoadRes(name, entry.id, nullptr) != nullptr) ++loaded;
      return 1;
    });
    return 1;
  });
  (void)CloseResFile(handle);
  return loaded == 1500 ? SecondsSince(start) : -1.0;
}

enum class Reading { Open, Walk };
enum class Baseline { Start, Pieces };

// Opening alone or with the walk, beside a process start, or against the same seeks and reads
// made by plain code.
void BM_Read_1500(benchmark::State& state, Reading reading, Baseline baseline) {
  TempDir dir(false);
  const std::string path = dir / "many.rlb";
  const LibImage image = BuildLibrary(ManySmall());
  WriteFileBytes(path, image.bytes);
  const auto reads = ReadsOf(image, reading == Reading::Walk);
  Bytes buffer(image.bytes.size() + 1);
  auto candidate = [&] { return reading == Reading::Open ? Load(path) : LoadAndWalk(path); };
  auto base = [&] { return ReadPieces(path, reads, &buffer); };
  Pairs pairs;
  std::string figure = reading == Reading::Open ? "LoadResFile, 1500 resources"
                                                : "LoadResFile and LoadRes of all 1500";
  if (baseline == Baseline::Pieces) {
    figure += " (its reads)";
    if (bench::TimePairs(state, &pairs, candidate, base))
      bench::ReportRatio(state, figure, kPiecesBaseline, pairs, 2.0);
    return;
  }
  // Against reading the file whole, which takes a few microseconds, a ratio says little: the
  // time per load is given as it is, beside a process start.
  if (::access(kStart.c_str(), X_OK) != 0) {
    bench::ReportNotBuilt(figure, kStart + " does not exist");
    state.SkipWithError("not built");
    return;
  }
  if (bench::TimePairs(state, &pairs, candidate, [&] { return bench::RunProcess({kStart}); }))
    bench::ReportAbsolute(state, figure + ", per load", kStartReference, pairs);
}

enum class SaveFrom { Memory, File };

constexpr char kWriteBaseline[] =
    "writing the same bytes to a new file, fsync, rename over, fsync of the directory";

// Every resource is changed before each save: with new data in memory (ChangeResData), or
// marked changed while not loaded so that the save copies it from the old file
// (MarkResChanged). Only the save is timed.
void BM_SaveResFile_16MB(benchmark::State& state, SaveFrom from) {
  TempDir dir(false);
  const std::string path = dir / "big.rlb";
  const std::string direct = dir / "direct.rlb";
  const Bytes original = BuildLibrary(Big(1)).bytes;
  const Bytes changed = Pattern(kBigSize, 77);
  WriteFileBytes(path, original);
  WriteFileBytes(direct, original);
  auto save = [&] {
    int16_t handle = LoadResFile(path.c_str());
    if (handle < 0) return -1.0;
    bool ok = true;
    for (int i = 0; i < kBigCount && ok; ++i) {
      const char* type = i % 2 ? "DRVR" : "DATA";
      const auto id = static_cast<int16_t>(i);
      ok = (from == SaveFrom::Memory ? ChangeResData(type, id, changed.data(), kBigSize)
                                     : MarkResChanged(type, id)) == 0;
    }
    const Clock::time_point start = Clock::now();
    ok = ok && SaveResFile(handle) == 0;
    const double seconds = SecondsSince(start);
    (void)CloseResFile(handle);
    return ok ? seconds : -1.0;
  };
  Pairs pairs;
  if (bench::TimePairs(state, &pairs, save,
                       [&] { return DurableWrite(original, dir.path(), direct); })) {
    bench::ReportRatio(state,
                       from == SaveFrom::Memory ? "SaveResFile 16 MB, data in memory"
                                                : "SaveResFile 16 MB, data from the old file",
                       kWriteBaseline, pairs, 1.25);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(original.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Read_1500, open, Reading::Open, Baseline::Start)
    ->UseManualTime()
    ->Iterations(301)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read_1500, open_its_reads, Reading::Open, Baseline::Pieces)
    ->UseManualTime()
    ->Iterations(301)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read_1500, walk, Reading::Walk, Baseline::Start)
    ->UseManualTime()
    ->Iterations(101)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Read_1500, walk_its_reads, Reading::Walk, Baseline::Pieces)
    ->UseManualTime()
    ->Iterations(101)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveResFile_16MB, from_memory, SaveFrom::Memory)
    ->UseManualTime()
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveResFile_16MB, copied_from_file, SaveFrom::File)
    ->UseManualTime()
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);
