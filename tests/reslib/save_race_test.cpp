// Saves that run at once, and saves where the host's limits are near: two libraries of one
// directory whose names differ only in the extension, saved with every order of their file
// calls that two processes can have; paths near the host's limit.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/support_faults.h"
#include "support/child.h"

namespace {

namespace fs = std::filesystem;

class SaveRaceTest : public ResLibTest {};

// The pipes a paused save talks through: it says that it has paused, then waits to go on.
int g_paused = -1;
int g_resume = -1;

void Pause() {
  const char c = 'p';
  if (::write(g_paused, &c, 1) != 1) ::_exit(110);
  char go = 0;
  if (::read(g_resume, &go, 1) != 1) ::_exit(111);
}

// A save of one library, in a process of its own, that pauses before its file call number
// pauseAt (0: never).
struct Saver {
  pid_t pid = -1;
  int paused = -1;  // read: a byte when the save has paused, the end when it has ended
  int resume = -1;  // write: a byte lets it go on

  Saver(const std::string& path, const Bytes& card, int pauseAt) {
    int toParent[2], toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) std::abort();
    std::fflush(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::close(toParent[0]);
      ::close(toChild[1]);
      g_paused = toParent[1];
      g_resume = toChild[0];
      ResetAll();
      const int16_t h = LoadResFile(path.c_str());
      if (h <= 0) ::_exit(100);
      if (ChangeResData("CARD", 1, card.data(), static_cast<uint16_t>(card.size())) != 0)
        ::_exit(101);
      ResetFileFaults();
      FileFaultsInterleave(pauseAt, Pause);
      const int16_t rc = SaveResFile(h);
      ::_exit(rc == 0 ? 0 : 200 + (-rc));
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    paused = toParent[0];
    resume = toChild[1];
  }
  // Waits until the save has paused or ended; whether it paused.
  bool WaitPaused() const {
    char c = 0;
    return ::read(paused, &c, 1) == 1;
  }
  // Lets the save go on and waits for its end; its status.
  int Finish() {
    const char c = 'g';
    (void)::write(resume, &c, 1);
    ::close(resume);
    ::close(paused);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
};

// What a saved library holds, a resource a line (type, id, name, its data's size and digest);
// nothing when it is no saved library.
std::vector<std::string> Holds(const Bytes& file) {
  ParsedLib p = ParseSavedLibrary(file);
  std::vector<std::string> out;
  if (!p.ok) return out;
  for (const ParsedRes& r : p.resources) {
    uint32_t sum = 0;
    for (uint8_t b : r.data) sum = sum * 31 + b;
    out.push_back(r.type + " " + std::to_string(r.id) + " \"" + r.name + "\", " +
                  std::to_string(r.data.size()) + " bytes, digest " + std::to_string(sum));
  }
  return out;
}

// The file calls one save of the library at path makes, with CARD 1 changed to card.
int CallsOfASave(const std::string& path, const Bytes& card) {
  return InChild([&] {
    ResetAll();
    const int16_t h = LoadResFile(path.c_str());
    if (h <= 0 || ChangeResData("CARD", 1, card.data(), static_cast<uint16_t>(card.size())) != 0)
      return 0;
    ResetFileFaults();
    if (SaveResFile(h) != 0) return 0;
    return FileCallTotal();
  });
}

// KVT.RLB and KVT.BAK saved at once: the first save pauses before each of its file calls in
// turn, the second runs up to each of its own calls and pauses there too, then the first ends,
// then the second. Each save succeeds, each file ends as its own new library, and nothing else
// is left in the directory.
TEST_F(SaveRaceTest, TwoLibrariesOfOneNameSavedAtOnceEachKeepTheirOwn) {
  const std::vector<FixtureRes> first = {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(3000, 2)}};
  const std::vector<FixtureRes> second = {{"CARD", 1, Fill(28, 5)}, {"DRVR", 3, Fill(5000, 6)}};
  Write("KVT.RLB", first);
  Write("KVT.BAK", second);
  const Bytes firstOld = ReadFileBytes("KVT.RLB");
  const Bytes secondOld = ReadFileBytes("KVT.BAK");
  const int firstCalls = CallsOfASave("KVT.RLB", Fill(28, 9));
  const int secondCalls = CallsOfASave("KVT.BAK", Fill(28, 8));
  ASSERT_GT(firstCalls, 10);
  ASSERT_GT(secondCalls, 10);
  // The header keeps fields of memory (the handle a process had), so the libraries are
  // compared by what they hold.
  const std::vector<std::string> firstNew = Holds(ReadFileBytes("KVT.RLB"));
  const std::vector<std::string> secondNew = Holds(ReadFileBytes("KVT.BAK"));
  ASSERT_EQ(firstNew.size(), 2u);
  ASSERT_NE(firstNew, Holds(firstOld));
  ASSERT_NE(secondNew, Holds(secondOld));
  int orders = 0;
  for (int i = 1; i <= firstCalls; ++i) {
    for (int j = 1; j <= secondCalls; ++j) {
      SCOPED_TRACE(testing::Message()
                   << "KVT.RLB paused before call " << i << ", KVT.BAK before call " << j);
      WriteFileBytes("KVT.RLB", firstOld);
      WriteFileBytes("KVT.BAK", secondOld);
      Saver a("KVT.RLB", Fill(28, 9), i);
      ASSERT_TRUE(a.WaitPaused());
      Saver b("KVT.BAK", Fill(28, 8), j);
      ASSERT_TRUE(b.WaitPaused());
      EXPECT_EQ(a.Finish(), 0);
      EXPECT_EQ(b.Finish(), 0);
      EXPECT_EQ(Holds(ReadFileBytes("KVT.RLB")), firstNew);
      EXPECT_EQ(Holds(ReadFileBytes("KVT.BAK")), secondNew);
      EXPECT_EQ(dir.Files(), (std::vector<std::string>{"KVT.BAK", "KVT.RLB"}));
      ++orders;
      if (HasFailure()) return;
    }
  }
  std::printf("%d orders of two saves\n", orders);
}

// A library whose path is as long as the host allows, or nearly, saves: its temporary file's
// name is longer than its own, and the save works by name inside the directory.
TEST_F(SaveRaceTest, ALibraryAtAPathNearTheHostsLimitSaves) {
  for (const std::string& name :
       std::vector<std::string>{"KVT.RLB", "KVT", ".RLB", std::string(250, 'n')}) {
    for (size_t length : {kMaxPathLength - 3, kMaxPathLength}) {
      SCOPED_TRACE(testing::Message() << name.substr(0, 10) << " at " << length << " characters");
      // Directories of 200 characters, then one that makes up the rest.
      std::string path;
      while (path.size() + 201 + 1 + name.size() <= length) path += std::string(200, 'd') + "/";
      const size_t rest = length - path.size() - 1 - name.size();
      ASSERT_GT(rest, 0u);
      path += std::string(rest, 'e') + "/";
      path += name;
      ASSERT_EQ(path.size(), length);
      for (size_t slash = path.find('/'); slash != std::string::npos;
           slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        ASSERT_TRUE(::mkdir(part.c_str(), 0755) == 0 || errno == EEXIST) << part.size();
      }
      Write(path, {{"CARD", 1, Fill(28, 1)}, {"DRVR", 3, Fill(900, 2)}});
      const int16_t h = LoadResFile(path.c_str());
      ASSERT_GT(h, 0);
      ASSERT_EQ(ChangeResData("CARD", 1, Fill(28, 7).data(), 28), 0);
      EXPECT_EQ(SaveResFile(h), 0);
      EXPECT_EQ(CloseResFile(h), 0);
      ParsedLib p = ParseSavedLibrary(ReadFileBytes(path));
      ASSERT_TRUE(p.ok) << p.problem;
      EXPECT_EQ(p.resources.front().data, Fill(28, 7));
      const std::string parent = path.substr(0, path.rfind('/'));
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(parent)) left.push_back(e.path().filename());
      EXPECT_EQ(left, std::vector<std::string>{name});
      fs::remove_all(path.substr(0, path.find('/')));
    }
  }
}

}  // namespace
