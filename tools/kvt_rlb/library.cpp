/*
 * Opens a resource library, applies one change in memory and saves it only if the result could be
 * opened again; it also finds, lists and loads single resources. EditLibrary drives the edit: the
 * change callback works on the session's handle, ReopenRefusal judges the result, SaveResFile
 * writes it and CloseResFile ends it. The session owns the blocks made by KeepBlock and they
 * outlast the handle. Errors travel as library codes or messages and become an exit status when
 * they are reported.
 */
#include "kvt_rlb/library.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

// What a failed save means for the file at path, after the host's reason where it told one.
std::string SaveFailureHint(const std::string& path, int16_t code) {
  // Zero means that the host gave no reason, and the hint then starts directly with what became of
  // the file.
  const int error = ResHostError();
  const std::string reason = error != 0 ? HostErrorText(error) + "; " : "";
  switch (code) {
    case RES_CHANGED:
      return reason + Escaped(path) +
             " is left as the other program wrote it; the library was not saved";
    case FILE_EXHISTS:
      return reason + Escaped(path) + " is left as the other program wrote it";
    case WRITE_ERROR:
      // WRITE_ERROR covers two outcomes. With notFlushed set, only the flush of the directory is
      // reported, and the text does not claim that the library was not saved.
      if (ResSaveNotesOf().notFlushed) return reason + "the directory could not be flushed";
      return reason + "the library was not saved";
    default:
      return reason + "the library was not saved";
  }
}

}  // namespace

uint8_t* KeepBlock(EditSession& session, const uint8_t* data, size_t size) {
  void* block = MemAlloc(size);
  if (block == nullptr) return nullptr;
  // An empty resource may come with a null data pointer, which memcpy must not be given even for
  // zero bytes.
  if (size != 0) std::memcpy(block, data, size);
  session.blocks.push_back(block);
  return static_cast<uint8_t*>(block);
}

std::string ReopenRefusal(int16_t handle) {
  // A library that the iterations refuse (BAD_ACCESS: the read-only flag is set in its file)
  // is refused with that code, as the tool's other commands are.
  if (int16_t rc = IterateTypes(handle, [](const TypeEntry&, ResFile&) -> int16_t { return 0; });
      rc < 0) {
    return DescribeCode(rc);
  }
  const ReopenProblem problem = CheckReopenable(handle);
  // The amount is a count for the types and resources kinds, and a number of bytes for the
  // preload, names and file size kinds.
  const std::string amount = std::to_string(problem.amount);
  std::string type = TypeText(problem.type).str();
  while (type.size() > 1 && type.back() == ' ') type.pop_back();
  type = Escaped(type);
  switch (problem.kind) {
    case ReopenProblem::Kind::kNone:
      // A negative code without a problem kind means that the check itself failed. This must not
      // come back as an empty string, which EditLibrary takes as leave to save.
      return problem.code < 0 ? DescribeCode(problem.code) : "";
    case ReopenProblem::Kind::kTypes:
      return "the library would hold " + amount + " types; it can be opened with at most " +
             std::to_string(kMaxOpenTypes);
    case ReopenProblem::Kind::kResourcesInType:
      return "type " + type + " would hold " + amount +
             " resources; a library can be opened with at most " +
             std::to_string(kMaxOpenResPerType) + " of a type";
    case ReopenProblem::Kind::kPreload:
      return type + " " + std::to_string(problem.id) + " is marked preload and holds " + amount +
             " bytes; a library with a preloaded resource of more than " +
             std::to_string(kMaxReadCount) + " bytes cannot be opened";
    case ReopenProblem::Kind::kNames:
      return "the names would take " + amount + " bytes; a library can be opened with at most " +
             std::to_string(kMaxReadCount);
    case ReopenProblem::Kind::kFileSize:
      return "the library would take " + amount +
             " bytes; the offsets of a library address at most " + std::to_string(kMaxLibrarySize);
  }
  return "";
}

bool FindEntry(int16_t handle, uint32_t type, int16_t id, ResEntry* entry) {
  bool found = false;
  int16_t rc = IterateTypes(handle, [&](const TypeEntry& t, ResFile&) -> int16_t {
    // Returning 1 moves the iteration on to the next type, and 0 ends it once the wanted type has
    // been seen, whether or not it holds the id.
    if (t.type != type) return 1;
    for (uint16_t r = 0; t.map != nullptr && r < t.count; ++r) {
      // If an id occurs twice in the type, the first entry in map order is taken.
      if (t.map[r].id == id) {
        *entry = t.map[r];
        found = true;
        return 0;
      }
    }
    return 0;
  });
  // The code alone does not tell: a type that lacks the id also ends the iteration with 0.
  return rc == 0 && found;
}

int16_t CollectResources(int16_t handle, std::vector<ResLine>* lines) {
  return IterateTypes(handle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    const std::string text = TypeText(type.type).str();
    // A type whose map is null adds no lines, whatever its count says.
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      ResLine line;
      line.type = text;
      line.id = e.id;
      line.size = e.size;
      line.preload = (e.attributes & kResPreload) != 0;
      // An empty name still counts as a name, so this flag and not the text tells whether there is
      // one.
      line.named = e.name != nullptr;
      if (e.name != nullptr) line.name = e.name;
      lines->push_back(std::move(line));
    }
    return 1;
  });
}

int EditLibrary(Console& console, const std::string& path, const std::string& what, bool create,
                const ChangeFn& change) {
  EditSession session;
  int16_t handle = create ? NewResFile(path.c_str()) : LoadResFile(path.c_str());
  // Nothing is open yet, so this is the one early return. Every later path runs on to the close
  // and the release of the blocks.
  if (handle < 0) return ReportCode(console, path, handle, OpenFailureHint(handle));
  session.handle = handle;

  int status = kExitOk;
  ChangeResult result = change(session);
  const std::string subject = what.empty() ? path : path + ": " + what;
  // The steps form one chain, so the first failure skips the rest and a refused library never
  // reaches SaveResFile. A message from the change wins over its code.
  if (!result.message.empty()) {
    status = ReportFailure(console, subject, result.message);
  } else if (result.code != 0) {
    status = ReportCode(console, subject, result.code);
  } else if (std::string problem = ReopenRefusal(handle); !problem.empty()) {
    status = ReportFailure(console, path, "refused: " + problem);
  } else if (int16_t rc = SaveResFile(handle); rc != 0) {
    status = ReportCode(console, path, rc, SaveFailureHint(path, rc));
    // A temporary file left behind is reported in addition to the failed save; the status is
    // already set.
    const ResTempLeft left = ResTempLeftBehind();
    if (!left.path.empty()) {
      ReportFailure(console, path,
                    "the temporary file " + Escaped(left.path) +
                        " could not be removed: " + HostErrorText(left.hostError));
    }
    for (const std::string& line : ResSaveNoteLines(Escaped(path))) console.err << line << "\n";
  } else {
    // Set only after SaveResFile returned 0, and before the close, whose failure does not take it
    // back.
    console.saved = true;
    for (const std::string& line : ResSaveNoteLines(Escaped(path))) console.err << line << "\n";
  }
  // The library is closed whatever happens; a failure is told, but a library saved stays
  // saved.
  if (int16_t rc = CloseResFile(handle); rc != 0) {
    const int error = ResHostError();
    // The returned status is dropped on purpose: a failed close is reported, but the exit status
    // stays that of the edit.
    ReportCode(
        console, path, rc,
        (error != 0 ? HostErrorText(error) + "; " : std::string()) + "closing the library failed");
  }
  for (void* block : session.blocks) MemFree(block);
  return status;
}

int LoadForReading(Console& console, const std::string& subject, const std::string& type,
                   int16_t id, const uint8_t** data, uint16_t* size) {
  ResEntry entry;
  // The entry is read first because its size is needed to judge a null result from LoadRes. If
  // this fails, *data and *size are left untouched.
  if (int16_t rc = GetResInfo(type.c_str(), id, &entry); rc != 0) {
    return ReportCode(console, subject, rc);
  }
  *data = LoadRes(type.c_str(), id, nullptr);
  *size = entry.size;
  // Null data alone is no failure: a resource of 0 bytes gives it with ResError at 0. Null for a
  // resource that has bytes is one, whatever ResError says.
  if (*data == nullptr && (ResError() != 0 || entry.size != 0)) {
    std::string hint;
    if (entry.size > kMaxReadCount) {
      hint = "the resource holds " + std::to_string(entry.size) +
             " bytes; the library loads at most " + std::to_string(kMaxReadCount);
    }
    return ReportCode(console, subject, ResError(), hint);
  }
  return kExitOk;
}
