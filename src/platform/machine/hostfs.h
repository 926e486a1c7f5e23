// Reading the running system's own description of its devices: the attribute files, links
// and directories of sysfs and procfs, below a root directory (KVT_HOST_ROOT, "/" when unset
// or empty) so that a prepared tree can stand in for the real one.
//
// Every read is bounded and never waits: a file is opened for reading without blocking and
// only when it is a regular file, at most kHostAttributeMax bytes are taken, and a device is
// never opened at all (its number comes from stat). Whatever is missing, unreadable or of the
// wrong kind is simply not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most bytes taken from one attribute file.
inline constexpr size_t kHostAttributeMax = 4096;

// The root directory the host's files are read below, without a trailing "/" ("" for "/").
[[nodiscard]] std::string HostRoot();

// The text of an attribute file at root + path; false when it is missing, unreadable or not a
// regular file. A longer file gives its first kHostAttributeMax bytes.
[[nodiscard]] bool HostReadAttribute(const std::string& path, std::string* text);

// The names in the directory at root + path, sorted, without "." and ".."; empty when it is
// missing or unreadable.
[[nodiscard]] std::vector<std::string> HostListDirectory(const std::string& path);

// Whether root + path is a directory (links followed).
[[nodiscard]] bool HostIsDirectory(const std::string& path);

// The text of the symbolic link at root + path (at most kHostAttributeMax bytes); false when
// it is no link or cannot be read.
[[nodiscard]] bool HostReadLink(const std::string& path, std::string* text);

// The device number of the character device at root + path (links followed, the device is not
// opened); false when it is not a character device.
[[nodiscard]] bool HostCharacterDevice(const std::string& path, uint64_t* device);

// The device number of a "MAJOR:MINOR" text as the kernel writes it (a trailing newline
// allowed); false when the text is not that.
[[nodiscard]] bool HostParseDeviceNumber(const std::string& text, uint64_t* device);
