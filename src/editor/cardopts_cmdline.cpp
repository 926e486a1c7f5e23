#include "editor/cardopts_cmdline.h"

#include <array>
#include <cstdint>

#include "config/kvttape.h"
#include "config/records.h"
#include "editor/cardopts.h"
#include "editor/cardopts_items.h"
#include "forms/display.h"
#include "platform/support.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"
#include "ui/cmn_msgs.h"
#include "ui/misc.h"
#include "ui/nodriver.h"

namespace {

// "LoadRes returned a-6 error."
std::string ReturnedError(const char* operation, int16_t code) {
  return std::string(operation) + " returned a" + std::to_string(code) + " error.";
}

// Prints the report and ends the program without saving.
void EndWith(const std::string& report) {
  PrintWrapped(report);
  Editor().exitStatus = kExitFailed;
  EndDialog();
}

// The stamp of the file at path; false when it cannot be had.
bool PathStamp(const std::string& path, FileStamp* stamp) {
  int fh = -1;
  if (FileOpen(path.c_str(), kOpenRead, &fh) != 0) return false;
  const bool ok = FileGetStamp(fh, stamp) == 0;
  (void)FileClose(fh);
  return ok;
}

// Why the first load of the library failed, in words, for the scripted settings: the library
// changed by another program while it was read (its stamp differs from the one taken before),
// or the library's message for the code.
std::string LoadFailureWords(const std::string& path, int16_t code, bool stampedBefore,
                             const FileStamp& before) {
  FileStamp after;
  if (stampedBefore && PathStamp(path, &after) && !(after == before))
    return "The file " + path +
           " was changed by another program while it was read; nothing was changed. Run the "
           "command again.";
  return ResErrorMessage(code, path, 0);
}

}  // namespace

bool CommandLineDriverId(std::string_view tail, int16_t* id) {
  // The dialog's reading of numbers, but a value beyond 16 bits is refused rather than cut to
  // the range.
  const double value = NumericValue(tail);
  if (value < INT16_MIN || value > INT16_MAX) return false;
  *id = static_cast<int16_t>(value);
  return true;
}

bool openLibraryOnConsole() {
  EditorState& st = Editor();
  // Plain text from here on. Without a screen, a resource error report that would be a box
  // (a failed save, a failed driver listing) is printed on standard output as well, so nothing
  // brings the full screen back.
  LeaveFormsDisplay();
  AttachScreen(nullptr);

  const std::string path = FindProgram("KVT.RLB", kFalse);
  if (path.empty()) {
    EndWith("Can't find the KVT.RLB file!");
    return false;
  }
  st.libraryPath = path;  // as found: file names are case-sensitive here
  DriverLibrarySet(st.libraryPath);
  // The scripted settings say in words why the library could not be loaded; the command-line
  // selection keeps its report of the code.
  const bool script = st.script.mode != ScriptMode::kNone;
  FileStamp before;
  const bool stamped = script && PathStamp(st.libraryPath, &before);
  st.libraryHandle = res_wapr::LoadResFile(st.libraryPath);
  if (st.libraryHandle < 0) {
    const std::string kind = LibraryKindText(st.libraryHandle);
    const std::string report =
        script ? LoadFailureWords(st.libraryPath, st.libraryHandle, stamped, before)
               : ReturnedError("LoadResFile", st.libraryHandle);
    if (kind.empty()) {
      EndWith(report);
      return false;
    }
    PrintWrapped(report);
    EndWith(st.libraryPath + " is " + kind + ", not a regular file.");
    return false;
  }

  ResInfo info;
  const int16_t rc = res_wapr::GetResInfo("VERS", 1, &info);
  if (rc == TYPE_NOT_FOUND) {
    EndWith("This is an old KVT.RLB file. It can't be configured using KVT_CFG.");
    return false;
  }
  if (rc < 0) {
    EndWith(ReturnedError("GetResInfo", rc));
    return false;
  }
  return true;
}

void selectDriverFromCommandLine(const std::string& tail) {
  EditorState& st = Editor();
  if (!openLibraryOnConsole()) return;

  ResInfo info;
  int16_t id = 0;
  int16_t rc =
      CommandLineDriverId(tail, &id) ? res_wapr::GetResInfo("DRVR", id, &info) : RES_NOT_FOUND;
  if (rc < 0) {
    NoDriverMessage(st.libraryPath, st.libraryHandle, tail);
    st.exitStatus = kExitFailed;
    return EndDialog();
  }
  const uint16_t driverSize = info.size;

  std::array<uint8_t, kCardSize> card{};
  rc = LoadInto("CARD", kCardResId, card.data(), card.size());
  if (rc < 0) return EndWith(ReturnedError("LoadRes", rc));
  (void)CardSlotSet(card.data(), card.size(), 0, static_cast<uint16_t>(id), driverSize);
  rc = res_wapr::ChangeResData("CARD", kCardResId, card.data(), kCardSize);
  if (rc < 0) return EndWith(ReturnedError("ChangeResData", rc));

  // No panel is shown, so Ok's work stores nothing else: it saves or reports the failed save.
  // The change is reported only once it is on disk.
  okInterfaceChanges();
  if (DialogEnded()) return;
  if (saveLibrary()) DriverChangedMessage(st.libraryPath, id);
  EndDialog();
}
