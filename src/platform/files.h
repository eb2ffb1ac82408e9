// Byte-stream files and folders. Every failure raises IoError, which carries
// the file's name and the operating system's reason.
//
// Every file the program reads (cartridges, battery, state and settings
// files) is opened through File, which takes only regular files: a FIFO, a
// device or a folder in a file's place is refused at once, without a
// blocking open and without opening a device at all. Every file the program
// keeps is written through WriteFileReplacing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The reason given for anything that stands where a file was expected but
// is not one.
extern const char* const NotRegularFile;  // "not a regular file"

// A regular file open for reading (a link is followed to what it names).
class File {
 public:
  explicit File(const std::string& path);  // raises IoError
  // The file, or nullptr when there is no file of that name (a link that
  // names nothing counts as none); anything else raises as above.
  static std::unique_ptr<File> OpenIfExists(const std::string& path);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads up to count bytes; reaching the end of the file early is not an
  // error, the number of bytes read is returned.
  size_t Read(void* buffer, size_t count);
  // Everything from the current position to the end of the file.
  std::vector<uint8_t> ReadToEnd();
  void Close();  // raises IoError when the close fails
  const std::string& Path() const { return path_; }

 private:
  File(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
};

// Replaces the file with the block, so that a failure never destroys the
// previous contents: the block goes into a new temporary file with a name
// of its own beside the file (created exclusively, never through a link),
// is flushed to the disk and renamed over the file. A link is followed to
// the file it names, which is replaced, so the link stays. The file keeps
// its mode; a new one gets 0644 under the umask. A file the user may not
// write, or anything that is not a regular file, is refused and left as it
// is. Errors name `path`.
void WriteFileReplacing(const std::string& path, const void* data, size_t count);

// Creates a new file of that name with the block (mode 0644 under the
// umask), flushed to the disk. Nothing that stands at the name is opened or
// changed, a link (even one that names nothing) included: false when the
// name is taken. Any other failure raises IoError naming `path`, and leaves
// no file behind.
bool WriteFileNew(const std::string& path, const void* data, size_t count);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
bool CreateFolder(const std::string& path);  // one level
std::vector<uint8_t> ReadWholeFile(const std::string& path);  // raises IoError
std::string ProgramPath();        // full path of the running program
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // with its trailing '/', or ""
std::string CurrentFolder();

}  // namespace platform
