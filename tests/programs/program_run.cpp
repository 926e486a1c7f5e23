/*
 * Runs a program's main in a forked child and gathers its results three ways: the status from
 * waitpid, the output from two temporary files, the allocation count through a pipe. The files are
 * read only once the child has ended.
 */
#include "programs/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/memory.h"
#include "support/reset.h"
#include "support/tempdir.h"

namespace {

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ProgramRun RunProgram(ProgramMain main, const std::vector<std::string>& args, int failAt,
                      bool persistent) {
  const TempDir outputs(false);
  const std::string outPath = outputs / "out";
  const std::string errPath = outputs / "err";
  int count[2];
  ProgramRun run;
  if (::pipe(count) != 0) return run;
  // Output still buffered here would be copied by the fork and written a second time by the child.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(count[0]);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(100);
    std::vector<std::string> strings = args;
    std::vector<char*> argv;
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ResetAll();
    // Planned only after argv is built, so that the child's own set-up is neither counted nor
    // refused.
    MemFaultsPlan(failAt, persistent, true);
    // An exception that leaves main ends the program as it would end the real one, by an
    // abort, and never reaches the test's own handlers in this copy of the test program.
    int status = 0;
    try {
      status = main(static_cast<int>(strings.size()), argv.data());
    } catch (...) {
      (void)std::signal(SIGABRT, SIG_DFL);
      std::abort();
    }
    const int requests = MemRequestCount();
    ResetMemFaults();
    // _exit does not flush stdio, so buffered output would be lost.
    std::fflush(nullptr);
    (void)!::write(count[1], &requests, sizeof requests);
    ::_exit(status);
  }
  ::close(count[1]);
  if (pid < 0) {
    ::close(count[0]);
    return run;
  }
  // A child that ends early writes no count; the read then meets end of file and requests stays
  // -1.
  int requests = 0;
  if (::read(count[0], &requests, sizeof requests) == static_cast<ssize_t>(sizeof requests))
    run.requests = requests;
  ::close(count[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // An abort (signal 6) gives 1006; a main that returns -1 gives 255.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  run.out = Text(ReadFileBytes(outPath));
  run.err = Text(ReadFileBytes(errPath));
  return run;
}
