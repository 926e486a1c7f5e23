// setup/deps.sh, the check that make and CI run before they configure, against stand-ins for
// dpkg-query, apt-get and id first on PATH: which packages it finds missing, what root gets
// installed and what another user is told, and that debian/control asks for nothing the list
// lacks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/tempdir.h"

namespace {

void WriteScript(const std::string& path, const std::string& text) {
  WriteFileBytes(path, Bytes(text.begin(), text.end()));
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The packages of setup/packages.txt with their groups, read independently of the script.
std::vector<std::pair<std::string, std::set<std::string>>> PackageList() {
  std::istringstream in(Text(ReadFileBytes(SourcePath("setup/packages.txt"))));
  std::vector<std::pair<std::string, std::set<std::string>>> list;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name;
    words >> name;
    std::set<std::string> groups;
    for (std::string g; words >> g;) groups.insert(g);
    list.emplace_back(name, groups);
  }
  return list;
}

class Deps : public testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = dir_ / "bin";
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    // Every package is installed but those named in MISSING.
    WriteScript(bin + "/dpkg-query",
                "#!/bin/sh\n"
                "for a in \"$@\"; do pkg=$a; done\n"
                "for m in $MISSING; do [ \"$m\" = \"$pkg\" ] && exit 1; done\n"
                "printf 'ii '\n");
    WriteScript(bin + "/apt-get", "#!/bin/sh\necho \"apt-get $*\" >> \"$CALLS\"\n");
    WriteScript(bin + "/id", "#!/bin/sh\necho \"$FAKE_UID\"\n");
  }
  // Runs the check with the groups as the user uid, the packages missing.
  CommandResult Run(const std::string& groups, int uid, const std::string& missing,
                    const std::string& env = "") {
    return RunCommand("env -u CMAKE_PREFIX_PATH PATH='" + dir_ / "bin" + ":/usr/bin:/bin' CALLS='" +
                      Calls() + "' FAKE_UID=" + std::to_string(uid) + " MISSING='" + missing +
                      "' " + env + " sh '" + SourcePath("setup/deps.sh") + "' " + groups);
  }
  std::string Calls() const { return dir_ / "calls"; }
  std::string CallsMade() const { return Text(ReadFileBytes(Calls())); }

  TempDir dir_{false};
};

TEST_F(Deps, NothingMissingIsSilent) {
  for (int uid : {0, 1000}) {
    CommandResult r = Run("all", uid, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
  }
  EXPECT_EQ(CallsMade(), "");
}

// Another user is shown the one line to run as root, the packages in the list's order, and the
// command stops before anything is configured.
TEST_F(Deps, AnotherUserIsToldTheOneLineToRun) {
  struct Case {
    const char* groups;
    const char* missing;
    const char* line;  // empty: nothing missing for these groups
  };
  const Case cases[] = {
      {"programs tests", "nlohmann-json3-dev", "    apt-get install nlohmann-json3-dev\n"},
      {"programs tests", "tmux nlohmann-json3-dev",
       "    apt-get install nlohmann-json3-dev tmux\n"},
      {"programs deb", "lintian debhelper", "    apt-get install debhelper lintian\n"},
      {"programs tests", "lintian dialog", ""},
      {"programs", "libgtest-dev", ""},
      {"all", "dialog", "    apt-get install dialog\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.groups) + " without " + c.missing);
    CommandResult r = Run(c.groups, 1000, c.missing);
    EXPECT_EQ(r.out, "");
    if (*c.line == '\0') {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string("\n\n") + c.line + "\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Without root"), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(CallsMade(), "");
}

TEST_F(Deps, RootGetsWhatIsMissingInstalled) {
  CommandResult r = Run("programs tests", 0, "tmux nlohmann-json3-dev lintian");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string calls = CallsMade();
  EXPECT_EQ(calls.rfind("apt-get update ", 0), 0u) << calls;
  const std::string install = calls.substr(calls.find('\n') + 1);
  EXPECT_EQ(install.rfind("apt-get install -y ", 0), 0u) << install;
  EXPECT_NE(install.find(" nlohmann-json3-dev tmux\n"), std::string::npos) << install;
  EXPECT_EQ(install.find("lintian"), std::string::npos) << install;
}

// A user who unpacked the packages names the place in CMAKE_PREFIX_PATH: CMake looks there.
TEST_F(Deps, AnotherUserWithAPrefixPathGoesOnToCMake) {
  CommandResult r = Run("programs", 1000, "nlohmann-json3-dev", "CMAKE_PREFIX_PATH=/opt/deps/usr");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("nlohmann-json3-dev"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("CMAKE_PREFIX_PATH=/opt/deps/usr"), std::string::npos) << r.err;
  EXPECT_EQ(CallsMade(), "");
}

TEST_F(Deps, AGroupTheListLacksIsRefused) {
  for (const char* groups : {"", "programs nonsense"}) {
    SCOPED_TRACE(groups);
    CommandResult r = Run(groups, 1000, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(*groups == '\0' ? "usage" : "\"nonsense\""), std::string::npos) << r.err;
  }
}

// What dpkg-buildpackage requires of debian/control is on the list, for every build that
// configures and for make deb.
TEST(DepsList, TheDebianBuildNeedsNothingTheListLacks) {
  std::set<std::string> forDeb;
  for (const auto& [name, groups] : PackageList()) {
    if (groups.count("programs") != 0 || groups.count("deb") != 0) forDeb.insert(name);
  }
  ASSERT_TRUE(forDeb.count("debhelper") != 0);
  const std::string control = Text(ReadFileBytes(SourcePath("debian/control")));
  const size_t start = control.find("Build-Depends:");
  ASSERT_NE(start, std::string::npos);
  size_t end = control.find('\n', start);
  while (end != std::string::npos && end + 1 < control.size() && control[end + 1] == ' ')
    end = control.find('\n', end + 1);
  std::string field = control.substr(start + 14, end - start - 14);
  std::vector<std::string> names;
  std::istringstream entries(field);
  for (std::string entry; std::getline(entries, entry, ',');) {
    std::istringstream words(entry);
    std::string name;
    if (words >> name) names.push_back(name);
  }
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    if (name == "debhelper-compat") continue;
    EXPECT_TRUE(forDeb.count(name) != 0) << name << " is not on setup/packages.txt";
  }
}

}  // namespace
