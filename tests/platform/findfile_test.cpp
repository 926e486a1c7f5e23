#include "platform/findfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/support.h"
#include "support/envvar.h"
#include "support/tempdir.h"

namespace {

// Room for a directory of the longest path the host allows.
constexpr size_t kResultSize = kMaxPathLength + 1;

TEST(FindFileTest, SearchesCurrentDirectoryThenKvtThenPath) {
  TempDir dir;
  std::filesystem::create_directories("kvtdir");
  std::filesystem::create_directories("pathdir");
  std::filesystem::create_directories("empty");
  WriteFileBytes("pathdir/KVT.RLB", {1});
  char result[256];

  struct Case {
    const char* kvt;
    const char* path;
    int found;
    std::string directory;
  };
  std::string abs = dir.path();
  const Case cases[] = {
      // KVT names a directory without the file: PATH is searched next, as the editor does.
      {"empty", "pathdir", 1, "pathdir"},
      {nullptr, "empty:pathdir", 1, "pathdir"},
      {nullptr, ":pathdir", 1, "pathdir"},   // a leading separator is skipped
      {"pathdir/", nullptr, 1, "pathdir"},   // a trailing "/" is dropped
      {"  pathdir", nullptr, 1, "pathdir"},  // blanks after the "=" are skipped
      {nullptr, nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    EnvVar kvt("KVT", c.kvt);
    EnvVar path("PATH", c.path);
    EXPECT_EQ(findfile("KVT.RLB", result, sizeof result), c.found) << (c.kvt ? c.kvt : "-");
    if (c.found) {
      EXPECT_EQ(std::string(result), c.directory);
    }
  }

  // A file in the current directory is found as ".", whatever KVT says.
  WriteFileBytes("KVT.RLB", {1});
  EnvVar kvt("KVT", "pathdir");
  ASSERT_EQ(findfile("KVT.RLB", result, sizeof result), 1);
  EXPECT_STREQ(result, ".");
}

TEST(FindFileTest, DirectoryListsAreSearchedWhole) {
  TempDir dir;
  // A decoy where a list cut after 127 characters would end, inside the directory "deep/tape".
  std::filesystem::create_directories("deep/tape");
  WriteFileBytes("deep/KVT.RLB", {1});
  WriteFileBytes("deep/tape/KVT.RLB", {2});
  std::string filler(122, 'n');  // a directory that does not exist
  ASSERT_EQ((filler + ":deep").size(), 127u);
  // A list as long as this host's PATH may be: many directories, the file in the last one.
  std::string many;
  for (int i = 0; i < 40; ++i) many += dir.path() + "/missing" + std::to_string(i) + ":";
  std::filesystem::create_directories("last");
  WriteFileBytes("last/KVT.RLB", {3});
  struct Case {
    const char* what;
    std::string kvt;  // empty: not set
    std::string path;
    std::string directory;
  };
  const Case cases[] = {
      {"KVT", filler + ":deep/tape", "", "deep/tape"},
      {"PATH", "", filler + ":deep/tape", "deep/tape"},
      {"a long PATH", "", many + dir.path() + "/last", dir.path() + "/last"},
  };
  char result[kResultSize];
  for (const Case& c : cases) {
    EnvVar kvt("KVT", c.kvt.empty() ? nullptr : c.kvt.c_str());
    EnvVar path("PATH", c.path.empty() ? nullptr : c.path.c_str());
    ASSERT_EQ(findfile("KVT.RLB", result, sizeof result), 1) << c.what;
    EXPECT_EQ(std::string(result), c.directory) << c.what;
  }
}

TEST(FindFileTest, KvtIsTheWholeName) {
  TempDir dir;
  std::filesystem::create_directories("machine");
  std::filesystem::create_directories("pathdir");
  WriteFileBytes("machine/KVT.RLB", {1});
  WriteFileBytes("pathdir/KVT.RLB", {2});
  EnvVar kvt("KVT", nullptr);
  EnvVar machine("KVT_MACHINE", "machine");  // not KVT: PATH is searched
  EnvVar path("PATH", "pathdir");
  char result[kResultSize];
  ASSERT_EQ(findfile("KVT.RLB", result, sizeof result), 1);
  EXPECT_STREQ(result, "pathdir");
}

TEST(FindFileTest, EmptyListElementNamesTheRootDirectory) {
  char result[64];
  // "/" + name: the root directory, which holds no such file.
  EXPECT_EQ(SearchDirList("no-such-file.kvt", result, sizeof result, "::"), 0);
  // A root-directory hit gives the empty directory text.
  std::string etc = "etc/hostname";
  if (std::filesystem::exists("/" + etc)) {
    ASSERT_EQ(SearchDirList(etc.c_str(), result, sizeof result, "::"), 1);
    EXPECT_STREQ(result, "");
  }
}

TEST(FindFileTest, DirectoryTooLongForTheBufferIsPassedOver) {
  TempDir dir;
  WriteFileBytes("KVT.RLB", {1});
  char result[12];  // room for "./KVT.RLB" but not for the long directory and the name
  std::string list = dir.path() + ":.";
  ASSERT_EQ(SearchDirList("KVT.RLB", result, sizeof result, list.c_str()), 1);
  EXPECT_STREQ(result, ".");
}

// The running program's path as the lazy FindFilePath asks for it, and how often it did.
struct ProgramPathAsked {
  std::string path;
  int times = 0;
};
ProgramPathAsked g_programPath;

std::string AskedProgramPath() {
  ++g_programPath.times;
  return g_programPath.path;
}

// One order for the editor and the read-only access: the current directory, the program's
// directory, KVT, then PATH; findfile answers the directory of what FindFilePath finds. The
// program's path is asked for only when the current directory does not hold the file.
TEST(FindFileTest, FindFilePathIsTheOneOrderAndFindfileAgrees) {
  TempDir dir;
  for (const char* d : {"bin", "kvt1", "kvt2", "path1", "empty"})
    std::filesystem::create_directories(d);
  const std::string abs = dir.path();
  struct Case {
    const char* what;
    std::vector<std::string> files;  // where KVT.RLB is
    const char* kvt;
    const char* path;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"current directory first", {"KVT.RLB", "bin/KVT.RLB"}, "kvt1", "path1", "./KVT.RLB"},
      {"then beside the program",
       {"bin/KVT.RLB", "kvt1/KVT.RLB"},
       "kvt1",
       "path1",
       abs + "/bin/KVT.RLB"},
      {"then KVT in its order",
       {"kvt2/KVT.RLB", "path1/KVT.RLB"},
       "empty:kvt2",
       "path1",
       "kvt2/KVT.RLB"},
      {"then PATH, also with KVT set", {"path1/KVT.RLB"}, "kvt1", "::path1", "path1/KVT.RLB"},
      {"a trailing slash gets one more", {"path1/KVT.RLB"}, nullptr, "path1/", "path1//KVT.RLB"},
      {"nowhere", {}, "kvt1", "path1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f :
         {"KVT.RLB", "bin/KVT.RLB", "kvt1/KVT.RLB", "kvt2/KVT.RLB", "path1/KVT.RLB"})
      std::filesystem::remove(f);
    for (const std::string& f : c.files) WriteFileBytes(f, {1});
    EnvVar kvt("KVT", c.kvt);
    EnvVar path("PATH", c.path);
    EXPECT_EQ(FindFilePath("KVT.RLB", abs + "/bin/kvt_cfg"), c.found);
    g_programPath = ProgramPathAsked{abs + "/bin/kvt_cfg", 0};
    EXPECT_EQ(FindFilePath("KVT.RLB", AskedProgramPath), c.found);
    EXPECT_EQ(g_programPath.times, c.found == "./KVT.RLB" ? 0 : 1);
    // findfile looks beside the host's running program, where no KVT.RLB is.
    if (c.found.find("/bin/") != std::string::npos) continue;
    char result[kResultSize];
    const int hit = findfile("KVT.RLB", result, sizeof result);
    EXPECT_EQ(hit, c.found.empty() ? 0 : 1);
    if (hit == 1) {
      std::string directory = c.found.substr(0, c.found.size() - std::string("/KVT.RLB").size());
      while (!directory.empty() && directory.back() == '/') directory.pop_back();
      EXPECT_EQ(std::string(result), directory);
    }
  }
}

}  // namespace
