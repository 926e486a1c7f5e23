// The figures of the performance suite.
//
// A figure compares a candidate with its baseline. Both are timed in the same run, one after
// the other in every iteration and in alternating order, so that whatever else the machine
// does meanwhile falls on both alike; the figure is the ratio of their medians, printed with
// its goal. Each benchmark program prints a table of its figures after the benchmarks' own
// lines. A figure whose program is not built says so; a figure whose code failed makes the
// program end with status 1.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// Times of a candidate and its baseline, in seconds, one pair per iteration.
struct Pairs {
  std::vector<double> candidate;
  std::vector<double> baseline;
};

// Runs one candidate and one baseline per iteration, the candidate first in even iterations
// and the baseline first in odd ones. Each returns the seconds its timed part took, or a
// negative value when it failed, which ends the benchmark with an error. The iteration time
// reported to the benchmark library is the candidate's.
template <typename Candidate, typename Baseline>
bool TimePairs(benchmark::State& state, Pairs* pairs, Candidate candidate, Baseline baseline) {
  bool candidateFirst = true;
  for (auto _ : state) {
    double c = 0, b = 0;
    if (candidateFirst) {
      c = candidate();
      b = c < 0 ? 0 : baseline();
    } else {
      b = baseline();
      c = b < 0 ? 0 : candidate();
    }
    candidateFirst = !candidateFirst;
    if (c < 0 || b < 0) {
      state.SkipWithError(c < 0 ? "the candidate failed" : "the baseline failed");
      return false;
    }
    state.SetIterationTime(c);
    pairs->candidate.push_back(c);
    pairs->baseline.push_back(b);
  }
  return true;
}

// Records a timed figure: the ratio of the medians against the largest ratio that meets the
// goal. Also sets the benchmark's counters.
void ReportRatio(benchmark::State& state, const std::string& figure, const std::string& baseline,
                 const Pairs& pairs, double goal);
// Records a figure given in absolute terms: the candidate's median time beside the median of
// a reference it is not held to (a process start, say), both in microseconds, without a goal.
void ReportAbsolute(benchmark::State& state, const std::string& figure,
                    const std::string& reference, const Pairs& pairs);
// Records a memory figure: the ratio of the median peaks (in KiB) against the largest ratio
// that meets the goal.
void ReportMemory(benchmark::State& state, const std::string& figure, const std::string& baseline,
                  const std::vector<double>& candidateKb, const std::vector<double>& baselineKb,
                  double goal);
// Records a share of one core (processor time over wall time) against the largest share that
// meets the goal.
void ReportShare(benchmark::State& state, const std::string& figure, double cpuSeconds,
                 double wallSeconds, double goal);
// Records a figure that is not measured because what it measures is not built yet (what says
// which file is missing).
void ReportNotBuilt(const std::string& figure, const std::string& what);
// Records a figure that could not be measured for a reason outside the code measured (a tool
// missing, a program that does not answer as the figure expects); the program still ends with
// status 0.
void ReportNotMeasured(benchmark::State& state, const std::string& figure,
                       const std::string& reason);
// Records a figure whose measurement failed: the code measured did not do its work. The
// program ends with status 1.
void ReportFailed(benchmark::State& state, const std::string& figure, const std::string& reason);

}  // namespace bench
