// make_archive_seeds CARTRIDGE FOLDER: the archive fuzz target's seeds, one
// archive of each kind holding the cartridge (and a few entries beside it).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/archive_maker.h"

// Reads the cartridge into memory once, then packs those same bytes into one archive per kind and
// writes each as a seed file in the given folder, which must already exist.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CARTRIDGE FOLDER\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // The extra parentheses around the first iterator keep this a variable; without them it would
  // parse as a function declaration.
  const std::vector<uint8_t> rom((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  using farsk_test::ArchiveEntry;
  using farsk_test::ArchiveKind;
  const std::vector<ArchiveEntry> several = {{"readme.txt", {'h', 'i', '\n'}},
                                             {"roms", {}, ArchiveEntry::Folder},
                                             {"roms/Game.nes", rom},
                                             {"Other.nes", rom}};
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarXz,
                           ArchiveKind::Gz, ArchiveKind::Xz}) {
    // Gzip and xz compress a single stream and hold no list of entries, so these two get the
    // cartridge alone.
    const bool single = kind == ArchiveKind::Gz || kind == ArchiveKind::Xz;
    const std::vector<uint8_t> bytes = farsk_test::MakeArchive(kind, single ? std::vector<ArchiveEntry>{{"data", rom}} : several);
    // The temporary stream closes at the end of the statement, so each seed is flushed before the
    // next kind is made.
    std::ofstream(std::string(argv[2]) + "/seed." + farsk_test::ArchiveKindName(kind), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
