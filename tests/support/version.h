// The project's one version, read from the newest entry of debian/changelog as the build reads
// it: what every program's --version, the manual pages' footers and the package show.
#pragma once

#include <string>

#include "support/tempdir.h"

// The version between the parentheses of the changelog's first line; empty when that line is
// not "kvt (VERSION) ...".
inline std::string ProjectVersion() {
  const Bytes bytes = ReadFileBytes(SourcePath("debian/changelog"));
  const std::string text(bytes.begin(), bytes.end());
  const std::string head = "kvt (";
  if (text.rfind(head, 0) != 0) return "";
  const size_t close = text.find(')');
  if (close == std::string::npos || close > text.find('\n')) return "";
  return text.substr(head.size(), close - head.size());
}
