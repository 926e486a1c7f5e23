#include "datafile.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

DataRead ReadStream(std::istream& in, size_t limit) {
  DataRead r;
  char buffer[16384];
  while (in) {
    in.read(buffer, sizeof buffer);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    if (r.bytes.size() + static_cast<size_t>(got) > limit) {
      r.tooLarge = true;
      r.error = "more than " + std::to_string(limit) + " bytes";
      r.bytes.clear();
      return r;
    }
    r.bytes.insert(r.bytes.end(), buffer, buffer + got);
  }
  if (in.bad()) {
    r.bytes.clear();
    r.error = "cannot be read";
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace

DataRead ReadDataFile(const std::string& path, size_t limit) {
  if (path == "-") return ReadStream(std::cin, limit);
  DataRead r;
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    r.error = "no such file";
    return r;
  }
  if (std::filesystem::is_directory(status)) {
    r.error = "is a directory";
    return r;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "cannot be opened";
    return r;
  }
  return ReadStream(in, limit);
}

std::string WriteDataFile(const std::string& path, const uint8_t* bytes, size_t size) {
  const char* data = reinterpret_cast<const char*>(bytes);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot be created";
  out.write(data, static_cast<std::streamsize>(size));
  out.close();
  return out ? std::string() : "cannot be written";
}
