// Cartridges in archives: every kind Farsk opens, several cartridges in one,
// and the hostile archives it refuses as a whole (links, paths that leave
// the archive, a huge entry, a bomb, too many entries, not an archive at
// all). The archives are made here with libarchive's writer.
#include "platform/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/archive_maker.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

using farsk_test::ArchiveEntry;
using farsk_test::ArchiveKind;
using farsk_test::MakeArchive;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Something that is plainly one cartridge and not another.
std::vector<uint8_t> Cartridge(uint8_t mark, size_t size = 24592) {
  std::vector<uint8_t> rom(size, mark);
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(header, header + 16, rom.begin());
  return rom;
}

std::string Extension(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::Zip: return ".zip";
    case ArchiveKind::SevenZip: return ".7z";
    case ArchiveKind::TarGz: return ".tar.gz";
    case ArchiveKind::TarXz: return ".tar.xz";
    case ArchiveKind::Gz: return ".nes.gz";
    case ArchiveKind::Xz: return ".nes.xz";
  }
  return "";
}

// The reason of the IoError that opening raises, or "" when it opens.
std::string RefusalOf(const std::string& path) {
  try {
    platform::CartridgeArchive::Open(path);
  } catch (const platform::IoError& error) {
    EXPECT_EQ(error.File(), path);
    return error.Reason();
  }
  return "";
}

TEST(CartridgeArchive, EveryKindGivesBackItsCartridge) {
  TempFolder folder;
  const std::vector<uint8_t> rom = Cartridge(0x5A);
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz, ArchiveKind::TarXz,
                           ArchiveKind::Gz, ArchiveKind::Xz}) {
    SCOPED_TRACE(farsk_test::ArchiveKindName(kind));
    const bool single = kind == ArchiveKind::Gz || kind == ArchiveKind::Xz;
    const std::string path = folder / ("Super Mario Bros. (World)" + Extension(kind));
    WriteBytes(path, MakeArchive(kind, {{single ? "data" : "Super Mario Bros. (World).nes", rom}}));
    const auto archive = platform::CartridgeArchive::Open(path);
    ASSERT_EQ(archive.Cartridges(), std::vector<std::string>{"Super Mario Bros. (World).nes"});
    EXPECT_EQ(archive.Read(0), rom);
    EXPECT_EQ(archive.Find("Super Mario Bros. (World).nes"), 0);
    EXPECT_EQ(archive.Find("Other.nes"), -1);
  }
}

TEST(CartridgeArchive, ListsItsCartridgesInTheArchivesOrderAndLeavesTheRestOut) {
  TempFolder folder;
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarGz}) {
    SCOPED_TRACE(farsk_test::ArchiveKindName(kind));
    const std::string path = folder / ("games" + Extension(kind));
    WriteBytes(path, MakeArchive(kind, {{"readme.txt", Bytes("hello")},
                                        {"Zelda.NES", Cartridge(1)},
                                        {"roms", {}, ArchiveEntry::Folder},
                                        {"roms/Metroid.nes", Cartridge(2)},
                                        {"roms/._Metroid.nes", Bytes("macOS's companion file")},
                                        {"Metroid.nes.txt", Bytes("notes")},
                                        {"Contra.nes", Cartridge(3)}}));
    const auto archive = platform::CartridgeArchive::Open(path);
    ASSERT_EQ(archive.Cartridges(), (std::vector<std::string>{"Zelda.NES", "roms/Metroid.nes", "Contra.nes"}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(archive.Read(i), Cartridge(static_cast<uint8_t>(i + 1))) << i;
    EXPECT_EQ(archive.Find("roms/Metroid.nes"), 1);
    EXPECT_THROW(archive.Read(3), platform::IoError);
  }
  EXPECT_EQ(platform::EntryFileName("roms/Metroid.nes"), "Metroid.nes");
  EXPECT_EQ(platform::EntryFileName("roms\\Metroid.nes"), "Metroid.nes");
  EXPECT_EQ(platform::EntryFileName("Contra.nes"), "Contra.nes");
}

TEST(CartridgeArchive, IsKnownByItsName) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.zip", true},      {"/x/b.ZIP", true}, {"c.7z", true},        {"d.nes.gz", true},  {"e.tar.xz", true},
      {"f.Xz", true},       {"g.nes", false},   {"zip", false},        {"h.zip.nes", false}, {"/a.zip/b.nes", false},
      {"i.tgz", false},     {"j.gzip", false},
  };
  for (const auto& [name, archive] : cases) EXPECT_EQ(platform::IsArchiveName(name), archive) << name;
}

// Each hostile archive is refused as a whole, with a reason that says what
// was found; a sound cartridge beside the hostile entry changes nothing.
TEST(CartridgeArchive, HostileArchivesAreRefusedWithTheirReason) {
  struct Case {
    std::string Name;
    ArchiveKind Kind;
    std::vector<ArchiveEntry> Entries;
    std::string Reason;  // a part of it
  };
  const std::vector<uint8_t> rom = Cartridge(7);
  const std::vector<Case> cases = {
      {"a path with ..", ArchiveKind::Zip, {{"Game.nes", rom}, {"../Game.nes", rom}}, "../Game.nes leaves the archive's folder (..)"},
      {"a .. deeper in", ArchiveKind::TarGz, {{"roms/../../evil.nes", rom}}, "leaves the archive's folder"},
      {"a .. in a file that is no cartridge", ArchiveKind::SevenZip, {{"Game.nes", rom}, {"../../.bashrc", Bytes("x")}}, "leaves the archive's folder"},
      {"a Windows-style ..", ArchiveKind::Zip, {{"..\\evil.nes", rom}}, "leaves the archive's folder"},
      {"an absolute path", ArchiveKind::TarGz, {{"/etc/evil.nes", rom}}, "/etc/evil.nes has an absolute path"},
      {"a symbolic link", ArchiveKind::Zip, {{"Game.nes", {}, ArchiveEntry::Symlink, "/etc/passwd"}}, "Game.nes is a link"},
      {"a link that is no cartridge", ArchiveKind::TarXz, {{"Game.nes", rom}, {"x", {}, ArchiveEntry::Symlink, "/"}}, "x is a link"},
      {"a hard link", ArchiveKind::TarGz, {{"Game.nes", rom}, {"Copy.nes", {}, ArchiveEntry::Hardlink, "Game.nes"}}, "Copy.nes is a link"},
      {"a huge cartridge", ArchiveKind::Zip, {{"Huge.nes", rom, ArchiveEntry::File, "", size_t{16} << 20}}, "Huge.nes is larger than 16 MB"},
      {"a huge compressed file", ArchiveKind::Gz, {{"data", rom, ArchiveEntry::File, "", size_t{16} << 20}}, "is larger than 16 MB"},
      {"a bomb", ArchiveKind::Zip, {{"Game.nes", rom}, {"filler.bin", {}, ArchiveEntry::File, "", (size_t{256} << 20) + 1}}, "it unpacks to more than 256 MB"},
      {"a bomb in pieces", ArchiveKind::TarGz, {{"a.bin", {}, ArchiveEntry::File, "", size_t{130} << 20}, {"b.bin", {}, ArchiveEntry::File, "", size_t{130} << 20}, {"Game.nes", rom}}, "it unpacks to more than 256 MB"},
      {"no cartridge", ArchiveKind::Zip, {{"readme.txt", Bytes("hello")}, {"roms", {}, ArchiveEntry::Folder}}, "the archive holds no cartridge (no .nes file)"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / ("hostile" + Extension(c.Kind));
    WriteBytes(path, MakeArchive(c.Kind, c.Entries));
    const std::string reason = RefusalOf(path);
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
  }

  std::vector<ArchiveEntry> many;
  for (size_t i = 0; i <= platform::MaxArchiveEntries; ++i) many.push_back({std::to_string(i) + ".txt", Bytes("x")});
  many.push_back({"Game.nes", rom});
  WriteBytes(folder / "many.zip", MakeArchive(ArchiveKind::Zip, many));
  EXPECT_NE(RefusalOf(folder / "many.zip").find("more than 4096 entries"), std::string::npos);
}

// A compressed file that unpacks to exactly the largest size a cartridge
// may have is read whole; one byte more is refused.
TEST(CartridgeArchive, ACompressedFileOfTheLargestCartridgeSizeIsRead) {
  TempFolder folder;
  const std::vector<uint8_t> rom = Cartridge(3);
  for (size_t extra : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(extra);
    const std::string path = folder / ("Big" + std::to_string(extra) + Extension(ArchiveKind::Gz));
    WriteBytes(path, MakeArchive(ArchiveKind::Gz, {{"data", rom, ArchiveEntry::File, "", platform::MaxCartridgeBytes - rom.size() + extra}}));
    if (extra == 0) {
      const auto archive = platform::CartridgeArchive::Open(path);
      ASSERT_EQ(archive.Cartridges().size(), 1u);
      EXPECT_EQ(archive.Read(0).size(), platform::MaxCartridgeBytes);
    } else {
      EXPECT_NE(RefusalOf(path).find("is larger than 16 MB"), std::string::npos);
    }
  }
}

// Everything in an archive together may unpack to exactly the limit.
TEST(CartridgeArchive, AnArchiveThatUnpacksToExactlyTheLimitIsRead) {
  TempFolder folder;
  const std::vector<uint8_t> rom = Cartridge(4);
  const std::string path = folder / ("full" + Extension(ArchiveKind::Zip));
  WriteBytes(path, MakeArchive(ArchiveKind::Zip, {{"Game.nes", rom}, {"filler.bin", {}, ArchiveEntry::File, "", platform::MaxUnpackedBytes - rom.size()}}));
  const auto archive = platform::CartridgeArchive::Open(path);
  ASSERT_EQ(archive.Cartridges(), std::vector<std::string>{"Game.nes"});
  EXPECT_EQ(archive.Read(0), rom);
}

// A tar entry's 512-byte header that declares `size` bytes of data.
std::vector<uint8_t> TarHeader(const std::string& name, uint64_t size) {
  std::vector<uint8_t> header(512, 0);
  auto put = [&header](size_t at, const std::string& text) { std::copy(text.begin(), text.end(), header.begin() + static_cast<long>(at)); };
  auto octal = [](uint64_t value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0 && value; --i, value >>= 3) text[static_cast<size_t>(i)] = static_cast<char>('0' + (value & 7));
    return text;
  };
  put(0, name);
  put(100, "0000644");
  put(108, "0000000");
  put(116, "0000000");
  put(124, octal(size, 11));
  put(136, octal(1000000000, 11));
  put(148, "        ");
  header[156] = '0';
  put(257, "ustar");
  put(263, "00");
  unsigned sum = 0;
  for (uint8_t b : header) sum += b;
  put(148, octal(sum, 6));
  header[154] = 0;
  header[155] = ' ';
  return header;
}

// What an entry's header says of its size is believed when it is too
// much: such an archive is refused before its data is unpacked at all (here
// the data is not even there).
TEST(CartridgeArchive, AnEntryThatDeclaresTooMuchIsRefusedBeforeItsDataIsRead) {
  TempFolder folder;
  const struct {
    std::string Name;
    uint64_t Size;
    std::string Reason;
  } cases[] = {
      {"Huge.nes", (uint64_t{16} << 20) + 1, "refused: Huge.nes is larger than 16 MB, more than any cartridge"},
      {"filler.bin", (uint64_t{256} << 20) + 1, "refused: it unpacks to more than 256 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> tar = TarHeader(c.Name, c.Size);
    tar.resize(tar.size() + 4096, 0);
    WriteBytes(folder / "lying.tar.gz", tar);
    EXPECT_EQ(RefusalOf(folder / "lying.tar.gz"), c.Reason);
  }
  // The same header with its data there is a cartridge.
  std::vector<uint8_t> tar = TarHeader("Small.nes", 16);
  const std::vector<uint8_t> rom = Cartridge(3, 16);
  tar.insert(tar.end(), rom.begin(), rom.end());
  tar.resize(512 * 4, 0);
  WriteBytes(folder / "small.tar.gz", tar);
  const auto archive = platform::CartridgeArchive::Open(folder / "small.tar.gz");
  EXPECT_EQ(archive.Cartridges(), std::vector<std::string>{"Small.nes"});
  EXPECT_EQ(archive.Read(0), rom);
}

uint64_t Now = 0;

// A zip whose headers say that 100 MB of zeros are 64 bytes: the library
// unpacks the whole entry to check its size, so time is what bounds it.
TEST(CartridgeArchive, AnArchiveThatTakesTooLongToUnpackIsRefused) {
  TempFolder folder;
  const size_t real = size_t{100} << 20;
  std::vector<uint8_t> bytes =
      MakeArchive(ArchiveKind::Zip, {{"Game.nes", Cartridge(1)}, {"filler.bin", {}, ArchiveEntry::File, "", real}});
  int lies = 0;
  for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
    const uint32_t v = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t{bytes[i + 3]} << 24;
    if (v != real) continue;
    bytes[i] = 64, bytes[i + 1] = bytes[i + 2] = bytes[i + 3] = 0;
    ++lies;
  }
  ASSERT_GE(lies, 2) << "the local header and the central directory";
  ASSERT_GT(bytes.size(), size_t{4} << 16) << "more pieces than the time allows";
  WriteBytes(folder / "lying.zip", bytes);
  EXPECT_NE(RefusalOf(folder / "lying.zip"), "") << "the library sees the lie";
  // Each look at the clock finds 3 s more gone: the fourth piece is too late.
  Now = 0;
  platform::SetMonotonicSource([] { return Now += 3'000'000'000; });
  EXPECT_EQ(RefusalOf(folder / "lying.zip"), "refused: unpacking it takes longer than 10 s");
  platform::SetMonotonicSource(nullptr);
}

TEST(CartridgeArchive, AFileThatIsNoArchiveIsRefused) {
  TempFolder folder;
  WriteBytes(folder / "notes.zip", Bytes("just some text, neither an archive nor compressed\n"));
  EXPECT_NE(RefusalOf(folder / "notes.zip").find("not an archive Farsk can read"), std::string::npos);
  WriteBytes(folder / "empty.7z", {});
  EXPECT_NE(RefusalOf(folder / "empty.7z").find("not an archive Farsk can read"), std::string::npos);
  // An iNES file under an archive's name is not opened as a cartridge.
  WriteBytes(folder / "Game.zip", Cartridge(1));
  EXPECT_NE(RefusalOf(folder / "Game.zip").find("not an archive Farsk can read"), std::string::npos);

  // An archive cut short fails, whatever part of it is left.
  const std::vector<uint8_t> whole =
      MakeArchive(ArchiveKind::Zip, {{"A.nes", Cartridge(1, 300000)}, {"B.nes", Cartridge(2, 300000)}});
  for (size_t keep : {size_t{10}, whole.size() / 3, whole.size() * 2 / 3}) {
    SCOPED_TRACE(keep);
    WriteBytes(folder / "cut.zip", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_NE(RefusalOf(folder / "cut.zip"), "");
  }
}

TEST(CartridgeArchive, IsReadThroughTheFileLayer) {
  TempFolder folder;
  // Larger than any archive of cartridges: refused before it is listed (a
  // sparse file, so the test writes nothing).
  {
    const std::string big = folder / "big.zip";
    WriteBytes(big, {});
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(platform::MaxArchiveBytes) + 1), 0);
    EXPECT_NE(RefusalOf(big).find("refused: larger than 64 MB"), std::string::npos);
  }
  ASSERT_EQ(::mkfifo((folder / "fifo.zip").c_str(), 0600), 0);
  EXPECT_EQ(RefusalOf(folder / "fifo.zip"), platform::NotRegularFile);
  EXPECT_NE(RefusalOf(folder / "missing.zip"), "");
}

}  // namespace
