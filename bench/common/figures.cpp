/*
 * Collects the suite's results in one process-wide list, prints them as a table and derives the
 * exit status from them. Benchmark functions call the Report functions while the library runs
 * them; samples go through RecordMedians, which either stores the medians and their ratio or hands
 * over to ReportFailed, while the other reports store their figure directly. Names are unique in
 * the list, so a later report under the same name wins. Printing and the failure check come after
 * the benchmarks have run, when the list is complete.
 */
#include "common/figures.h"

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

enum class Kind { Ratio, Absolute, Memory, Share, NotBuilt, NotMeasured, Failed };

// Which fields count depends on kind: Memory keeps KiB in candidate and base, and NotBuilt,
// NotMeasured and Failed set just name and baseline, the latter holding the reason.
struct Figure {
  Kind kind = Kind::Ratio;
  std::string name;
  std::string baseline;  // what the candidate is compared with, or why there is no figure
  double candidate = 0;  // seconds (median), or the processor seconds of a share
  double base = 0;       // seconds (median), or the wall seconds of a share
  double value = 0;      // the ratio, or the share
  double goal = 0;
  size_t runs = 0;
};

std::vector<Figure>& Figures() {
  static std::vector<Figure> figures;
  return figures;
}

// Replaces an earlier figure of the same name (a benchmark function may be run more than once).
void Record(const Figure& f) {
  auto& all = Figures();
  for (Figure& old : all) {
    if (old.name == f.name) {
      // Overwrites the whole entry, kind included, but keeps its place in the table, so a failing
      // rerun replaces an earlier ratio and a good rerun clears an earlier failure.
      old = f;
      return;
    }
  }
  all.push_back(f);
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", seconds * 1000);
  return text;
}

void Print() {
  if (Figures().empty()) return;
  std::printf("\n%-50s %12s %12s %8s %8s  %s\n", "figure", "candidate", "baseline", "ratio", "goal",
              "");
  for (const Figure& f : Figures()) {
    char ratio[32] = "", goal[32] = "";
    const char* result = "";
    switch (f.kind) {
      case Kind::Ratio:
        std::snprintf(ratio, sizeof ratio, "%.2fx", f.value);
        std::snprintf(goal, sizeof goal, "<= %.2fx", f.goal);
        // Judged on the unrounded value: 1.004 against a goal of 1 prints as 1.00x and is still
        // NOT MET.
        result = f.value <= f.goal ? "met" : "NOT MET";
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(),
                    Milliseconds(f.candidate).c_str(), Milliseconds(f.base).c_str(), ratio, goal,
                    result);
        std::printf("    against %s; medians of %zu runs each\n", f.baseline.c_str(), f.runs);
        break;
      // RecordMedians has computed a ratio for this kind too, but the row shows dashes because the
      // reference sets no goal.
      case Kind::Absolute: {
        char candidate[32], base[32];
        std::snprintf(candidate, sizeof candidate, "%.1f us", f.candidate * 1e6);
        std::snprintf(base, sizeof base, "%.1f us", f.base * 1e6);
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(), candidate, base, "-", "-",
                    "no goal");
        std::printf("    beside %s; medians of %zu runs each\n", f.baseline.c_str(), f.runs);
        break;
      }
      case Kind::Memory: {
        std::snprintf(ratio, sizeof ratio, "%.2fx", f.value);
        std::snprintf(goal, sizeof goal, "<= %.2fx", f.goal);
        result = f.value <= f.goal ? "met" : "NOT MET";
        char candidate[32], base[32];
        // The medians are in KiB, so 2560 prints as 2.50 MiB.
        std::snprintf(candidate, sizeof candidate, "%.2f MiB", f.candidate / 1024);
        std::snprintf(base, sizeof base, "%.2f MiB", f.base / 1024);
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(), candidate, base, ratio, goal,
                    result);
        std::printf("    against %s; peak resident memory, medians of %zu runs each\n",
                    f.baseline.c_str(), f.runs);
        break;
      }
      case Kind::Share:
        std::snprintf(ratio, sizeof ratio, "%.2f%%", f.value * 100);
        std::snprintf(goal, sizeof goal, "< %.0f%%", f.goal * 100);
        // Strict, unlike the ratios: a share equal to its goal is not met. Both are fractions, so
        // 0.02 against 0.01 prints as 2.00% against < 1%.
        result = f.value < f.goal ? "met" : "NOT MET";
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(),
                    Milliseconds(f.candidate).c_str(), Milliseconds(f.base).c_str(), ratio, goal,
                    result);
        std::printf(
            "    processor time against wall time of the same run, as a share of one core\n");
        break;
      case Kind::NotBuilt:
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(), "-", "-", "-", "-",
                    "not built");
        std::printf("    %s\n", f.baseline.c_str());
        break;
      case Kind::NotMeasured:
      case Kind::Failed:
        std::printf("%-50s %12s %12s %8s %8s  %s\n", f.name.c_str(), "-", "-", "-", "-",
                    f.kind == Kind::Failed ? "FAILED" : "NOT MEASURED");
        std::printf("    %s\n", f.baseline.c_str());
        break;
    }
  }
  std::fflush(stdout);
}

// A missed goal or an unmeasured figure does not count here, so neither changes the exit status.
bool AnyFailed() {
  return std::any_of(Figures().begin(), Figures().end(),
                     [](const Figure& f) { return f.kind == Kind::Failed; });
}

}  // namespace

// Sorts its own copy, which leaves the caller's samples in iteration order. For example 4, 1, 3, 2
// sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {

// Fills in the figure's medians and ratio and records it: true, or reported failed when there
// is no measurement.
bool RecordMedians(benchmark::State& state, Figure& f, const std::vector<double>& candidate,
                   const std::vector<double>& baseline, double goal) {
  f.candidate = Median(candidate);
  f.base = Median(baseline);
  f.runs = candidate.size();
  // Median returns 0 for no values, so the test on base also catches an empty baseline and keeps
  // the division below from dividing by zero. ReportFailed builds its own Figure from the name,
  // and what f holds so far is dropped.
  if (f.runs == 0 || f.base <= 0) {
    ReportFailed(state, f.name, "no measurement");
    return false;
  }
  f.value = f.candidate / f.base;
  f.goal = goal;
  Record(f);
  return true;
}

}  // namespace

void ReportRatio(benchmark::State& state, const std::string& figure, const std::string& baseline,
                 const Pairs& pairs, double goal) {
  Figure f;
  f.name = figure;
  f.baseline = baseline;
  if (!RecordMedians(state, f, pairs.candidate, pairs.baseline, goal)) return;
  state.counters["candidate_ms"] = f.candidate * 1000;
  state.counters["baseline_ms"] = f.base * 1000;
  state.counters["ratio"] = f.value;
  state.counters["goal"] = goal;
}

void ReportAbsolute(benchmark::State& state, const std::string& figure,
                    const std::string& reference, const Pairs& pairs) {
  Figure f;
  f.kind = Kind::Absolute;
  f.name = figure;
  f.baseline = reference;
  if (!RecordMedians(state, f, pairs.candidate, pairs.baseline, 0)) return;
  state.counters["candidate_us"] = f.candidate * 1e6;
  state.counters["reference_us"] = f.base * 1e6;
}

void ReportMemory(benchmark::State& state, const std::string& figure, const std::string& baseline,
                  const std::vector<double>& candidateKb, const std::vector<double>& baselineKb,
                  double goal) {
  Figure f;
  f.kind = Kind::Memory;
  f.name = figure;
  f.baseline = baseline;
  if (!RecordMedians(state, f, candidateKb, baselineKb, goal)) return;
  state.counters["candidate_kb"] = f.candidate;
  state.counters["baseline_kb"] = f.base;
  state.counters["memory_ratio"] = f.value;
}

void ReportShare(benchmark::State& state, const std::string& figure, double cpuSeconds,
                 double wallSeconds, double goal) {
  Figure f;
  f.kind = Kind::Share;
  f.name = figure;
  f.candidate = cpuSeconds;
  f.base = wallSeconds;
  // No wall time gives a share of 0 instead of a division by zero.
  f.value = wallSeconds > 0 ? cpuSeconds / wallSeconds : 0;
  f.goal = goal;
  f.runs = 1;
  Record(f);
  state.counters["cpu_ms"] = cpuSeconds * 1000;
  state.counters["wall_ms"] = wallSeconds * 1000;
  state.counters["cpu_percent_of_core"] = f.value * 100;
  state.counters["goal_percent"] = goal * 100;
}

// Takes no State, so unlike the two reports below it leaves skipping the benchmark to the caller.
void ReportNotBuilt(const std::string& figure, const std::string& what) {
  Figure f;
  f.kind = Kind::NotBuilt;
  f.name = figure;
  f.baseline = what;
  Record(f);
}

void ReportNotMeasured(benchmark::State& state, const std::string& figure,
                       const std::string& reason) {
  Figure f;
  f.kind = Kind::NotMeasured;
  f.name = figure;
  f.baseline = reason;
  Record(f);
  state.SkipWithError(reason.c_str());
}

void ReportFailed(benchmark::State& state, const std::string& figure, const std::string& reason) {
  Figure f;
  f.kind = Kind::Failed;
  f.name = figure;
  f.baseline = reason;
  Record(f);
  // SkipWithError marks the run but does not leave the benchmark function; the caller has to
  // return itself.
  state.SkipWithError(reason.c_str());
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the library's own flags from argv; an argument left over ends the
  // program with status 2 before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  bench::Print();
  return bench::AnyFailed() ? 1 : 0;
}
