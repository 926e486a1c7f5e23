#include "ui/nodriver.h"

#include "config/records.h"
#include "platform/text.h"
#include "reslib/res_wapr.h"
#include "reslib/rescodes.h"
#include "ui/cmn_msgs.h"

namespace {

constexpr size_t kNameColumn = 20;

std::string TrimRight(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return std::string(e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1));
}

std::string DriverName(const ResInfo& info) {
  return TrimRight(std::string_view(info.name, sizeof info.name));
}

// The name right-aligned in the name column, cut to its first 20 characters. Its control
// bytes are escaped here, before the column is filled, so that the column stays aligned.
std::string NameColumn(std::string_view raw) {
  // Cut before escaping, so escapes can make the result longer than 20; it is then returned whole,
  // without padding.
  const std::string name = Escaped(raw.substr(0, kNameColumn), EscapeStyle::kHostText);
  if (name.size() >= kNameColumn) return name;
  return std::string(kNameColumn - name.size(), ' ') + name;
}

}  // namespace

// Breaks after the last blank that fits; that blank stays on its line and counts towards the
// width. With width 6, "aa bbb cc" becomes "aa " and "bbb cc".
WrappedText WrapText(std::string_view text, int width) {
  WrappedText out;
  // At least 1, so that each cut removes something and the loop ends.
  size_t limit = width > 0 ? static_cast<size_t>(width) : 1;
  size_t last = 0;  // the blank that may end the line, counted from 1; 0: none yet
  while (!text.empty()) {
    size_t blank = text.find(' ', last);
    size_t p;
    if (blank == std::string_view::npos) {
      if (text.size() <= limit) {
        out.text += text;
        ++out.lines;
        return out;
      }
      // The rest is longer than the limit here, so the test below is sure to cut.
      p = text.size();
    } else {
      p = blank + 1;
    }
    if (p > limit) {
      size_t cut = last > 0 ? last : limit;  // a word wider than the line is cut
      out.text += text.substr(0, cut);
      out.text += '\r';
      text.remove_prefix(cut);
      last = 0;
      ++out.lines;
    } else {
      last = p;
    }
  }
  return out;
}

void PrintWrapped(std::string_view text) {
  ConsoleOut(text, ConsoleWrapWidth());
}

void NoDriverMessage(std::string_view path, int16_t handle, std::string_view requested) {
  uint8_t card[kCardSize] = {};
  int16_t rc = res_wapr::LoadRes("CARD", kCardResId, card, sizeof card);
  if (rc < 0) {
    PrintWrapped("LoadRes returned a" + SignedNumberText(rc) + " error.");
    return;
  }
  auto selected = static_cast<int16_t>(card[0] | card[1] << 8);
  PrintWrapped("There is no driver in " + std::string(path) + " with an ID of \"" +
               std::string(requested) + "\".");
  ConsoleOut("\rAcceptable Driver ID's are:");
  ConsoleOut(NameColumn("Driver:") + "   Id:");
  for (int16_t index = 0;; index = 1) {
    ResInfo info;
    rc = res_wapr::GetNextResInfo(handle, "DRVR", index, &info);
    if (rc == NO_RESOURCES_LEFT) break;
    if (rc < 0) {
      ShowResError(rc, "DRVR", 0, "NODRIVER.B>NoDriverMessage");
      break;
    }
    std::string line = NameColumn(DriverName(info)) + "   " + std::to_string(info.id);
    if (info.id == selected) line += "   << Currently Selected";
    ConsoleOut(line);
  }
}

void DriverChangedMessage(std::string_view path, int16_t id) {
  ResInfo info;
  int16_t rc = res_wapr::GetResInfo("DRVR", id, &info);
  if (rc < 0) {
    PrintWrapped("GetResInfo returned a" + SignedNumberText(rc) + " error.");
    return;
  }
  PrintWrapped("The file " + std::string(path) + " was successful modified to use the " +
               DriverName(info) + " driver.");
}
