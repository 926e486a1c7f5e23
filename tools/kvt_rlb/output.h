// What kvt_rlb writes: the streams it writes to, resource lines for list, and the reports of
// library codes and other failures.
//
// Types and names come from the file and may hold any byte; they are printed with every byte
// outside printable ASCII, and the backslash, written as \xHH (the backslash as \\), so that a
// damaged or hostile file cannot send control sequences to the terminal or break the columns.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text.h"  // Escaped

// A stream kvt_rlb writes to: one of the C library's (standard output, buffered as the C
// library buffers it, or the unbuffered error stream), or, without one, text kept in memory.
// It fails when the C library cannot take or flush what is written, and then writes nothing
// more. A stream tied to another flushes that one before each write, so that what was written
// to standard output comes before a complaint on the error stream. The program uses no C++
// streams, so that its start sets up no locale for them.
class Stream {
 public:
  Stream() = default;  // in memory
  explicit Stream(std::FILE* file, Stream* tie = nullptr) : file_(file), tie_(tie) {}
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  void write(const char* bytes, size_t size);
  void flush();
  explicit operator bool() const { return !failed_; }
  // What was written to a stream in memory.
  [[nodiscard]] const std::string& str() const { return text_; }

  Stream& operator<<(std::string_view text) {
    write(text.data(), text.size());
    return *this;
  }
  Stream& operator<<(const char* text) { return *this << std::string_view(text); }
  Stream& operator<<(const std::string& text) { return *this << std::string_view(text); }
  Stream& operator<<(char c) {
    write(&c, 1);
    return *this;
  }
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) Stream& operator<<(T value) {
    return *this << std::to_string(value);
  }

 private:
  std::FILE* file_ = nullptr;
  Stream* tie_ = nullptr;
  std::string text_;
  bool failed_ = false;
};

struct Console {
  Stream& out;
  Stream& err;
  bool saved = false;  // a command saved its library
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// "NAME (CODE): text" for a library code; a value that is no code is shown as a number.
[[nodiscard]] std::string DescribeCode(int16_t code);

// One resource as list shows it.
struct ResLine {
  std::string type;  // the four characters of the type code
  int16_t id = 0;
  uint16_t size = 0;
  bool preload = false;
  bool named = false;
  std::string name;
};

[[nodiscard]] std::string ListHeading();
[[nodiscard]] std::string ListLine(const ResLine& line);
// Tab-separated: type (trailing blanks dropped), id, size, preload or -, name.
[[nodiscard]] std::string ListLineTsv(const ResLine& line);

// Why a library did not open (or was not started) with code: what its path names when that is
// no regular file ("it is a FIFO, not a regular file"), else the host's reason; empty when the
// host told none.
[[nodiscard]] std::string OpenFailureHint(int16_t code);

// "kvt_rlb: SUBJECT: NAME (CODE): text" on the error stream; returns kExitFailure.
int ReportCode(Console& console, const std::string& subject, int16_t code,
               const std::string& hint = {});
// "kvt_rlb: SUBJECT: message" on the error stream; returns kExitFailure.
int ReportFailure(Console& console, const std::string& subject, const std::string& message);
