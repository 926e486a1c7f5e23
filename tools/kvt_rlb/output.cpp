#include "kvt_rlb/output.h"

#include <cstdio>

#include "platform/support.h"
#include "reslib/ldrfile.h"
#include "reslib/rescodes.h"

void Stream::write(const char* bytes, size_t size) {
  if (failed_) return;
  if (tie_ != nullptr && *tie_) tie_->flush();
  if (file_ == nullptr) {
    text_.append(bytes, size);
    return;
  }
  if (size > 0 && std::fwrite(bytes, 1, size, file_) != size) failed_ = true;
}

void Stream::flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
}

std::string DescribeCode(int16_t code) {
  const char* name = ResCodeName(code);
  const char* text = ResCodeText(code);
  // A value without a name or a text is shown as its number, such as "code 77".
  if (name == nullptr || text == nullptr) return "code " + std::to_string(code);
  return std::string(name) + " (" + std::to_string(code) + "): " + text;
}

namespace {

std::string Padded(std::string text, size_t width, bool right) {
  // Text that is too wide is kept whole, so an escaped type such as "\x00\x00\x00\x00" pushes the
  // later columns to the right and loses nothing.
  if (text.size() >= width) return text;
  std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string ListHeading() {
  return "TYPE      ID   SIZE  PRELOAD  NAME";
}

std::string ListLine(const ResLine& line) {
  std::string s = Padded(Escaped(line.type), 4, false) + "  " +
                  Padded(std::to_string(line.id), 6, true) + "  " +
                  Padded(std::to_string(line.size), 5, true) + "  " +
                  Padded(line.preload ? "preload" : "-", 7, false) + "  " + Escaped(line.name);
  // Without a name the line would end in the blanks that fill the columns. With one, trailing
  // blanks may belong to the name and are kept.
  return line.name.empty() ? TrimRight(s) : s;
}

std::string ListLineTsv(const ResLine& line) {
  std::string type = TrimRight(line.type);
  if (type.empty()) type = line.type;
  return Escaped(type) + "\t" + std::to_string(line.id) + "\t" + std::to_string(line.size) + "\t" +
         (line.preload ? "preload" : "-") + "\t" + Escaped(line.name);
}

std::string OpenFailureHint(int16_t code) {
  // The host's error is looked at for negative codes; with another code the hint is empty.
  const int error = code < 0 ? ResHostError() : 0;
  if (error == 0) return {};
  if (const char* kind = FileKindName(error))
    return std::string("it is ") + kind + ", not a regular file";
  return HostErrorText(error);
}

int ReportCode(Console& console, const std::string& subject, int16_t code,
               const std::string& hint) {
  console.err << "kvt_rlb: " << subject << ": " << DescribeCode(code);
  if (!hint.empty()) console.err << " (" << hint << ")";
  console.err << "\n";
  return kExitFailure;
}

int ReportFailure(Console& console, const std::string& subject, const std::string& message) {
  console.err << "kvt_rlb: " << subject << ": " << message << "\n";
  return kExitFailure;
}
