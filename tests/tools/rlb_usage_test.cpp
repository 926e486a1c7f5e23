// kvt_rlb's command line: help, usage errors (exit 2, nothing touched) and the forms of ids.
#include <gtest/gtest.h>

#include "rlb.h"

namespace {

// Checks how kvt_rlb reads its command line, by exit status, output and the state of the files
// afterwards. Fixture builds a library in memory whose resources carry their own id in words as
// data, so extracting one shows which id the tool understood. Each test writes those bytes to a
// file in its own temporary directory before running commands on it, except the help test, which
// needs no library.
LibImage Fixture() {
  return BuildLibrary({{"DRVR", 3, Text("three"), "", 0},
                       {"DRVR", -16, Text("minus sixteen"), "", 0},
                       {"DRVR", 32767, Text("highest"), "", 0},
                       {"DRVR", -32768, Text("lowest"), "", 0},
                       {"DRVR", 0, Text("zero"), "", 0},
                       {"DRVR", 7, Text("seven"), "", 0},
                       {"DRVR", -1, Text("minus one"), "", 0}});
}

TEST(RlbUsage, ErrorsExitTwoAndTouchNothing) {
  const std::string name65(65, 'n');
  // Ids end at 32767 and -32768. 0x8000 is 32768, so it is refused rather than wrapped round to
  // -32768, and the 20-digit number must not overflow into a valid id. The word next is accepted
  // by add but not by delete or as the new id of rename, and --tsv is unknown to verify.
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of the complaint on standard error
  } cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"--frob"}, "unknown option \"--frob\""},
      {{"--help", "list"}, "--help takes no arguments"},
      {{"list"}, "missing FILE"},
      {{"list", "lib.rlb", "more"}, "unexpected argument \"more\""},
      {{"list", "lib.rlb", "--bogus"}, "unknown option \"--bogus\""},
      {{"list", "lib.rlb", "-x"}, "unknown option \"-x\""},
      {{"verify", "lib.rlb", "--tsv"}, "unknown option \"--tsv\""},
      {{"extract", "lib.rlb", "DRVR"}, "missing ID"},
      {{"extract", "lib.rlb", "DRVR", "x1"}, "bad id \"x1\""},
      {{"extract", "lib.rlb", "DRVR", "32768"}, "bad id \"32768\""},
      {{"extract", "lib.rlb", "DRVR", "-32769"}, "bad id \"-32769\""},
      {{"extract", "lib.rlb", "DRVR", "0x8000"}, "bad id \"0x8000\""},
      {{"extract", "lib.rlb", "DRVR", "0x"}, "bad id \"0x\""},
      {{"extract", "lib.rlb", "DRVR", "99999999999999999999"}, "bad id"},
      {{"extract", "lib.rlb", "DRVR", "3 "}, "bad id"},
      {{"extract", "lib.rlb", "DRVR", ""}, "bad id"},
      {{"extract", "lib.rlb", "DRVR", "3", "-o"}, "-o needs a value"},
      {{"delete", "lib.rlb", "DRVR", "next"}, "bad id \"next\""},
      {{"add", "lib.rlb", "DRVRX", "1", "data"}, "type \"DRVRX\" is longer than 4 characters"},
      {{"add", "lib.rlb", "", "1", "data"}, "the type must not be empty"},
      {{"add", "lib.rlb", "DRVR", "-1", "data"}, "use next"},
      {{"add", "lib.rlb", "DRVR", "1", "data", "--name", name65}, "longer than 64 characters"},
      {{"add", "lib.rlb", "DRVR", "1", "data", "--name"}, "--name needs a value"},
      {{"add", "lib.rlb", "DRVR", "1", "data", "--preload", "--preload"}, "--preload given twice"},
      {{"add", "lib.rlb", "DRVR", "1", "data", "--preload=yes"}, "--preload takes no value"},
      {{"add", "lib.rlb", "DRVR", "1"}, "missing DATAFILE"},
      {{"replace", "lib.rlb", "DRVR", "3", "data", "--name", "x"}, "unknown option \"--name\""},
      {{"rename", "lib.rlb", "DRVR", "3"}, "nothing to change"},
      {{"rename", "lib.rlb", "DRVR", "3", "--name", "x", "--no-name"}, "cannot be given together"},
      {{"rename", "lib.rlb", "DRVR", "3", "--no-name", "--name", "x"}, "cannot be given together"},
      {{"rename", "lib.rlb", "DRVR", "3", "--id", "70000"}, "bad id \"70000\""},
      {{"rename", "lib.rlb", "DRVR", "3", "--id", "next"}, "bad id \"next\""},
      {{"create"}, "missing FILE"},
  };
  for (const Case& c : cases) {
    std::string joined;
    // The brackets make an empty argument or a trailing space visible in the failure message.
    for (const auto& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    // A fresh directory for each case keeps a file changed or left by one case from affecting the
    // next.
    TempDir dir;
    const Bytes bytes = Fixture().bytes;
    WriteFileBytes("lib.rlb", bytes);
    WriteFileBytes("data", Text("data"));
    CommandResult r = Rlb(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The complaint and the usage text both go to standard error, leaving standard output empty
    // for scripts that read it.
    EXPECT_NE(r.err.find("usage: kvt_rlb"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes("lib.rlb"), bytes);
    // A usage error must leave neither an output file nor a temporary one behind.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"data", "lib.rlb"}));
  }
}

TEST(RlbUsage, IdForms) {
  // Decimal and hexadecimal forms, with or without a sign, have to reach the same resource: -0x10
  // is -16, 0x7FFF is 32767 and -0x8000 is -32768. Either case is taken in the prefix and the
  // digits.
  struct Case {
    const char* id;
    const char* data;
  } cases[] = {{"3", "three"},
               {"+3", "three"},
               {"003", "three"},
               {"0x3", "three"},
               {"0X03", "three"},
               {"-16", "minus sixteen"},
               {"-0x10", "minus sixteen"},
               {"32767", "highest"},
               {"0x7fff", "highest"},
               {"0x7FFF", "highest"},
               {"-32768", "lowest"},
               {"-0x8000", "lowest"},
               {"0", "zero"},
               {"-0", "zero"},
               {"0x0", "zero"},
               {"7", "seven"},
               {"-1", "minus one"}};
  // One directory serves all cases, since extract without -o writes the data to standard output
  // and the library stays as it is.
  TempDir dir;
  WriteFileBytes("lib.rlb", Fixture().bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A negative id stands here without a preceding --, so it must be read as an id and not as an
    // unknown option.
    CommandResult r = Rlb({"extract", "lib.rlb", "DRVR", c.id});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.data);
  }
}

TEST(RlbUsage, OptionsAnywhereAndDoubleDash) {
  TempDir dir;
  WriteFileBytes("-x.rlb", Fixture().bytes);
  // Without the -- a file name that starts with a dash would be taken for an option.
  CommandResult r = Rlb({"verify", "--", "-x.rlb"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "-x.rlb: ok\n");
  r = Rlb({"extract", "-o", "out", "--", "-x.rlb", "DRVR", "-16"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes("out"), Text("minus sixteen"));
  r = Rlb({"list", "--tsv", "--", "-x.rlb"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first row is exactly 12 characters: 4 for the type, 3 for the id, size and preload fields,
  // 4 tabs and the newline. The size is 5, the length of "three".
  EXPECT_EQ(r.out.substr(0, 12), "DRVR\t3\t5\t-\t\n");
}

TEST(RlbUsage, Help) {
  CommandResult top = Rlb({"--help"});
  EXPECT_EQ(top.status, 0);
  EXPECT_EQ(top.err, "");
  for (const char* command :
       {"list", "verify", "extract", "diff", "create", "add", "replace", "delete", "rename"}) {
    SCOPED_TRACE(command);
    // The newline, two spaces and trailing space tie the match to the command's own entry, so a
    // mention of the word elsewhere in the help does not count.
    EXPECT_NE(top.out.find(std::string("\n  ") + command + " "), std::string::npos) << top.out;
    CommandResult help = Rlb({command, "--help"});
    EXPECT_EQ(help.status, 0);
    // The text must begin with the usage line of this very command, not with the general help.
    EXPECT_EQ(help.out.rfind(std::string("usage: kvt_rlb ") + command + " ", 0), 0u) << help.out;
  }
  EXPECT_EQ(Rlb({"-h"}).out, top.out);
  // Help wins over everything else given, even missing or bad arguments.
  CommandResult add = Rlb({"add", "nonexistent.rlb", "--help", "TOOLONG"});
  EXPECT_EQ(add.status, 0);
  // Finding an option of add shows that the command's own help was printed, although the file does
  // not exist and the type is over 4 characters.
  EXPECT_NE(add.out.find("--preload"), std::string::npos);
}

}  // namespace
