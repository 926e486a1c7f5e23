/*
 * Runs a program to its end and times it from just before the spawn until waitpid returns, turning
 * a failed start, death by a signal or an unexpected status into -1.
 */
#include "common/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/figures.h"

extern char** environ;

namespace bench {

double RunProcess(const std::vector<std::string>& argv, int status) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Actions run in order, so standard error copies the output already sent to /dev/null.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv must start with a path.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid) return -1;
  const double seconds = SecondsSince(start);
  return WIFEXITED(raw) && WEXITSTATUS(raw) == status ? seconds : -1;
}

}  // namespace bench
