// What the power-loss tests share: a working directory in memory, the saves they record, and
// the check of every state a power loss during a save could leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/support_faults.h"
#include "power/explorer.h"
#include "support/tempdir.h"

inline constexpr char kLib[] = "KVT.RLB";

// Whether the last part of path is the name of a temporary file of the library's saves: the
// library's name, ".&'!" and eight lower-case letters or digits.
bool IsTemp(const std::string& path);

Bytes Text(const std::string& s);

// A directory of the test's own, in memory where the host has a RAM file system (the saves
// flush every file), that the process works in meanwhile.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// One way a program saves a library, run in the working directory; 0 when it saved.
struct SaveCase {
  std::string what;
  std::function<DiskState()> files;  // the directory before the save
  std::function<int()> run;
  // What comes before the save and is not recorded (the editor's start), or nothing.
  std::function<void()> prepare = {};
};

// A save, its record and what it wrote.
struct Recorded {
  DiskState before;
  std::vector<FileOp> ops;
  Bytes saved;    // the new library
  Bytes resaved;  // what the same save makes of the new library
};

// Writes the case's files into the working directory and runs the save there twice, recording
// the first run: the new library must differ from the old, have the layout of a save, and be
// all the save changed.
void Record(const SaveCase& c, Recorded* r);

// The states a power loss during ops could leave that are wrong: a library at its path that is
// neither the old nor the new one, the old one once the save has returned (after the last
// operation), another file changed, or, with next, a next run of that save that fails, writes
// another library or leaves a file behind. What is wrong with the first few,
// one a line; *checked counts the states, *bad the wrong ones.
std::string BadStates(const Recorded& r, const std::vector<FileOp>& ops, const SaveCase* next,
                      size_t* checked, size_t* bad);

// Checks every state a power loss during the recorded save could leave, with the save run again
// on each, as a test expectation; prints how many were checked, and answers that count.
size_t ExpectEveryCrashStateRight(const SaveCase& c, const Recorded& r);
