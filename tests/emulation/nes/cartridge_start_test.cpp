// What PrepareCartridge answers: started, or why not (not an iNES file, no
// PRG-ROM, an unsupported mapper), with the mapper number of the cartridge
// it was asked to start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "platform/headless/headless_backend.h"
#include "temp_folder.h"

namespace {

using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using Outcome = nes::CartridgeStart::Outcome;

// A header and its PRG and 8 KB of CHR, every byte $EA.
std::vector<uint8_t> Cartridge(uint8_t prg, uint8_t flags6, uint8_t flags7 = 0, const char* signature = "NES") {
  // One PRG bank gives 16 + 16384 + 8192 = 24592 bytes; with prg 0 the file is just the header and
  // the CHR block.
  std::vector<uint8_t> file(16 + prg * 16384u + 8192u, 0xEA);
  // The eight bytes not listed here are zero. Byte 8 has to be, or the loader would leave flags7
  // out of the mapper number.
  const uint8_t header[16] = {static_cast<uint8_t>(signature[0]), static_cast<uint8_t>(signature[1]),
                              static_cast<uint8_t>(signature[2]), 0x1A, prg, 1, flags6, flags7};
  std::copy(header, header + 16, file.begin());
  return file;
}

struct StartCase {
  std::string Name;
  std::vector<uint8_t> File;
  Outcome Result;
  int Mapper;
  std::string Reason;
};

// gtest prints a failing parameter through this overload, so a failure shows the row's name and
// not its thousands of file bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }

class CartridgeStart : public ::testing::TestWithParam<StartCase> {
 protected:
  void SetUp() override { platform::SetBackend(nullptr); }
  // Runs after a failed assertion too, so the next row does not begin with this row's cartridge
  // loaded.
  void TearDown() override { nes::CloseCartridge(); }
  TempFolder folder;
};

TEST_P(CartridgeStart, SaysWhetherAndWhyNot) {
  const StartCase& c = GetParam();
  const std::string path = folder / "Game.nes";
  WriteBytes(path, c.File);
  const size_t boxes = platform::Headless().Boxes.size();
  nes::Running = 0;

  const nes::CartridgeStart start = nes::PrepareCartridge(path);
  EXPECT_EQ(start.Result, c.Result);
  EXPECT_EQ(static_cast<bool>(start), c.Result == Outcome::Started);
  EXPECT_EQ(start.Reason(), c.Reason);
  // A file refused by its signature is not asked for its mapper, so the 0 in such a row is a
  // filler.
  if (c.Result != Outcome::NotINes) {
    EXPECT_EQ(start.Mapper, c.Mapper);
  }

  // Refusal has two depths: a file that is not iNES leaves nothing loaded, while one without
  // PRG-ROM or with an unsupported mapper stays loaded but is not ready.
  EXPECT_EQ(nes::CartridgeLoaded(), c.Result != Outcome::NotINes);
  EXPECT_EQ(nes::CartridgeReady(), c.Result == Outcome::Started);
  EXPECT_EQ(nes::Running, 0) << "preparing runs nothing";
  EXPECT_EQ(platform::Headless().Boxes.size(), boxes + (c.Result == Outcome::NotINes ? 1 : 0))
      << "only a file that is not iNES gets the loader's box";
}

// The mapper number takes its low half from the high nibble of flags6 and its high half from that
// of flags7: 0x20 and 0x20 give 2 + 32 = 34, and 0xD0 alone gives 13. Bit 0 of 0x41 is the
// mirroring flag and leaves the number at 4.
INSTANTIATE_TEST_SUITE_P(
    Cartridges, CartridgeStart,
    ::testing::Values(StartCase{"Mapper0", Cartridge(1, 0x00), Outcome::Started, 0, ""},
                      StartCase{"Mmc3", Cartridge(2, 0x41), Outcome::Started, 4, ""},
                      StartCase{"Mapper34", Cartridge(1, 0x20, 0x20), Outcome::Started, 34, ""},
                      StartCase{"LowerCaseSignature", Cartridge(1, 0x00, 0, "nes"), Outcome::NotINes, 0,
                                "Unknown file format (not an iNES cartridge)"},
                      StartCase{"NoPrgRom", Cartridge(0, 0x00), Outcome::NoPrgRom, 0,
                                "the cartridge has no PRG-ROM and cannot be started"},
                      StartCase{"Mapper13", Cartridge(1, 0xD0), Outcome::UnsupportedMapper, 13,
                                "mapper 13 is not supported"},
                      StartCase{"Mapper255", Cartridge(1, 0xF0, 0xF0), Outcome::UnsupportedMapper, 255,
                                "mapper 255 is not supported"},
                      // Without a reset vector nothing could run, whatever the board.
                      StartCase{"NoPrgRomOfAnUnsupportedMapper", Cartridge(0, 0xD0), Outcome::NoPrgRom, 13,
                                "the cartridge has no PRG-ROM and cannot be started"}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.Name; });

// The answer is the cartridge's own: what is loaded afterwards does not
// change why it did not start.
TEST(CartridgeStartReason, StaysWithItsCartridge) {
  TempFolder folder;
  platform::SetBackend(nullptr);
  WriteBytes(folder / "Unsupported.nes", Cartridge(1, 0xD0));
  WriteBytes(folder / "Plain.nes", Cartridge(1, 0x00));
  const nes::CartridgeStart refused = nes::PrepareCartridge(folder / "Unsupported.nes");
  // This load takes the place of the refused cartridge in the global state, so the checks on
  // refused pass only if it carries its own outcome and mapper number.
  ASSERT_TRUE(nes::PrepareCartridge(folder / "Plain.nes"));
  EXPECT_EQ(refused.Result, Outcome::UnsupportedMapper);
  EXPECT_EQ(refused.Reason(), "mapper 13 is not supported");
  nes::CloseCartridge();
}

}  // namespace
