/*
 * Runs a save with its file operations recorded, then judges each directory state that CrashStates
 * derives from a record. Record supplies the reference bytes: the library before, after one save,
 * and after a second save on top. BadStates tests each state in memory with CheckLeft and, given a
 * case, has CheckNextSave write it to disk and save again. The saves work on ".", which
 * WriteDiskState empties, so a WorkDir must be alive first.
 */
#include "power/saves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/libparser.h"
#include "support/reset.h"

bool IsTemp(const std::string& path) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string stem = std::string(kLib) + ".&'!";
  if (name.size() != stem.size() + 8 || name.compare(0, stem.size(), stem) != 0) return false;
  for (size_t i = stem.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

WorkDir::WorkDir() {
  std::string base =
      ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = base + "/kvt-power-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern then holds the real name. Going on after a
  // failure would let WriteDiskState empty the directory the process started in.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

WorkDir::~WorkDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

namespace {

// Runs the save on files with its operations recorded; the run's result in *rc.
std::vector<FileOp> RecordSave(const SaveCase& c, const DiskState& files, int* rc) {
  WriteDiskState(".", files);
  ResetAll();
  // Runs after the reset and before recording starts, so its file operations stay out of the
  // record.
  if (c.prepare) c.prepare();
  FileRecordOps(true);
  *rc = c.run();
  std::vector<FileOp> ops = FileRecordedOps();
  FileRecordOps(false);
  ResetAll();
  return ops;
}

// What is wrong with a state a loss left, or empty; after the save has returned, only the new
// library is right.
std::string CheckLeft(const Recorded& r, const DiskState& left, bool afterLast) {
  auto lib = left.find(kLib);
  if (lib == left.end()) return "no library at its path";
  // Must come before the next test, which accepts the old library.
  if (afterLast && lib->second == r.before.at(kLib)) {
    return "the old library, after the save returned success";
  }
  if (lib->second != r.before.at(kLib) && lib->second != r.saved) {
    return "the library is neither the old one nor the new one (" +
           std::to_string(lib->second.size()) + " bytes: " + ParseLibrary(lib->second).problem +
           ")";
  }
  for (const auto& [name, bytes] : left) {
    // A leftover temporary file is tolerated here; CheckNextSave rejects one that outlives the
    // next save.
    if (name == kLib || IsTemp(name)) continue;
    auto was = r.before.find(name);
    if (was == r.before.end()) return name + " appeared";
    if (was->second != bytes) return name + " changed";
  }
  // The loop above sees only files that are present, so missing ones need this pass.
  for (const auto& [name, bytes] : r.before) {
    if (!left.count(name)) return name + " went";
  }
  return {};
}

// Runs the save again on what a loss left; what is wrong with the outcome, or empty.
std::string CheckNextSave(const SaveCase& c, const Recorded& r, const DiskState& left) {
  int rc = -1;
  (void)RecordSave(c, left, &rc);
  if (rc != 0) return "the next save failed with " + std::to_string(rc);
  DiskState now = ReadDiskState(".");
  // If the loss left the new library, the save starts from that and must give resaved. at() relies
  // on CheckLeft having found the library.
  const Bytes& expected = left.at(kLib) == r.saved ? r.resaved : r.saved;
  if (now[kLib] != expected) return "the next save wrote another library";
  now.erase(kLib);
  for (const auto& [name, bytes] : now) {
    auto was = r.before.find(name);
    if (was == r.before.end()) return name + " is left after the next save";
    if (was->second != bytes) return name + " changed in the next save";
  }
  return {};
}

}  // namespace

void Record(const SaveCase& c, Recorded* r) {
  r->before = c.files();
  int rc = -1;
  r->ops = RecordSave(c, r->before, &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_FALSE(r->ops.empty());
  DiskState after = ReadDiskState(".");
  r->saved = after[kLib];
  // CheckLeft tells old from new by bytes alone, so equal ones would make its verdicts
  // meaningless.
  ASSERT_NE(r->saved, r->before[kLib]);
  ASSERT_TRUE(ParseSavedLibrary(r->saved).ok) << ParseSavedLibrary(r->saved).problem;
  after.erase(kLib);
  for (const auto& [name, bytes] : after) EXPECT_EQ(bytes, r->before[name]) << name;
  (void)RecordSave(c, ReadDiskState("."), &rc);
  ASSERT_EQ(rc, 0);
  r->resaved = ReadFileBytes(kLib);
}

std::string BadStates(const Recorded& r, const std::vector<FileOp>& ops, const SaveCase* next,
                      size_t* checked, size_t* bad) {
  std::string text;
  *checked = 0;
  *bad = 0;
  for (const CrashState& s : CrashStates(r.before, ops)) {
    ++*checked;
    std::string problem = CheckLeft(r, s.files, s.afterLast);
    if (problem.empty() && next != nullptr) problem = CheckNextSave(*next, r, s.files);
    if (problem.empty()) continue;
    // Every wrong state is counted, but only five are described: seven wrong ones give *bad 7 and
    // five lines.
    if (++*bad <= 5) text += s.what + ": " + problem + "\n";
  }
  return text;
}

size_t ExpectEveryCrashStateRight(const SaveCase& c, const Recorded& r) {
  size_t checked = 0, bad = 0;
  const std::string problems = BadStates(r, r.ops, &c, &checked, &bad);
  EXPECT_EQ(bad, 0u) << problems << "operations:\n" << DescribeOps(r.ops);
  // n operations have n + 1 moments of loss; this keeps an exploration yielding few or no states
  // from passing.
  EXPECT_GT(checked, r.ops.size());
  std::printf("%s: %zu file operations, %zu crash states checked\n", c.what.c_str(), r.ops.size(),
              checked);
  return checked;
}
