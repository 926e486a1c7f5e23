/* The least a durable replacement of a file costs: copies FROM to a new file beside TO, flushes
 * it, renames it over TO and flushes the directory. With "-r" the bytes are copied inside the
 * host (copy_file_range). Exit status 0 on success. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int range = argc == 4 && strcmp(argv[1], "-r") == 0;
  if (argc != 3 + range) return 2;
  const char* from = argv[1 + range];
  const char* to = argv[2 + range];
  char temp[4096];
  if (snprintf(temp, sizeof temp, "%s.tmp", to) >= (int)sizeof temp) return 2;
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return 1;
  int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return 1;
  if (range) {
    ssize_t n;
    while ((n = copy_file_range(in, NULL, out, NULL, 1 << 30, 0)) > 0) {
    }
    if (n < 0) return 1;
  } else {
    static char buffer[1 << 16];
    ssize_t n;
    while ((n = read(in, buffer, sizeof buffer)) > 0) {
      if (write(out, buffer, (size_t)n) != n) return 1;
    }
    if (n < 0) return 1;
  }
  close(in);
  if (fsync(out) != 0 || close(out) != 0 || rename(temp, to) != 0) return 1;
  char dir[4096];
  snprintf(dir, sizeof dir, "%s", to);
  char* slash = strrchr(dir, '/');
  if (slash == NULL)
    strcpy(dir, ".");
  else if (slash == dir)
    dir[1] = '\0';
  else
    *slash = '\0';
  int d = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0 || fsync(d) != 0) return 1;
  close(d);
  return 0;
}
