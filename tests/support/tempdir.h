// Test helpers: a private temporary directory that changes into itself, and whole-file I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes away. With enter, the process works inside it meanwhile.
class TempDir {
 public:
  explicit TempDir(bool enter = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names of the files in the directory, sorted.
  std::vector<std::string> Files() const;

 private:
  std::string path_;
  std::string previous_;
};

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
// The output of a shell command, and its exit status.
struct CommandResult {
  std::string out;
  std::string err;
  int status = -1;
};
CommandResult RunCommand(const std::string& command, const std::string& input = "");
// A file of the build tree, such as "tools/kvt_rlb/kvt_rlb".
std::string BuildPath(const std::string& relative);
// A file of the source tree, such as "docs/machine.md".
std::string SourcePath(const std::string& relative);
