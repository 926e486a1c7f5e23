#include "ui/colors_ini.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/support.h"
#include "ui/cmn_msgs.h"
#include "ui/colors.h"
#include "ui/misc.h"

namespace {

SettingsState g_settings;

constexpr char kCr = '\r';
// A settings file refused for its size (no number of the host's).
constexpr int kSettingsFileTooLarge = -1;

// Lines of the open settings file, read in chunks, never more than kMaxSettingsFileSize bytes
// in all (a file that grows past it while it is read ends there). A failed read leaves the
// reader as it was, so that it can be tried again; error is the host's number for it.
struct LineReader {
  int handle = -1;
  std::string buffer;
  size_t pos = 0;
  uint64_t total = 0;
  bool atEnd = false;
  int error = 0;
};

enum class LineResult { kLine, kEnd, kFailed };

LineResult ReadLine(LineReader& r, std::string* line) {
  while (true) {
    size_t nl = r.buffer.find('\n', r.pos);
    if (nl != std::string::npos || (r.atEnd && r.pos < r.buffer.size())) {
      size_t end = nl != std::string::npos ? nl : r.buffer.size();
      *line = r.buffer.substr(r.pos, end - r.pos);
      if (!line->empty() && line->back() == '\r') line->pop_back();
      r.pos = nl != std::string::npos ? nl + 1 : end;
      return LineResult::kLine;
    }
    if (r.atEnd) return LineResult::kEnd;
    r.buffer.erase(0, r.pos);
    r.pos = 0;
    char chunk[4096];
    uint16_t got = 0;
    const uint64_t left = kMaxSettingsFileSize - r.total;
    const auto want = static_cast<uint16_t>(left < sizeof chunk ? left : sizeof chunk);
    if (int e = want == 0 ? 0 : FileRead(r.handle, chunk, want, &got); e != 0) {
      r.error = e;
      return LineResult::kFailed;
    }
    if (got == 0) r.atEnd = true;
    r.total += got;
    r.buffer.append(chunk, got);
  }
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int16_t OnOff(int16_t number) {
  return number != 0 ? 1 : 0;
}

enum class LineOutcome { kDone, kOverflow };

// One line of the file after the first; second is the second number of the last line that
// had one.
LineOutcome ApplyLine(std::string_view line, int16_t* second) {
  if (line.empty() || line[0] == '#') return LineOutcome::kDone;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return LineOutcome::kDone;
  std::string_view key = Trim(line.substr(0, eq));
  std::string_view value = Trim(line.substr(eq + 1));
  int16_t first = 0;
  int16_t next = *second;
  size_t comma = value.find(',');
  if (comma != std::string_view::npos) {
    if (!ReadIniNumber(value.substr(0, comma), &first) ||
        !ReadIniNumber(value.substr(comma + 1), &next))
      return LineOutcome::kOverflow;
  } else if (!ReadIniNumber(value, &first)) {
    return LineOutcome::kOverflow;
  }
  *second = next;

  SettingsState& s = g_settings;
  std::string upper = Upper(key);
  if (upper == "ABOUTDELAY") {
    if (first >= 0 && first < 30000) s.aboutDelay = first;
  } else if (upper == "ALWAYSUSEMONO") {
    s.alwaysUseMono = OnOff(first);
  } else if (upper == "SHOWHEADSUP") {
    s.showHeadsUp = OnOff(first);
  } else if (upper == "ICRCDEFAULT") {
    s.icrcDefault = OnOff(first);
  } else if (upper == "PROMPTFORICRC") {
    s.promptForIcrc = OnOff(first);
  } else if (upper == "NETWORKBACKUP") {
    s.networkBackup = std::string(value.substr(0, kNetworkBackupLength));
    s.networkBackup.resize(kNetworkBackupLength, ' ');
  } else if (int k = ColorKeyOf(upper); k >= 0) {
    auto setting = static_cast<ColorKey>(k);
    ColorPair& pair = ColorSetting(setting);
    if (setting == ColorKey::kActiveWindowShadow) {
      pair.value[0] = first == 1 ? -1 : 0;
      pair.value[1] = next == 1 ? -1 : 0;
    } else if (setting == ColorKey::kThreeD) {
      pair.value[0] = first != 0 ? -1 : 0;
      pair.value[1] = next != 0 ? -1 : 0;
    } else {
      pair.value[0] = first;
      pair.value[1] = next;
    }
  } else {
    (void)ShowMsgBox(std::string("Unknown TESSEL.INI option:") + kCr + "  " + std::string(key), 0,
                     "Unknown Option");
  }
  return LineOutcome::kDone;
}

// The report of a failed access to the settings file: the failure's own text and the file.
bool ReportFileFailure(int error, const std::string& path) {
  std::string text = HostErrorText(error);
  if (error == kSettingsFileTooLarge) text = "File too large (more than 1 MiB)";
  return ReportReadFailure(false, text + kCr + "File: " + path);
}

// Opens the file, retrying as the user asks; false when the user gave up. A file larger than
// kMaxSettingsFileSize is refused like a failed open.
bool OpenSettingsFile(const std::string& path, int* handle) {
  while (true) {
    int e = FileOpen(path.c_str(), kOpenRead, handle);
    uint64_t length = 0;
    if (e == 0 && (e = FileLength(*handle, &length)) == 0 && length > kMaxSettingsFileSize)
      e = kSettingsFileTooLarge;
    if (e == 0) return true;
    if (*handle >= 0) FileClose(*handle);
    *handle = -1;
    if (!ReportFileFailure(e, path)) return false;
  }
}

// The next line; kFailed only when the user gave up after a failed read.
LineResult NextLine(LineReader& r, const std::string& path, std::string* line) {
  LineResult got;
  while ((got = ReadLine(r, line)) == LineResult::kFailed)
    if (!ReportFileFailure(r.error, path)) break;
  return got;
}

// Reads the file's lines into the settings; false when its first line is wrong (the format
// message has been shown then). A message box that could not be shown ends the reading at
// once (the program is ending).
bool ReadSettingsFile(const std::string& path) {
  LineReader reader;
  if (!OpenSettingsFile(path, &reader.handle)) return true;
  std::string line;
  LineResult got = NextLine(reader, path, &line);
  if (got == LineResult::kLine && line != "[tessel]") {
    FileClose(reader.handle);
    (void)ShowMsgBox(
        std::string("The first line of the TESSEL.INI file must be") + kCr + "\"[tessel]\".", 0,
        "Incorrect TESSEL.INI File Format");
    return false;
  }
  if (got == LineResult::kLine) {
    int16_t second = 0;
    while (!MsgBoxFailed() && NextLine(reader, path, &line) == LineResult::kLine) {
      while (ApplyLine(line, &second) == LineOutcome::kOverflow)
        if (!ReportReadFailure(false, FormsErrorText(FormsError::kOverflow))) break;
    }
  }
  FileClose(reader.handle);
  return true;
}

}  // namespace

SettingsState& Settings() {
  return g_settings;
}

void ResetSettings() {
  g_settings = SettingsState{};
}

bool ReadIniNumber(std::string_view text, int16_t* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  auto digits = [&] {
    size_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') number += text[i++], ++n;
    return n;
  };
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    mantissa += digits();
  }
  if (mantissa == 0) {
    *value = 0;
    return true;
  }
  bool negativeExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t at = i + 1;
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number += negative ? "e-" : "e";
      negativeExponent = negative;
      i = at;
      digits();
    }
  }
  double x = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), x);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    if (!negativeExponent) return false;
    x = 0;  // too small to tell from 0
  }
  double whole = std::floor(x);
  double rest = x - whole;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0)) whole += 1;
  if (whole < -32768 || whole > 32767) return false;
  *value = static_cast<int16_t>(whole);
  return true;
}

void SetSettingDefaults() {
  g_settings = SettingsState{};
  SetColorDefaults();
}

void ReadINIFile() {
  SetSettingDefaults();
  int16_t displayMono = Colors().mono;
  std::string path = FindProgram("TESSEL.INI", 0);
  if (!path.empty() && !ReadSettingsFile(path)) return;
  if (MsgBoxFailed()) return;
  int16_t mono = g_settings.alwaysUseMono != 0 ? 1 : displayMono;
  FormsError e;
  while ((e = ApplySystemColors(mono)) != FormsError::kNone)
    if (!ReportReadFailure(false, FormsErrorText(e))) break;
}
