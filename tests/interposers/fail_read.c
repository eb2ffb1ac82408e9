/* A disk that fails part way through one file, for tests: loaded with
 * LD_PRELOAD, it makes read() fail with EIO on every file of one name once
 * the read position has reached a given offset (the bytes before it are
 * read as usual). FARSK_FAIL_READ=OFFSET:NAME, for example 16:Broken.nes.
 * Every other read goes to the C library unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction)(int, void*, size_t);

ssize_t read(int fd, void* buffer, size_t count) {
  static ReadFunction next = NULL;
  if (!next) next = (ReadFunction)dlsym(RTLD_NEXT, "read");
  const char* setting = getenv("FARSK_FAIL_READ");
  const char* colon = setting ? strchr(setting, ':') : NULL;
  if (colon && fd >= 0) {
    long offset = strtol(setting, NULL, 10);
    char link[64], path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
      path[n] = '\0';
      const char* slash = strrchr(path, '/');
      if (strcmp(slash ? slash + 1 : path, colon + 1) == 0) {
        off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= offset) {
          errno = EIO;
          return -1;
        }
        if (at >= 0 && (size_t)(offset - at) < count) count = (size_t)(offset - at);
      }
    }
  }
  return next(fd, buffer, count);
}
