// kvt_updt -u figures: an update of a realistic library and of one with as many XTBL tables as
// a type can hold, against copying the new library's file to a new file, flushing it, renaming
// it over and flushing the directory, the same durable sequence a save ends with.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/figures.h"
#include "common/library.h"
#include "reslib/ldrfile.h"
#include "support/tempdir.h"
#include "updater/kvt_updt.h"
#include "updater/rlb_fixture.h"

namespace {

using bench::Clock;
using bench::Pairs;
using bench::SecondsSince;

struct Files {
  TempDir dir{false};
  std::string oldPath = dir / "OLD.RLB";
  std::string newPath = dir / "KVT.RLB";
  std::string copyPath = dir / "COPY.RLB";
  Bytes newBytes;
  Files(int oldTables, int newTables, bool oldStyle) {
    WriteFileBytes(oldPath, BuildLibrary(bench::InstalledLibrary(0x20, oldTables, !oldStyle)));
    newBytes = BuildLibrary(bench::InstalledLibrary(0x40, newTables, true));
  }
};

// Copies the file at from to a new file beside to, flushes it, renames it over to and flushes
// the directory. Seconds taken, or a negative value on failure.
double DurableCopy(const std::string& from, const std::string& dir, const std::string& to,
                   Bytes* buffer) {
  const std::string temp = to + ".tmp";
  const Clock::time_point start = Clock::now();
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer->data(), buffer->size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (::write(out, buffer->data(), static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  ::close(in);
  ok = ok && ::fsync(out) == 0;
  ok = ::close(out) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), to.c_str()) == 0;
  int dfd = ok ? ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  ok = dfd >= 0 && ::fsync(dfd) == 0;
  if (dfd >= 0) ::close(dfd);
  return ok ? SecondsSince(start) : -1;
}

void Compare(benchmark::State& state, const char* figure, Files& files, double goal) {
  Bytes buffer(files.newBytes.size() + 1);
  auto update = [&] {
    WriteFileBytes(files.newPath, files.newBytes);
    ResetResLib();
    ResetUpdt();
    g_updt.oldPath = files.oldPath;
    g_updt.newPath = files.newPath;
    const Clock::time_point start = Clock::now();
    const int status = ::update();
    const double seconds = SecondsSince(start);
    ResetResLib();
    return status == 0 ? seconds : -1.0;
  };
  auto copy = [&] {
    WriteFileBytes(files.newPath, files.newBytes);
    return DurableCopy(files.newPath, files.dir.path(), files.copyPath, &buffer);
  };
  Pairs pairs;
  if (bench::TimePairs(state, &pairs, update, copy)) {
    bench::ReportRatio(state, figure,
                       "copying the new library to a new file, fsync, rename over, fsync of the "
                       "directory",
                       pairs, goal);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.newBytes.size()));
}

// A realistic library: seven drivers, the records and a handful of tables, carried from a
// library of the current layout.
void BM_UpdateRealistic(benchmark::State& state) {
  Files files(20, 20, false);
  Compare(state, "kvt_updt -u, realistic library", files, 1.5);
}

// 1500 XTBL tables, as many as one type's map can hold, carried from an old-style library with
// 1498 tables, so that every table is renumbered (by 2) onto one of the new library's.
void BM_UpdateManyTables(benchmark::State& state) {
  Files files(1498, 1500, true);
  Compare(state, "kvt_updt -u, 1500 XTBL", files, 2.0);
}

BENCHMARK(BM_UpdateRealistic)->UseManualTime()->Iterations(101)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateManyTables)->UseManualTime()->Iterations(61)->Unit(benchmark::kMillisecond);

}  // namespace
