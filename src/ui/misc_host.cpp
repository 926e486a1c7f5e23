/*
 * Asks the host for the program's path and for environment values, turning failures into an empty
 * string or false.
 */
#include "ui/misc_host.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string HostProgramPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool HostEnvValue(std::string_view name, std::string* value) {
  if (name.empty()) return false;
  // The copy supplies the terminating zero that a string_view may lack.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return false;
  *value = v;
  return true;
}
