// Every allocation of a program's whole run refused in turn, the library's own blocks and the
// C++ runtime's (strings, containers) alike, once or from then on: kvt_updt -u and -g,
// kvt_cfg --set (settings and a JSON document), kvt_cfg with a driver id, and the kvt_rlb commands
// that write. No run ends by a signal. A run ends as the unfailed run does (status 0, the same
// report, the new library), or with status 1 and the system's report of memory that ran out, the
// library as it was or, once saved, as the unfailed run leaves it (the report then says that it was
// saved); never part of either, never with a file left beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "editor/editor_fixture.h"
#include "programs/program_run.h"
#include "support/envvar.h"

namespace {

// What a run that ran out of memory prints, by program: the system's text for a refused
// allocation, or (the driver selection's form of every library code) its code -14.
const std::vector<std::string> kCfgMemoryTexts = {
    "Not enough memory free to perform this operation.", "returned a-14 error."};
const std::vector<std::string> kUpdtMemoryTexts = {
    "Not enough memory free to perform this operation.",
    "There is not enough free memory to load the", "Can't malloc space for ConfigInfo resource."};
const std::vector<std::string> kRlbMemoryTexts = {"NO_MEMORY (-14)"};
// What a run that saved and then ran out of memory adds to that.
constexpr char kSavedText[] = "was saved";

struct Program {
  const char* what;
  ProgramMain main;
  std::vector<std::string> args;
  // What a failed run must print; null: getcard's quiet failure (status 255 without -v), of
  // which only the file and the end are checked.
  const std::vector<std::string>* memoryTexts;
};

bool Contains(const std::string& text, const std::vector<std::string>& any) {
  for (const std::string& t : any)
    if (text.find(t) != std::string::npos) return true;
  return false;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class MemorySweep : public ::testing::Test {
 protected:
  // The program's run with nothing refused, then with every request refused in turn. The
  // library is dir/lib/KVT.RLB, written anew from old before each run.
  void Sweep(const Program& p) {
    SCOPED_TRACE(p.what);
    WriteFileBytes(library_, old_);
    const ProgramRun first = RunProgram(p.main, p.args);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const Bytes saved = ReadFileBytes(library_);
    ASSERT_NE(saved, old_) << "the run changes the library";
    ASSERT_GT(first.requests, 0);
    int failed = 0;
    int signalled = 0;
    for (bool persistent : {false, true}) {
      for (int n = 1; n <= first.requests + 1; ++n) {
        SCOPED_TRACE("request " + std::to_string(n) + (persistent ? " and after" : ""));
        WriteFileBytes(library_, old_);
        const ProgramRun run = RunProgram(p.main, p.args, n, persistent);
        if (run.status >= 1000) {
          // The other points still run, so that one report shows how many end so.
          if (++signalled <= 3) ADD_FAILURE() << "ended by a signal\n" << run.out << run.err;
          continue;
        }
        const Bytes now = ReadFileBytes(library_);
        EXPECT_TRUE(now == old_ || now == saved) << "a library that is neither old nor new";
        EXPECT_EQ(FilesIn(lib_), std::vector<std::string>{"KVT.RLB"});
        const std::string said = run.out + run.err;
        if (run.status == 0) {
          EXPECT_EQ(now, saved);
          EXPECT_EQ(run.out, first.out);
          EXPECT_EQ(run.err, first.err);
        } else if (p.memoryTexts == nullptr) {
          ++failed;
          EXPECT_TRUE(run.status == 1 || run.status == 255) << run.status;
        } else {
          ++failed;
          EXPECT_EQ(run.status, 1) << said;
          EXPECT_TRUE(Contains(said, *p.memoryTexts)) << said;
          if (now == saved) {
            EXPECT_NE(said.find(kSavedText), std::string::npos) << said;
          }
        }
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_EQ(signalled, 0) << "of " << 2 * (first.requests + 1) << " runs";
    EXPECT_GT(failed, 0);
  }

  void SetUp() override {
    ASSERT_EQ(::mkdir(lib_.c_str(), 0755), 0);
    WriteFileBytes(machine_, std::string(kTestMachine));
  }
  static void WriteFileBytes(const std::string& path, const std::string& text) {
    ::WriteFileBytes(path, Bytes(text.begin(), text.end()));
  }
  static void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    ::WriteFileBytes(path, bytes);
  }

  TempDir dir_;
  std::string lib_ = dir_ / "lib";
  std::string library_ = lib_ + "/KVT.RLB";
  std::string machine_ = dir_ / "machine.ini";
  EnvVar machineVar_{"KVT_MACHINE", machine_};
  EnvVar kvt_{"KVT", dir_ / "none"};
  EnvVar path_{"PATH", dir_ / "none"};
  Bytes old_ = BuildLibrary(StandardLibrary(3)).bytes;
};

TEST_F(MemorySweep, KvtCfgSet) {
  ASSERT_EQ(::chdir(lib_.c_str()), 0);
  Sweep({"kvt_cfg --set", KvtCfgMain, {"kvt_cfg", "--set", "rbx.address=0x300"}, &kCfgMemoryTexts});
}

TEST_F(MemorySweep, KvtCfgSetJson) {
  const std::string document = dir_ / "site.json";
  WriteFileBytes(document, std::string("{\"rbx\": {\"address\": \"0x300\"}, \"lmq\": null}\n"));
  ASSERT_EQ(::chdir(lib_.c_str()), 0);
  Sweep({"kvt_cfg --set --json",
         KvtCfgMain,
         {"kvt_cfg", "--set", "--json", document},
         &kCfgMemoryTexts});
}

TEST_F(MemorySweep, KvtCfgDriverId) {
  ASSERT_EQ(::chdir(lib_.c_str()), 0);
  Sweep({"kvt_cfg 10", KvtCfgMain, {"kvt_cfg", "10"}, &kCfgMemoryTexts});
}

TEST_F(MemorySweep, KvtUpdtUpdate) {
  std::vector<FixtureRes> oldRes = StandardLibrary(10);
  Put(oldRes, "DCFG", 10, RbxRecord(0x300, 4));
  const std::string oldPath = dir_ / "old.rlb";
  WriteFileBytes(oldPath, BuildLibrary(oldRes).bytes);
  Sweep({"kvt_updt -u", KvtUpdtMain, {"kvt_updt", "-u", oldPath, library_}, &kUpdtMemoryTexts});
}

TEST_F(MemorySweep, KvtUpdtGetcard) {
  Sweep({"kvt_updt -g", KvtUpdtMain, {"kvt_updt", "-g", library_}, nullptr});
}

TEST_F(MemorySweep, KvtRlbCommandsThatWrite) {
  const std::string data = dir_ / "data.bin";
  WriteFileBytes(data, Bytes(40, 0x5A));
  const std::vector<std::vector<std::string>> commands = {
      {"replace", library_, "DCFG", "10", data},
      {"add", library_, "NOTE", "1", data, "--name", "A note"},
      {"delete", library_, "DCFG", "20"},
      {"rename", library_, "DCFG", "3", "--id", "4", "--name", "Renamed"},
  };
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> args = {"kvt_rlb"};
    args.insert(args.end(), command.begin(), command.end());
    Sweep({command[0].c_str(), KvtRlbMain, args, &kRlbMemoryTexts});
  }
}

}  // namespace
