// Work done in a forked child process: a check as a user without rights, under a limit that
// must not reach the test runner, or beside a second process.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The user and group a test drops to in order to run without the rights of root.
inline constexpr uid_t kNobody = 65534;

// Makes the process the user and group nobody, for good; false when it may not.
inline bool BecomeNobody() {
  return ::setresgid(kNobody, kNobody, kNobody) == 0 && ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// Gives up the rights of root for good, for a check as a user without rights: root becomes
// nobody; any other user has no such rights and stays as it is. False when root may not.
inline bool DropRootRights() {
  return ::geteuid() != 0 || BecomeNobody();
}

// Ends a child process whose exec failed, saying on the descriptor fd which program could not
// be run and why.
[[noreturn]] inline void ExecFailed(int fd, const char* program, int status) {
  const int error = errno;
  ::dprintf(fd, "cannot run %s: %s\n", program, std::strerror(error));
  ::_exit(status);
}

// A check that needs root's rights (to give a file to another user, to become that user) is
// skipped, with the reason, when the tests run as another user.
#define NEED_ROOT(why) \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root " why "; the tests run as another user"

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
