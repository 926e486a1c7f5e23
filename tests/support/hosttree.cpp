/*
 * Builds the tree out of two steps, attribute files and symbolic links, which the Add methods
 * combine. DevicePath turns an address into the one directory that a device's attributes, its bus
 * link and its tape nodes share, so AddTape must be given the address used with AddScsiDevice. The
 * links between these entries are relative, so they resolve inside the temporary root.
 */
#include "support/hosttree.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Padded(const std::string& text, size_t width) {
  std::string s = text;
  // Text longer than the width is kept whole; "ABC" at width 8 gets five blanks and then the
  // newline.
  if (s.size() < width) s.resize(width, ' ');
  return s + "\n";
}

std::string Dir(const std::string& path) {
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

HostRootScope::HostRootScope(const std::string& root) {
  ::setenv("KVT_HOST_ROOT", root.c_str(), 1);
}

HostRootScope::~HostRootScope() {
  ::unsetenv("KVT_HOST_ROOT");
}

std::string HostTree::DevicePath(const std::string& address) const {
  const std::string host = address.substr(0, address.find(':'));
  // For "2:0:3:1" the host is "2" and the target "2:0:3", all that stands before the last colon.
  const std::string target = address.substr(0, address.find_last_of(':'));
  return "sys/devices/pci0000:00/0000:00:10.0/host" + host + "/target" + target + "/" + address;
}

void HostTree::Write(const std::string& path, const std::string& text) {
  fs::create_directories(Dir(*this / path));
  WriteFileBytes(*this / path, Bytes(text.begin(), text.end()));
}

void HostTree::Link(const std::string& path, const std::string& target) {
  fs::create_directories(Dir(*this / path));
  std::error_code ec;
  // create_symlink fails when the path exists, so an earlier entry is removed first.
  fs::remove(*this / path, ec);
  fs::create_symlink(target, *this / path);
}

void HostTree::Remove(const std::string& path) {
  std::error_code ec;
  fs::remove_all(*this / path, ec);
}

void HostTree::AddScsiDevice(const std::string& address, int type, const std::string& vendor,
                             const std::string& model) {
  const std::string device = DevicePath(address);
  Write(device + "/type", std::to_string(type) + "\n");
  Write(device + "/vendor", Padded(vendor, 8));
  Write(device + "/model", Padded(model, 16));
  Write(device + "/rev", "0100\n");
  // substr(11) drops "sys/devices"; three steps up from sys/bus/scsi/devices lead to sys, so the
  // link ends at the device's directory.
  Link("sys/bus/scsi/devices/" + address, "../../../devices" + device.substr(11));
}

void HostTree::AddTapeDriver() {
  fs::create_directories(*this / "sys/class/scsi_tape");
}

void HostTree::AddTape(int n, const std::string& address) {
  AddTapeDriver();
  const std::string device = DevicePath(address);
  struct Node {
    std::string name;
    unsigned minor;
  };
  const std::string number = std::to_string(n);
  // Tape 1 gets the minors 1, 129, 33 and 161, in this order.
  const Node nodes[] = {{"st" + number, TapeMinor(n, false)},
                        {"nst" + number, TapeMinor(n, true)},
                        {"st" + number + "l", TapeMinor(n, false) + 32},
                        {"nst" + number + "l", TapeMinor(n, true) + 32}};
  for (const Node& node : nodes) {
    const std::string at = device + "/scsi_tape/" + node.name;
    Write(at + "/dev", "9:" + std::to_string(node.minor) + "\n");
    // Three steps up from the node's directory lead to the target's directory, which is why the
    // address follows.
    Link(at + "/device", "../../../" + address);
    Link("sys/class/scsi_tape/" + node.name, "../../devices" + at.substr(11));
  }
}

void HostTree::AddParport(int n, const std::string& baseAddr) {
  const std::string at = "proc/sys/dev/parport/parport" + std::to_string(n);
  Write(at + "/base-addr", baseAddr);
  Write(at + "/irq", "-1\n");
  Write(at + "/modes", "PCSPP,TRISTATE\n");
}

void HostTree::AddOpenFile(int pid, int fd, const std::string& target) {
  Link("proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), target);
}
