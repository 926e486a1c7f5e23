// kvt_cfg on the demo installation in a real terminal (tmux at 80 x 25): the screen after the
// start, a change made with keys and saved with Ok, the file and the machine trace afterwards,
// the "/XY" start, and the idle CPU with the clock running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "e2e/tmux_session.h"
#include "support/hosttree.h"
#include "support/libwriter.h"

namespace {

// kvt_rlb's path in single quotes, for the shell.
std::string KvtRlb() {
  std::string quoted(1, '\'');
  quoted += BuildPath("tools/kvt_rlb/kvt_rlb");
  return quoted += '\'';
}

// A fresh demo installation in a private directory.
class Demo {
 public:
  Demo() : dir_(false) { ok_ = RunCommand(KvtRlb() + " demo '" + dir_.path() + "'").status == 0; }
  bool ok() const { return ok_; }
  std::string path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::string Env() const {
    return "KVT_MACHINE=" + dir_ / "machine.ini" + " KVT_MACHINE_TRACE=" + dir_ / "trace.txt";
  }
  std::vector<std::string> Trace() const {
    std::vector<std::string> lines;
    std::ifstream f(dir_ / "trace.txt");
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempDir dir_;
  bool ok_ = false;
};

std::string Program() {
  return BuildPath("src/editor/kvt_cfg");
}

const ParsedRes* Find(const ParsedLib& lib, const std::string& type, int16_t id) {
  for (const ParsedRes& r : lib.resources) {
    if (r.type == type && r.id == id) return &r;
  }
  return nullptr;
}

TEST(EditorEndToEnd, TheScreenAfterStart) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  EXPECT_EQ(t.Line(0).rfind("┌────", 0), 0u) << t.Capture();
  EXPECT_NE(t.Line(1).find("Trelane Configuration Program"), std::string::npos);
  EXPECT_NE(t.Line(2).find("Version 1.1a"), std::string::npos);
  EXPECT_EQ(t.Line(3).rfind("└────", 0), 0u);
  EXPECT_EQ(t.Line(5).rfind(std::string(16, ' ') + "┌", 0), 0u) << t.Line(5);
  EXPECT_NE(t.Line(5).find("Interface Options..."), std::string::npos);
  EXPECT_NE(t.Line(7).find("Active Interface:RBX"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Line(9).find("I/O Address:0x340"), std::string::npos) << t.Capture();
  const std::string last = t.Line(24);
  EXPECT_NE(last.find("Select the default interface for all KVT applications."), std::string::npos)
      << last;
  EXPECT_TRUE(last.find(" am") != std::string::npos || last.find(" pm") != std::string::npos)
      << last;
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  EXPECT_EQ(t.Format("#{alternate_on}"), "0");
}

TEST(EditorEndToEnd, ChoosingRbxAndAnAddressByKeysThenOkWritesFileAndCard) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  // Start on the parallel port, so that reaching RBX records it.
  Bytes lib = ReadFileBytes(demo / "KVT.RLB");
  ParsedLib parsed = ParseSavedLibrary(lib);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  Bytes card = Find(parsed, "CARD", 1)->data;
  SetLe16(card, 0, 5);
  SetLe16(card, 2, static_cast<uint16_t>(Find(parsed, "DRVR", 5)->data.size()));
  WriteFileBytes(demo / "card.bin", card);
  const std::string replace =
      KvtRlb() + " replace '" + demo / "KVT.RLB" + "' CARD 1 '" + demo / "card.bin" + "'";
  ASSERT_EQ(RunCommand(replace).status, 0);
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Use Port:")) << t.Capture();
  t.Keys("Down Down Down");  // LMQ, RB-6, RBX
  ASSERT_TRUE(t.WaitFor("Your RBX must be in configuration")) << t.Capture();
  t.Keys("Tab Up Up Up Up");  // 0x340 -> 0x300
  ASSERT_TRUE(t.WaitFor("I/O Address:0x300")) << t.Capture();
  t.Keys("Tab Tab");
  ASSERT_TRUE(t.WaitFor("Save changes to KVT.RLB and exit.")) << t.Capture();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor("Save Changes To Card?")) << t.Capture();
  t.Keys("Enter");  // Yes, the default
  EXPECT_TRUE(t.WaitFor("Writing.")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("EXIT=0", 10)) << t.Capture();

  parsed = ParseSavedLibrary(ReadFileBytes(demo / "KVT.RLB"));
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const Bytes& saved = Find(parsed, "CARD", 1)->data;
  EXPECT_EQ(Le16(saved, 0), 10);
  EXPECT_EQ(Le16(saved, 2), Find(parsed, "DRVR", 10)->data.size());
  const Bytes& dcfg = Find(parsed, "DCFG", 10)->data;
  EXPECT_EQ(Le16(dcfg, 0), 768);
  EXPECT_EQ(Le16(dcfg, 8), 4);
  // The port scan of the parallel-port panel came first; the transfer starts with its zeros.
  int outs = 0;
  bool transfer = false;
  std::string config;
  for (const std::string& line : demo.Trace()) {
    if (line == "out 0x378 0x00") transfer = true;
    if (transfer && line.rfind("out ", 0) == 0) {
      ++outs;
      EXPECT_EQ(line.rfind("out 0x378 ", 0), 0u) << line;
    }
    if (line.rfind("rbx-config ", 0) == 0) config = line;
  }
  EXPECT_EQ(outs, 40);
  EXPECT_EQ(config.rfind("rbx-config 60 00 ", 0), 0u) << config;
}

TEST(EditorEndToEnd, XyShowsTheMenuLinePlacesTheMouseAndHandsTheKeysBack) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program(), "/XY5:7"));
  ASSERT_TRUE(t.WaitFor("Interface Options...")) << t.Capture();
  EXPECT_EQ(t.Line(0).rfind("  File  Utilities  Options  Drive", 0), 0u) << t.Capture();
  EXPECT_EQ(t.Capture().find("Trelane Configuration Program"), std::string::npos);
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  const std::vector<std::string> trace = demo.Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "mouse-move 5 7"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "keyboard-buffer 7:0 5:0"), trace.end());
}

TEST(EditorEndToEnd, IdleWithTheClockRunningUsesUnderOnePercentOfACore) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(), demo.Env(), Program()));
  ASSERT_TRUE(t.WaitFor("Select the default interface")) << t.Capture();
  std::string pid = t.ProgramPid();
  ASSERT_FALSE(pid.empty());
  auto cpuTicks = [&] {
    std::string stat = RunCommand("cut -d' ' -f14,15 /proc/" + pid + "/stat").out;
    long user = 0, system = 0;
    std::sscanf(stat.c_str(), "%ld %ld", &user, &system);
    return user + system;
  };
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  const long before = cpuTicks();
  const std::string clockBefore = t.Line(24);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long used = cpuTicks() - before;
  EXPECT_NE(t.Line(24), clockBefore);
  EXPECT_LE(static_cast<double>(used) / static_cast<double>(ticksPerSecond), 0.03)
      << used << " ticks";
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0"));
}

// The demo library on the host machine of a made-up system with the drives and ports the demo
// records: the panels show the system's, not a machine file's.
TEST(EditorEndToEnd, TheHostMachineShowsTheSystemsDrivesAndPorts) {
  NEED_TMUX();
  Demo demo;
  ASSERT_TRUE(demo.ok());
  HostTree host;
  host.AddScsiDevice("0:0:3:0", 1, "QUALSTAR", "TLS-4000");
  host.AddScsiDevice("0:0:4:0", 1, "EXABYTE", "EXB-8505");
  host.AddScsiDevice("0:0:4:1", 8, "EXABYTE", "EXB-210");
  host.AddParport(0, "888\t1912\n");
  host.AddParport(1, "632\t1656\n");
  TmuxSession t;
  ASSERT_TRUE(t.Start(demo.path(),
                      "KVT_MACHINE=host KVT_HOST_ROOT='" + host.root() +
                          "' KVT_MACHINE_TRACE=" + demo / "trace.txt",
                      Program()));
  ASSERT_TRUE(t.WaitFor("Active Interface:RBX")) << t.Capture();
  t.Keys("Up Up Up");  // RB-6, LMQ, Parallel Port
  ASSERT_TRUE(t.WaitFor("Use Port:Port 1 <0378h>")) << t.Capture();
  t.Keys("Up");  // ASPI
  ASSERT_TRUE(t.WaitFor("EXABYTE EXB-8505           <0,4,0> 000")) << t.Capture();
  EXPECT_TRUE(t.WaitFor("[X] Stacker Installed")) << t.Capture();
  t.Keys("Escape");
  ASSERT_TRUE(t.WaitFor("EXIT=0")) << t.Capture();
  // The port scan wrote to the simulated ports only, and nothing else was written.
  for (const std::string& line : demo.Trace()) {
    if (line.rfind("out ", 0) == 0) {
      EXPECT_TRUE(line.rfind("out 0x378 ", 0) == 0 || line.rfind("out 0x278 ", 0) == 0) << line;
    }
  }
}

}  // namespace
