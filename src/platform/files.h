// Byte-stream files and folders. Every failure raises IoError, which carries
// the file's name and the operating system's reason.
//
// Every file the program reads (cartridges, battery, state and settings
// files) is opened through File, which takes only regular files: a FIFO, a
// device or a folder in a file's place is refused at once, without a
// blocking open and without opening a device at all. Every file the program
// keeps is written through WriteFileReplacing.
//
// A link in a file's place is followed to what it names (Links::Follow),
// or, for the files the program keeps in folders of any origin (a
// cartridge's battery and state files, beside a cartridge that may have
// come from an archive), only to an existing regular file of the link's own
// name (Links::SameNameOnly: "Game.sav -> ~/saves/Game.sav"); any other
// link, one that names nothing included, is refused, and nothing is read or
// written through it.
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
// The reasons a link is refused under Links::SameNameOnly.
extern const char* const LinkToOtherName;  // "a link to a file of another name, not followed"
extern const char* const LinkToNothing;    // "a link to nothing, not followed"
// The reason a folder that must be the program's own is refused when a
// link stands in its place.
extern const char* const LinkToFolderRefused;  // "a link to a folder elsewhere, not followed"

enum class Links { Follow, SameNameOnly };

// A regular file open for reading (a link is followed to what it names).
class File {
 public:
  explicit File(const std::string& path, Links links = Links::Follow);  // raises IoError
  // The file, or nullptr when there is no file of that name (a link that
  // names nothing counts as none when links are followed); anything else
  // raises as above.
  static std::unique_ptr<File> OpenIfExists(const std::string& path, Links links = Links::Follow);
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
// is flushed to the disk and renamed over the file, and the folder is
// flushed so that the new name lasts. A link is followed (as `links` says)
// to the file it names, which is replaced, so the link stays. The file
// keeps its mode, and its owner and group where the process may give them
// (as root); a new one gets 0644 under the umask. A file the user may not
// write, or anything that is not a regular file, is refused and left as it
// is. A writable file in a folder that refuses the temporary file is
// written in place and flushed: that write alone is not safe from a crash
// half way. Temporary files of this file's that an earlier program left
// behind (killed while writing; the same owner, more than a minute old)
// are removed. Errors name `path`.
void WriteFileReplacing(const std::string& path, const void* data, size_t count, Links links = Links::Follow);

// Creates a new file of that name with the block (mode 0644 under the
// umask), flushed to the disk. Nothing that stands at the name is opened or
// changed, a link (even one that names nothing) included: false when the
// name is taken. Any other failure raises IoError naming `path`, and leaves
// no file behind.
bool WriteFileNew(const std::string& path, const void* data, size_t count);

bool FileExists(const std::string& path);
// Whether anything stands at the name, a link that names nothing included.
bool EntryExists(const std::string& path);
bool IsLink(const std::string& path);
// The names in a folder ("": the current one), without "." and "..", in no
// particular order; raises IoError.
std::vector<std::string> FolderNames(const std::string& folder);
bool FolderExists(const std::string& path);
bool CreateFolder(const std::string& path);  // one level
std::vector<uint8_t> ReadWholeFile(const std::string& path);  // raises IoError
std::string ProgramPath();        // full path of the running program
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // with its trailing '/', or ""
std::string CurrentFolder();

}  // namespace platform
