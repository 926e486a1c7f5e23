// demo: writes the demo installation into a directory.
//
// All three files are first written under temporary names beside their final ones and put in
// place only when all of them are complete, each by a link that fails instead of replacing a
// file that appeared meanwhile. A failure removes whatever this run wrote, so the directory
// ends up with the whole demo or with nothing of it.
#include <filesystem>

#include "kvt_rlb/commands.h"
#include "kvt_rlb/datafile.h"
#include "kvt_rlb/demo.h"
#include "kvt_rlb/library.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileNames[] = {"KVT.RLB", "machine.ini", "TESSEL.INI"};
constexpr size_t kFiles = std::size(kFileNames);
constexpr const char* kTempPrefix = "kvt_rlb-demo.";

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void RemoveAll(const std::vector<std::string>& paths) {
  std::error_code ec;
  for (const std::string& p : paths) fs::remove(p, ec);
}

// Puts temp in place as path without replacing anything there; the reason on failure.
std::string Publish(const std::string& temp, const std::string& path) {
  std::error_code ec;
  fs::create_hard_link(temp, path, ec);
  if (!ec) return {};
  if (Exists(path)) return "appeared meanwhile; refusing to overwrite it";
  // A file system without links: a rename, after the check just made.
  fs::rename(temp, path, ec);
  return ec ? "cannot be written: " + ec.message() : std::string();
}

ChangeResult AddDemoResources(EditSession& session, const std::vector<DemoResource>& resources) {
  ChangeResult r;
  for (const DemoResource& res : resources) {
    uint8_t* block = KeepBlock(session, res.data.data(), res.data.size());
    if (block == nullptr) {
      r.code = NO_MEMORY;
      return r;
    }
    const char* name = res.name.empty() ? nullptr : res.name.c_str();
    r.code = AddRes(res.type.c_str(), res.id, name, block, static_cast<uint16_t>(res.data.size()));
    if (r.code != 0) {
      r.message = res.type + " " + std::to_string(res.id) + ": " + DescribeCode(r.code);
      r.code = 0;
      return r;
    }
  }
  return r;
}

}  // namespace

int RunDemo(const Invocation& inv, Console& console) {
  const std::string& dir = inv.args[0].text;
  std::vector<DemoResource> resources;
  if (!DemoResources(&resources)) {
    return ReportFailure(console, dir, "the demo library could not be built");
  }

  std::string finals[kFiles];
  std::string temps[kFiles];
  for (size_t i = 0; i < kFiles; ++i) {
    finals[i] = (fs::path(dir) / kFileNames[i]).string();
    temps[i] = (fs::path(dir) / (std::string(kTempPrefix) + kFileNames[i])).string();
  }
  if (Exists(finals[0])) return ReportCode(console, finals[0], FILE_EXHISTS);
  for (size_t i = 1; i < kFiles; ++i) {
    if (Exists(finals[i])) {
      return ReportFailure(console, finals[i], "already exists; refusing to overwrite it");
    }
  }
  for (const std::string& t : temps) {
    if (Exists(t)) return ReportFailure(console, t, "is in the way; remove it first");
  }

  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    return ReportFailure(console, dir, "is not a directory");
  }
  // The directories this run creates, the deepest first.
  std::vector<std::string> created;
  for (fs::path p = fs::absolute(dir, ec); !ec && !p.empty() && !fs::exists(p, ec);
       p = p.parent_path()) {
    created.push_back(p.string());
  }
  if (!created.empty() && !fs::create_directories(dir, ec)) {
    return ReportFailure(console, dir, "cannot be created: " + ec.message());
  }

  std::vector<std::string> written;  // removed again on failure
  auto fail = [&](int status) {
    RemoveAll(written);
    RemoveAll(created);  // a directory goes only when it is empty
    return status;
  };

  const std::string texts[] = {DemoMachineFile(), DemoSettingsFile()};
  for (size_t i = 1; i < kFiles; ++i) {
    written.push_back(temps[i]);
    const std::string& text = texts[i - 1];
    if (std::string error =
            WriteDataFile(temps[i], reinterpret_cast<const uint8_t*>(text.data()), text.size());
        !error.empty()) {
      return fail(ReportFailure(console, temps[i], error));
    }
  }
  written.push_back(temps[0]);
  if (int status = EditLibrary(console, temps[0], "", true,
                               [&](EditSession& s) { return AddDemoResources(s, resources); });
      status != kExitOk) {
    return fail(status);
  }

  for (size_t i = 0; i < kFiles; ++i) {
    if (std::string error = Publish(temps[i], finals[i]); !error.empty()) {
      return fail(ReportFailure(console, finals[i], error));
    }
    written.push_back(finals[i]);
  }
  // The temporary names go; the demo stays.
  written.resize(kFiles);
  RemoveAll(written);
  for (const std::string& f : finals) console.out << "wrote " << f << "\n";
  console.out.flush();
  return kExitOk;
}
