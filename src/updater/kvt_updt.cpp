#include "updater/kvt_updt.h"

#include <cstdio>
#include <string>

#include "platform/support.h"
#include "platform/text.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"
#include "updater/carry.h"

UpdtState g_updt;

void ResetUpdt() {
  g_updt = UpdtState{};
}

namespace {

// Standard error messages follow whatever standard output has so far.
void PrintError(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
}

}  // namespace

// Scans from left to right and stops at the first -g, -? or error, so -v counts for getcard only
// when it stands before -g. After -u the scan goes on, passing over the two paths as arguments
// without a dash.
UpdtCommand ReadCommandLine(int argc, const char* const* argv, std::string* getcardPath) {
  if (argc < 2) {
    std::printf("Not enough parameters on the command line:\n");
    return UpdtCommand::kUsage;
  }
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Only "-" introduces an option: "/" begins an absolute path on this host.
    if (argument[0] != '-') continue;
    // Counts the arguments after this one: for "-u old new", argc is 4 and i is 1, which gives 2.
    const int following = argc - i - 1;
    switch (argument[1]) {
      case 'v':
        g_updt.verbose = 1;
        break;
      case '?':
        return UpdtCommand::kUsage;
      case 'g':
        if (following != 1) {
          PrintError("Incorrect number of arguments for getcard command");
          return UpdtCommand::kUsage;
        }
        *getcardPath = argv[i + 1];
        return UpdtCommand::kGetcard;
      case 'u':
        // The third argument leaves room for an option after the paths, as in "-u old new -v".
        if (following != 2 && following != 3) {
          PrintError("Incorrect number of arguments for update command");
          return UpdtCommand::kUsage;
        }
        g_updt.oldPath = argv[i + 1];
        g_updt.newPath = argv[i + 2];
        break;
      default:
        std::printf("Unknown command line option: %s\n", argument);
        return UpdtCommand::kUsage;
    }
  }
  return UpdtCommand::kUpdate;
}

// The cast keeps the low eight bits, so getcard's -1 becomes exit status 255 and 0 stays 0.
int GetcardExitStatus(int16_t result) {
  return static_cast<uint8_t>(result);
}

// LoadForCarry asks ResError for the reason after this returns null, so nothing placed between the
// load and the return may change that code.
uint8_t* LoadResTraced(const char* type, int16_t id) {
  uint8_t* data = LoadRes(type, id, nullptr);
  TraceLoad(type, id, data != nullptr);
  return data;
}

// A failed load has its reason read from ResError, so call this before another library call can
// replace the code.
void TraceLoad(const char* type, int16_t id, bool loaded) {
  if (!g_updt.verbose) return;
  std::printf("Loading resource %s:%d --%s\n", type, id, loaded ? "OK" : "Error");
  if (!loaded) ReportResError(type, id);
}

void ReportResError(const char* subject, int16_t number) {
  ReportResCode(subject, number, ResError());
}

// Callers may pass a valid handle as code, as getcard does: a value other than BAD_PATH prints
// nothing, and neither does a path for which FileKindName gives null.
void ReportNotRegularFile(const char* path, int16_t code) {
  const char* kind = code == BAD_PATH ? FileKindName(ResHostError()) : nullptr;
  if (kind != nullptr) std::printf("The %s file is %s, not a regular file.\n", path, kind);
}

void ReportSaveFailure(const char* path, int16_t handle, int16_t code, int hostError) {
  if (code == RES_CHANGED) {
    std::printf("The %s file was changed by another program while it was open; it was not saved.\n",
                path);
  } else if (code == NO_WRITE_ACCESS) {
    std::printf("The %s file may not be written by this user; it was not saved.\n", path);
  } else {
    (void)ReportResCode(path, handle, code);
  }
  if (hostError != 0) std::printf("The host reported: %s.\n", HostErrorText(hostError).c_str());
  for (const std::string& line : ResSaveNoteLines(path)) std::printf("%s\n", line.c_str());
}

void ReportSaveNotes(const char* path) {
  for (const std::string& line : ResSaveNoteLines(path)) std::fprintf(stderr, "%s\n", line.c_str());
}

namespace {

// The reporter's text of each library code: %s stands for the subject (a path or a type text),
// %d for the number (an id or a handle). A code without a row (BAD_ACCESS, NOT_LOADED,
// RES_TOO_BIG, NO_WRITE_ACCESS, and values that are no code) has no text.
struct CodeReport {
  int16_t code;
  const char* text;
};
constexpr CodeReport kResReports[] = {
    {NOT_RES_FILE, "The %s file does not appear to be a KVT.RLB file"},
    {FILE_DAMAGED, "The %s file appears to have been damaged."},
    {BAD_PATH, "BAD_PATH"},
    {ID_IN_USE, "There is no resource with an id of %d in the %s type."},
    {NO_RES_FILE, "Can't open %s."},
    {RES_NOT_FOUND, "There is no resource with an id of %d in the %s type."},
    {TYPE_NOT_FOUND, "The type %s does not exist."},
    {DISK_FULL, "DISK FULL -- There is not enough room on the disk to complete this operation."},
    {BAD_TYPE_MAP, "BAD_TYPE_MAP"},
    {BAD_RES_MAP, "BAD_RES_MAP"},
    {FILE_EXHISTS, "FILE_EXHISTS"},
    {BAD_RES_REF, "BAD_RES_REF"},
    {NO_MEMORY, "There is not enough free memory to load the %s - %d resource."},
    {READ_ERROR, "A read error occured while trying to read the %s file."},
    {SEEK_ERROR, "A seek error occured while trying to load %s - %d"},
    {WRITE_ERROR, "A write error occured while trying to save the %s file."},
    {STRING_TO_BIG, "STRING_TO_BIG"},
    {NO_TYPES_LEFT, "NO_TYPES_LEFT"},
    {NO_RESOURCES_LEFT, "NO_RESOURCES_LEFT"},
    {RES_CHANGED,
     "The %s - %d resource can't be read: its library file was changed by another program "
     "while it was open."},
};

}  // namespace

bool ReportResCode(const char* subject, int16_t number, int16_t code) {
  for (const CodeReport& report : kResReports) {
    if (report.code != code) continue;
    const std::string text = FillPattern(
        report.text, {{'s', subject != nullptr ? subject : ""}, {'d', std::to_string(number)}});
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    return true;
  }
  return false;
}

int update() {
  const int16_t newHandle = LoadResFile(g_updt.newPath.c_str());
  if (newHandle <= 0) {
    ReportResCode(g_updt.newPath.c_str(), newHandle, newHandle);
    ReportNotRegularFile(g_updt.newPath.c_str(), newHandle);
    return 1;
  }
  ResEntry info;
  const int16_t version = GetResInfo("VERS", 1, &info);
  if (version != 0) {
    if (version == TYPE_NOT_FOUND) {
      PrintError("Can't update old style KVT.RLB");
    } else {
      ReportResCode("VERS", 1, version);
    }
    (void)CloseResFile(newHandle);
    return 1;
  }
  (void)CloseResFile(newHandle);

  const int16_t oldHandle = LoadResFile(g_updt.oldPath.c_str());
  if (oldHandle <= 0) {
    ReportResCode(g_updt.oldPath.c_str(), oldHandle, oldHandle);
    ReportNotRegularFile(g_updt.oldPath.c_str(), oldHandle);
    return 1;
  }
  const bool oldStyle = GetResInfo("VERS", 1, &info) != 0;
  return UpdateSecondPhase(oldHandle, g_updt.newPath.c_str(), oldStyle);
}
