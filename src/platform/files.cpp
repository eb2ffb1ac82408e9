#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

IoError::IoError(std::string file, std::string reason)
    : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}

void RaiseIoError(const std::string& file) { throw IoError(file, std::strerror(errno)); }

File::File(const std::string& path, Mode mode) : path_(path) {
  stream_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "wb");
  if (!stream_) RaiseIoError(path);
}

File::~File() {
  if (stream_) std::fclose(stream_);
}

size_t File::Read(void* buffer, size_t count) {
  size_t got = std::fread(buffer, 1, count, stream_);
  if (got < count && std::ferror(stream_)) RaiseIoError(path_);
  return got;
}

void File::Write(const void* buffer, size_t count) {
  if (std::fwrite(buffer, 1, count, stream_) != count) RaiseIoError(path_);
}

void File::Close() {
  if (!stream_) return;
  std::FILE* s = stream_;
  stream_ = nullptr;
  if (std::fclose(s) != 0) RaiseIoError(path_);
}

void WriteFileReplacing(const std::string& path, const void* data, size_t count) {
  // Errors name the file being replaced, with the reason of the step that
  // failed; the temporary file never survives a failure.
  std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) RaiseIoError(path);
  bool ok = std::fwrite(data, 1, count, out) == count && std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
  int err = errno;
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    throw IoError(path, std::strerror(err));
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  File in(path, File::Mode::Read);
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  for (;;) {
    size_t got = in.Read(chunk, sizeof chunk);
    data.insert(data.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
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
