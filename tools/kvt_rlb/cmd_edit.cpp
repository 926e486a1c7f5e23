// create, add, replace, delete and rename: commands that change a library and save it.
#include <filesystem>

#include "kvt_rlb/commands.h"
#include "kvt_rlb/datafile.h"
#include "kvt_rlb/help.h"
#include "kvt_rlb/library.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"
#include "reslib/saveresf.h"

namespace {

// Resource sizes are 16-bit.
constexpr size_t kMaxDataSize = 65535;

// The data for add and replace, or a failure result that names the file.
struct Data {
  ByteVector bytes;
  ChangeResult failure;
};

// Callers tell success from failure by failure.message alone: it stays empty exactly when the read
// succeeded. An empty data file is therefore a success with no bytes, not a failure.
Data ReadData(const std::string& path) {
  Data d;
  DataRead r = ReadDataFile(path, kMaxDataSize);
  if (r.ok) {
    d.bytes = std::move(r.bytes);
  } else if (r.tooLarge) {
    // In this case r.error is a quantity, not a reason, so it completes a sentence: "x.bin holds
    // more than 65535 bytes; a resource holds...". In the other case it is a reason and follows a
    // colon.
    d.failure.message = (path == "-" ? std::string("standard input") : path) + " holds " + r.error +
                        "; a resource holds at most 65535 bytes";
  } else {
    d.failure.message = (path == "-" ? std::string("standard input") : path) + ": " + r.error;
  }
  return d;
}

// The id AddRes gave a new resource: its entry is the last of its type's map.
int16_t LastIdOfType(int16_t handle, uint32_t type) {
  int16_t id = -1;
  // The callback answers 1 for a type to pass over and 0 once id is set, so only a final rc of 0
  // lets the id out; otherwise the result is -1. The count test also keeps count - 1 from indexing
  // before the map.
  int16_t rc = IterateTypes(handle, [&](const TypeEntry& t, ResFile&) -> int16_t {
    if (t.type != type || t.map == nullptr || t.count == 0) return 1;
    id = t.map[t.count - 1].id;
    return 0;
  });
  return rc == 0 ? id : -1;
}

std::string What(const std::string& type, int16_t id) {
  return Escaped(type) + " " + std::to_string(id);
}
std::string What(const std::string& type, const Value& id) {
  return Escaped(type) + " " + (id.next ? std::string("next") : std::to_string(id.id));
}

}  // namespace

int RunCreate(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  // NewResFile only sees files it can open; anything else at that path is refused too.
  std::error_code ec;
  // symlink_status does not follow links, so a dangling symbolic link counts as existing and is
  // refused too. With ec the call reports errors without throwing.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    return ReportCode(console, path, FILE_EXHISTS);
  }
  return EditLibrary(console, path, "", true, [](EditSession&) { return ChangeResult{}; });
}

int RunAdd(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const Value& id = inv.args[2];
  // The data file is read before EditLibrary is called, so a bad one ends the command before any
  // editing starts.
  Data data = ReadData(inv.args[3].text);
  if (!data.failure.message.empty()) return ReportFailure(console, path, data.failure.message);
  const Value* name = inv.Find("--name");
  const bool preload = inv.Has("--preload");

  // An explicit ID is already the answer. For "next" the callback overwrites this through its
  // reference capture, and the value is read after EditLibrary returns.
  int16_t gotId = id.id;
  int status = EditLibrary(console, path, What(type, id), false, [&](EditSession& session) {
    ChangeResult r;
    uint8_t* block = KeepBlock(session, data.bytes.data(), data.bytes.size());
    if (block == nullptr) {
      r.code = NO_MEMORY;
      return r;
    }
    // The cast cannot lose bits, because ReadData refuses more than 65535 bytes.
    const uint16_t size = static_cast<uint16_t>(data.bytes.size());
    // An empty --name counts as no name at all.
    const char* nameText = name != nullptr && !name->text.empty() ? name->text.c_str() : nullptr;
    if ((r.code = AddRes(type.c_str(), id.id, nameText, block, size)) != 0) return r;
    // The lookup must follow AddRes, which creates the entry, and precede SetResPreload, which
    // needs the real id.
    if (id.next) gotId = LastIdOfType(session.handle, StrToType(type.c_str()));
    if (preload) r.code = SetResPreload(type.c_str(), gotId, true);
    return r;
  });
  // The id is printed only once the whole edit has succeeded, so a script never picks up an id
  // from a failed add.
  if (status == kExitOk && id.next) console.out << gotId << "\n";
  return status;
}

int RunReplace(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const int16_t id = inv.args[2].id;
  Data data = ReadData(inv.args[3].text);
  if (!data.failure.message.empty()) return ReportFailure(console, path, data.failure.message);
  return EditLibrary(console, path, What(type, id), false, [&](EditSession&) {
    ChangeResult r;
    r.code = ChangeResData(type.c_str(), id, data.bytes.data(),
                           static_cast<uint16_t>(data.bytes.size()));
    return r;
  });
}

int RunDelete(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const int16_t id = inv.args[2].id;
  return EditLibrary(console, path, What(type, id), false, [&](EditSession&) {
    ChangeResult r;
    r.code = DelRes(type.c_str(), id);
    return r;
  });
}

int RunRename(const Invocation& inv, Console& console) {
  const std::string& path = inv.args[0].text;
  const std::string& type = inv.args[1].text;
  const int16_t id = inv.args[2].id;
  const Value* newId = inv.Find("--id");
  const Value* newName = inv.Find("--name");
  const bool noName = inv.Has("--no-name");
  if (newId == nullptr && newName == nullptr && !noName) {
    return UsageError(console, inv.command,
                      "rename: nothing to change: give --id, --name or --no-name");
  }
  return EditLibrary(console, path, What(type, id), false, [&](EditSession& session) {
    ChangeResult r;
    ResEntry entry;
    if ((r.code = GetResInfo(type.c_str(), id, &entry)) != 0) return r;
    // The name GetResInfo copies is cut to 64 characters; keep the library's own text.
    ResEntry current;
    if (FindEntry(session.handle, StrToType(type.c_str()), id, &current)) entry.name = current.name;
    if (newId != nullptr) entry.id = newId->id;
    if (noName) entry.name = nullptr;
    if (newName != nullptr) entry.name = newName->text.empty() ? nullptr : newName->text.c_str();
    r.code = SetResInfo(type.c_str(), id, &entry);
    // SetResInfo keeps the entry without a name when the name list could not take it (no
    // memory): that is no rename the user asked for.
    ResEntry renamed;
    if (r.code == 0 && entry.name != nullptr &&
        FindEntry(session.handle, StrToType(type.c_str()), entry.id, &renamed) &&
        renamed.name == nullptr)
      r.code = NO_MEMORY;
    return r;
  });
}
