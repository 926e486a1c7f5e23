// list, verify, extract and show: commands that open a library and change nothing.
#include <filesystem>

#include "kvt_rlb/commands.h"
#include "kvt_rlb/datafile.h"
#include "kvt_rlb/json.h"
#include "kvt_rlb/library.h"
#include "kvt_rlb/show.h"
#include "platform/support.h"
#include "reslib/ldrfile.h"

int RunList(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  // A negative result is the error code itself, so the one variable serves both the report here
  // and the calls that need an open library.
  int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) return ReportCode(console, path, handle, OpenFailureHint(handle));
  std::vector<ResLine> lines;
  // The result is kept in rc so that the library is closed on both outcomes. The lines are printed
  // after that close, so a ResLine must not point into the open library.
  int16_t rc = CollectResources(handle, &lines);
  (void)CloseResFile(handle);
  if (rc != 0) return ReportCode(console, path, rc);

  if (inv.Has("--json")) {
    Json resources = Json::array();
    for (const ResLine& line : lines) resources.push_back(ResourceJson(line));
    Json document;
    document["file"] = PathJson(path);
    document["resources"] = std::move(resources);
    console.out << JsonText(document);
    console.out.flush();
    // The stream is tested after the flush because a full disk or a closed pipe may show up only
    // when the buffered text is really written.
    return console.out ? kExitOk : ReportFailure(console, "standard output", "cannot be written");
  }
  const bool tsv = inv.Has("--tsv");
  // The heading belongs to the layout for people; with --tsv the first line is already a resource,
  // so scripts need not skip one.
  if (!tsv) console.out << ListHeading() << "\n";
  for (const ResLine& line : lines)
    console.out << (tsv ? ListLineTsv(line) : ListLine(line)) << "\n";
  console.out.flush();
  return console.out ? kExitOk : ReportFailure(console, "standard output", "cannot be written");
}

// Runs the library's own check and treats only negative results as failures. The hint is chosen
// from the same code that is reported.
int RunVerify(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  // A library that does not open is reported as every command reports a failure.
  if (int16_t rc = CheckResFile(path.c_str()); rc < 0)
    return ReportCode(console, path, rc, OpenFailureHint(rc));
  console.out << path << ": ok\n";
  console.out.flush();
  return console.out ? kExitOk : ReportFailure(console, "standard output", "cannot be written");
}

int RunExtract(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const int16_t id = inv.args[2].id;
  const Value* out = inv.Find("-o");
  std::error_code ec;
  // Compares the files themselves, so a link or another spelling of the path is caught too. With
  // ec the call returns false instead of throwing when OUT does not exist yet, which lets a new
  // file through. The test has to come before WriteDataFile, which replaces its target.
  if (out != nullptr && std::filesystem::equivalent(path, out->text, ec)) {
    return ReportFailure(console, out->text, "is the library itself; refusing to overwrite it");
  }
  int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) return ReportCode(console, path, handle, OpenFailureHint(handle));

  const std::string subject = path + ": " + Escaped(type) + " " + std::to_string(id);
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  // From here failures only set status, so that every path reaches CloseResFile. Nothing here
  // frees data, and each use of it stays ahead of that close.
  int status = LoadForReading(console, subject, type, id, &data, &size);
  if (status == kExitOk) {
    if (out == nullptr || out->text == "-") {
      console.out.write(reinterpret_cast<const char*>(data), size);
      console.out.flush();
      if (!console.out) status = ReportFailure(console, "standard output", "cannot be written");
    } else if (std::string error = WriteDataFile(out->text, data, size); !error.empty()) {
      status = ReportFailure(console, out->text, error);
    }
  }
  (void)CloseResFile(handle);
  return status;
}

// Follows the same open, load, close sequence as RunExtract, but passes the bytes to a formatter.
// The type and id go along because they decide how the record is decoded.
int RunShow(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const int16_t id = inv.args[2].id;
  int16_t handle = LoadResFile(path.c_str());
  if (handle < 0) return ReportCode(console, path, handle, OpenFailureHint(handle));

  const std::string subject = path + ": " + Escaped(type) + " " + std::to_string(id);
  const uint8_t* data = nullptr;
  uint16_t size = 0;
  int status = LoadForReading(console, subject, type, id, &data, &size);
  if (status == kExitOk) {
    console.out << (inv.Has("--json") ? JsonText(ShowJson(path, type, id, data, size))
                                      : ShowResource(type, id, data, size));
    console.out.flush();
    if (!console.out) status = ReportFailure(console, "standard output", "cannot be written");
  }
  (void)CloseResFile(handle);
  return status;
}
