// Idle cost of the forms toolkit: a shown form with a running clock, left alone for a few
// seconds of real time. Reports the processor time used per second of wall time as a figure
// (goal: under 1% of a core); the event loop sleeps until the clock has a new second to show.
// Also the cost of composing and presenting one screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "common/figures.h"
#include "forms/clock.h"
#include "forms/controls.h"
#include "forms/display.h"
#include "forms/events.h"
#include "forms/form.h"
#include "platform/screen/screen_headless.h"

namespace {

using K = ControlKind;
const ControlDef kControls[] = {
    {K::kLabel, "Label1", nullptr, 0, 66, 2, 1, "Label1", 1, design::kBorder},
    {K::kClock, "clkTicker", nullptr, 0, 68, 1, 11, nullptr, 2, 0},
    {K::kLabel, "lblHelpText", nullptr, 0, 1, 1, 64, "Select the default interface.", 3, 0},
    {K::kDropDown, "cboList", nullptr, 0, 30, 1, 20, nullptr, 0, 0},
};
const FormDef kStatus = {"frmStatus", nullptr, 24, 0, 1, 80, 0, kControls, {}};

void BM_IdleFormWithClock(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  double cpuShare = 0, cpuTotal = 0, wallTotal = 0;
  for (auto _ : state) {
    HeadlessScreen screen;
    AttachScreen(&screen);
    ResetForms();
    Ctl form = Form(kStatus);
    (void)SetProp(Find(form, "clkTicker"), Prop::kStyle, clockstyle::kHourMinuteSecondAmPm);
    (void)Show(form);
    screen.SetRealTime(true, seconds * 1000);
    std::clock_t cpu0 = std::clock();
    auto wall0 = std::chrono::steady_clock::now();
    LoopEnd end = RunEventLoop();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    double cpu = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    benchmark::DoNotOptimize(end);
    cpuShare = cpu / wall;
    cpuTotal += cpu;
    wallTotal += wall;
    state.counters["presents"] = screen.Presents();
    ResetForms();
    AttachScreen(nullptr);
  }
  state.counters["cpu_percent_of_core"] = cpuShare * 100.0;
  bench::ReportShare(state, "forms toolkit idle form, clock running", cpuTotal, wallTotal, 0.01);
}
BENCHMARK(BM_IdleFormWithClock)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ComposeAndPresent(benchmark::State& state) {
  HeadlessScreen screen;
  AttachScreen(&screen);
  ResetForms();
  Ctl form = Form(kStatus);
  Ctl list = Find(form, "cboList");
  for (int i = 0; i < 20; ++i) (void)AddItem(list, "item " + std::to_string(i));
  (void)Show(form);
  for (auto _ : state) {
    screen.Advance(1000);
    (void)PumpEvents();
  }
  ResetForms();
  AttachScreen(nullptr);
}
BENCHMARK(BM_ComposeAndPresent);

}  // namespace
