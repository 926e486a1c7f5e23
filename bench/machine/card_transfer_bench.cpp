// The RBX card transfer on the real-mode clock: 39 waits of two ticks, about 2 to 4 seconds,
// during which the waits sleep instead of spinning. Reports the wall time, the CPU time and the
// CPU share of one core, the transfer's as a figure (goal: under 5%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "common/figures.h"
#include "config/config.h"
#include "config/hwprobe.h"
#include "platform/machine/machine.h"

namespace {

void CountDot(void* context) {
  ++*static_cast<int*>(context);
}

// Runs work on the real-time clock; with a figure name, reports its processor share as that
// figure against goal.
template <typename Work>
void MeasureOnRealClock(benchmark::State& state, Work work, const char* figure = nullptr,
                        double goal = 0) {
  ResetMachine();
  if (!MachineConfigure("[machine]\nclock = real\nlpt1 = 0x378\n[rbx]\n", "bench.m").empty()) {
    state.SkipWithError("machine file refused");
    return;
  }
  double wall = 0, cpu = 0;
  for (auto _ : state) {
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    work();
    const auto wallEnd = std::chrono::steady_clock::now();
    const std::clock_t cpuEnd = std::clock();
    wall += std::chrono::duration<double>(wallEnd - wallStart).count();
    cpu += static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC;
  }
  state.counters["wall_s"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
  if (figure != nullptr) bench::ReportShare(state, figure, cpu, wall, goal);
  ResetMachine();
}

void BM_RbxCardTransferRealClock(benchmark::State& state) {
  uint8_t config[kRbxCardSettingsSize];
  for (int i = 0; i < kRbxCardSettingsSize; ++i) config[i] = static_cast<uint8_t>(i);
  int dots = 0;
  MeasureOnRealClock(
      state, [&] { WriteRbxCard(config, CountDot, &dots); }, "WriteRbxCard on the real-time clock",
      0.05);
  state.counters["dots"] = benchmark::Counter(dots, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RbxCardTransferRealClock)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

void BM_WaitTwoTicksRealClock(benchmark::State& state) {
  MeasureOnRealClock(state, [] { WaitTicks(2); });
}
BENCHMARK(BM_WaitTwoTicksRealClock)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
