// What diff writes about a change: appended where it goes, field by field, rather than built
// in strings of its own first.
#include "kvt_rlb/diff_report.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "config/decode.h"
#include "kvt_rlb/show.h"
#include "platform/text.h"
#include "reslib/ldrfile.h"

namespace {

// The 24 characters hold any long long, which needs at most 19 digits and a sign, so to_chars
// cannot run out of room and its error code is not looked at. It writes no terminating null, hence
// the append by range.
void AppendNumber(std::string* out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, end);
}

// The type's four characters without the blanks that pad it (one is kept).
std::string_view ShownType(const TypeText& type) {
  // The returned view points into type's own characters, so it is good only while that TypeText
  // lives. AppendWhat keeps its TypeText in a named local for this reason.
  std::string_view text(type.chars, kMaxTypeLength);
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void AppendWhat(std::string* out, const DiffItem& item) {
  const TypeText type(item.type);
  out->append(Escaped(ShownType(type)));
  out->push_back(' ');
  AppendNumber(out, item.id);
  // The ordinal counts from zero and the printed place from one: ordinal 0 prints nothing extra,
  // ordinal 1 prints "#2". Adding 1LL widens the sum, so the largest uint32_t does not wrap to 0.
  if (item.ordinal > 0) {
    out->append(" #");
    AppendNumber(out, item.ordinal + 1LL);
  }
}

void AppendName(std::string* out, const char* name) {
  out->push_back('"');
  out->append(Escaped(name));
  out->push_back('"');
}

void AppendBytes(std::string* out, size_t size) {
  AppendNumber(out, static_cast<long long>(size));
  out->append(size == 1 ? " byte" : " bytes");
}

// "(12 bytes, preload, name "X")" for an added or removed resource.
void AppendSummary(std::string* out, const DiffItem& item) {
  out->push_back('(');
  AppendBytes(out, item.size);
  if (item.preload) out->append(", preload");
  if (item.name != nullptr) {
    out->append(", name ");
    AppendName(out, item.name);
  }
  out->push_back(')');
}

// Takes the first line of text (each ends in a line feed) into line; false when none is left.
bool NextLine(std::string_view* text, std::string_view* line) {
  if (text->empty()) return false;
  const size_t end = text->find('\n');
  *line = text->substr(0, end);
  // Text that does not end in a line feed still gives up its last line. Without the npos case, end
  // + 1 would wrap to 0, nothing would be removed and the callers' loop would never end.
  text->remove_prefix(end == std::string_view::npos ? text->size() : end + 1);
  return true;
}

// Calls pair(before, after) for each position where the lines of the two texts differ; a line
// one side lacks is null there.
template <typename Pair>
void DifferingLines(std::string_view before, std::string_view after, const Pair& pair) {
  // Lines are paired by position, with no search for a better alignment. Old lines A, B against
  // new lines X, A, B give the pairs (A, X), (B, A) and (null, B), so one inserted line marks the
  // lines after it too.
  for (;;) {
    std::string_view b, a;
    // Both sides are advanced in every pass, even when one has run out; a short-circuit here would
    // put the two texts out of step.
    const bool inBefore = NextLine(&before, &b), inAfter = NextLine(&after, &a);
    if (!inBefore && !inAfter) return;
    if (inBefore && inAfter && b == a) continue;
    // The pointers lead to locals of this pass and are good only during the call; pair must copy
    // what it keeps.
    pair(inBefore ? &b : nullptr, inAfter ? &a : nullptr);
  }
}

void AppendPairs(std::string* out, std::string_view before, std::string_view after) {
  DifferingLines(before, after, [out](const std::string_view* b, const std::string_view* a) {
    if (b != nullptr) out->append("  - ").append(*b).push_back('\n');
    if (a != nullptr) out->append("  + ").append(*a).push_back('\n');
  });
}

Json PairsJson(std::string_view before, std::string_view after) {
  Json list = Json::array();
  DifferingLines(before, after, [&list](const std::string_view* b, const std::string_view* a) {
    Json pair;
    // The line is copied into a string because the view may point into a HexDump temporary. Null
    // marks a line this side lacks, which differs from a line that is there but empty.
    pair["old"] = b != nullptr ? Json(std::string(*b)) : Json(nullptr);
    pair["new"] = a != nullptr ? Json(std::string(*a)) : Json(nullptr);
    list.push_back(std::move(pair));
  });
  return list;
}

// The lines of both sides' fields when both are known records, else nothing.
void DecodedFields(const DiffItem& before, const DiffItem& after, std::string* fieldsBefore,
                   std::string* fieldsAfter) {
  // The strings are reused from change to change, so they are emptied before the early return
  // below; otherwise the fields of an earlier change would be reported again.
  fieldsBefore->clear();
  fieldsAfter->clear();
  const TypeText beforeType(before.type), afterType(after.type);
  const std::string_view b(beforeType.chars, kMaxTypeLength), a(afterType.chars, kMaxTypeLength);
  // One unknown side is enough to leave both texts empty. If a record changes to a size that is
  // not known, no fields are shown, rather than every old field as removed.
  if (!KnownRecord(b, before.id, before.size) || !KnownRecord(a, after.id, after.size)) return;
  (void)DecodeRecordText(b, before.id, before.data, before.size, fieldsBefore);
  (void)DecodeRecordText(a, after.id, after.data, after.size, fieldsAfter);
}

Json SideJson(const DiffItem& item) {
  ResLine line;
  line.type = TypeText(item.type).str();
  line.id = item.id;
  line.size = item.size;
  line.preload = item.preload;
  // Whether there is a name is kept apart from its text, so an empty name does not turn into null
  // in the JSON.
  line.named = item.name != nullptr;
  if (item.name != nullptr) line.name = item.name;
  Json j = ResourceJson(line);
  // The change object states type and id once for both sides, so only size, preload, name and
  // name_hex stay here.
  j.erase("type");
  j.erase("type_hex");
  j.erase("id");
  return j;
}

// One change in the JSON list: before or after is null for an added or removed resource.
void AddJson(DiffReport* report, const DiffItem* before, const DiffItem* after, bool data,
             bool name, bool preload) {
  // At least one of before and after must be given. The new side is preferred, but type, id and
  // ordinal are expected to identify the same resource on both.
  const DiffItem& s = after != nullptr ? *after : *before;
  Json j;
  j["change"] = before == nullptr ? "added" : after == nullptr ? "removed" : "changed";
  j["what"] = DiffWhat(s);
  const std::string type = TypeText(s.type).str();
  j["type"] = TypeJsonText(type);
  j["type_hex"] = HexText(type);
  j["id"] = s.id;
  j["place"] = s.ordinal + 1;
  Json parts = Json::array();
  if (data) parts.push_back("data");
  if (name) parts.push_back("name");
  if (preload) parts.push_back("preload");
  j["changed"] = std::move(parts);
  j["old"] = before != nullptr ? SideJson(*before) : Json(nullptr);
  j["new"] = after != nullptr ? SideJson(*after) : Json(nullptr);
  std::string& fieldsBefore = report->fieldsBefore;
  std::string& fieldsAfter = report->fieldsAfter;
  fieldsBefore.clear();
  fieldsAfter.clear();
  // data may be true only when both sides are given, since both are dereferenced here and for the
  // rows below. For an added or removed resource the cleared strings give an empty list of fields.
  if (data) DecodedFields(*before, *after, &fieldsBefore, &fieldsAfter);
  j["fields"] = PairsJson(fieldsBefore, fieldsAfter);
  // The key "rows" exists only when bytes were asked for; it is then an empty list if the data did
  // not change.
  if (report->bytes) {
    j["rows"] =
        data ? PairsJson(HexDump(before->data, before->size), HexDump(after->data, after->size))
             : Json::array();
  }
  report->list.push_back(std::move(j));
}

void AddedOrRemoved(DiffReport* report, const char* change, const DiffItem& item, bool added) {
  ++report->changes;
  // The word in change, with its trailing blank, serves the text report only; AddJson derives its
  // own from which side is null.
  if (report->json) {
    AddJson(report, added ? nullptr : &item, added ? &item : nullptr, false, false, false);
    return;
  }
  std::string* out = &report->text;
  out->append(change);
  AppendWhat(out, item);
  out->push_back(' ');
  AppendSummary(out, item);
  out->push_back('\n');
}

}  // namespace

std::string DiffWhat(const DiffItem& item) {
  std::string text;
  AppendWhat(&text, item);
  return text;
}

void ReportAdded(DiffReport* report, const DiffItem& after) {
  AddedOrRemoved(report, "added ", after, true);
}

void ReportRemoved(DiffReport* report, const DiffItem& before) {
  AddedOrRemoved(report, "removed ", before, false);
}

void ReportChanged(DiffReport* report, const DiffItem& before, const DiffItem& after) {
  // Callers pass only pairs for which DiffItemsDiffer holds. For an equal pair all three would be
  // false, yet the change would be counted and a bare "changed TYPE ID" written.
  const bool data = !SameData(before, after), name = !SameName(before, after),
             preload = before.preload != after.preload;
  ++report->changes;
  if (report->json) {
    AddJson(report, &before, &after, data, name, preload);
    return;
  }
  std::string* out = &report->text;
  out->append("changed ");
  AppendWhat(out, after);
  // The first part follows a colon and later ones a semicolon. Data growing from 10 to 12 bytes
  // with a new preload mark gives "changed XTBL 3: data, 10 bytes -> 12 bytes; preload mark
  // added".
  const char* separator = ": ";
  if (data) {
    out->append(separator).append("data");
    if (before.size != after.size) {
      out->append(", ");
      AppendBytes(out, before.size);
      out->append(" -> ");
      AppendBytes(out, after.size);
    }
    separator = "; ";
  }
  if (name) {
    out->append(separator);
    // SameName treats two null names as equal, so at most one of the names is null here and the
    // other can be printed.
    if (before.name == nullptr) {
      out->append("name added ");
      AppendName(out, after.name);
    } else if (after.name == nullptr) {
      out->append("name removed ");
      AppendName(out, before.name);
    } else {
      out->append("name ");
      AppendName(out, before.name);
      out->append(" -> ");
      AppendName(out, after.name);
    }
    separator = "; ";
  }
  if (preload) {
    out->append(separator).append(after.preload ? "preload mark added" : "preload mark removed");
  }
  out->push_back('\n');
  if (!data) return;
  DecodedFields(before, after, &report->fieldsBefore, &report->fieldsAfter);
  AppendPairs(out, report->fieldsBefore, report->fieldsAfter);
  if (report->bytes)
    AppendPairs(out, HexDump(before.data, before.size), HexDump(after.data, after.size));
}

std::string DiffJsonText(const Invocation& inv, DiffReport* report) {
  Json document;
  document["old_file"] = PathJson(inv.args[0].text);
  document["new_file"] = PathJson(inv.args[1].text);
  document["differ"] = report->changes > 0;
  // The list is moved out of the report, so this is called once, after the last change was
  // reported.
  document["changes"] = std::move(report->list);
  return JsonText(document);
}
