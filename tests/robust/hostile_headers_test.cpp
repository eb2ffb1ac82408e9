// Cartridge files with every mapper number and hostile bank counts, shorter
// and longer than their headers declare, with a trainer, or with a header
// cut short. None may crash or reach outside the ROM images (the sanitizer
// build checks that); each must be started, left loaded but stopped, or
// refused, as the loader and the cartridge start-up decide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"
#include "runner.h"
#include "temp_folder.h"

namespace {

using farsk_test::ReadBytes;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;

constexpr uint64_t Frames = 3;
constexpr size_t Prg16K = 16384;
constexpr size_t Chr8K = 8192;

// The boards a cartridge can be started with: those of the board table
// (whose numbers the mapper tests check).
bool Supported(int mapper) { return nes_mmc::MapperSupported(mapper); }

using Outcome = nes::CartridgeStart::Outcome;

// The last 8 KB of the bank-stress cartridge: its program, which survives
// any bank switch when every 8 KB bank is a copy of it.
const std::vector<uint8_t>& StressBank() {
  static const std::vector<uint8_t> bank = [] {
    std::vector<uint8_t> rom = ReadBytes(std::string(FARSK_CART_DIR) + "/bank_stress.nes");
    if (rom.size() < 16 + Prg16K) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(rom.begin() + 16 + 8192, rom.begin() + 16 + Prg16K);
  }();
  return bank;
}

uint8_t ChrPattern(size_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 10) + 1); }

struct Image {
  std::vector<uint8_t> Bytes;
  size_t PrgInFile = 0;  // PRG bytes the file holds after the header (and trainer)
  size_t ChrInFile = 0;
};

// A header for `mapper` with these counts and flag bits (low nibble of byte
// 6), followed by at most two banks of each kind: counts of 255 leave the
// file far shorter than declared.
Image Build(int mapper, int prg, int chr, uint8_t flags, size_t trainer = 0, size_t extra = 0) {
  Image image;
  std::vector<uint8_t>& b = image.Bytes;
  b = {'N', 'E', 'S', 0x1A, static_cast<uint8_t>(prg), static_cast<uint8_t>(chr),
       static_cast<uint8_t>(((mapper & 0x0F) << 4) | (flags & 0x0F)), static_cast<uint8_t>(mapper & 0xF0),
       0, 0, 0, 0, 0, 0, 0, 0};
  b.insert(b.end(), trainer, 0xEA);
  image.PrgInFile = static_cast<size_t>(std::min(prg, 2)) * Prg16K;
  for (size_t i = 0; i < image.PrgInFile / 8192; ++i) b.insert(b.end(), StressBank().begin(), StressBank().end());
  image.ChrInFile = static_cast<size_t>(std::min(chr, 2)) * Chr8K;
  for (size_t i = 0; i < image.ChrInFile; ++i) b.push_back(ChrPattern(i));
  for (size_t i = 0; i < extra; ++i) b.push_back(static_cast<uint8_t>(0x5A ^ i));
  return image;
}

class HostileHeaders : public ::testing::Test {
 protected:
  void SetUp() override {
    farsk_tools::StartHeadless();
    ASSERT_EQ(StressBank().size(), 8192u) << "the bank-stress cartridge was not built";
  }
  void TearDown() override { nes::CloseCartridge(); }

  platform::HeadlessBackend& Backend() { return static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()); }

  // Writes the file, runs it for a few frames through the runner and checks
  // that it was started, or loaded and left stopped, as expected.
  void Expect(const std::vector<uint8_t>& bytes, bool started, const std::string& what) {
    SCOPED_TRACE(what);
    std::string rom = folder / "Hostile.nes";
    WriteBytes(rom, bytes);
    std::filesystem::remove(folder / "Hostile.sav");
    uint64_t before = nes_ppu::FrameNumber;
    farsk_tools::RunOptions options;
    options.Rom = rom;
    options.Frames = Frames;
    farsk_tools::RunResult result = farsk_tools::Run(options);
    EXPECT_EQ(nes::Running, 0);
    EXPECT_TRUE(nes::CartridgeLoaded());
    if (started) {
      EXPECT_EQ(result.ExitCode, 0) << result.Error;
      EXPECT_EQ(result.Frames, Frames);
      EXPECT_TRUE(nes::CartridgeReady());
    } else {
      EXPECT_EQ(result.ExitCode, 2);
      EXPECT_FALSE(nes::CartridgeReady());
      EXPECT_EQ(nes_ppu::FrameNumber, before) << "a cartridge that was not started ran";
    }
    nes::CloseCartridge();
  }

  TempFolder folder;
};

struct Counts {
  int Prg;
  int Chr;
};

class EveryMapper : public HostileHeaders, public ::testing::WithParamInterface<Counts> {};

// All 256 mapper numbers with the PRG and CHR counts of the parameter (each
// of 0, 1, 2 and 255). Mirroring, battery and four-screen bits vary from
// case to case. A supported board with PRG-ROM starts and runs; any other
// cartridge is loaded and left stopped.
TEST_P(EveryMapper, StartsOrStaysStopped) {
  const int prg = GetParam().Prg;
  const int chr = GetParam().Chr;
  for (int mapper = 0; mapper < 256; ++mapper) {
    uint8_t flags = static_cast<uint8_t>((mapper + prg + chr) & 0x0B);
    bool started = Supported(mapper) && prg > 0;
    Expect(Build(mapper, prg, chr, flags).Bytes, started, "mapper " + std::to_string(mapper) + ", flags " + std::to_string(flags));
    if (HasFailure()) return;
  }
}

std::vector<Counts> AllCounts() {
  std::vector<Counts> all;
  for (int prg : {0, 1, 2, 255})
    for (int chr : {0, 1, 2, 255}) all.push_back({prg, chr});
  return all;
}

INSTANTIATE_TEST_SUITE_P(BankCounts, EveryMapper, ::testing::ValuesIn(AllCounts()),
                         [](const ::testing::TestParamInfo<Counts>& info) {
                           return "Prg" + std::to_string(info.param.Prg) + "Chr" + std::to_string(info.param.Chr);
                         });

// The images are filled from the file in order, PRG first: what the file
// holds lands in them, and where it ends the rest stays zero (with 255 PRG
// banks declared, the file's CHR bytes are read as PRG).
TEST_F(HostileHeaders, AShortFileFillsTheImagesAsFarAsItGoes) {
  for (const Counts& counts : AllCounts()) {
    const int prg = counts.Prg;
    const int chr = counts.Chr;
    SCOPED_TRACE("PRG " + std::to_string(prg) + ", CHR " + std::to_string(chr));
    Image image = Build(0, prg, chr, 0);
    const std::vector<uint8_t> body(image.Bytes.begin() + 16, image.Bytes.end());
    const size_t prgBytes = static_cast<size_t>(prg) * Prg16K;
    const size_t chrBytes = static_cast<size_t>(chr) * Chr8K;
    auto inFile = [&](size_t at) -> uint8_t { return at < body.size() ? body[at] : 0; };
    std::string rom = folder / "Short.nes";
    WriteBytes(rom, image.Bytes);
    ASSERT_EQ(nes::PrepareCartridge(rom).Result, prg > 0 ? Outcome::Started : Outcome::NoPrgRom);
    ASSERT_EQ(nes::PrgRomSize, prgBytes + 1);
    ASSERT_EQ(nes::ChrRomSize, chrBytes + 1);
    for (size_t at : {size_t{0}, size_t{8191}, body.size() / 2, body.size() - 1, body.size(), prgBytes - 1}) {
      if (at < prgBytes) {
        EXPECT_EQ(nes::PrgRom[at], inFile(at)) << "PRG offset " << at;
      }
    }
    EXPECT_EQ(nes::PrgRom[prgBytes], 0) << "the spare PRG byte";
    for (size_t at : {size_t{0}, size_t{1}, size_t{8191}, body.size() - prgBytes, chrBytes - 1}) {
      if (at < chrBytes) {
        EXPECT_EQ(nes::ChrRom[at], inFile(prgBytes + at)) << "CHR offset " << at;
      }
    }
    EXPECT_EQ(nes::ChrRom[chrBytes], 0) << "the spare CHR byte";
    nes::CloseCartridge();
  }
}

// The program of a started board really runs: it counts its passes over the
// mapper registers, whatever banks its own writes select.
TEST_F(HostileHeaders, TheStressProgramRunsOnEverySupportedBoard) {
  for (const nes_mmc::Board& board : nes_mmc::Boards) {
    for (int chr : {0, 1, 255}) {
      SCOPED_TRACE(std::string(board.Name) + ", CHR " + std::to_string(chr));
      std::string rom = folder / "Stress.nes";
      WriteBytes(rom, Build(board.Number, 2, chr, 0).Bytes);
      farsk_tools::RunOptions options;
      options.Rom = rom;
      options.Frames = 6;
      ASSERT_EQ(farsk_tools::Run(options).ExitCode, 0);
      EXPECT_GE(nes::WorkRam[0x10], 2) << "passes over the mapper registers";
      nes::CloseCartridge();
    }
  }
}

TEST_F(HostileHeaders, BytesBeyondTheDeclaredSizesAreIgnored) {
  Image image = Build(1, 1, 1, 0, 0, 5000);
  Expect(image.Bytes, true, "5000 extra bytes");
  ASSERT_TRUE(nes::PrepareCartridge(folder / "Hostile.nes"));
  EXPECT_EQ(nes::PrgRomSize, Prg16K + 1);
  EXPECT_EQ(nes::ChrRomSize, Chr8K + 1);
  EXPECT_EQ(nes::ChrRom[Chr8K - 1], ChrPattern(Chr8K - 1));
  EXPECT_EQ(nes::ChrRom[Chr8K], 0) << "the spare byte holds file data";
}

// The trainer is not skipped: its 512 bytes become the start of PRG-ROM and
// everything after them moves along, the last 512 CHR bytes falling off.
TEST_F(HostileHeaders, ATrainerShiftsTheImagesAndTheCartridgeStillStartsOrStaysStopped) {
  for (int mapper : {0, 1, 4, 7, 34, 12, 255}) {
    for (int prg : {1, 2, 255}) {
      Image image = Build(mapper, prg, 1, 0x04, 512);
      std::string what = "trainer, mapper " + std::to_string(mapper) + ", PRG " + std::to_string(prg);
      Expect(image.Bytes, Supported(mapper), what);
      ASSERT_EQ(nes::PrepareCartridge(folder / "Hostile.nes").Result,
                Supported(mapper) ? Outcome::Started : Outcome::UnsupportedMapper)
          << what;
      EXPECT_EQ(nes::PrgRom[0], 0xEA) << what;
      EXPECT_EQ(nes::PrgRom[511], 0xEA) << what;
      EXPECT_EQ(nes::PrgRom[512], StressBank()[0]) << what;
      if (prg < 255) {
        size_t prgBytes = static_cast<size_t>(prg) * Prg16K;
        EXPECT_EQ(nes::ChrRom[0], StressBank()[(prgBytes - 512) % 8192]) << what;
        EXPECT_EQ(nes::ChrRom[512], ChrPattern(0)) << what;
      }
      nes::CloseCartridge();
    }
  }
}

// A file shorter than its 16-byte header reads the missing bytes as zero:
// without the whole signature it is refused, without the PRG count it has
// no PRG-ROM and is not started, and with it mapper 0 starts.
TEST_F(HostileHeaders, AHeaderCutShortIsRefusedOrReadWithZeroCounts) {
  const std::vector<uint8_t> header = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t length = 0; length < 16; ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string rom = folder / "Cut.nes";
    WriteBytes(rom, std::vector<uint8_t>(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(length)));
    size_t boxes = Backend().Boxes.size();
    farsk_tools::RunOptions options;
    options.Rom = rom;
    options.Frames = Frames;
    farsk_tools::RunResult result = farsk_tools::Run(options);
    if (length < 3) {
      EXPECT_EQ(result.ExitCode, 2);
      EXPECT_FALSE(nes::CartridgeLoaded());
      ASSERT_EQ(Backend().Boxes.size(), boxes + 1);
      EXPECT_EQ(Backend().Boxes.back().Text, "Unknown file format");
      EXPECT_EQ(Backend().Boxes.back().Caption, "Error");
    } else {
      EXPECT_EQ(Backend().Boxes.size(), boxes) << "a box for a file that has the signature";
      EXPECT_TRUE(nes::CartridgeLoaded());
      EXPECT_EQ(nes::PrgCount, length > 4 ? 1 : 0);
      EXPECT_EQ(nes::ChrCount, length > 5 ? 1 : 0);
      EXPECT_EQ(result.ExitCode, length > 4 ? 0 : 2) << result.Error;
      EXPECT_EQ(result.Frames, length > 4 ? Frames : 0);
    }
    nes::CloseCartridge();
  }
}

}  // namespace
