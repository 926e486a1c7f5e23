// A program on a pseudo-terminal of its own (posix_openpt): the test types lines, sends Ctrl+C
// or closes the input, and reads back every byte the program wrote, as a terminal shows them
// to a user (input echoed, line feeds as CR LF).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

class PtySession {
 public:
  PtySession() = default;
  ~PtySession() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      (void)::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Runs argv[0] (a path) with argv in dir, the environment extended by env ("NAME=value"),
  // on a terminal of cols x rows.
  bool Start(const std::string& dir, const std::vector<std::string>& env,
             const std::vector<std::string>& argv, int cols = 80, int rows = 24) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
    const char* name = ::ptsname(master_);
    if (name == nullptr) return false;
    const std::string slave = name;
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    (void)::ioctl(master_, TIOCSWINSZ, &size);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::setsid();
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      (void)::ioctl(fd, TIOCSCTTY, 0);
      ::dup2(fd, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (fd > 2) ::close(fd);
      ::close(master_);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      for (const std::string& e : env) {
        const size_t eq = e.find('=');
        if (eq == std::string::npos)
          ::unsetenv(e.c_str());
        else
          ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      ::signal(SIGINT, SIG_DFL);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    return true;
  }

  // Types a line and Enter.
  void Line(const std::string& line) {
    asked_ = out_.size();
    Send(line + "\r");
  }
  // Waits until the program asks again after the last line typed: what it wrote since ends in
  // ": ", as every question of the line mode does.
  bool WaitForPrompt(int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (out_.size() >= asked_ + 2 && out_.compare(out_.size() - 2, 2, ": ") == 0) return true;
      if (!Read(until)) return false;
    }
  }
  void Send(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
  // Ctrl+C and Ctrl+D as the terminal's line discipline takes them.
  void Interrupt() { Send("\x03"); }
  void EndOfInput() { Send("\x04"); }

  // Waits up to seconds for text to appear in what the program wrote since the last wait that
  // found its text (or since the start); true when it did.
  bool WaitFor(const std::string& text, int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      const size_t at = out_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!Read(until)) return false;
    }
  }
  // Reads what the program writes within ms milliseconds.
  void Poll(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (Read(until)) {
    }
  }
  // Waits for the program to end and answers its exit status (128 + the signal that ended
  // it; -1 when it did not end in time). Output up to the end is read first.
  int Wait(int seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Read(until)) {
    }
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() > until) return -1;
      ::usleep(10000);
    }
  }
  // Everything the terminal showed, with CR LF made LF.
  std::string Output() const {
    std::string text;
    for (size_t i = 0; i < out_.size(); ++i) {
      if (out_[i] == '\r' && i + 1 < out_.size() && out_[i + 1] == '\n') continue;
      text += out_[i];
    }
    return text;
  }

 private:
  // Reads what is there, waiting until the deadline; false at its end or the terminal's.
  bool Read(std::chrono::steady_clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd p {};
    p.fd = master_;
    p.events = POLLIN;
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO once the program closed its side
    out_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
  size_t seen_ = 0;
  size_t asked_ = 0;
};
