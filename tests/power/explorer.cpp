/*
 * Works out which contents a directory may have after a power loss, given its contents before and
 * the recorded operations. Replay sorts the record into changes of file contents and changes of
 * names. For each crash point, NameVariants and ContentVariants take what was flushed as certain
 * and vary the rest, and CrashStates combines the two and drops repeats. The remaining functions
 * move such states to and from a real directory and put a record into words. Files are known by
 * the last part of their path, so the model covers one flat directory.
 */
#include "power/explorer.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

namespace {

// A single write may be cut off at multiples of this offset in the file.
constexpr uint64_t kSector = 512;
// The host writes a file's data back in pages of this size, in any order.
constexpr uint64_t kPage = 4096;
// Files with up to this many pages changed since their last flush are taken with every subset
// of those pages on the disk; beyond it, each page alone, all but each one, and the pages up to
// and from each one.
constexpr size_t kMostPagesCombined = 6;
// Pending renames, creations and removals up to this many are taken in every combination;
// beyond it, in order only (the first so many of them).
constexpr size_t kMostCombined = 8;

// "/tmp/x/lib" gives "lib", and a path without a slash is returned whole. Files of the same name
// in two directories would count as one.
std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A change of a file's bytes: emptied, or bytes written at an offset.
struct ContentOp {
  size_t index = 0;  // in the record
  bool truncate = false;
  uint64_t offset = 0;
  // Points into the caller's record, which must therefore outlive the timeline; null when the file
  // is emptied.
  const Bytes* bytes = nullptr;
};

// One file as the record saw it, whatever names it had.
struct Inode {
  Bytes initial;
  std::vector<ContentOp> ops;
  std::vector<size_t> syncs;  // the indexes of its flushes in the record
};

// A change of the directory.
struct NameOp {
  size_t index = 0;
  FileOpKind kind = FileOpKind::Create;
  std::string name;
  std::string to;
  // Index into Timeline::inodes. It ties the change to a file and not to a name, which may lead to
  // another file by then.
  int inode = 0;
};

// The lists of changes and flushes are in the order of the record. The variant functions rely on
// that when they stop at the first change past the crash point.
struct Timeline {
  std::vector<Inode> inodes;
  std::map<std::string, int> initialNames;
  std::vector<NameOp> nameOps;
  std::vector<size_t> dirSyncs;
};

// The map of names is kept up to date along the way, so a write after a rename still reaches the
// right file. Operations on a file whose name is unknown are passed over, except that a create
// makes one.
Timeline Replay(const DiskState& before, const std::vector<FileOp>& ops) {
  Timeline t;
  for (const auto& [name, bytes] : before) {
    t.inodes.push_back({bytes, {}, {}});
    t.initialNames[name] = static_cast<int>(t.inodes.size()) - 1;
  }
  std::map<std::string, int> names = t.initialNames;
  for (size_t i = 0; i < ops.size(); ++i) {
    const FileOp& op = ops[i];
    const std::string name = NameOf(op.path);
    auto at = names.find(name);
    switch (op.kind) {
      case FileOpKind::Create:
        if (at != names.end()) {
          // Creating over an existing name empties the same file: a change of contents, made
          // lasting by a flush of the file and not of the directory.
          t.inodes[at->second].ops.push_back({i, true, 0, nullptr});
        } else {
          t.inodes.push_back({});
          names[name] = static_cast<int>(t.inodes.size()) - 1;
          t.nameOps.push_back({i, op.kind, name, {}, names[name]});
        }
        break;
      case FileOpKind::Write:
        if (at != names.end()) t.inodes[at->second].ops.push_back({i, false, op.offset, &op.bytes});
        break;
      case FileOpKind::SyncFile:
        if (at != names.end()) t.inodes[at->second].syncs.push_back(i);
        break;
      case FileOpKind::SyncDir:
        t.dirSyncs.push_back(i);
        break;
      case FileOpKind::Rename:
        if (at != names.end()) {
          // Taken out before the erase, which makes the iterator invalid. A file that the new name
          // led to before stays in the timeline, since a state in which the rename was lost still
          // needs it.
          const int inode = at->second;
          names.erase(at);
          names[NameOf(op.to)] = inode;
          t.nameOps.push_back({i, op.kind, name, NameOf(op.to), inode});
        }
        break;
      case FileOpKind::Delete:
        if (at != names.end()) {
          t.nameOps.push_back({i, op.kind, name, {}, at->second});
          names.erase(at);
        }
        break;
    }
  }
  return t;
}

// The end is an offset in the file, not a length: 1000 bytes at 100 with an end of 512 put down
// 412 bytes. A gap before the offset is filled with zeros.
void Apply(Bytes& file, const ContentOp& op, uint64_t end) {
  if (op.truncate) {
    file.clear();
    return;
  }
  const uint64_t stop = std::min<uint64_t>(end, op.offset + op.bytes->size());
  if (stop <= op.offset) return;
  if (file.size() < stop) file.resize(stop, 0);
  std::copy(op.bytes->begin(), op.bytes->begin() + static_cast<ptrdiff_t>(stop - op.offset),
            file.begin() + static_cast<ptrdiff_t>(op.offset));
}

void Apply(Bytes& file, const ContentOp& op) {
  Apply(file, op, UINT64_MAX);
}

struct Variant {
  std::string what;
  Bytes bytes;
};

// What one file may hold after a loss at crash point k (the operations before index k were
// made).
std::vector<Variant> ContentVariants(const Inode& inode, size_t k) {
  size_t lastSync = 0;
  bool synced = false;
  for (size_t s : inode.syncs) {
    if (s < k) {
      lastSync = s;
      synced = true;
    }
  }
  Bytes durable = inode.initial;
  std::vector<const ContentOp*> pending;
  for (const ContentOp& op : inode.ops) {
    if (op.index >= k) break;
    // Changes before the last flush ahead of the crash point are certain; those after it may have
    // reached the disk wholly, partly or not at all.
    if (synced && op.index < lastSync) {
      Apply(durable, op);
    } else {
      pending.push_back(&op);
    }
  }
  std::vector<Variant> out;
  const size_t p = pending.size();
  auto prefix = [&](size_t j) {
    Bytes b = durable;
    for (size_t i = 0; i < j; ++i) Apply(b, *pending[i]);
    return b;
  };
  for (size_t j = 0; j <= p; ++j) {
    Bytes b = prefix(j);
    out.push_back({p == 0 ? "" : std::to_string(j) + " of " + std::to_string(p) + " writes", b});
    if (j == p || pending[j]->truncate) continue;
    const ContentOp& w = *pending[j];
    // Starts at the first sector boundary behind the offset: a write from 700 to 2000 is cut at
    // 1024 and 1536. A cut at the very start or end is left out, as the neighbouring prefixes
    // cover it.
    for (uint64_t cut = (w.offset / kSector + 1) * kSector; cut < w.offset + w.bytes->size();
         cut += kSector) {
      Bytes c = b;
      Apply(c, w, cut);
      out.push_back({std::to_string(j) + " of " + std::to_string(p) + " writes, the next cut at " +
                         std::to_string(cut),
                     std::move(c)});
    }
  }
  // The pages the writes changed reach the disk in any order, and the file's size may be the
  // new one while its data is not (the missing bytes read as zeros).
  if (p > 0) {
    const Bytes latest = prefix(p);
    std::vector<uint64_t> pages;
    const uint64_t longest = std::max<uint64_t>(latest.size(), durable.size());
    for (uint64_t page = 0; page * kPage < longest; ++page) {
      const uint64_t from = page * kPage;
      auto slice = [&](const Bytes& b) {
        if (from >= b.size()) return Bytes{};
        const uint64_t to = std::min<uint64_t>(b.size(), from + kPage);
        return Bytes(b.begin() + static_cast<ptrdiff_t>(from),
                     b.begin() + static_cast<ptrdiff_t>(to));
      };
      // Pages are compared by contents, so a page rewritten with the same bytes adds no variants,
      // while one that grew or shrank counts as changed.
      if (slice(latest) != slice(durable)) pages.push_back(page);
    }
    std::vector<std::vector<bool>> subsets;
    const size_t n = pages.size();
    if (n <= kMostPagesCombined) {
      // Six pages give at most 64 subsets, each then taken with two sizes.
      for (size_t mask = 0; mask < (size_t{1} << n); ++mask) {
        std::vector<bool> in(n);
        for (size_t i = 0; i < n; ++i) in[i] = (mask >> i & 1) != 0;
        subsets.push_back(std::move(in));
      }
    } else {
      // Four forms for each page keep the number linear: 10 pages give 40 subsets instead of 1024.
      for (size_t one = 0; one < n; ++one) {
        for (int form = 0; form < 4; ++form) {
          std::vector<bool> in(n);
          for (size_t i = 0; i < n; ++i) {
            in[i] = form == 0 ? i == one : form == 1 ? i != one : form == 2 ? i <= one : i >= one;
          }
          subsets.push_back(std::move(in));
        }
      }
    }
    for (uint64_t size : {uint64_t{durable.size()}, uint64_t{latest.size()}}) {
      for (const std::vector<bool>& in : subsets) {
        Bytes b = durable;
        // The pages are laid out at the larger of both sizes and trimmed afterwards. Growing from
        // 5000 to 9000 bytes with no page written but the new size kept, the bytes from 5000 on
        // are zeros.
        b.resize(std::max<uint64_t>(durable.size(), latest.size()), 0);
        std::string kept;
        for (size_t i = 0; i < n; ++i) {
          const uint64_t from = pages[i] * kPage;
          const uint64_t to = std::min<uint64_t>(b.size(), from + kPage);
          for (uint64_t at = from; at < to; ++at) {
            b[at] = in[i] ? (at < latest.size() ? latest[at] : 0)
                          : (at < durable.size() ? durable[at] : 0);
          }
          if (in[i]) kept += (kept.empty() ? "" : ",") + std::to_string(pages[i]);
        }
        b.resize(size);
        out.push_back({"the pages {" + kept + "} of " + std::to_string(n) + " written, the size " +
                           std::to_string(size),
                       std::move(b)});
      }
    }
  }
  // Leaves out one write in the middle. Losing only the last one is the prefix of p - 1 writes,
  // which is in the list already.
  for (size_t skip = 0; p >= 2 && skip + 1 < p; ++skip) {
    Bytes b = durable;
    for (size_t i = 0; i < p; ++i) {
      if (i != skip) Apply(b, *pending[i]);
    }
    out.push_back({"every write but write " + std::to_string(skip + 1) + " of " + std::to_string(p),
                   std::move(b)});
  }
  return out;
}

void ApplyName(std::map<std::string, int>& names, const NameOp& op) {
  // An earlier change may have been lost, so a name may lead to another file than it did in the
  // record. If the rename of a new file onto lib was lost, a later delete of lib meant that new
  // file and must leave the old one.
  auto holds = [&](const std::string& name) {
    auto at = names.find(name);
    return at != names.end() && at->second == op.inode;
  };
  switch (op.kind) {
    case FileOpKind::Create:
      names[op.name] = op.inode;
      break;
    case FileOpKind::Rename:
      if (holds(op.name)) names.erase(op.name);
      names[op.to] = op.inode;
      break;
    case FileOpKind::Delete:
      if (holds(op.name)) names.erase(op.name);
      break;
    default:
      break;
  }
}

std::string Describe(const NameOp& op) {
  switch (op.kind) {
    case FileOpKind::Create:
      return "create " + op.name;
    case FileOpKind::Rename:
      return "rename " + op.name + " to " + op.to;
    default:
      return "delete " + op.name;
  }
}

struct Names {
  std::string what;
  std::map<std::string, int> names;
};

// What the directory may hold after a loss at crash point k.
std::vector<Names> NameVariants(const Timeline& t, size_t k) {
  size_t lastSync = 0;
  bool synced = false;
  for (size_t s : t.dirSyncs) {
    if (s < k) {
      lastSync = s;
      synced = true;
    }
  }
  std::map<std::string, int> durable = t.initialNames;
  std::vector<const NameOp*> pending;
  for (const NameOp& op : t.nameOps) {
    if (op.index >= k) break;
    // Only a flush of the directory makes names lasting here; a flush of a file settles its
    // contents and says nothing about its name.
    if (synced && op.index < lastSync) {
      ApplyName(durable, op);
    } else {
      pending.push_back(&op);
    }
  }
  std::vector<Names> out;
  const size_t p = pending.size();
  auto variant = [&](auto kept) {
    Names n{"", durable};
    for (size_t i = 0; i < p; ++i) {
      if (kept(i)) {
        ApplyName(n.names, *pending[i]);
      } else {
        n.what += (n.what.empty() ? "" : ", ") + Describe(*pending[i]) + " lost";
      }
    }
    out.push_back(std::move(n));
  };
  if (p <= kMostCombined) {
    // Eight pending changes give 256 combinations; with nine, the branch below gives the 10
    // prefixes instead.
    for (size_t mask = 0; mask < (size_t{1} << p); ++mask) {
      variant([&](size_t i) { return (mask >> i & 1) != 0; });
    }
  } else {
    for (size_t j = 0; j <= p; ++j) variant([&](size_t i) { return i < j; });
  }
  return out;
}

}  // namespace

std::vector<CrashState> CrashStates(const DiskState& before, const std::vector<FileOp>& ops) {
  const Timeline t = Replay(before, ops);
  std::vector<CrashState> out;
  // The flag is part of the key, so a state possible after the last operation is listed as such
  // even if an earlier crash point gave the same files.
  std::set<std::pair<bool, DiskState>> seen;
  for (size_t k = 0; k <= ops.size(); ++k) {
    const std::string moment =
        k == 0 ? "before the first operation"
               : "after operation " + std::to_string(k) + " of " + std::to_string(ops.size());
    // Holds the variants of each file for this crash point, so they are made once for all name
    // variants. A map does not move its elements when it grows, which keeps the pointers in files
    // valid.
    std::map<int, std::vector<Variant>> contents;
    for (const Names& n : NameVariants(t, k)) {
      // The files the names lead to, each in every form it may have; all combinations.
      std::vector<std::pair<std::string, const std::vector<Variant>*>> files;
      for (const auto& [name, inode] : n.names) {
        auto at = contents.find(inode);
        if (at == contents.end())
          at = contents.emplace(inode, ContentVariants(t.inodes[inode], k)).first;
        files.emplace_back(name, &at->second);
      }
      std::vector<size_t> pick(files.size(), 0);
      // Runs at least once, so a directory without files gives one empty state. Each list of
      // variants has at least one entry, which makes the first pick valid.
      for (;;) {
        CrashState s;
        s.what = moment + (n.what.empty() ? "" : "; " + n.what);
        s.afterLast = k == ops.size();
        for (size_t f = 0; f < files.size(); ++f) {
          const Variant& v = (*files[f].second)[pick[f]];
          s.files[files[f].first] = v.bytes;
          if (!v.what.empty()) s.what += "; " + files[f].first + " with " + v.what;
        }
        if (seen.insert({s.afterLast, s.files}).second) out.push_back(std::move(s));
        // Counts up like an odometer: the first file moves fastest and carries into the next when
        // it wraps. Two files with 2 and 3 variants give 6 states, and a carry past the last file
        // ends the loop.
        size_t f = 0;
        while (f < files.size() && ++pick[f] == files[f].second->size()) pick[f++] = 0;
        if (f == files.size()) break;
      }
    }
  }
  return out;
}

DiskState ReadDiskState(const std::string& dir) {
  DiskState state;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Subdirectories are left out, so a state holds files only.
    if (e.is_regular_file()) state[e.path().filename()] = ReadFileBytes(e.path());
  }
  return state;
}

void WriteDiskState(const std::string& dir, const DiskState& state) {
  // Everything in the directory is removed first, subdirectories included, so that no file of an
  // earlier state mixes with this one.
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
  for (const auto& [name, bytes] : state) WriteFileBytes(dir + "/" + name, bytes);
}

std::string DescribeOps(const std::vector<FileOp>& ops) {
  std::string text;
  for (size_t i = 0; i < ops.size(); ++i) {
    const FileOp& op = ops[i];
    text += std::to_string(i + 1) + ": ";
    switch (op.kind) {
      case FileOpKind::Create:
        text += "create " + op.path;
        break;
      case FileOpKind::Write:
        text += "write " + op.path + " at " + std::to_string(op.offset) + ", " +
                std::to_string(op.bytes.size()) + " bytes";
        break;
      case FileOpKind::SyncFile:
        text += "flush " + op.path;
        break;
      case FileOpKind::SyncDir:
        text += "flush the directory " + op.path;
        break;
      case FileOpKind::Rename:
        text += "rename " + op.path + " to " + op.to;
        break;
      case FileOpKind::Delete:
        text += "delete " + op.path;
        break;
    }
    text += "\n";
  }
  return text;
}
