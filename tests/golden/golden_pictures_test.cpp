// Golden pictures: every cartridge of the shared ROM folder and of ours,
// run through farsk-run for each frame count of tests/golden/pictures.txt
// with the table's presses, must leave the screenshot and the MIDI file
// whose checksums the table holds. A change to the picture or the sound of
// any cartridge shows here without a second build to compare against; when
// the change is meant, tools/refresh_golden.sh writes the table again and
// its diff names the cartridges that changed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/shared_roms.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string Refresh = "tools/refresh_golden.sh";

// The CRC-32 that POSIX cksum prints: polynomial $04C11DB7, most significant
// bit first, the length appended (least significant byte first, no more bytes
// than it needs), the result complemented.
uint32_t Cksum(const std::vector<uint8_t>& data) {
  uint32_t crc = 0;
  auto step = [&crc](uint8_t byte) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  };
  for (uint8_t byte : data) step(byte);
  for (uint64_t n = data.size(); n != 0; n >>= 8) step(static_cast<uint8_t>(n));
  return ~crc;
}

std::string Hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

struct Row {
  uint64_t Frames;
  int Exit;
  std::string Picture, Midi;  // "-" when the run leaves no file
};

struct Table {
  std::string Error;  // empty when read
  std::vector<std::string> Presses;
  std::map<std::string, std::vector<Row>> Rows;  // by cartridge name
};

const Table& Golden() {
  static const Table table = [] {
    Table t;
    const std::string text = farsk_test::ReadText(FARSK_GOLDEN_TABLE);
    if (text.empty()) {
      t.Error = std::string(FARSK_GOLDEN_TABLE) + " is missing or empty: run " + Refresh;
      return t;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string first;
      fields >> first;
      if (first == "presses") {
        for (std::string p; fields >> p;) t.Presses.push_back(p);
      } else if (first.rfind("shared/", 0) == 0 || first.rfind("ours/", 0) == 0) {
        Row row{};
        if (!(fields >> row.Frames >> row.Exit >> row.Picture >> row.Midi)) t.Error = "a malformed line: " + line;
        t.Rows[first].push_back(row);
      }
    }
    return t;
  }();
  return table;
}

// The cartridges as the table names them: "shared/" + the path below the
// shared folder, "ours/" + the file name of one we build.
std::vector<std::string> SharedCartridges() {
  std::vector<std::string> names;
  for (const std::string& rom : fixture::SharedRoms()) names.push_back("shared/" + rom);
  return names;
}

std::vector<std::string> OurCartridges() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FARSK_CART_DIR)) {
    if (entry.path().extension() == ".nes") names.push_back("ours/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string PathOf(const std::string& name) {
  if (name.rfind("shared/", 0) == 0) return std::string(FARSK_SHARED_ROMS) + "/" + name.substr(7);
  return std::string(FARSK_CART_DIR) + "/" + name.substr(5);
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// What one run leaves, as the table writes it. Each run starts from a fresh
// copy of the cartridge in a folder of its own, as the script's runs do.
Row RunOnce(const std::string& rom, uint64_t frames) {
  const farsk_test::TempFolder folder;
  fs::copy_file(rom, folder / "cartridge.nes");
  std::string command = std::string("'") + FARSK_RUN + "' '" + (folder / "cartridge.nes") + "' --frames " +
                        std::to_string(frames);
  for (const std::string& p : Golden().Presses) command += " --press " + p;
  command += " --screenshot '" + (folder / "shot.bmp") + "' --midi '" + (folder / "music.mid") + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  Row row{frames, WIFEXITED(status) ? WEXITSTATUS(status) : -1, "-", "-"};
  if (fs::exists(folder / "shot.bmp") && fs::exists(folder / "music.mid")) {
    row.Picture = Hex8(Cksum(farsk_test::ReadBytes(folder / "shot.bmp")));
    row.Midi = Hex8(Cksum(farsk_test::ReadBytes(folder / "music.mid")));
  }
  return row;
}

void ExpectAsInTheTable(const std::string& name) {
  ASSERT_EQ(Golden().Error, "");
  auto found = Golden().Rows.find(name);
  ASSERT_NE(found, Golden().Rows.end()) << name << " has no line in " << FARSK_GOLDEN_TABLE << ": run " << Refresh
                                        << " and look at the diff";
  for (const Row& want : found->second) {
    SCOPED_TRACE(name + " after " + std::to_string(want.Frames) + " frames");
    const Row got = RunOnce(PathOf(name), want.Frames);
    EXPECT_EQ(got.Exit, want.Exit) << "farsk-run's exit code";
    EXPECT_EQ(got.Picture, want.Picture) << "the screenshot differs from the golden one (" << Refresh
                                         << " refreshes the table when the change is meant)";
    EXPECT_EQ(got.Midi, want.Midi) << "the MIDI file differs from the golden one (" << Refresh
                                   << " refreshes the table when the change is meant)";
  }
}

TEST(GoldenPictures, TheChecksumIsThatOfCksum) {
  // Values printed by POSIX cksum for these inputs.
  EXPECT_EQ(Cksum({}), 4294967295u);
  const std::string text = "123456789";
  EXPECT_EQ(Cksum(std::vector<uint8_t>(text.begin(), text.end())), 930766865u);
}

// Every line of the table names a cartridge there is, so that a removed or
// renamed cartridge leaves no line behind that nothing checks.
TEST(GoldenPictures, EveryLineNamesACartridge) {
  ASSERT_EQ(Golden().Error, "");
  ASSERT_FALSE(Golden().Presses.empty()) << "the table has no presses line";
  for (const auto& [name, rows] : Golden().Rows) {
    if (name.rfind("shared/", 0) == 0 && !fixture::SharedRomsPresent()) continue;
    EXPECT_TRUE(fs::exists(PathOf(name))) << name << " is in the table but not on disk: run " << Refresh;
    EXPECT_FALSE(rows.empty());
  }
}

TEST(GoldenPictures, TheSharedCartridgesArePresent) {
  if (!fixture::SharedRomsPresent()) GTEST_SKIP() << FARSK_SHARED_ROMS << " is absent: its golden pictures are not checked";
  EXPECT_FALSE(SharedCartridges().empty());
}

class GoldenPicture : public testing::TestWithParam<std::string> {};
TEST_P(GoldenPicture, AsInTheTable) { ExpectAsInTheTable(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Shared, GoldenPicture, testing::ValuesIn(SharedCartridges()), TestName);
INSTANTIATE_TEST_SUITE_P(Ours, GoldenPicture, testing::ValuesIn(OurCartridges()), TestName);

}  // namespace
