// A made-up running system for the host machine: sys, proc and dev trees below a temporary
// directory, in the shapes the kernel gives them (attribute files blank padded and ended by a
// newline, the bus and class entries as symbolic links into the device tree). Point
// KVT_HOST_ROOT at root() to have the machine read it.
#pragma once

#include <string>

#include "support/tempdir.h"

// KVT_HOST_ROOT names the tree while the object lives; then it is unset again.
class HostRootScope {
 public:
  explicit HostRootScope(const std::string& root);
  ~HostRootScope();
  HostRootScope(const HostRootScope&) = delete;
  HostRootScope& operator=(const HostRootScope&) = delete;
};

class HostTree {
 public:
  HostTree() : dir_(false) {}
  const std::string& root() const { return dir_.path(); }

  // A SCSI device at "H:C:T:L" of the peripheral type (1 tape, 8 changer, 0 disk): its
  // directory in the device tree, its link in /sys/bus/scsi/devices, and its type, vendor
  // ("%-8s\n") and model ("%-16s\n") attributes.
  void AddScsiDevice(const std::string& address, int type, const std::string& vendor,
                     const std::string& model);
  // The SCSI tape driver's class directory, present even without tapes.
  void AddTapeDriver();
  // Tape number n of the tape driver on the SCSI device at address (added before): its nodes
  // stN and nstN (and the mode nodes stNl, nstNl) in the class, each with its dev attribute
  // (major 9; minor n, n + 128 for the non-rewinding node, + 32 for mode l) and its device link.
  void AddTape(int n, const std::string& address);
  // Parallel port n with the text of its base-addr file (as the kernel writes it: "888\t1912\n").
  void AddParport(int n, const std::string& baseAddr);
  // Open file fd of process pid: the link /proc/PID/fd/FD to target.
  void AddOpenFile(int pid, int fd, const std::string& target);

  // A file below the root with that text (directories made as needed).
  void Write(const std::string& path, const std::string& text);
  // A symbolic link below the root with that text.
  void Link(const std::string& path, const std::string& target);
  // Removes a file or a whole directory below the root.
  void Remove(const std::string& path);
  // The full path of a path below the root.
  std::string operator/(const std::string& path) const { return root() + "/" + path; }

  // The device number the tape driver gives tape n's node (rewinding or not).
  static unsigned TapeMinor(int n, bool nonRewinding) { return n + (nonRewinding ? 128u : 0u); }

 private:
  std::string DevicePath(const std::string& address) const;
  TempDir dir_;
};
