#include "platform/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/clock.h"
#include "platform/files.h"

namespace platform {
namespace {

constexpr size_t Megabytes(size_t bytes) { return bytes >> 20; }

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  }
  return true;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) { throw IoError(path, "refused: " + why); }

// A reader over the archive's bytes, for the formats and compressions
// Farsk opens. The bytes are handed to libarchive a piece at a time, and
// once a pass over the archive has taken longer than MaxUnpackNanoseconds
// no more are: an archive whose headers lie about the sizes (a bomb that
// libarchive itself unpacks to check them) is refused in bounded time.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, const std::string& path)
      : a_(archive_read_new(), archive_read_free), bytes_(bytes), path_(path),
        deadline_(MonotonicNanoseconds() + MaxUnpackNanoseconds) {
    if (!a_) throw IoError(path, "out of memory");
    archive* a = a_.get();
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_xz(a);
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_tar(a);
    // A compressed single file; taken only under a compression (below).
    archive_read_support_format_raw(a);
    archive_read_set_callback_data(a, this);
    archive_read_set_read_callback(a, Feed);
    archive_read_set_skip_callback(a, Skip);
    archive_read_set_seek_callback(a, Seek);
    if (archive_read_open1(a) != ARCHIVE_OK) Fail("not an archive Farsk can read");
  }

  archive* get() const { return a_.get(); }

  // The library's failure, as `what` with its reason; a pass that ran out
  // of time is refused as such.
  [[noreturn]] void Fail(const std::string& what) const {
    if (timedOut_) {
      Refuse(path_, "unpacking it takes longer than " + std::to_string(MaxUnpackNanoseconds / 1'000'000'000) + " s");
    }
    const char* text = archive_error_string(a_.get());
    throw IoError(path_, what + " (" + (text ? text : "no reason given") + ")");
  }

  // The next entry, or nullptr at the end. Warnings (a name in another
  // character set, say) are not failures.
  archive_entry* NextEntry(bool first) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a_.get(), &entry);
    if (status == ARCHIVE_EOF) return nullptr;
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) Fail(first ? "not an archive Farsk can read" : "the archive is damaged");
    return entry;
  }

 private:
  static constexpr size_t Piece = size_t{1} << 16;

  static la_ssize_t Feed(archive* a, void* self, const void** buffer) {
    auto* r = static_cast<Reader*>(self);
    if (MonotonicNanoseconds() >= r->deadline_) {
      r->timedOut_ = true;
      archive_set_error(a, ETIMEDOUT, "unpacking takes too long");
      return ARCHIVE_FATAL;
    }
    static const uint8_t Nothing = 0;
    const size_t n = std::min(Piece, r->bytes_.size() - r->at_);
    *buffer = n ? r->bytes_.data() + r->at_ : &Nothing;
    r->at_ += n;
    return static_cast<la_ssize_t>(n);
  }
  static la_int64_t Skip(archive*, void* self, la_int64_t request) {
    auto* r = static_cast<Reader*>(self);
    const auto n = static_cast<size_t>(std::clamp<la_int64_t>(request, 0, static_cast<la_int64_t>(r->bytes_.size() - r->at_)));
    r->at_ += n;
    return static_cast<la_int64_t>(n);
  }
  static la_int64_t Seek(archive*, void* self, la_int64_t offset, int whence) {
    auto* r = static_cast<Reader*>(self);
    const auto size = static_cast<la_int64_t>(r->bytes_.size());
    la_int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? static_cast<la_int64_t>(r->at_) + offset : size + offset;
    if (to < 0 || to > size) return ARCHIVE_FATAL;
    r->at_ = static_cast<size_t>(to);
    return to;
  }

  std::unique_ptr<archive, int (*)(archive*)> a_;
  const std::vector<uint8_t>& bytes_;
  const std::string& path_;
  size_t at_ = 0;
  const uint64_t deadline_;
  bool timedOut_ = false;
};

bool IsRaw(archive* a) { return archive_format(a) == ARCHIVE_FORMAT_RAW; }

// A compressed single file is named after the archive without its last
// extension: "Game.nes.gz" holds "Game.nes".
std::string RawName(const std::string& path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string EntryName(archive* a, archive_entry* entry, const std::string& path) {
  if (IsRaw(a)) return RawName(path);
  const char* name = archive_entry_pathname(entry);
  if (!name) name = archive_entry_pathname_utf8(entry);
  return name ? name : "";
}

bool IsCartridgeName(const std::string& name) {
  const std::string file = EntryFileName(name);
  return EndsWithNoCase(file, ".nes") && file.rfind("._", 0) != 0;
}

// An entry that a cartridge archive never needs and a hostile one uses.
void CheckEntry(archive_entry* entry, const std::string& name, const std::string& path) {
  if (name.empty()) Refuse(path, "an entry without a name");
  if (archive_entry_hardlink(entry) || archive_entry_filetype(entry) == AE_IFLNK) Refuse(path, name + " is a link");
  const auto type = archive_entry_filetype(entry);
  // A zip or 7z entry may come without a type: it is then a file.
  if (type != AE_IFREG && type != AE_IFDIR && type != 0) Refuse(path, name + " is not a regular file");
  if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
    Refuse(path, name + " has an absolute path");
  }
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
      Refuse(path, name + " leaves the archive's folder (..)");
    }
    start = end + 1;
  }
}

[[noreturn]] void TooLarge(const std::string& path, const std::string& name) {
  Refuse(path, name + " is larger than " + std::to_string(Megabytes(MaxCartridgeBytes)) + " MB, more than any cartridge");
}

[[noreturn]] void Unpacks(const std::string& path) {
  Refuse(path, "it unpacks to more than " + std::to_string(Megabytes(MaxUnpackedBytes)) + " MB");
}

// Reads the entry's data to its end, counting it against the limits;
// `keep` (when given) receives it.
void ReadData(const Reader& reader, const std::string& path, const std::string& name, size_t limit, size_t& total,
              std::vector<uint8_t>* keep) {
  std::vector<uint8_t> chunk(size_t{1} << 16);
  size_t size = 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(reader.get(), chunk.data(), chunk.size());
    if (n == 0) return;
    if (n < 0) reader.Fail("the archive is damaged");
    size += static_cast<size_t>(n);
    total += static_cast<size_t>(n);
    if (size > limit && limit == MaxCartridgeBytes) TooLarge(path, name);
    if (size > limit || total > MaxUnpackedBytes) Unpacks(path);
    if (keep) keep->insert(keep->end(), chunk.begin(), chunk.begin() + n);
  }
}

}  // namespace

std::string EntryFileName(const std::string& entry) {
  size_t slash = entry.find_last_of("/\\");
  return slash == std::string::npos ? entry : entry.substr(slash + 1);
}

bool IsArchiveName(const std::string& path) {
  const std::string name = FileNamePart(path);
  for (const char* end : {".zip", ".7z", ".gz", ".xz"}) {
    if (EndsWithNoCase(name, end)) return true;
  }
  return false;
}

CartridgeArchive CartridgeArchive::Open(const std::string& path) {
  File file(path);
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(size_t{1} << 16);
  for (;;) {
    const size_t got = file.Read(chunk.data(), chunk.size());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() > MaxArchiveBytes) Refuse(path, "larger than " + std::to_string(Megabytes(MaxArchiveBytes)) + " MB");
    if (got < chunk.size()) break;
  }
  file.Close();
  return CartridgeArchive(path, std::move(bytes));
}

CartridgeArchive::CartridgeArchive(std::string path, std::vector<uint8_t> bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)) {
  Reader a(bytes_, path_);
  size_t total = 0;
  for (size_t number = 0;; ++number) {
    archive_entry* entry = a.NextEntry(number == 0);
    if (!entry) break;
    if (number >= MaxArchiveEntries) Refuse(path_, "more than " + std::to_string(MaxArchiveEntries) + " entries");
    // Data that is not compressed is no archive at all.
    if (IsRaw(a.get()) && archive_filter_code(a.get(), 0) == ARCHIVE_FILTER_NONE) {
      throw IoError(path_, "not an archive Farsk can read (neither an archive nor compressed)");
    }
    // A compressed single file is named after the archive itself.
    const bool raw = IsRaw(a.get());
    const std::string name = EntryName(a.get(), entry, path_);
    if (!raw) CheckEntry(entry, name, path_);
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    const bool cartridge = raw || IsCartridgeName(name);
    // What the entry says of its size is checked first, and then what its
    // data turns out to be.
    if (archive_entry_size_is_set(entry)) {
      const auto declared = static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      if (cartridge && declared > MaxCartridgeBytes) TooLarge(path_, name);
      if (declared > MaxUnpackedBytes - total) Unpacks(path_);
    }
    ReadData(a, path_, name, cartridge ? MaxCartridgeBytes : MaxUnpackedBytes, total, nullptr);
    if (cartridge) {
      names_.push_back(name);
      entries_.push_back(number);
    }
  }
  if (names_.empty()) throw IoError(path_, "the archive holds no cartridge (no .nes file)");
}

int CartridgeArchive::Find(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<uint8_t> CartridgeArchive::Read(size_t index) const {
  if (index >= entries_.size()) throw IoError(path_, "no such cartridge in the archive");
  Reader a(bytes_, path_);
  for (size_t number = 0;; ++number) {
    archive_entry* entry = a.NextEntry(number == 0);
    if (!entry) break;
    if (number < entries_[index]) continue;  // the next header skips its data
    std::vector<uint8_t> image;
    size_t total = 0;
    ReadData(a, path_, names_[index], MaxCartridgeBytes, total, &image);
    return image;
  }
  throw IoError(path_, "the archive changed while it was read");
}

}  // namespace platform
