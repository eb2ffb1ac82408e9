/* A disk that reports a lost write when a file is closed, as a network file
 * system can, for tests: loaded with LD_PRELOAD, it makes close() of every
 * file whose name begins with FARSK_FAIL_CLOSE (for example "Broken") close
 * the descriptor and then fail with EIO. Every other close goes to the C
 * library unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*CloseFunction)(int);

int close(int fd) {
  static CloseFunction next = NULL;
  if (!next) next = (CloseFunction)dlsym(RTLD_NEXT, "close");
  const char* prefix = getenv("FARSK_FAIL_CLOSE");
  int fail = 0;
  if (prefix && *prefix && fd >= 0) {
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      const char* slash = strrchr(path, '/');
      fail = strncmp(slash ? slash + 1 : path, prefix, strlen(prefix)) == 0;
    }
  }
  int result = next(fd);
  if (result == 0 && fail) {
    errno = EIO;
    return -1;
  }
  return result;
}
