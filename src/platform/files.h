// Byte-stream files and folders. Every failure raises IoError, which carries
// the file's name and the operating system's reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class IoError : public std::runtime_error {
 public:
  IoError(std::string file, std::string reason);
  const std::string& File() const { return file_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};

// Raises IoError for the file with the reason of the current errno.
[[noreturn]] void RaiseIoError(const std::string& file);

class File {
 public:
  enum class Mode { Read, Create };
  File(const std::string& path, Mode mode);  // raises IoError
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to count bytes; reaching the end of the file early is not an
  // error, the number of bytes read is returned.
  size_t Read(void* buffer, size_t count);
  void Write(const void* buffer, size_t count);
  void Close();  // raises IoError when the close fails
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;
};

// Writes the whole block into a temporary file beside path and renames it
// over path, so that a failure never destroys the previous contents.
void WriteFileReplacing(const std::string& path, const void* data, size_t count);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool CreateFolder(const std::string& path);  // one level
std::vector<uint8_t> ReadWholeFile(const std::string& path);  // raises IoError
std::string ProgramPath();        // full path of the running program
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // with its trailing '/', or ""
std::string CurrentFolder();

}  // namespace platform
