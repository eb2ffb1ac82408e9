// What stands at a path, for tests that must show a file was left alone or
// replaced: its kind, mode, owner, identity (inode and change times) and
// bytes, or the text of a link. Two equal states mean the file was not
// touched.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace farsk_test {

struct FileState {
  std::string Kind;  // "missing", "file", "link", "fifo", "folder", "other"
  unsigned Mode = 0;  // permission bits
  unsigned Owner = 0;
  uint64_t Inode = 0;
  int64_t ChangedNs = 0;   // status change time
  int64_t ModifiedNs = 0;  // contents change time
  bool Readable = false;   // the bytes could be read by this process
  std::vector<uint8_t> Bytes;
  std::string LinkText;

  bool operator==(const FileState&) const = default;
};

inline FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    s.Kind = "missing";
    return s;
  }
  s.Mode = st.st_mode & 07777;
  s.Owner = st.st_uid;
  s.Inode = st.st_ino;
  s.ChangedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  s.ModifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  if (S_ISLNK(st.st_mode)) {
    s.Kind = "link";
    char text[4096];
    ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    if (n > 0) s.LinkText.assign(text, static_cast<size_t>(n));
    s.Mode = 0;  // a link's own bits mean nothing
  } else if (S_ISREG(st.st_mode)) {
    s.Kind = "file";
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
      s.Readable = true;
      uint8_t chunk[65536];
      ssize_t n;
      while ((n = ::read(fd, chunk, sizeof chunk)) > 0) s.Bytes.insert(s.Bytes.end(), chunk, chunk + n);
      ::close(fd);
    }
  } else if (S_ISFIFO(st.st_mode)) {
    s.Kind = "fifo";
  } else if (S_ISDIR(st.st_mode)) {
    s.Kind = "folder";
  } else {
    s.Kind = "other";
  }
  return s;
}

inline std::ostream& operator<<(std::ostream& out, const FileState& s) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", s.Mode);
  out << s.Kind << " mode " << mode << " owner " << s.Owner << " inode " << s.Inode;
  if (s.Kind == "link") out << " -> " << s.LinkText;
  if (s.Kind == "file") {
    if (!s.Readable) return out << ", not readable here";
    out << ", " << s.Bytes.size() << " bytes:";
    for (size_t i = 0; i < s.Bytes.size() && i < 12; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02X", s.Bytes[i]);
      out << byte;
    }
    if (s.Bytes.size() > 12) out << " ...";
  }
  return out;
}

}  // namespace farsk_test
