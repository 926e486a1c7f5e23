// A program killed while it saves a library leaves, at the library's path, the old library or
// the new one, byte for byte, wherever the kill lands.
//
// Each scenario runs a program that saves a large library: first to its end, twice, to learn the
// new library and how long a run takes; then again and again, each run killed with SIGKILL at
// another moment: at delays spread from the start to past the end of a run, and when the
// temporary file has grown to fractions of the new library's size. Further runs are watched
// without a pause and killed if the library's path is ever found without a file. Before every
// run the old library is put back and any temporary file removed. After every run the library's
// directory holds the library, old or new, and at most the save's temporary file. That the kills
// landed inside the save is shown by runs that left the old library with a temporary file beside
// it; the size of that file tells how far the save had got.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child.h"
#include "support/libwriter.h"
#include "support/tempdir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kLibName[] = "KVT.RLB";

// Whether name is that of a temporary file of the library: its name, ".&'!" and eight
// lower-case letters or digits.
bool IsTempName(const std::string& name) {
  const std::string stem = std::string(kLibName) + ".&'!";
  if (name.size() != stem.size() + 8 || name.compare(0, stem.size(), stem) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Timed kills from the start of a run to a fifth past its calibrated end.
constexpr int kDelaySteps = 24;
// Kills when the temporary file holds 1/8, 2/8, ... 8/8 of the new library's size.
constexpr int kSizeSteps = 8;
// Runs during which the library's path is watched without a pause.
constexpr int kWatchedRuns = 8;
// A run that has not ended after this long is killed and counts as a failure.
constexpr auto kRunLimit = std::chrono::seconds(30);

// About 8 MB in resources of 60000 bytes: a save of it takes long enough for kills to land in.
void AddBulk(std::vector<FixtureRes>& resources, const std::string& type, uint32_t seed) {
  for (int id = 1; id <= 140; ++id) {
    resources.push_back({type, static_cast<int16_t>(id), Noise(60000, seed + id),
                         id % 10 == 0 ? "Bulk " + std::to_string(id) : ""});
  }
}

void Replace(std::vector<FixtureRes>& resources, const FixtureRes& by) {
  for (FixtureRes& r : resources) {
    if (r.type == by.type && r.id == by.id) r.data = by.data;
  }
}

struct Scenario {
  std::string what;
  std::vector<std::string> argv;     // the program and its arguments
  std::string dir;                   // the library's directory, relative to the work directory
  Bytes before;                      // the library at its path before the program runs
  std::vector<FixtureRes> expected;  // what the new library holds, in its order
  // Files the program reads, which must stay as they are.
  std::vector<std::pair<std::string, Bytes>> inputs;
};

// The whole file, read in large pieces: the libraries are big and read after every run.
Bytes ReadAll(const std::string& path) {
  Bytes bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0) bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  ::close(fd);
  return bytes;
}

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// How a run ended: by the kill, or with an exit status (-1 when it did not exit).
struct Ending {
  bool killed = false;
  int status = -1;
};

pid_t Start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    const int err = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(args[0], args.data());
    ExecFailed(err, args[0], 127);
  }
  return pid;
}

Ending Decode(int raw) {
  Ending e;
  e.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
  e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return e;
}

Ending Reap(pid_t pid) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return Decode(raw);
}

enum class Library { Old, New, Other };

struct Run {
  std::string moment;  // when the kill was sent
  bool fired = false;  // the moment came before the program ended
  Ending ending;
  Library library = Library::Other;
  bool tempLeft = false;
  long long tempSize = 0;
};

class SaveKiller {
 public:
  explicit SaveKiller(const Scenario& s) : s_(s), lib_(s.dir + "/" + kLibName) {}

  const std::string& lib() const { return lib_; }

  // The old library back in place and nothing beside it.
  void Restore() const {
    WriteFileBytes(lib_, s_.before);
    for (const std::string& name : Listing()) {
      if (IsTempName(name)) ::unlink((s_.dir + "/" + name).c_str());
    }
  }

  // The temporary file in the directory, or an empty path.
  std::string Temp() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(s_.dir, ec)) {
      if (IsTempName(e.path().filename())) return e.path();
    }
    return {};
  }

  // Starts the program and kills it as soon as moment() is true; a program that ends first is
  // left to end.
  template <typename Moment>
  Run KillWhen(const std::string& what, Moment moment) const {
    Restore();
    Run run;
    run.moment = what;
    Clock::time_point limit = Clock::now() + kRunLimit;
    pid_t pid = Start(s_.argv);
    int raw = 0;
    for (;;) {
      if (moment()) {
        run.fired = true;
        ::kill(pid, SIGKILL);
        run.ending = Reap(pid);
        break;
      }
      if (::waitpid(pid, &raw, WNOHANG) == pid) {
        run.ending = Decode(raw);
        break;
      }
      if (Clock::now() > limit) {
        ADD_FAILURE() << s_.what << ": the program ran for more than " << kRunLimit.count() << " s";
        ::kill(pid, SIGKILL);
        run.ending = Reap(pid);
        break;
      }
    }
    Examine(run);
    return run;
  }

  // Runs the program to its end from the files as they are; returns how long it took.
  Clock::duration RunToEnd(Ending* ending) const {
    Clock::time_point start = Clock::now();
    *ending = Reap(Start(s_.argv));
    return Clock::now() - start;
  }

  Run KillAfter(Clock::duration delay) const {
    Restore();
    Run run;
    run.moment = std::to_string(std::chrono::duration<double, std::milli>(delay).count()) +
                 " ms after the start";
    pid_t pid = Start(s_.argv);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);  // a program that has ended already is not affected
    run.ending = Reap(pid);
    Examine(run);
    return run;
  }

  // Kills the program as soon as its temporary file holds at least size bytes.
  Run KillAtSize(long long size) const {
    return KillWhen("when the temporary file held " + std::to_string(size) + " bytes", [&] {
      struct stat st;
      const std::string temp = Temp();
      return !temp.empty() && ::stat(temp.c_str(), &st) == 0 && st.st_size >= size;
    });
  }

  // Watches the library's path for the whole run and kills the program if it is ever found
  // without a file: a save that removed the library before renaming would be caught there.
  Run KillIfLibraryGone() const {
    Run run = KillWhen("when the library's path held no file", [&] {
      struct stat st;
      return ::stat(lib_.c_str(), &st) != 0;
    });
    EXPECT_FALSE(run.fired) << s_.what << ": the library's path held no file for a moment";
    return run;
  }

  bool TempExists() const { return !Temp().empty(); }

  void SetNew(Bytes bytes) { new_ = std::move(bytes); }
  const Bytes& New() const { return new_; }

 private:
  void Examine(Run& run) const {
    Bytes now = ReadAll(lib_);
    run.library = now == s_.before ? Library::Old : now == new_ ? Library::New : Library::Other;
    struct stat st;
    const std::string temp = Temp();
    run.tempLeft = !temp.empty() && ::stat(temp.c_str(), &st) == 0;
    run.tempSize = run.tempLeft ? static_cast<long long>(st.st_size) : 0;
    EXPECT_TRUE(run.library != Library::Other)
        << s_.what << ": killed " << run.moment << ", the library holds " << now.size()
        << " bytes, neither the old library (" << s_.before.size() << ") nor the new one ("
        << new_.size() << "): " << ParseSavedLibrary(now).problem;
    std::vector<std::string> files = Listing();
    // One temporary file at most.
    const auto temps = std::count_if(files.begin(), files.end(), IsTempName);
    EXPECT_LE(temps, 1) << s_.what << ": killed " << run.moment;
    files.erase(std::remove_if(files.begin(), files.end(), IsTempName), files.end());
    EXPECT_EQ(files, std::vector<std::string>{kLibName}) << s_.what << ": killed " << run.moment;
    for (const auto& [path, bytes] : s_.inputs) {
      EXPECT_EQ(ReadAll(path), bytes) << path << " changed; killed " << run.moment;
    }
  }

  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s_.dir)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  const Scenario& s_;
  std::string lib_;
  Bytes new_;
};

bool Opens(const std::string& path) {
  return RunCommand(Quoted(BuildPath("tools/kvt_rlb/kvt_rlb")) + " verify " + Quoted(path))
             .status == 0;
}

void ExpectHolds(const Bytes& file, const std::vector<FixtureRes>& expected) {
  ParsedLib lib = ParseSavedLibrary(file);
  ASSERT_TRUE(lib.ok) << lib.problem;
  ASSERT_EQ(lib.resources.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ParsedRes& got = lib.resources[i];
    SCOPED_TRACE(expected[i].type + " " + std::to_string(expected[i].id));
    EXPECT_EQ(got.type, expected[i].type);
    EXPECT_EQ(got.id, expected[i].id);
    EXPECT_EQ(got.name, expected[i].name);
    EXPECT_TRUE(got.data == expected[i].data);
  }
}

void ExpectCrashSafe(const Scenario& s) {
  SCOPED_TRACE(s.what);
  SaveKiller killer(s);

  // The old library opens; a run to the end writes the new one, the same bytes every time.
  killer.Restore();
  ASSERT_TRUE(Opens(killer.lib()));
  Clock::duration calibrated{};
  for (int i = 0; i < 2; ++i) {
    killer.Restore();
    Ending ending;
    calibrated = std::max(calibrated, killer.RunToEnd(&ending));
    ASSERT_FALSE(ending.killed);
    ASSERT_EQ(ending.status, 0);
    Bytes written = ReadAll(killer.lib());
    if (i == 0) killer.SetNew(written);
    ASSERT_TRUE(written == killer.New()) << "two saves wrote different libraries";
  }
  ASSERT_FALSE(killer.New() == s.before);
  ExpectHolds(killer.New(), s.expected);
  ASSERT_TRUE(Opens(killer.lib()));

  std::vector<Run> runs;
  auto seen = [&](auto&& pred) { return std::any_of(runs.begin(), runs.end(), pred); };
  auto isNew = [](const Run& r) { return r.library == Library::New; };
  auto inside = [](const Run& r) { return r.library == Library::Old && r.tempLeft; };
  bool followed = false;
  auto record = [&](Run run) {
    // A temporary file left by a kill does not stand in the way of the next save, which
    // leaves none behind.
    if (inside(run) && !followed) {
      followed = true;
      Ending ending;
      killer.RunToEnd(&ending);
      EXPECT_EQ(ending.status, 0) << "save after a kill " << run.moment;
      EXPECT_TRUE(ReadAll(killer.lib()) == killer.New()) << "save after a kill " << run.moment;
      EXPECT_FALSE(killer.TempExists()) << "save after a kill " << run.moment;
    }
    runs.push_back(std::move(run));
  };

  // Kills at delays spread over a run and past its end; when the machine is slower now than
  // it was, the delays go on growing until a run has saved.
  const Clock::duration span = calibrated * 6 / 5;
  for (int k = 0; k <= kDelaySteps; ++k) record(killer.KillAfter(span * k / kDelaySteps));
  for (Clock::duration delay = span * 2; !seen(isNew) && delay < kRunLimit; delay *= 2) {
    record(killer.KillAfter(delay));
  }
  // Kills at points of the save's progress. A kill can arrive after the save ended; more
  // rounds make sure that some arrive while it writes.
  const auto newSize = static_cast<long long>(killer.New().size());
  for (int round = 0; round < 5 && (round == 0 || !seen(inside)); ++round) {
    for (int k = 1; k <= kSizeSteps; ++k) record(killer.KillAtSize(newSize * k / kSizeSteps));
  }
  for (int i = 0; i < kWatchedRuns; ++i) record(killer.KillIfLibraryGone());

  EXPECT_TRUE(seen([](const Run& r) { return r.library == Library::Old; }));
  EXPECT_TRUE(seen(isNew));
  EXPECT_TRUE(seen(inside)) << "no kill landed while the temporary file was being written";

  int before = 0, during = 0, after = 0, finished = 0;
  long long least = newSize, most = 0;
  for (const Run& r : runs) {
    if (!r.ending.killed) {
      ++finished;
    } else if (r.library == Library::New) {
      ++after;
    } else if (r.tempLeft) {
      ++during;
      least = std::min(least, r.tempSize);
      most = std::max(most, r.tempSize);
    } else {
      ++before;
    }
  }
  std::printf(
      "%s: %zu runs of %.0f ms: killed before the save %d, during it %d (temporary file of %lld "
      "to %lld of %lld bytes), after the rename %d; ended before the kill %d\n",
      s.what.c_str(), runs.size(), std::chrono::duration<double, std::milli>(calibrated).count(),
      before, during, least, most, newSize, after, finished);
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

TEST(KillDuringSave, RlbReplaceLeavesTheOldOrTheNewLibrary) {
  TempDir dir;
  ASSERT_EQ(::mkdir("lib", 0755), 0);
  std::vector<FixtureRes> resources = {{"VERS", 1, Text("4.0"), "Version"}};
  AddBulk(resources, "BULK", 1);
  const FixtureRes changed{"BULK", 1, Noise(50000, 999)};
  WriteFileBytes("data", changed.data);

  Scenario s;
  s.what = "kvt_rlb replace";
  s.argv = {BuildPath("tools/kvt_rlb/kvt_rlb"), "replace", "lib/KVT.RLB", "BULK", "1", "data"};
  s.dir = "lib";
  s.before = BuildLibrary(resources).bytes;
  s.expected = resources;
  Replace(s.expected, changed);
  s.inputs = {{"data", changed.data}};
  ExpectCrashSafe(s);
}

// The updater saves the newly installed library, large with its drivers, after carrying the
// settings of the old one into it.
TEST(KillDuringSave, UpdateLeavesTheOldOrTheNewLibrary) {
  TempDir dir;
  ASSERT_EQ(::mkdir("old", 0755), 0);
  ASSERT_EQ(::mkdir("new", 0755), 0);
  auto settings = [](uint32_t seed) {
    return std::vector<FixtureRes>{
        {"CARD", 1, Noise(28, seed + 1), "Card"},
        {"DCFG", 3, Noise(50, seed + 2), "RB6_QM/3 Configuration Table"},
        {"DCFG", 10, Noise(50, seed + 3), "RBX Configuration Table"},
        {"DCFG", 20, Noise(256, seed + 4), "LMQ Configuration Table"},
        {"CCIO", 20, Noise(8, seed + 5)},
        {"XSET", 0, Noise(40, seed + 6)},
    };
  };
  std::vector<FixtureRes> oldRes = settings(100);
  oldRes.insert(oldRes.begin(), FixtureRes{"VERS", 1, Text("3.1")});
  std::vector<FixtureRes> newRes = settings(200);
  newRes.insert(newRes.begin(), FixtureRes{"VERS", 1, Text("4.0")});
  AddBulk(newRes, "DRVR", 5000);
  const Bytes oldLibrary = BuildLibrary(oldRes).bytes;
  WriteFileBytes("old/KVT.RLB", oldLibrary);

  Scenario s;
  s.what = "kvt_updt -u";
  // Relative paths: the updater takes an argument that begins with "/" for an option.
  s.argv = {BuildPath("src/updater/kvt_updt"), "-u", "old/KVT.RLB", "new/KVT.RLB"};
  s.dir = "new";
  s.before = BuildLibrary(newRes).bytes;
  s.expected = newRes;
  for (const FixtureRes& r : oldRes) {
    if (r.type != "VERS") Replace(s.expected, r);
  }
  s.inputs = {{"old/KVT.RLB", oldLibrary}};
  ExpectCrashSafe(s);
}

}  // namespace
