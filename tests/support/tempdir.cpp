/*
 * Gives tests a throwaway directory, whole-file reads and writes, and shell commands with captured
 * output. RunCommand keeps a command's three streams as files in a TempDir it does not enter, so
 * the command itself still runs in the caller's working directory. A file that cannot be opened
 * reads as empty.
 */
#include "support/tempdir.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempDir::TempDir(bool enter) {
  std::string pattern = (fs::temp_directory_path() / "kvt-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  if (enter) {
    // Stays empty without enter, which tells the destructor that there is nowhere to go back to.
    previous_ = fs::current_path().string();
    fs::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // Leaves the directory before removing it; the error code keeps a file system failure from
  // throwing out of the destructor.
  if (!previous_.empty()) fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> TempDir::Files() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

CommandResult RunCommand(const std::string& command, const std::string& input) {
  TempDir scratch(false);
  std::string in = scratch / "in", out = scratch / "out", err = scratch / "err";
  {
    std::ofstream f(in, std::ios::binary);
    f << input;
  }
  // The parentheses make the redirections cover the whole command, even a list such as "a; b".
  std::string full = "( " + command + " ) <'" + in + "' >'" + out + "' 2>'" + err + "'";
  int raw = std::system(full.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

std::string BuildPath(const std::string& relative) {
  return std::string(KVT_BUILD_DIR) + "/" + relative;
}

std::string SourcePath(const std::string& relative) {
  return std::string(KVT_SOURCE_DIR) + "/" + relative;
}
