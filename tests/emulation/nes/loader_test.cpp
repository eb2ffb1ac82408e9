// The iNES loader: header decoding, the signature test, the image blocks and
// the files that are shorter, longer or stranger than their header says.
#include <gtest/gtest.h>


#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/test_front_end.h"
#include "nes/cartridge.h"
#include "nes/loader.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"

namespace {

using farsk_test::TempFolder;

// A file of the test's own folder with these bytes; its path.
std::string WriteFile(const TempFolder& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = folder / name;
  farsk_test::WriteBytes(path, bytes);
  return path;
}

// Bytes 9 to 15 stay zero. Byte 8 is a parameter because a value other than zero there makes the
// loader ignore byte 7.
std::vector<uint8_t> Header(uint8_t prg, uint8_t chr, uint8_t flags6 = 0, uint8_t flags7 = 0, uint8_t byte8 = 0) {
  return {'N', 'E', 'S', 0x1A, prg, chr, flags6, flags7, byte8, 0, 0, 0, 0, 0, 0, 0};
}

// A whole image: header, PRG bytes numbered by position, CHR bytes likewise
// but offset, so that a shift between the blocks shows.
std::vector<uint8_t> Image(std::vector<uint8_t> header, size_t prgBytes, size_t chrBytes) {
  std::vector<uint8_t> file = std::move(header);
  // i * 7 alone repeats every 256 bytes; adding i / 256 sets the pages apart, so a shift by a
  // whole page shows as well. Offset 0 holds 0 and offset 256 holds 1.
  for (size_t i = 0; i < prgBytes; ++i) file.push_back(static_cast<uint8_t>(i * 7 + i / 256));
  for (size_t i = 0; i < chrBytes; ++i) file.push_back(static_cast<uint8_t>(i * 3 + 0x55));
  return file;
}

// The two counts are in header units, 16 KB for PRG and 8 KB for CHR. They size the image that is
// written and are also the values expected back.
struct HeaderCase {
  std::string Name;
  std::vector<uint8_t> Header;
  int PrgCount;
  int ChrCount;
  int Mapper;
  int Mirroring;
  int MirrorOffset;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.Name; }

class HeaderDecoding : public ::testing::TestWithParam<HeaderCase> {};

}  // namespace

TEST_P(HeaderDecoding, DerivesTheCartridgeFacts) {
  TempFolder folder;
  const HeaderCase& c = GetParam();
  std::string path = WriteFile(folder, c.Name + ".nes", Image(c.Header, c.PrgCount * 16384u, c.ChrCount * 8192u));
  ASSERT_TRUE(nes::LoadINes(path));
  EXPECT_EQ(nes::PrgCount, c.PrgCount);
  EXPECT_EQ(nes::ChrCount, c.ChrCount);
  EXPECT_EQ(nes::MapperNumber, c.Mapper);
  EXPECT_EQ(nes::Mirroring, c.Mirroring);
  EXPECT_EQ(nes::MirrorOffset, c.MirrorOffset);
  EXPECT_EQ(nes::RomControl1, c.Header[6]);
  EXPECT_EQ(std::vector<uint8_t>(nes::RomHeader, nes::RomHeader + 16), c.Header);
  // Each block is one byte larger than its image, so two PRG banks give 32769. A count of zero
  // therefore still yields a block of one byte.
  EXPECT_EQ(nes::PrgRomSize, c.PrgCount * 16384u + 1);
  EXPECT_EQ(nes::ChrRomSize, c.ChrCount * 8192u + 1);
  EXPECT_EQ(nes::RomFileName, platform::FileNamePart(path));
  EXPECT_TRUE(nes::CartridgeLoaded());
}

// With byte 8 zero, 0x41 and 0x40 join to mapper 0x44; with byte 8 set, only the 4 from byte 6
// remains. In the text row the 'i' in byte 8 has that effect, so the 'D' in byte 7 adds nothing
// and 0x21 gives mapper 2. Bit 0 of byte 6 alone picks the mirroring: 0x0A sets bits 1 and 3 and
// still expects 0 and 1024.
INSTANTIATE_TEST_SUITE_P(
    Table, HeaderDecoding,
    ::testing::Values(
        HeaderCase{"Mmc1Horizontal", Header(2, 1, 0x10, 0x00, 0), 2, 1, 1, 0, 1024},
        HeaderCase{"HighNibbleFromByte7", Header(1, 1, 0x41, 0x40, 0), 1, 1, 0x44, 1, 2048},
        HeaderCase{"Byte8SetIgnoresByte7", Header(1, 1, 0x41, 0x40, 1), 1, 1, 4, 1, 2048},
        HeaderCase{"TextInBytes7To15",
                   {'N', 'E', 'S', 0x1A, 1, 1, 0x21, 'D', 'i', 's', 'k', 'D', 'u', 'd', 'e', '!'}, 1, 1, 2, 1, 2048},
        HeaderCase{"Byte7LowNibbleIgnored", Header(1, 0, 0x00, 0x0F, 0), 1, 0, 0, 0, 1024},
        HeaderCase{"Mapper255", Header(1, 1, 0xF3, 0xF0, 0), 1, 1, 255, 1, 2048},
        HeaderCase{"BatteryAndFourScreen", Header(1, 1, 0x0A, 0x00, 0), 1, 1, 0, 0, 1024}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return info.param.Name; });

TEST(Loader, ReadsPrgThenChrDirectlyAfterTheHeader) {
  TempFolder folder;
  std::vector<uint8_t> file = Image(Header(2, 1), 32768, 8192);
  std::string path = WriteFile(folder, "blocks.nes", file);
  ASSERT_TRUE(nes::LoadINes(path));
  EXPECT_EQ(0, std::memcmp(nes::PrgRom, file.data() + 16, 32768));
  EXPECT_EQ(0, std::memcmp(nes::ChrRom, file.data() + 16 + 32768, 8192));
}

TEST(Loader, CartridgeWithChrRamGetsAOneByteChrBlock) {
  TempFolder folder;
  std::vector<uint8_t> file = Image(Header(1, 0), 16384, 0);
  file.push_back(0xAB);  // a byte after the image is not CHR data
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "chrram.nes", file)));
  EXPECT_EQ(nes::ChrRomSize, 1u);
  // The block holds its zero fill; had the loader read on past the PRG bytes, 0xAB would stand
  // here.
  EXPECT_EQ(nes::ChrRom[0], 0);
}

TEST(Loader, LowerCaseSignatureIsRejectedWithTheMessageBox) {
  TempFolder folder;
  std::vector<uint8_t> file = Image(Header(1, 1), 16384, 8192);
  file[0] = 'n';
  file[1] = 'e';
  file[2] = 's';
  std::string path = WriteFile(folder, "lower.nes", file);
  // The box belongs to the main window, as the front end names it.
  fixture::TestFrontEnd frontEnd;
  platform::Window* main = platform::CreateWindow("Farsk Window Class", "Farsk", 0, 0, 260, 282, nullptr, 0, nullptr);
  frontEnd.Window() = main;
  size_t boxes = platform::Headless().Boxes.size();
  EXPECT_FALSE(nes::LoadINes(path));
  // This has to be an ASSERT: the lines below call back(), which is undefined on an empty list.
  ASSERT_EQ(platform::Headless().Boxes.size(), boxes + 1);
  EXPECT_EQ(platform::Headless().Boxes.back().Text, "Unknown file format");
  EXPECT_EQ(platform::Headless().Boxes.back().Caption, "Error");
  EXPECT_EQ(platform::Headless().Boxes.back().Owner, main);
  platform::DestroyWindow(main);
  EXPECT_FALSE(nes::CartridgeLoaded());
  // The signature is judged before an image block is made, but after the file name and the raw
  // header are stored, as the next two checks show.
  EXPECT_EQ(nes::ChrRom, nullptr);
  EXPECT_EQ(nes::RomFileName, platform::FileNamePart(path));
  EXPECT_EQ(nes::RomHeader[0], 'n');
}

TEST(Loader, OtherSignaturesAreRejected) {
  TempFolder folder;
  // The rows are a wrong last letter, mixed case, the right letters one byte late, and the first
  // bytes of a ZIP archive.
  for (const std::vector<uint8_t>& start : std::vector<std::vector<uint8_t>>{
           {'N', 'E', 'Z', 0x1A}, {'N', 'e', 'S', 0x1A}, {0, 'N', 'E', 'S'}, {'P', 'K', 3, 4}}) {
    std::vector<uint8_t> file = start;
    file.resize(16 + 16384, 0);
    // One PRG bank is claimed and its bytes are there, so the signature is the only ground for
    // refusing the file.
    file[4] = 1;
    size_t boxes = platform::Headless().Boxes.size();
    EXPECT_FALSE(nes::LoadINes(WriteFile(folder, "sig.nes", file)));
    EXPECT_EQ(platform::Headless().Boxes.size(), boxes + 1);
    EXPECT_FALSE(nes::CartridgeLoaded());
  }
}

TEST(Loader, MissingFileRaisesIoErrorWithNameAndReason) {
  TempFolder folder;
  std::string path = folder / "no_such_cartridge.nes";
  try {
    nes::LoadINes(path);
    // Reached only when the load returned without throwing; FAIL then leaves the test.
    FAIL() << "no error raised";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), path);
    // The reason is the C library's own text, which differs between systems, so it is compared
    // with strerror and not with a fixed string.
    EXPECT_EQ(e.Reason(), std::strerror(ENOENT));
  }
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_TRUE(platform::Headless().Boxes.empty());
}

TEST(Loader, FilesShorterThanAHeaderAreJudgedByWhatTheyHold) {
  TempFolder folder;
  // Missing header bytes count as zero. The three letters are enough to load, because the 0x1A
  // after them is not tested; such a file has no PRG and no CHR banks.
  struct Case {
    std::vector<uint8_t> Bytes;
    bool Loaded;
  } cases[] = {
      {{}, false},
      {{'N', 'E'}, false},
      {{'N', 'E', 'S'}, true},
      {{'N', 'E', 'S', 0x1A, 2}, true},
  };
  for (const Case& c : cases) {
    // A previous cartridge's header must not leak into the short file's.
    ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "previous.nes", Image(Header(4, 2, 0x10), 4 * 16384, 2 * 8192))));
    // The cartridge just freed had 4 PRG banks, 2 CHR banks and mapper 1, so a header byte left
    // over from it would show in the counts below.
    nes::FreeCartridge();
    bool loaded = nes::LoadINes(WriteFile(folder, "short.nes", c.Bytes));
    EXPECT_EQ(loaded, c.Loaded) << c.Bytes.size() << " bytes";
    if (!loaded) continue;
    // Byte 4 exists only in the five-byte row, where it claims 2 banks: the block is 32769 bytes
    // although the file holds no PRG byte at all.
    EXPECT_EQ(nes::PrgCount, c.Bytes.size() > 4 ? c.Bytes[4] : 0);
    EXPECT_EQ(nes::ChrCount, 0);
    EXPECT_EQ(nes::MapperNumber, 0);
    EXPECT_EQ(nes::PrgRomSize, nes::PrgCount * 16384u + 1);
    for (size_t i = 0; i < nes::PrgRomSize; ++i) ASSERT_EQ(nes::PrgRom[i], 0) << i;
    nes::FreeCartridge();
  }
}

TEST(Loader, FileShorterThanItsHeaderClaimsFillsWhatItHas) {
  TempFolder folder;
  // The header claims 32768 PRG and 8192 CHR bytes, but only 100 bytes follow it. The blocks are
  // sized by the header and the rest of them stays zero.
  std::vector<uint8_t> file = Image(Header(2, 1), 100, 0);
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "truncated.nes", file)));
  EXPECT_EQ(nes::PrgRomSize, 32769u);
  EXPECT_EQ(0, std::memcmp(nes::PrgRom, file.data() + 16, 100));
  for (size_t i = 100; i < nes::PrgRomSize; ++i) ASSERT_EQ(nes::PrgRom[i], 0) << i;
  for (size_t i = 0; i < nes::ChrRomSize; ++i) ASSERT_EQ(nes::ChrRom[i], 0) << i;
  // Truncated inside the CHR block (the blocks are freed before a load, as
  // opening a cartridge does).
  nes::FreeCartridge();
  file = Image(Header(1, 1), 16384, 10);
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "truncated_chr.nes", file)));
  EXPECT_EQ(0, std::memcmp(nes::ChrRom, file.data() + 16 + 16384, 10));
  // Offset 10 is the first byte the file lacks. The pattern would have put 10 * 3 + 0x55 = 0x73
  // there, so zero proves that nothing was read.
  EXPECT_EQ(nes::ChrRom[10], 0);
}

TEST(Loader, TrainerBytesBecomeTheStartOfPrg) {
  TempFolder folder;
  // Flag 0x04 announces a 512-byte trainer in front of PRG. The loader does not skip it, so the
  // blocks are filled from byte 16 on as usual.
  std::vector<uint8_t> file = Header(1, 1, 0x04);
  for (int i = 0; i < 512; ++i) file.push_back(0xEE);
  // With an empty header, Image returns the two blocks alone, so offsets into rest are offsets
  // into PRG and then CHR.
  std::vector<uint8_t> rest = Image({}, 16384, 8192);
  file.insert(file.end(), rest.begin(), rest.end());
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "trainer.nes", file)));
  EXPECT_EQ(nes::PrgRom[0], 0xEE);
  EXPECT_EQ(nes::PrgRom[511], 0xEE);
  EXPECT_EQ(0, std::memcmp(nes::PrgRom + 512, rest.data(), 16384 - 512));
  // Everything after is shifted by 512: CHR begins with the last PRG bytes
  // and its own last 512 bytes are missing from the file.
  EXPECT_EQ(0, std::memcmp(nes::ChrRom, rest.data() + 16384 - 512, 8192));
  EXPECT_EQ(nes::ChrRomSize, 8193u);
}

TEST(Loader, LargestHeaderLoadsAndStarts) {
  TempFolder folder;
  // 255 is the most a count byte can hold: 4177920 bytes of PRG and 2088960 of CHR.
  std::vector<uint8_t> file = Image(Header(255, 255), 255 * 16384u, 255 * 8192u);
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "largest.nes", file)));
  EXPECT_EQ(nes::PrgRomSize, 255 * 16384u + 1);
  EXPECT_EQ(nes::ChrRomSize, 255 * 8192u + 1);
  // The last image byte sits at the block size minus 2, since the block has one extra byte at its
  // end.
  EXPECT_EQ(nes::PrgRom[255 * 16384 - 1], file[16 + 255 * 16384 - 1]);
  EXPECT_EQ(nes::ChrRom[255 * 8192 - 1], file.back());
  ASSERT_TRUE(nes::StartCartridge());
  // The last bank is seen at $C000-$FFFF.
  EXPECT_EQ(nes::CpuRead(0xC000), file[16 + 254 * 16384]);
  EXPECT_EQ(nes::CpuRead(0xFFFF), file[16 + 255 * 16384 - 1]);
  EXPECT_EQ(nes::CpuRead(0x8000), file[16]);
}

TEST(Loader, LargestHeaderWithoutDataIsReadTolerantly) {
  TempFolder folder;
  ASSERT_TRUE(nes::LoadINes(WriteFile(folder, "largest_empty.nes", Header(255, 255))));
  // The index equals the image size and is still inside the block, being that extra byte.
  EXPECT_EQ(nes::PrgRom[255 * 16384], 0);
  EXPECT_EQ(nes::ChrRom[255 * 8192], 0);
  ASSERT_TRUE(nes::StartCartridge());
  // $FFFC is the low byte of the 6502 reset vector, so the cartridge starts even though its vector
  // reads as zero.
  EXPECT_EQ(nes::CpuRead(0xFFFC), 0);
}

TEST(Loader, CartridgeWithoutPrgIsLoadedButNotStarted) {
  TempFolder folder;
  std::string path = WriteFile(folder, "noprg.nes", Image(Header(0, 1), 0, 8192));
  // The load itself succeeds and the refusal comes from the start, which is why the cartridge
  // counts as loaded but not ready.
  EXPECT_FALSE(nes::PrepareCartridge(path));
  EXPECT_TRUE(nes::CartridgeLoaded());
  EXPECT_FALSE(nes::CartridgeReady());
  EXPECT_EQ(nes::PrgRomSize, 1u);
  EXPECT_EQ(nes::Running, 0);
}

TEST(Loader, ReplacingACartridgeFreesTheOldBlocks) {
  TempFolder folder;
  // Unlike the tests that call LoadINes twice, this one frees nothing by hand. The second
  // cartridge is smaller in both blocks, so a size kept from the first (32769 and 16385) would
  // show.
  ASSERT_TRUE(nes::PrepareCartridge(WriteFile(folder, "first.nes", Image(Header(2, 2), 32768, 16384))));
  ASSERT_TRUE(nes::PrepareCartridge(WriteFile(folder, "second.nes", Image(Header(1, 0), 16384, 0))));
  EXPECT_EQ(nes::PrgRomSize, 16385u);
  EXPECT_EQ(nes::ChrRomSize, 1u);
  EXPECT_EQ(nes::RomFileName, platform::FileNamePart(folder / "second.nes"));
}
