// kvt_updt: the updater's command line, its program-wide state, the traced resource load and
// the error reporter that every command uses, and the first phase of the update command.
//
// Output goes to standard output, except three messages that go to standard error
// ("Incorrect number of arguments for getcard command", "Incorrect number of arguments for
// update command", "Can't update old style KVT.RLB"). Commands end with an exit status:
// 0 done, 1 failed or usage shown, 255 (the result -1) when getcard failed.
#pragma once

#include <cstdint>
#include <string>

// Program-wide state, set up before the command line is read.
struct UpdtState {
  int16_t verbose = 0;  // 1 after -v: every traced load prints its trace line
  int16_t saved = 0;    // 1 once the command has saved its library
  std::string oldPath;  // the argument after -u
  std::string newPath;  // the second argument after -u
};
extern UpdtState g_updt;
void ResetUpdt();

// What the command line asks for. The messages that precede the usage text have been printed
// by the time ReadCommandLine returns kUsage; the caller prints the usage itself.
enum class UpdtCommand { kUsage, kGetcard, kUpdate };

// Reads argv[1..argc-1] left to right. An argument is an option when it begins with "-"; its
// second character alone selects it. For kGetcard, *getcardPath is the argument after -g; for
// kUpdate the paths are in g_updt.
[[nodiscard]] UpdtCommand ReadCommandLine(int argc, const char* const* argv,
                                          std::string* getcardPath);

// The exit status that a getcard result (0 or -1) becomes.
[[nodiscard]] int GetcardExitStatus(int16_t result);

// Loads one resource of the current search order into memory the library owns and keeps it
// loaded. With the verbose flag set, prints "Loading resource TYPE:ID --" and then "OK" or
// "Error" (followed by the reporter's message). Null when nothing was loaded.
[[nodiscard]] uint8_t* LoadResTraced(const char* type, int16_t id);
// What LoadResTraced prints for a load that succeeded or, with the library's last error, failed.
void TraceLoad(const char* type, int16_t id, bool loaded);

// Prints the text of the library's last error value (ResError) with subject and number filled
// in; prints nothing for 0 and the values that have no text. Never exits.
void ReportResError(const char* subject, int16_t number);
// The same for a code the caller has in hand: operations that return their failure (opening,
// reading resource information, adding, saving) report the code they returned. True when the
// code has a text (and it was printed).
bool ReportResCode(const char* subject, int16_t number, int16_t code);
// A failed SaveResFile of the library at path. A library that another program replaced or
// rewrote while it was open (RES_CHANGED) and one this user may not write (NO_WRITE_ACCESS)
// are said so in words, with the file's name; every other code is reported as above. A
// hostError other than 0 (ResHostError, the host's error number behind the failure) adds the
// host's reason on a line of its own.
// What the library has to tell of the save besides its code (ResSaveNoteLines) follows.
void ReportSaveFailure(const char* path, int16_t handle, int16_t code, int hostError);
// After a save of the library at path that succeeded: what the library has to tell of it (a
// save without a lock), on standard error.
void ReportSaveNotes(const char* path);
// After a failed LoadResFile of the library at path: when the path names no regular file (a
// FIFO, a device, a socket, a directory), a line that says what it is; nothing otherwise.
void ReportNotRegularFile(const char* path, int16_t code);

// The update command: checks both libraries (g_updt.newPath, g_updt.oldPath), then carries the
// settings over. Returns the exit status, 0 or 1. Every library it opened is closed again.
[[nodiscard]] int update();
