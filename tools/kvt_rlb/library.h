// How kvt_rlb holds a library while it works on it.
//
// Every change runs the same way: open the file with LoadResFile, change the library in memory,
// check that the result can still be opened, save it with SaveResFile and close it. Data blocks
// handed to AddRes are the caller's and must stay valid until the library is closed, so the
// session obtains them from the memory service and releases them only after CloseResFile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kvt_rlb/output.h"
#include "reslib/format.h"

struct EditSession {
  int16_t handle = 0;
  std::vector<void*> blocks;  // released after the library is closed
};

// A copy of data in a block from the memory service that lives as long as the session; null
// when no memory is available.
[[nodiscard]] uint8_t* KeepBlock(EditSession& session, const uint8_t* data, size_t size);

// The outcome of a change: 0, a library code, or a failure of the tool's own with a message.
struct ChangeResult {
  int16_t code = 0;
  std::string message;  // set for the tool's own refusals (code stays 0)
  [[nodiscard]] bool ok() const { return code == 0 && message.empty(); }
};

using ChangeFn = std::function<ChangeResult(EditSession&)>;

// Runs change on the library at path, opened by LoadResFile or, with create, started by
// NewResFile; saves it when change succeeds and the library can still be opened afterwards.
// Reports any failure and returns the exit status; the file is left as it was on failure.
// Failures of the change are reported with what (such as "DRVR 3") after the path.
int EditLibrary(Console& console, const std::string& path, const std::string& what, bool create,
                const ChangeFn& change);

// Why a save would refuse the library (CheckReopenable: it could not be opened again, or its
// file would be too large), in words, or empty.
[[nodiscard]] std::string ReopenRefusal(int16_t handle);

// One resource of an open library, found by iteration so that the copy's name is the library's
// own text, however long. False when the type or the id is missing.
[[nodiscard]] bool FindEntry(int16_t handle, uint32_t type, int16_t id, ResEntry* entry);

// The resources of an open library in type-map order, then map order.
[[nodiscard]] int16_t CollectResources(int16_t handle, std::vector<ResLine>* lines);

// Loads a resource of the current library; reports why (after subject) and returns
// kExitFailure when it cannot be loaded. A resource of no bytes loads with a null *data.
int LoadForReading(Console& console, const std::string& subject, const std::string& type,
                   int16_t id, const uint8_t** data, uint16_t* size);
