#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace platform {

const char* const NotRegularFile = "not a regular file";
const char* const LinkToOtherName = "a link to a file of another name, not followed";
const char* const LinkToNothing = "a link to nothing, not followed";
const char* const LinkToFolderRefused = "a link to a folder elsewhere, not followed";

IoError::IoError(std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}

void RaiseIoError(const std::string& file) { throw IoError(file, std::strerror(errno)); }

namespace {

std::string SameNameTarget(const std::string& path);

// Opens a regular file for reading; -1 when it is missing and that is
// allowed. The kind is looked at before the open, so that a device is never
// opened; the open itself does not wait (a FIFO put in the file's place in
// between is refused by the second look, at the open file). Under
// Links::SameNameOnly the file the link names is opened without following
// any further link, so that a link put there in between is not followed.
int OpenRegular(const std::string& path, bool mayBeMissing, Links links) {
  const std::string at = links == Links::Follow ? path : SameNameTarget(path);
  const int noFollow = links == Links::Follow ? 0 : O_NOFOLLOW;
  struct stat st {};
  if (::stat(at.c_str(), &st) != 0) {
    if (mayBeMissing && errno == ENOENT) return -1;
    RaiseIoError(path);
  }
  if (!S_ISREG(st.st_mode)) throw IoError(path, NotRegularFile);
  int fd = ::open(at.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
  if (fd < 0) {
    if (mayBeMissing && errno == ENOENT) return -1;
    RaiseIoError(path);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    int error = errno;
    ::close(fd);
    throw IoError(path, std::strerror(error));
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(fd);
    throw IoError(path, NotRegularFile);
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The target of a link, as written in it.
std::string LinkText(const std::string& link, const std::string& nameInErrors) {
  std::string text(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(link.c_str(), text.data(), text.size());
    if (n < 0) RaiseIoError(nameInErrors);
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The file that path names once every link in its last part is followed:
// path itself when it is not a link; the end of the chain (which need not
// exist) when it is.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;
      RaiseIoError(path);
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::string target = LinkText(current, path);
    current = !target.empty() && target[0] == '/' ? target : FolderPart(current) + target;
  }
  throw IoError(path, std::strerror(ELOOP));
}

// Where a file under Links::SameNameOnly lies: path itself when it is not a
// link (or missing); the end of the chain when path is a link to an
// existing entry of path's own name. Any other link is refused.
std::string SameNameTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    RaiseIoError(path);
  }
  if (!S_ISLNK(st.st_mode)) return path;
  const std::string target = FollowLinks(path);
  if (::lstat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) throw IoError(path, LinkToNothing);
    RaiseIoError(path);
  }
  if (FileNamePart(target) != FileNamePart(path)) throw IoError(path, LinkToOtherName);
  return target;
}

// Eight letters and digits that no other writer is likely to choose.
std::string UniqueSuffix() {
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t random[8] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    static unsigned counter = 0;
    uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    std::memcpy(random, &mix, sizeof random);
  }
  std::string suffix;
  for (uint8_t r : random) suffix += Letters[r % (sizeof Letters - 1)];
  return suffix;
}

// The temporary files of a target are named after it: its name, shortened
// so that the whole name stays within the 255 bytes a folder entry may
// have, ".", eight letters or digits and ".tmp".
constexpr size_t StemLength = 200;
constexpr size_t SuffixLength = 8;
std::string TemporaryStem(const std::string& target) { return FileNamePart(target).substr(0, StemLength); }

bool IsTemporaryOf(const std::string& name, const std::string& stem) {
  if (name.size() != stem.size() + 1 + SuffixLength + 4) return false;
  if (name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.') return false;
  if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
  for (size_t i = stem.size() + 1; i < stem.size() + 1 + SuffixLength; ++i) {
    char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the temporary files of target that a program killed while
// writing it left behind: regular files (never a link) of the target's
// owner, last changed more than a minute ago, so that one that another
// program is writing now stays.
void RemoveLeftovers(const std::string& target, uid_t owner) {
  const std::string folder = FolderPart(target);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  const std::string stem = TemporaryStem(target);
  const time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, stem)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != owner || now - st.st_mtime <= 60) continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Flushes the folder's entries to the disk, so that a rename in it lasts.
void SyncFolder(const std::string& target) {
  const std::string folder = FolderPart(target);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A new file beside target, created exclusively (an existing name, a link
// included, is never opened), with the given mode; its name in `temp`.
int CreateTemporary(const std::string& target, mode_t mode, std::string& temp) {
  const std::string stem = TemporaryStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = FolderPart(target) + stem + "." + UniqueSuffix() + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

File::File(const std::string& path, Links links) : path_(path), fd_(OpenRegular(path, false, links)) {}

std::unique_ptr<File> File::OpenIfExists(const std::string& path, Links links) {
  int fd = OpenRegular(path, true, links);
  if (fd < 0) return nullptr;
  return std::unique_ptr<File>(new File(path, fd));
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

size_t File::Read(void* buffer, size_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd_, bytes + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseIoError(path_);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

std::vector<uint8_t> File::ReadToEnd() {
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = Read(chunk, sizeof chunk);
    data.insert(data.end(), chunk, chunk + got);
    if (got < sizeof chunk) return data;
  }
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) RaiseIoError(path_);
}

namespace {

// Writes the block over the file where it lies and flushes it: for a file
// that may be written in a folder that may not.
void WriteInPlace(const std::string& target, const std::string& path, const void* data, size_t count) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) RaiseIoError(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    throw IoError(path, std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IoError(path, NotRegularFile);
  }
  bool ok = WriteAll(fd, data, count) && ::ftruncate(fd, static_cast<off_t>(count)) == 0 && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    error = errno;
  }
  if (!ok) throw IoError(path, std::strerror(error));
}

}  // namespace

void WriteFileReplacing(const std::string& path, const void* data, size_t count, Links links) {
  // Errors name the file being replaced, with the reason of the step that
  // failed; the temporary file never survives a failure.
  const std::string target = links == Links::Follow ? FollowLinks(path) : SameNameTarget(path);
  mode_t mode = 0644;  // under the umask, for a new file
  bool keepMode = false;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw IoError(path, NotRegularFile);
    // Replacing goes through the folder; a file its user has protected
    // against writing is refused all the same.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) RaiseIoError(path);
    mode = st.st_mode & 07777;
    keepMode = true;
  } else if (errno != ENOENT) {
    RaiseIoError(path);
  }

  std::string temp;
  int fd = CreateTemporary(target, keepMode ? (mode & 0777) : mode, temp);
  if (fd < 0) {
    if (keepMode && (errno == EACCES || errno == EPERM)) {
      WriteInPlace(target, path, data, count);
      return;
    }
    RaiseIoError(path);
  }
  // The old file's owner and group, where the process may give them (as
  // root: a save replaced under sudo stays the user's); the mode after
  // them, since a change of owner may clear some of its bits.
  uid_t owner = ::geteuid();
  struct stat made {};
  if (keepMode && ::fstat(fd, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
      ::fchown(fd, st.st_uid, st.st_gid) == 0) {
    owner = st.st_uid;
  }
  bool ok = (!keepMode || ::fchmod(fd, mode) == 0) && WriteAll(fd, data, count) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw IoError(path, std::strerror(error));
  }
  SyncFolder(target);
  RemoveLeftovers(target, owner);
}

bool WriteFileNew(const std::string& path, const void* data, size_t count) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    RaiseIoError(path);
  }
  bool ok = WriteAll(fd, data, count) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    throw IoError(path, std::strerror(error));
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::vector<std::string> FolderNames(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) RaiseIoError(folder.empty() ? "." : folder);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File in(path);
  std::vector<uint8_t> data = in.ReadToEnd();
  in.Close();
  return data;
}

std::string ProgramPath() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CurrentFolder() {
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return {};
  return buffer;
}

}  // namespace platform
