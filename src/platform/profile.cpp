#include "platform/profile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/user_folders.h"

namespace platform {
namespace {

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

bool IsBareName(const std::string& fileName) { return fileName.find('/') == std::string::npos; }

// The file's lines without their line ends, and each line's end as it was
// ("" for a last line without one); added lines end like the first line.
struct Lines {
  std::vector<std::string> Text;
  std::vector<std::string> Ends;
  bool Crlf = false;
};

// The file's lines; a missing file has none. Raises IoError when there is
// a file that cannot be read (or something else in its place).
Lines ParseLines(const std::string& content) {
  Lines lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    std::string lineEnd = std::string(cr ? "\r" : "") + (end < content.size() ? "\n" : "");
    if (lines.Text.empty()) lines.Crlf = lineEnd == "\r\n";
    lines.Text.push_back(std::move(line));
    lines.Ends.push_back(std::move(lineEnd));
    start = end + 1;
  }
  return lines;
}

Lines ReadLines(const std::string& path) {
  std::unique_ptr<File> file = File::OpenIfExists(path);
  if (!file) return {};
  std::vector<uint8_t> bytes = file->ReadToEnd();
  file->Close();
  return ParseLines(std::string(bytes.begin(), bytes.end()));
}

std::string JoinLines(const Lines& lines) {
  std::string content;
  for (size_t i = 0; i < lines.Text.size(); ++i) content += lines.Text[i] + lines.Ends[i];
  return content;
}

// A section header's name, or false when the line is not one.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// A key line's key, or false when the line holds none (blank, comment,
// no '=').
bool KeyName(const std::string& line, std::string& key) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  size_t equals = t.find('=');
  if (equals == std::string::npos) return false;
  key = Trim(t.substr(0, equals));
  return true;
}

// The section's header line, or npos; `end` is the line after its last.
size_t FindSection(const Lines& lines, const std::string& section, size_t& end) {
  std::string name;
  for (size_t i = 0; i < lines.Text.size(); ++i) {
    if (!SectionName(lines.Text[i], name) || !SameName(name, section)) continue;
    end = i + 1;
    while (end < lines.Text.size() && !SectionName(lines.Text[end], name)) ++end;
    return i;
  }
  return std::string::npos;
}

size_t FindKey(const Lines& lines, size_t header, size_t end, const std::string& key) {
  std::string name;
  for (size_t i = header + 1; i < end; ++i) {
    if (KeyName(lines.Text[i], name) && SameName(name, key)) return i;
  }
  return std::string::npos;
}

// Writes of every program to the profile files of one folder, one at a
// time: each reads the file, changes one key and replaces the file while it
// holds this lock, so that no program replaces the file with a copy read
// before another program's change (which would lose that change). A lock
// that is not had within about two seconds is done without.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      ::usleep(1000);
    } while (std::chrono::steady_clock::now() < giveUp);
    ::close(fd_);
    fd_ = -1;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with it
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Sets the key's value in the lines, as one write of it to the file does.
void SetKey(Lines& lines, const std::string& section, const std::string& key, const std::string& value) {
  const std::string newEnd = lines.Crlf ? "\r\n" : "\n";
  // A last line without a line end gets one before anything follows it. A
  // lone carriage return does not end a line when the file is read again,
  // so it is completed as well: otherwise what follows would join that line
  // and a section appended there would not be found again.
  if (!lines.Ends.empty() && (lines.Ends.back().empty() || lines.Ends.back().back() != '\n')) lines.Ends.back() = newEnd;
  size_t end = 0;
  size_t header = FindSection(lines, section, end);
  if (header == std::string::npos) {
    lines.Text.push_back("[" + section + "]");
    lines.Text.push_back(key + "=" + value);
    lines.Ends.insert(lines.Ends.end(), 2, newEnd);
  } else if (size_t at = FindKey(lines, header, end, key); at != std::string::npos) {
    std::string& line = lines.Text[at];
    line = Trim(line.substr(0, line.find('='))) + "=" + value;
  } else {
    // After the section's last line that is not blank, so that blank lines
    // separating it from the next section stay where they are.
    size_t insert = end;
    while (insert > header + 1 && Trim(lines.Text[insert - 1]).empty()) --insert;
    lines.Text.insert(lines.Text.begin() + static_cast<std::ptrdiff_t>(insert), key + "=" + value);
    lines.Ends.insert(lines.Ends.begin() + static_cast<std::ptrdiff_t>(insert), newEnd);
  }
}

void MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) RaiseIoError(part);
    if (slash == std::string::npos) break;
  }
}

}  // namespace

namespace {

// The folder once settled; empty until then.
std::string Settled;

// The folder the environment names now (a relative HOME is taken from the
// current folder, see HomeFolder).
std::string FolderFromEnvironment() {
  std::string folder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {  // a relative setting is not used
    folder = config;
  } else {
    folder = HomeFolder() + "/.config";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string ProfileFolder() { return Settled.empty() ? FolderFromEnvironment() : Settled; }

void SettleProfileFolder() {
  SettleHomeFolder();
  Settled = FolderFromEnvironment();
}
void UnsettleProfileFolder() {
  Settled.clear();
  UnsettleHomeFolder();
}

std::string ProfilePath(const std::string& fileName) {
  return IsBareName(fileName) ? ProfileFolder() + "/" + fileName : fileName;
}

std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& fileName) {
  Lines lines;
  try {
    lines = ReadLines(ProfilePath(fileName));
  } catch (const IoError&) {
    return defaultValue;
  }
  size_t end = 0;
  size_t header = FindSection(lines, section, end);
  if (header == std::string::npos) return defaultValue;
  size_t at = FindKey(lines, header, end, key);
  if (at == std::string::npos) return defaultValue;
  const std::string& line = lines.Text[at];
  return Trim(line.substr(line.find('=') + 1));
}

void WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& fileName) {
  WriteProfileStrings({ProfileEntry{section, key, value}}, fileName);
}

void WriteProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& fileName) {
  std::string path = ProfilePath(fileName);
  if (IsBareName(fileName)) MakeFolders(ProfileFolder());
  FolderLock lock(FolderPart(path));
  // A file that cannot be read is not replaced: that would lose what it
  // holds. The error names it.
  // Each key is set in the lines that reading the file written for the
  // key before would give (a completed last line may read back with other
  // line ends), so that the bytes are those of writing them one by one.
  std::string content = JoinLines(ReadLines(path));
  for (const ProfileEntry& entry : entries) {
    Lines lines = ParseLines(content);
    SetKey(lines, entry.Section, entry.Key, entry.Value);
    content = JoinLines(lines);
  }
  WriteFileReplacing(path, content.data(), content.size());
}

}  // namespace platform
