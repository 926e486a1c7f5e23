#include "library.h"

#include <cstring>

#include "platform/memory.h"
#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

// The four characters of a type code, low byte first, zero bytes included.
std::string TypeText(uint32_t type) {
  std::string text(kMaxTypeLength, ' ');
  for (size_t i = 0; i < kMaxTypeLength; ++i) text[i] = static_cast<char>(type >> (8 * i));
  return text;
}

// What a failed save means for the file at path, after the host's reason where it told one.
std::string SaveFailureHint(const std::string& path, int16_t code) {
  const int error = ResHostError();
  const std::string reason = error != 0 ? HostErrorText(error) + "; " : "";
  switch (code) {
    case RES_CHANGED:
      return reason + Escaped(path) +
             " is left as the other program wrote it; the library was not saved";
    case FILE_EXHISTS:
      return reason + Escaped(path) + " is left as the other program wrote it";
    default:
      return reason + "the library was not saved";
  }
}

}  // namespace

uint8_t* KeepBlock(EditSession& session, const uint8_t* data, size_t size) {
  void* block = MemAlloc(size);
  if (block == nullptr) return nullptr;
  if (size != 0) std::memcpy(block, data, size);
  session.blocks.push_back(block);
  return static_cast<uint8_t*>(block);
}

std::string CheckReopenable(int16_t handle) {
  std::string problem;
  int16_t types = CountTypes(handle);
  if (types > 0 && static_cast<size_t>(types) > kMaxOpenTypes) {
    return "the library would hold " + std::to_string(types) +
           " types; it can be opened with at most " + std::to_string(kMaxOpenTypes);
  }
  // The file a save writes: the header, the data, the maps and the names.
  uint64_t fileSize = kHeaderSize;
  bool names = true;  // not yet counted
  int16_t rc = IterateTypes(handle, [&](const TypeEntry& type, ResFile& lib) -> int16_t {
    if (names) fileSize += lib.header.nameListSize;
    names = false;
    fileSize += kTypeEntrySize + uint64_t{type.count} * kResEntrySize;
    std::string text = TypeText(type.type);
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    text = Escaped(text);
    if (type.count > kMaxOpenResPerType) {
      problem = "type " + text + " would hold " + std::to_string(type.count) +
                " resources; a library can be opened with at most " +
                std::to_string(kMaxOpenResPerType) + " of a type";
      return 0;
    }
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      fileSize += e.size;
      if ((e.attributes & kResPreload) && e.size > kMaxReadCount) {
        problem = text + " " + std::to_string(e.id) + " is marked preload and holds " +
                  std::to_string(e.size) +
                  " bytes; a library with a preloaded resource of more than " +
                  std::to_string(kMaxReadCount) + " bytes cannot be opened";
        return 0;
      }
    }
    if (lib.header.nameListSize > kMaxReadCount) {
      problem = "the names would take " + std::to_string(lib.header.nameListSize) +
                " bytes; a library can be opened with at most " + std::to_string(kMaxReadCount);
      return 0;
    }
    return 1;
  });
  if (rc < 0 && problem.empty()) problem = DescribeCode(rc);
  if (problem.empty() && fileSize > kMaxLibrarySize) {
    problem = "the library would take " + std::to_string(fileSize) +
              " bytes; the offsets of a library address at most " + std::to_string(kMaxLibrarySize);
  }
  return problem;
}

bool FindEntry(int16_t handle, uint32_t type, int16_t id, ResEntry* entry) {
  bool found = false;
  int16_t rc = IterateTypes(handle, [&](const TypeEntry& t, ResFile&) -> int16_t {
    if (t.type != type) return 1;
    for (uint16_t r = 0; t.map != nullptr && r < t.count; ++r) {
      if (t.map[r].id == id) {
        *entry = t.map[r];
        found = true;
        return 0;
      }
    }
    return 0;
  });
  return rc == 0 && found;
}

int16_t CollectResources(int16_t handle, std::vector<ResLine>* lines) {
  return IterateTypes(handle, [&](const TypeEntry& type, ResFile&) -> int16_t {
    const std::string text = TypeText(type.type);
    for (uint16_t r = 0; type.map != nullptr && r < type.count; ++r) {
      const ResEntry& e = type.map[r];
      ResLine line;
      line.type = text;
      line.id = e.id;
      line.size = e.size;
      line.preload = (e.attributes & kResPreload) != 0;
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
  if (handle < 0) return ReportCode(console, path, handle, OpenFailureHint(handle));
  session.handle = handle;

  int status = kExitOk;
  ChangeResult result = change(session);
  const std::string subject = what.empty() ? path : path + ": " + what;
  if (!result.message.empty()) {
    status = ReportFailure(console, subject, result.message);
  } else if (result.code != 0) {
    status = ReportCode(console, subject, result.code);
  } else if (std::string problem = CheckReopenable(handle); !problem.empty()) {
    status = ReportFailure(console, path, "refused: " + problem);
  } else if (int16_t rc = SaveResFile(handle); rc != 0) {
    status = ReportCode(console, path, rc, SaveFailureHint(path, rc));
    const ResTempLeft left = ResTempLeftBehind();
    if (!left.path.empty()) {
      ReportFailure(console, path,
                    "the temporary file " + Escaped(left.path) +
                        " could not be removed: " + HostErrorText(left.hostError));
    }
  } else {
    console.saved = true;
  }
  // The library is closed whatever happens; a failure is told, but a library saved stays
  // saved.
  if (int16_t rc = CloseResFile(handle); rc != 0) {
    const int error = ResHostError();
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
  if (int16_t rc = GetResInfo(type.c_str(), id, &entry); rc != 0) {
    return ReportCode(console, subject, rc);
  }
  *data = LoadRes(type.c_str(), id, nullptr);
  *size = entry.size;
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
