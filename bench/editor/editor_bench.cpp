// kvt_cfg figures: the start-up to the first full screen against dialog --msgbox drawing in a
// terminal of the same size, the processor time of the idle dialog with its clock running, and
// the processor time of the RBX card transfer on the real-time clock.
//
// Each program runs in a pseudo-terminal of 80 x 25 cells (TERM=xterm-256color) on a demo
// installation (kvt_rlb demo) with its machine file. A screen is full when the program's
// output stops for a while: the start-up time is the time of the last byte before the first
// pause of kQuiet. Processor time is the program's own, from /proc. Until kvt_cfg is built,
// these figures say "not built". KVT_BENCH_EDITOR=PATH measures another build of kvt_cfg.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/figures.h"
#include "support/tempdir.h"

namespace {

using bench::Clock;
using bench::Pairs;
using bench::SecondsSince;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr double kQuiet = 0.15;  // seconds without output that end a screen
constexpr double kTimeout = 10;  // seconds a program gets to draw its first screen
constexpr double kIdleTime = 5;  // seconds the idle dialog is watched
constexpr char kFigureStart[] = "kvt_cfg start-up to its first full screen";
constexpr char kFigurePeak[] = "kvt_cfg peak memory at its first full screen";
constexpr char kFigureIdle[] = "kvt_cfg idle, clock running";
constexpr char kFigureTransfer[] = "kvt_cfg RBX card transfer";

// The program measured: the build's kvt_cfg, or the one KVT_BENCH_EDITOR names.
std::string Editor() {
  const char* other = std::getenv("KVT_BENCH_EDITOR");
  return other != nullptr && other[0] != '\0' ? other : BuildPath("src/editor/kvt_cfg");
}

bool Executable(const std::string& path) {
  return ::access(path.c_str(), X_OK) == 0;
}

// The path of the executable name found along PATH, or empty.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (!dir.empty() && Executable(dir + "/" + name)) return dir + "/" + name;
  }
  return {};
}

// A demo installation (library, machine file, settings) in a directory of its own.
struct Installation {
  TempDir dir{false};
  std::string home = dir / "kvt";
  bool ok = false;
  Installation() {
    CommandResult r = RunCommand(BuildPath("tools/kvt_rlb/kvt_rlb") + " demo " + home);
    ok = r.status == 0;
  }
};

// One program in a pseudo-terminal, its output read as it comes.
class Session {
 public:
  Session(const std::vector<std::string>& argv, const Installation& at,
          const std::string& trace = "") {
    struct winsize size = {};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    start_ = Clock::now();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(at.home.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("KVT", at.home.c_str(), 1);
      ::setenv("KVT_MACHINE", (at.home + "/machine.ini").c_str(), 1);
      if (!trace.empty()) ::setenv("KVT_MACHINE_TRACE", trace.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
      ::_exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0) {
      // The program restores the terminal and ends on SIGTERM; one that does not is killed.
      ::kill(pid_, SIGTERM);
      bool gone = false;
      for (int i = 0; i < 100 && !gone; ++i) {
        gone = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!gone) ::usleep(10000);
      }
      if (!gone) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (master_ >= 0) ::close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool started() const { return pid_ > 0 && master_ >= 0; }
  const std::string& output() const { return output_; }

  // Reads output for up to seconds; false when the program has gone (end of its output).
  bool Read(double seconds) {
    const Clock::time_point until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(seconds));
    for (;;) {
      const double left = std::chrono::duration<double>(until - Clock::now()).count();
      if (left <= 0) return true;
      struct pollfd p = {master_, POLLIN, 0};
      int n = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
      if (n <= 0) continue;
      char buffer[65536];
      ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<size_t>(got));
      last_ = Clock::now();
    }
  }

  // Reads until the output pauses for kQuiet; the seconds from the start to the last byte
  // before the pause, or a negative value when nothing came within kTimeout.
  double UntilQuiet() {
    const size_t before = output_.size();
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(int(kTimeout));
    while (Clock::now() < deadline) {
      const size_t seen = output_.size();
      if (!Read(kQuiet)) break;
      if (output_.size() == seen && output_.size() > before) {
        return std::chrono::duration<double>(last_ - start_).count();
      }
    }
    return -1;
  }

  // Reads until text appears in the output after offset from; false after seconds.
  bool Await(const std::string& text, size_t from, double seconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(seconds));
    while (output_.find(text, from) == std::string::npos) {
      if (Clock::now() >= deadline || !Read(0.02)) return false;
    }
    return true;
  }

  void Type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) {
      // The program has gone; the next read says so.
    }
  }

  // The processor time the program has used so far, in seconds.
  // The largest resident memory the program has had so far, in KiB (0 when not known).
  double PeakKb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    }
    return 0;
  }

  double CpuSeconds() const {
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    double nanoseconds = 0;
    if (schedstat >> nanoseconds) return nanoseconds / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::stringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point start_;
  Clock::time_point last_;
  std::string output_;
};

// The time from start to the first full screen, or a negative value.
// Seconds to the first full screen, or -1; the program's peak memory by then goes to *peaks.
double FirstScreen(const std::vector<std::string>& argv, const Installation& at,
                   std::vector<double>* peaks) {
  Session s(argv, at);
  const double seconds = s.started() ? s.UntilQuiet() : -1;
  if (seconds >= 0) peaks->push_back(s.PeakKb());
  return seconds;
}

const char kNotBuilt[] =
    "build/release/src/editor/kvt_cfg does not exist yet; this figure runs once it does";

void BM_EditorStartUp(benchmark::State& state) {
  if (!Executable(Editor())) {
    bench::ReportNotBuilt(kFigureStart, kNotBuilt);
    state.SkipWithError("kvt_cfg is not built");
    return;
  }
  const std::string dialog = OnPath("dialog");
  if (dialog.empty()) {
    bench::ReportNotMeasured(state, kFigureStart,
                             "dialog is not installed (apt-get install dialog)");
    return;
  }
  Installation at;
  if (!at.ok) {
    bench::ReportFailed(state, kFigureStart, "kvt_rlb demo failed");
    return;
  }
  Pairs pairs;
  const std::vector<std::string> editor = {Editor()};
  const std::vector<std::string> box = {dialog, "--msgbox", "Interface Options...", "8", "40"};
  std::vector<double> editorPeaks, boxPeaks;
  if (bench::TimePairs(
          state, &pairs, [&] { return FirstScreen(editor, at, &editorPeaks); },
          [&] { return FirstScreen(box, at, &boxPeaks); })) {
    bench::ReportRatio(state, kFigureStart,
                       "dialog --msgbox in the same 80x25 terminal (first full screen)", pairs,
                       1.0);
    bench::ReportMemory(state, kFigurePeak, "dialog --msgbox at its first full screen", editorPeaks,
                        boxPeaks, 1.5);
  }
}

void BM_EditorIdle(benchmark::State& state) {
  if (!Executable(Editor())) {
    bench::ReportNotBuilt(kFigureIdle, kNotBuilt);
    state.SkipWithError("kvt_cfg is not built");
    return;
  }
  Installation at;
  for (auto _ : state) {
    Session s({Editor()}, at);
    if (!at.ok || !s.started() || s.UntilQuiet() < 0) {
      bench::ReportFailed(state, kFigureIdle, "kvt_cfg drew no screen");
      return;
    }
    const double cpu0 = s.CpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    if (!s.Read(kIdleTime)) {
      bench::ReportFailed(state, kFigureIdle, "kvt_cfg ended while idle");
      return;
    }
    const double cpu = s.CpuSeconds() - cpu0;
    const double wall = SecondsSince(wall0);
    state.SetIterationTime(wall);
    bench::ReportShare(state, kFigureIdle, cpu, wall, 0.01);
  }
}

// The lines of the machine trace that record a write to port 0x378 so far.
int PortWrites(const std::string& trace) {
  std::ifstream in(trace);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.rfind("out 0x378 ", 0) == 0) ++count;
  }
  return count;
}

// Starts kvt_cfg on the demo installation (the RBX card is the selected interface), moves the
// focus to Ok, presses it and answers Yes to the offer to write the card; the transfer is timed
// from the first of its 40 port writes to the last.
void BM_EditorCardTransfer(benchmark::State& state) {
  if (!Executable(Editor())) {
    bench::ReportNotBuilt(kFigureTransfer, kNotBuilt);
    state.SkipWithError("kvt_cfg is not built");
    return;
  }
  Installation at;
  const std::string trace = at.dir / "trace";
  for (auto _ : state) {
    Session s({Editor()}, at, trace);
    if (!at.ok || !s.started() || s.UntilQuiet() < 0) {
      bench::ReportFailed(state, kFigureTransfer, "kvt_cfg drew no screen");
      return;
    }
    bool onOk = false;
    for (int tab = 0; tab < 16 && !onOk; ++tab) {
      const size_t from = s.output().size();
      s.Type("\t");
      onOk = s.Await("KVT.RLB and exit", from, 1.0);
    }
    size_t from = s.output().size();
    if (onOk) s.Type("\r");
    if (!onOk || !s.Await("RBX controller?", from, 3.0)) {
      bench::ReportNotMeasured(
          state, kFigureTransfer,
          "kvt_cfg did not offer to write the RBX card after Tab to Ok, Enter");
      return;
    }
    (void)s.Read(kQuiet);
    // Writes to the port before the answer (a printer-port scan) are not the transfer's.
    const int before = PortWrites(trace);
    s.Type("y");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(int(kTimeout));
    while (PortWrites(trace) == before && Clock::now() < deadline) (void)s.Read(0.002);
    if (PortWrites(trace) == before) {
      bench::ReportNotMeasured(state, kFigureTransfer,
                               "no write to port 0x378 after Yes to the offer to write the card");
      return;
    }
    const double cpu0 = s.CpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    while (PortWrites(trace) < before + 40 && Clock::now() < deadline) (void)s.Read(0.005);
    const double cpu = s.CpuSeconds() - cpu0;
    const double wall = SecondsSince(wall0);
    if (PortWrites(trace) < before + 40) {
      bench::ReportFailed(state, kFigureTransfer, "the card transfer did not finish");
      return;
    }
    state.SetIterationTime(wall);
    bench::ReportShare(state, kFigureTransfer, cpu, wall, 0.05);
  }
}

}  // namespace

BENCHMARK(BM_EditorStartUp)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorCardTransfer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
