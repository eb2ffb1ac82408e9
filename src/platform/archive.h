// Cartridges in archives (.zip, .7z, .tar) and compressed files (.gz, .xz),
// read through libarchive. Nothing is unpacked to the disk: the archive is
// read whole from a regular file through the file layer, its entries are
// listed, and one cartridge is taken out into memory.
//
// An archive is refused as a whole (IoError naming it, with the reason) when
// an entry is a link, a device or anything else but a regular file or a
// folder, when an entry's path is absolute or has a ".." part, when a
// cartridge is larger than MaxCartridgeBytes, when everything in it together
// unpacks to more than MaxUnpackedBytes (a bomb), when it has more than
// MaxArchiveEntries entries, when the file is larger than MaxArchiveBytes,
// and when a pass over it takes longer than MaxUnpackNanoseconds (headers
// that lie about the sizes make the library itself unpack a bomb to check
// them). Listing reads every entry's data once (and keeps none), so that
// every limit holds before a cartridge is chosen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr size_t MaxArchiveBytes = size_t{64} << 20;
constexpr size_t MaxCartridgeBytes = size_t{16} << 20;
constexpr size_t MaxUnpackedBytes = size_t{256} << 20;
constexpr size_t MaxArchiveEntries = 4096;
constexpr uint64_t MaxUnpackNanoseconds = 10'000'000'000;  // on the monotonic clock (platform/clock.h)

// Whether the file's name is that of an archive: ".zip", ".7z", ".gz" or
// ".xz", in any case.
bool IsArchiveName(const std::string& path);

class CartridgeArchive {
 public:
  // Reads the file (a regular file, at most MaxArchiveBytes) and lists it.
  // Raises IoError naming path.
  static CartridgeArchive Open(const std::string& path);
  // Lists an archive already in memory; errors name path.
  CartridgeArchive(std::string path, std::vector<uint8_t> bytes);

  const std::string& Path() const { return path_; }
  // The cartridges, in the archive's order: the entries whose names end in
  // ".nes" (in any case; macOS's "._" companion files left out), with their
  // folders in the archive; for a compressed single file (Game.nes.gz), its
  // one file under the archive's name without its last extension.
  const std::vector<std::string>& Cartridges() const { return names_; }
  // The index of the cartridge of that name, or -1.
  int Find(const std::string& name) const;
  // The bytes of cartridge `index`. Raises IoError.
  std::vector<uint8_t> Read(size_t index) const;

 private:
  std::string path_;
  std::vector<uint8_t> bytes_;
  std::vector<std::string> names_;
  std::vector<size_t> entries_;  // each cartridge's entry number in the archive
};

// The file name part of an entry's path in an archive.
std::string EntryFileName(const std::string& entry);

}  // namespace platform
