// The machine file: sections of "key = value" lines describing what a PC has attached.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine/state.h"

namespace {

// The state of one parse. It keeps a reference to the file name and a pointer to the spec, so both
// must outlive it.
struct Parser {
  Parser(const std::string& f, MachineSpec* s) : file(f), spec(s) {}
  const std::string& file;
  MachineSpec* spec;
  int line = 0;
  std::string error;
  std::string section;
  std::vector<std::string> sectionsSeen;
  std::vector<std::string> keysSeen;  // "section.key"
  // Line numbers here and below are 0 while the item has not appeared, since lines count from 1.
  // The checks at the end use them both to see whether a setting was given and to point a message
  // at it.
  int lptLine[4] = {};
  int deadLine = 0;
  int aspiLine = 0;  // the lines of the [aspi] and [nt] section names
  int ntLine = 0;

  bool Fail(const std::string& reason, int at = -1) {
    if (error.empty())
      error = ShownText(file) + ":" + std::to_string(at < 0 ? line : at) + ": " + ShownText(reason);
    return false;
  }
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // An empty or all-blank string has no first character to find and gives an empty result.
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The line without its comment: "#" outside double quotes starts one. False when a double
// quote before the comment (or the end of the line) is not closed.
bool StripComment(const std::string& s, std::string* out) {
  // Quotes simply toggle, with no escape character. From "a # b" # c, the first # is inside quotes
  // and stays, and the second one cuts the line.
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == '#' && !quoted) {
      *out = s.substr(0, i);
      return true;
    }
  }
  *out = s;
  return !quoted;
}

// Reads a decimal number, or a hexadecimal one after 0x, and accepts nothing but digits: no sign,
// no blanks. On failure *value is left untouched, so callers must check the result before using
// it.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t* value) {
  if (text.empty()) return false;
  uint32_t base = 10;
  size_t i = 0;
  // More than two characters are required, so a bare "0x" is read as decimal and fails at the x. A
  // leading zero alone does not mean octal: "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    uint32_t d;
    if (c >= '0' && c <= '9') {
      d = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * base + d;
    // Checked after each digit, so v is at most max before the next step and the 64-bit product
    // cannot overflow, however long the text is.
    if (v > max) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// At least three digits, so 0x3bc prints as 0x3bc and 0x40 as 0x040.
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%03x", v);
  return b;
}

// Words separated by blanks and commas.
std::vector<std::string> Words(const std::string& s) {
  // Runs of separators count as one, so "1, 2,,3" gives three words and a string of blanks none.
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Works whether char is signed or not: a byte above 0x7F is either negative, and fails the first
// test, or large, and fails the second. An empty string passes, so callers that need text test for
// that themselves.
bool Printable(const std::string& s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// The match is exact, so "Yes" or "1" is refused; *out changes only on success.
bool YesNo(Parser& p, const std::string& key, const std::string& v, bool* out) {
  if (v == "yes" || v == "no") {
    *out = v == "yes";
    return true;
  }
  return p.Fail(key + " must be yes or no, not \"" + v + "\"");
}

bool MachineKey(Parser& p, const std::string& key, const std::string& v) {
  MachineSpec& s = *p.spec;
  if (key == "display") {
    if (v != "color" && v != "mono")
      return p.Fail("display must be color or mono, not \"" + v + "\"");
    s.mono = v == "mono";
    return true;
  }
  if (key == "micro_channel") return YesNo(p, key, v, &s.microChannel);
  if (key == "windows") return YesNo(p, key, v, &s.windows);
  if (key == "mouse") return YesNo(p, key, v, &s.mouse);
  if (key == "clock") {
    if (v != "real" && v != "fast") return p.Fail("clock must be real or fast, not \"" + v + "\"");
    s.fastClock = v == "fast";
    return true;
  }
  // The digit '1' to '4' becomes index 0 to 3 by subtracting '1'.
  if (key.size() == 4 && key.compare(0, 3, "lpt") == 0 && key[3] >= '1' && key[3] <= '4') {
    uint32_t n;
    if (!ParseNumber(v, 0xFFFF, &n))
      return p.Fail(key + " needs a port base from 0 to 0xffff, not \"" + v + "\"");
    // 0 is accepted and means no port. The line is recorded even then, so CheckHost also refuses
    // "lpt1 = 0" when the ports come from the host.
    s.lpt[key[3] - '1'] = static_cast<uint16_t>(n);
    p.lptLine[key[3] - '1'] = p.line;
    return true;
  }
  // Only the form of the numbers is checked here. Whether they name printer ports is left to
  // CheckPorts, because the lpt keys may come later in the file.
  if (key == "dead_ports") {
    for (const std::string& w : Words(v)) {
      uint32_t n;
      if (!ParseNumber(w, 0xFFFF, &n) || n == 0)
        return p.Fail("dead_ports needs printer-port bases, not \"" + w + "\"");
      s.deadPorts.push_back(static_cast<uint16_t>(n));
    }
    p.deadLine = p.line;
    return true;
  }
  return p.Fail("unknown key \"" + key + "\" in [machine]");
}

bool LmqKey(Parser& p, const std::string& key, const std::string& v) {
  MachineSpec& s = *p.spec;
  uint32_t n;
  if (key == "base") {
    // The range and the multiple of 16 together leave the five bases named in the message: 0x148
    // is in range but leaves 8 and is refused.
    if (!ParseNumber(v, 0xFFFF, &n) || n < 0x140 || n > 0x180 || n % 0x10 != 0)
      return p.Fail("base must be 0x140, 0x150, 0x160, 0x170 or 0x180, not \"" + v + "\"");
    s.lmqBase = static_cast<uint16_t>(n);
    return true;
  }
  if (key == "id") {
    if (!ParseNumber(v, 0xFFFF, &n))
      return p.Fail("id needs a number from 0 to 0xffff, not \"" + v + "\"");
    s.lmqId = static_cast<uint16_t>(n);
    return true;
  }
  if (key == "rom") {
    // The limit matches the four ROM segments that BuildRomPage chooses from.
    if (!ParseNumber(v, 3, &n)) return p.Fail("rom must be 0, 1, 2 or 3, not \"" + v + "\"");
    s.lmqRom = static_cast<uint8_t>(n);
    return true;
  }
  if (key == "rom_text") {
    // KeyLine has already removed surrounding quotes, so "genuine" in quotes means the same as the
    // bare word.
    if (v == "genuine") {
      s.lmqGenuine = true;
      return true;
    }
    if (v.size() > 200 || !Printable(v))
      return p.Fail("rom_text must be genuine or at most 200 printable characters");
    s.lmqGenuine = false;
    s.lmqText = v;
    return true;
  }
  return p.Fail("unknown key \"" + key + "\" in [lmq]");
}

// [host]: what the machine takes from the running system; the section alone takes everything.
bool HostKey(Parser& p, const std::string& key, const std::string& v) {
  // SectionLine has already switched all three on, so in practice a key here serves to turn one
  // off with "no".
  MachineSpec& s = *p.spec;
  if (key == "aspi") return YesNo(p, key, v, &s.hostAspi);
  if (key == "nt") return YesNo(p, key, v, &s.hostNt);
  if (key == "printer_ports") return YesNo(p, key, v, &s.hostPrinterPorts);
  return p.Fail("unknown key \"" + key + "\" in [host] (aspi, nt or printer_ports)");
}

// drive = VENDOR | PRODUCT | a b c d [| flags]
bool DriveKey(Parser& p, const std::string& key, const std::string& v, bool nt) {
  const std::string where = nt ? "[nt]" : "[aspi]";
  if (key != "drive") return p.Fail("unknown key \"" + key + "\" in " + where);
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    // Splits at each bar and trims the pieces. A bar at the end adds an empty field: "A | B | 1 2
    // 3 4 |" has four fields, the last without flags.
    size_t bar = v.find('|', start);
    fields.push_back(
        Trim(v.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (fields.size() < 3 || fields.size() > 4)
    return p.Fail("drive needs VENDOR | PRODUCT | four numbers, then optional flags");
  MachineDrive d;
  d.vendor = fields[0];
  d.product = fields[1];
  if (d.vendor.empty() || d.vendor.size() > 8 || !Printable(d.vendor))
    return p.Fail("the drive's vendor needs 1 to 8 printable characters");
  if (d.product.empty() || d.product.size() > 16 || !Printable(d.product))
    return p.Fail("the drive's product needs 1 to 16 printable characters");
  std::vector<std::string> numbers = Words(fields[2]);
  // NT addresses are limited to one digit each; 255 is the most that a byte of address can hold.
  const uint32_t max = nt ? 9 : 255;
  if (numbers.size() != 4)
    return p.Fail("the drive's address needs four numbers, not \"" + fields[2] + "\"");
  for (size_t i = 0; i < 4; ++i) {
    uint32_t n;
    if (!ParseNumber(numbers[i], max, &n))
      return p.Fail("the drive's address numbers must be 0 to " + std::to_string(max) + ", not \"" +
                    numbers[i] + "\"");
    d.address[i] = static_cast<uint8_t>(n);
  }
  if (fields.size() == 4) {
    // in-use is accepted only for NT drives; in [aspi] it is reported as an unknown flag.
    for (const std::string& f : Words(fields[3])) {
      if (f == "stacker") {
        d.stacker = true;
      } else if (f == "in-use" && nt) {
        d.inUse = true;
      } else {
        return p.Fail("unknown drive flag \"" + f + "\" in " + where +
                      (nt ? " (in-use, stacker)" : " (stacker)"));
      }
    }
  }
  (nt ? p.spec->ntDrives : p.spec->aspiDrives).push_back(d);
  // The drive was added only after all its fields passed, and in file order.
  return true;
}

// Opens a section. Naming it is enough to attach the card or driver it stands for, even if no key
// follows.
bool SectionLine(Parser& p, const std::string& text) {
  size_t close = text.find(']');
  if (close == std::string::npos) return p.Fail("a section name needs its closing \"]\"");
  if (!Trim(text.substr(close + 1)).empty()) return p.Fail("text after the section name");
  // Blanks inside the brackets are dropped, so "[ lmq ]" opens lmq.
  std::string name = Trim(text.substr(1, close - 1));
  static constexpr const char* kSections[] = {"machine", "rbx", "rb6", "lmq", "aspi", "nt", "host"};
  bool known = false;
  for (const char* k : kSections) known = known || name == k;
  if (!known)
    return p.Fail("unknown section [" + name + "] (machine, rbx, rb6, lmq, aspi, nt or host)");
  // A section cannot be continued further down the file; its keys must all stand together.
  for (const std::string& s : p.sectionsSeen)
    if (s == name) return p.Fail("section [" + name + "] appears twice");
  p.sectionsSeen.push_back(name);
  p.section = name;
  MachineSpec& s = *p.spec;
  if (name == "rbx") s.rbx = true;
  if (name == "rb6") s.rb6 = true;
  if (name == "lmq") s.lmq = true;
  if (name == "aspi") {
    s.aspi = true;
    p.aspiLine = p.line;
  }
  if (name == "nt") {
    s.nt = true;
    p.ntLine = p.line;
  }
  // Everything is on by default here, and the keys that follow in the section can switch parts
  // off.
  if (name == "host") s.hostAspi = s.hostNt = s.hostPrinterPorts = true;
  return true;
}

bool KeyLine(Parser& p, const std::string& text) {
  // Splits at the first "=", so the value itself may contain more of them.
  size_t eq = text.find('=');
  if (eq == std::string::npos) return p.Fail("expected \"key = value\" or a [section]");
  std::string key = Trim(text.substr(0, eq));
  std::string value = Trim(text.substr(eq + 1));
  if (key.empty()) return p.Fail("a key name is missing before \"=\"");
  // Trimming came first, so quotes keep blanks at the ends of a value: " A " in quotes stays three
  // characters long. The size test keeps a lone quote from counting as both ends.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  if (p.section.empty()) return p.Fail("key \"" + key + "\" comes before any [section]");
  // drive is the one key that may repeat, since each line adds another drive. Other keys are
  // remembered with their section, so the same name in two sections is no duplicate.
  if (key != "drive") {
    std::string id = p.section + "." + key;
    for (const std::string& k : p.keysSeen)
      if (k == id) return p.Fail("key \"" + key + "\" given twice in [" + p.section + "]");
    p.keysSeen.push_back(id);
  }
  if (p.section == "machine") return MachineKey(p, key, value);
  if (p.section == "lmq") return LmqKey(p, key, value);
  if (p.section == "aspi") return DriveKey(p, key, value, false);
  if (p.section == "nt") return DriveKey(p, key, value, true);
  if (p.section == "host") return HostKey(p, key, value);
  // Reached for rbx and rb6, whose section line says all there is to say.
  return p.Fail("[" + p.section + "] takes no keys");
}

// A card as CheckPorts sees it, taking up 16 ports from first on.
struct PortRange {
  const char* name;
  uint16_t first;
};

// Whole-file checks: dead ports must be in the printer-port table, and no printer port may
// sit on a card's ports.
bool CheckPorts(Parser& p) {
  const MachineSpec& s = *p.spec;
  // Each dead port must equal one of the four printer bases, because BuildMachine marks a printer
  // dead by comparing bases.
  for (uint16_t d : s.deadPorts) {
    bool listed = false;
    for (uint16_t b : s.lpt) listed = listed || b == d;
    if (!listed)
      return p.Fail("dead port " + Hex(d) + " is not in the printer-port table", p.deadLine);
  }
  std::vector<PortRange> cards;
  if (s.rbx) cards.push_back({"the RBX card", kRbxBase});
  if (s.rb6) cards.push_back({"the RB-6 card", kRb6Base});
  if (s.lmq) cards.push_back({"the LMQ adapter", s.lmqBase});
  for (int i = 0; i < 4; ++i) {
    uint32_t b = s.lpt[i];
    if (b == 0) continue;
    for (const PortRange& c : cards) {
      // A printer port takes b to b + 2. Against a card at 0x140, base 0x13E reaches 0x140 and
      // overlaps, while 0x13D ends at 0x13F and 0x150 starts past 0x14F, so both are allowed.
      if (b + 2 >= c.first && b < c.first + 16u)
        return p.Fail("lpt" + std::to_string(i + 1) + " = " + Hex(b) + " overlaps the ports of " +
                          c.name + " (" + Hex(c.first) + "-" + Hex(c.first + 15u) + ")",
                      p.lptLine[i]);
    }
  }
  return true;
}

// What the file describes itself may not also come from the host.
bool CheckHost(Parser& p) {
  // Runs after all lines are read, so [host] may stand before or after the sections it conflicts
  // with.
  const MachineSpec& s = *p.spec;
  if (s.hostAspi && p.aspiLine != 0)
    return p.Fail("[aspi] describes ASPI drives that [host] takes from the host (aspi = no there)",
                  p.aspiLine);
  if (s.hostNt && p.ntLine != 0)
    return p.Fail(
        "[nt] describes Windows NT drives that [host] takes from the host (nt = no there)",
        p.ntLine);
  // With printer_ports = no the file's own lpt and dead_ports lines are fine, and nothing is left
  // to check.
  if (!s.hostPrinterPorts) return true;
  for (int i = 0; i < 4; ++i) {
    if (p.lptLine[i] != 0)
      return p.Fail("lpt" + std::to_string(i + 1) +
                        " is a printer port that [host] takes from the host (printer_ports = no "
                        "there)",
                    p.lptLine[i]);
  }
  if (p.deadLine != 0)
    return p.Fail(
        "dead_ports names printer ports that [host] takes from the host (printer_ports = no there)",
        p.deadLine);
  return true;
}

}  // namespace

std::string ShownText(const std::string& text) {
  std::string shown;
  for (char c : text) {
    // Converted to unsigned first, so a byte above 0x7F prints as two digits instead of a
    // sign-extended number. An escape character becomes \x1b, which with its terminator just fills
    // the five bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      shown += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    }
  }
  return shown;
}

std::string ParseMachineSpec(const std::string& text, const std::string& fileName,
                             MachineSpec* spec) {
  *spec = MachineSpec{};
  Parser p(fileName, spec);
  // A byte-order mark that an editor put before the first line is not part of it.
  static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
  // A text shorter than three bytes compares unequal and starts at 0.
  size_t pos = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  // The test is <= so that a last line without a newline is read; pos becomes size + 1 after it,
  // which ends the loop. A text ending in a newline gives one more, empty line, which is skipped.
  while (pos <= text.size() && p.error.empty()) {
    size_t end = text.find('\n', pos);
    std::string raw = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    ++p.line;
    pos = end == std::string::npos ? text.size() + 1 : end + 1;
    // Lets files with CR LF line ends parse the same.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string uncommented;
    if (!StripComment(raw, &uncommented)) {
      p.Fail("a double quote is not closed");
      break;
    }
    // The comment goes before trimming, so a line holding only a comment counts as empty.
    std::string t = Trim(uncommented);
    if (t.empty()) continue;
    if (t[0] == '[') {
      // The result can be ignored here and for KeyLine, because a failure is kept in p.error,
      // which the loop tests.
      SectionLine(p, t);
    } else {
      KeyLine(p, t);
    }
  }
  if (p.error.empty()) CheckPorts(p);
  if (p.error.empty()) CheckHost(p);
  // A spec filled up to the faulty line is not handed back; the caller gets the defaults with the
  // message.
  if (!p.error.empty()) *spec = MachineSpec{};
  return p.error;
}
