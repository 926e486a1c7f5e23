// Work done in a forked child process: a check as a user without rights, under a limit that
// must not reach the test runner, or beside a second process.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// The user and group a test drops to in order to run without the rights of root.
inline constexpr uid_t kNobody = 65534;

// Makes the process the user and group nobody, for good; false when it may not.
inline bool BecomeNobody() {
  return ::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// Runs fn in a child process and returns its exit status (what fn returned), or 1000 + the
// signal that ended it. Buffered output is flushed first, so that the child does not print it
// again.
template <typename Fn>
int InChild(Fn fn) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) ::_exit(fn());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}
