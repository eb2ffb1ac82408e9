/* A record of what reaches the disk, for tests: loaded with LD_PRELOAD, it
 * appends one line to the file FARSK_SYNC_LOG for every rename() ("rename
 * NEWPATH") and for every fsync() of a folder ("fsync-folder PATH"), and
 * then lets the C library do the call. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static void Note(const char* what, const char* path) {
  const char* log = getenv("FARSK_SYNC_LOG");
  if (!log) return;
  FILE* out = fopen(log, "a");
  if (!out) return;
  fprintf(out, "%s %s\n", what, path);
  fclose(out);
}

int rename(const char* from, const char* to) {
  static int (*next)(const char*, const char*) = NULL;
  if (!next) next = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  int result = next(from, to);
  if (result == 0) Note("rename", to);
  return result;
}

int fsync(int fd) {
  static int (*next)(int) = NULL;
  if (!next) next = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  int result = next(fd);
  struct stat st;
  if (result == 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      Note("fsync-folder", path);
    }
  }
  return result;
}
