// A change that fails leaves the library byte for byte as it was and nothing beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "rlb.h"

namespace {

// The cases rely on these ids: DRVR 3 and 4 are taken, so renaming 3 to 4 collides, DRVR 5 is free
// for adds, and DCFG 3 carries 0x0008, which the tool reports as preload.
std::vector<FixtureRes> Resources() {
  return {{"DRVR", 3, Text("driver"), "RB-6 Driver", 0},
          {"DRVR", 4, Text("other"), "", 0},
          {"DCFG", 3, Text("config"), "Config", 0x0008}};
}

struct Case {
  const char* what;
  std::vector<std::string> args;
  std::string message;  // part of the report on standard error
};

// Runs one command in a fresh directory, so no case sees what another left, and checks both the
// report and the disk. The cases name the files written here: lib.rlb, data, big and huge.
void ExpectRefused(const Case& c, const Bytes& library) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  WriteFileBytes("lib.rlb", library);
  WriteFileBytes("data", Text("new data"));
  // Refused for a preloaded resource, yet well below 65535, so the general size limit cannot be
  // the cause; huge is one byte past that limit.
  WriteFileBytes("big", Bytes(30001, 0x42));
  WriteFileBytes("huge", Bytes(65536, 0x43));
  // Taken after the fixture files are written and before the run, so a temporary or output file
  // left behind shows as a difference.
  const std::vector<std::string> before = dir.Files();
  CommandResult r = Rlb(c.args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(ReadFileBytes("lib.rlb"), library);
  EXPECT_EQ(dir.Files(), before);
}

TEST(RlbFailure, RefusedChangesLeaveTheFileAsItWas) {
  // The extract onto ./lib.rlb spells the path differently from the library argument, so comparing
  // the two names as text would not catch it.
  const Case cases[] = {
      {"id in use", {"add", "lib.rlb", "DRVR", "3", "data"}, "lib.rlb: DRVR 3: ID_IN_USE (-4): "},
      {"delete a missing id",
       {"delete", "lib.rlb", "DRVR", "99"},
       "lib.rlb: DRVR 99: RES_NOT_FOUND (-6): "},
      {"delete in a missing type",
       {"delete", "lib.rlb", "NONE", "3"},
       "lib.rlb: NONE 3: TYPE_NOT_FOUND (-7): "},
      {"replace a missing id", {"replace", "lib.rlb", "DCFG", "4", "data"}, "RES_NOT_FOUND (-6)"},
      {"rename onto a used id", {"rename", "lib.rlb", "DRVR", "3", "--id", "4"}, "ID_IN_USE (-4)"},
      {"rename in a missing type",
       {"rename", "lib.rlb", "CARD", "1", "--name", "x"},
       "TYPE_NOT_FOUND (-7)"},
      {"data file missing", {"add", "lib.rlb", "DRVR", "5", "nothing"}, "nothing: no such file"},
      {"data file a directory", {"add", "lib.rlb", "DRVR", "5", "."}, ".: is a directory"},
      {"data too large", {"replace", "lib.rlb", "DRVR", "3", "huge"}, "at most 65535 bytes"},
      {"preloaded data too large to open",
       {"add", "lib.rlb", "DRVR", "5", "big", "--preload"},
       "DRVR 5 is marked preload and holds 30001 bytes"},
      {"preloaded resource replaced by too much",
       {"replace", "lib.rlb", "DCFG", "3", "big"},
       "DCFG 3 is marked preload and holds 30001 bytes"},
      {"create over a library", {"create", "lib.rlb"}, "lib.rlb: FILE_EXHISTS (-12): "},
      {"create over any file", {"create", "data"}, "data: FILE_EXHISTS (-12): "},
      {"create in a missing directory",
       {"create", "nodir/new.rlb"},
       "nodir/new.rlb: NO_RES_FILE (-5): "},
      {"library missing", {"add", "none.rlb", "DRVR", "5", "data"}, "none.rlb: BAD_PATH (-3): "},
      {"extract of a missing resource", {"extract", "lib.rlb", "DRVR", "5"}, "RES_NOT_FOUND"},
      {"extract into a directory",
       {"extract", "lib.rlb", "DRVR", "3", "-o", "."},
       ".: cannot be created"},
      {"extract over the library",
       {"extract", "lib.rlb", "DRVR", "3", "-o", "./lib.rlb"},
       "./lib.rlb: is the library itself"},
      {"extract of more than the library loads",
       {"extract", "lib.rlb", "BIG", "1"},
       "READ_ERROR (-15)"},
  };
  std::vector<FixtureRes> res = Resources();
  // Only the last case needs BIG 1. Its attribute is 0, so it is not preloaded and the library
  // still opens; its 30001 bytes matter when extract loads them.
  res.push_back({"BIG", 1, Bytes(30001, 1), "", 0});
  const Bytes library = BuildLibrary(res).bytes;
  for (const Case& c : cases) ExpectRefused(c, library);
}

TEST(RlbFailure, ChangesOfADamagedLibrary) {
  Bytes damaged = BuildLibrary(Resources()).bytes;
  // Byte 20 lies behind the 16-byte signature, so the file still counts as a library and the code
  // is FILE_DAMAGED, not NOT_RES_FILE. XOR with a nonzero value changes the byte whatever it held.
  damaged[20] ^= 0x55;
  const Case cases[] = {
      {"add", {"add", "lib.rlb", "DRVR", "5", "data"}, "lib.rlb: FILE_DAMAGED (-2): "},
      {"delete", {"delete", "lib.rlb", "DRVR", "3"}, "lib.rlb: FILE_DAMAGED (-2): "},
      {"rename", {"rename", "lib.rlb", "DRVR", "3", "--no-name"}, "FILE_DAMAGED (-2)"},
      {"list", {"list", "lib.rlb"}, "lib.rlb: FILE_DAMAGED (-2): "},
  };
  for (const Case& c : cases) ExpectRefused(c, damaged);
}

TEST(RlbFailure, AResourceMapCannotGrowPastWhatOpens) {
  std::vector<FixtureRes> res;
  // Ids 0 to 1499 make 1500 entries, which still open; the add would make 1501. With next instead
  // of a number, the case names no id that could be in use.
  for (int16_t id = 0; id < 1500; ++id) res.push_back({"MANY", id, Text("x"), "", 0});
  ExpectRefused({"1501st resource",
                 {"add", "lib.rlb", "MANY", "next", "data"},
                 "type MANY would hold 1501 resources"},
                BuildLibrary(res).bytes);
}

TEST(RlbFailure, SaveThatCannotCreateItsTemporaryFile) {
  // No more files may be open when the save makes its temporary file: the save fails even
  // for root, and says why.
  TempDir dir;
  const Bytes library = BuildLibrary(Resources()).bytes;
  WriteFileBytes("lib.rlb", library);
  WriteFileBytes("data", Text("d"));
  // The limit binds the shell and the tool it runs, not the test process. With 6, descriptors 0 to
  // 5 exist and the standard streams take three. A higher limit could let the save succeed, a
  // lower one could stop an earlier open with another error.
  CommandResult r = RunCommand("ulimit -n 6; " + ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb")) +
                               " add lib.rlb DRVR 5 data");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NO_RES_FILE (-5)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes("lib.rlb"), library);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
}

// A library the user may write in a directory the user may not: the temporary file cannot be
// made, and the host says why. Run as a user without rights where this user has them all.
TEST(RlbFailure, SaveInAReadOnlyDirectory) {
  TempDir dir;
  ASSERT_EQ(::mkdir("ro", 0755), 0);
  const Bytes library = BuildLibrary(Resources()).bytes;
  WriteFileBytes("ro/lib.rlb", library);
  // Writable by everyone, so the library's own mode cannot cause the refusal.
  ASSERT_EQ(::chmod("ro/lib.rlb", 0666), 0);
  WriteFileBytes("data", Text("d"));
  // Only after lib.rlb is in place, since 0555 keeps an ordinary user from creating it.
  ASSERT_EQ(::chmod("ro", 0555), 0);
  // Success on a 0555 directory means the mode bits do not bind this user, as with root; the save
  // would then go through.
  const bool privileged = ::access("ro", W_OK) == 0;
  if (privileged) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  }
  const std::vector<std::string> args = {"delete", "ro/lib.rlb", "DRVR", "3"};
  CommandResult r = privileged ? RlbAsNobody(args) : Rlb(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NO_RES_FILE (-5)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(Permission denied; the library was not saved)"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes("ro/lib.rlb"), library);
  // Writable again, so that the file inside can be removed.
  ASSERT_EQ(::chmod("ro", 0755), 0);
}

}  // namespace

// What only prints fails when standard output cannot take it (a full disk): status 1 and one
// line that says so, help and verify as much as list; nothing is left unsaid with status 0.
TEST(RlbFailure, PrintingToAFullDiskFails) {
  TempDir dir;
  WriteFileBytes("lib.rlb", BuildLibrary(Resources()).bytes);
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"--version"},
      {"list", "--help"},
      {"verify", "lib.rlb"},
      {"list", "lib.rlb"},
      {"show", "lib.rlb", "DCFG", "3"},
      {"extract", "lib.rlb", "DRVR", "3"},
  };
  std::string program = ShellQuote(BuildPath("tools/kvt_rlb/kvt_rlb"));
  for (const std::vector<std::string>& args : commands) {
    std::string command = program;
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    SCOPED_TRACE(command);
    // /dev/full opens normally but fails writes with ENOSPC, so the tool learns of it only when
    // its output is really written, with buffering perhaps as late as the final flush.
    const CommandResult r = RunCommand(command + " >/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvt_rlb: standard output: cannot be written\n");
  }
}
