#include "main/screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "file_state.h"
#include "main/front.h"
#include "nes/machine.h"
#include "nes_ppu/frame_buffer.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"

namespace {

using farsk_test::FileNames;
using farsk_test::ReadBytes;
using farsk_test::TempFolder;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    front::SetProgramFolder(program.Path());
    frame.SetSize(320, 240, 8);
    nes_ppu::FrameBuffer = &frame;
    nes::RomFileName = "Zelda.nes";
  }
  std::string Snapshots() const { return program / "snapshots"; }
  TempFolder program;
  platform::FastDib frame;
};

TEST_F(Screenshots, TheFolderIsMadeBesideTheProgramWhenMissing) {
  EXPECT_EQ(front::SnapshotFolder(), program / "snapshots/");
  EXPECT_FALSE(front::FolderExists(Snapshots()));
  front::MakeSnapshotFolder();
  EXPECT_TRUE(front::FolderExists(Snapshots()));
  // An existing folder is left as it is.
  farsk_test::WriteText(Snapshots() + "/keep.bmp", "x");
  front::MakeSnapshotFolder();
  EXPECT_EQ(FileNames(Snapshots()), std::vector<std::string>{"keep.bmp"});
  // A file of the folder's name is not a folder.
  EXPECT_FALSE(front::FolderExists(Snapshots() + "/keep.bmp"));
}

TEST_F(Screenshots, WithoutAnOverrideTheFolderIsBesideTheRunningProgram) {
  front::SetProgramFolder("");
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(front::SnapshotFolder(), exe.parent_path().string() + "/snapshots/");
}

TEST_F(Screenshots, TheFileIsAnEightBitBottomUpBitmapOfTheFrame) {
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) frame.Line(y)[x] = static_cast<uint8_t>(x + 3 * y);
  }
  for (int i = 0; i < 256; ++i) frame.Colors()[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55), 0x99};
  front::MakeSnapshotFolder();
  front::TakeScreenshot();
  std::vector<uint8_t> b = ReadBytes(Snapshots() + "/Zelda_ss1.bmp");
  ASSERT_EQ(b.size(), 77878u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 2), 77878u);
  EXPECT_EQ(Le32(b, 6), 0u);
  EXPECT_EQ(Le32(b, 10), 1078u);
  EXPECT_EQ(Le32(b, 14), 40u);
  EXPECT_EQ(Le32(b, 18), 320u);
  EXPECT_EQ(Le32(b, 22), 240u);
  EXPECT_EQ(Le16(b, 26), 1u);
  EXPECT_EQ(Le16(b, 28), 8u);
  EXPECT_EQ(Le32(b, 30), 0u);
  EXPECT_EQ(Le32(b, 34), 76800u);
  for (size_t at = 38; at < 54; ++at) EXPECT_EQ(b[at], 0) << at;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* q = &b[54 + 4 * i];
    ASSERT_EQ(q[0], i) << "blue " << i;
    ASSERT_EQ(q[1], 255 - i) << "green " << i;
    ASSERT_EQ(q[2], i ^ 0x55) << "red " << i;
    ASSERT_EQ(q[3], 0) << "reserved " << i;
  }
  for (int row = 0; row < 240; ++row) {
    int y = 239 - row;  // bottom row first
    for (int x = 0; x < 320; ++x) ASSERT_EQ(b[1078 + row * 320 + x], static_cast<uint8_t>(x + 3 * y)) << x << "," << y;
  }
}

TEST_F(Screenshots, EachShotTakesTheLowestFreeNumber) {
  front::MakeSnapshotFolder();
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"Zelda_ss1.bmp", "Zelda_ss2.bmp"}));
  std::filesystem::remove(Snapshots() + "/Zelda_ss1.bmp");
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"Zelda_ss1.bmp", "Zelda_ss2.bmp", "Zelda_ss3.bmp"}));
  for (const std::string& name : FileNames(Snapshots())) EXPECT_EQ(std::filesystem::file_size(Snapshots() + "/" + name), 77878u);
}

TEST_F(Screenshots, TheBaseIsTheCartridgeNameUpToItsFirstDot) {
  const std::pair<const char*, const char*> cases[] = {
      {"Super Mario Bros. (E).nes", "Super Mario Bros_ss1.bmp"},
      {"a.b.nes", "a_ss1.bmp"},
      {"noext", "_ss1.bmp"},
      {"", "_ss1.bmp"},  // no cartridge loaded yet
  };
  front::MakeSnapshotFolder();
  for (const auto& [rom, shot] : cases) {
    nes::RomFileName = rom;
    front::TakeScreenshot();
    EXPECT_TRUE(platform::FileExists(Snapshots() + "/" + shot)) << rom;
    std::filesystem::remove(Snapshots() + "/" + shot);
  }
  nes::RomFileName = "";
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"_ss1.bmp", "_ss2.bmp"}));
}

TEST_F(Screenshots, AMissingFolderWritesNothingAndReportsNothing) {
  EXPECT_NO_THROW(front::TakeScreenshot());
  EXPECT_FALSE(std::filesystem::exists(Snapshots()));
  EXPECT_EQ(FileNames(program.Path()), std::vector<std::string>{});
}


// Names in the snapshot folder taken by links (planted there, one to a file
// of the user, one to nothing: F5 once created ~/.profile through such a
// link) are passed over: the screenshot gets the next free name, and
// nothing is written through a link.
TEST_F(Screenshots, ANameTakenByALinkIsPassedOverAndNothingIsWrittenThroughIt) {
  front::MakeSnapshotFolder();
  TempFolder home;
  farsk_test::WriteText(home / "notes", "the user's own\n");
  std::filesystem::create_symlink(home / ".profile", Snapshots() + "/Zelda_ss1.bmp");
  std::filesystem::create_symlink(home / "notes", Snapshots() + "/Zelda_ss2.bmp");
  const auto ss1 = farsk_test::StateOf(Snapshots() + "/Zelda_ss1.bmp");
  const auto ss2 = farsk_test::StateOf(Snapshots() + "/Zelda_ss2.bmp");
  front::TakeScreenshot();
  EXPECT_EQ(farsk_test::StateOf(Snapshots() + "/Zelda_ss1.bmp"), ss1);
  EXPECT_EQ(farsk_test::StateOf(Snapshots() + "/Zelda_ss2.bmp"), ss2);
  EXPECT_FALSE(std::filesystem::exists(home / ".profile"));
  EXPECT_EQ(farsk_test::ReadText(home / "notes"), "the user's own\n");
  const auto shot = farsk_test::StateOf(Snapshots() + "/Zelda_ss3.bmp");
  EXPECT_EQ(shot.Kind, "file");
  EXPECT_EQ(shot.Bytes.size(), 77878u);
}

// A link in the snapshot folder's place would send screenshots elsewhere:
// nothing is written there, and the plain program says nothing.
TEST_F(Screenshots, ALinkInTheFoldersPlaceIsNotWrittenThrough) {
  TempFolder elsewhere;
  std::filesystem::create_symlink(elsewhere.Path(), Snapshots());
  EXPECT_NO_THROW(front::TakeScreenshot());
  EXPECT_EQ(FileNames(elsewhere.Path()), std::vector<std::string>{});
}

// A full disk leaves no cut-short file behind, and nothing is said.
TEST_F(Screenshots, AFullDiskLeavesNoFile) {
  farsk_test::FaultFolder disk(256);
  if (!disk.Mounted()) GTEST_SKIP() << "no full disk can be made: " << disk.WhyNotMounted();
  front::SetProgramFolder(disk.Path());
  front::MakeSnapshotFolder();
  ASSERT_TRUE(disk.Fill("filler"));
  EXPECT_NO_THROW(front::TakeScreenshot());
  EXPECT_EQ(FileNames(disk / "snapshots"), std::vector<std::string>{});
}

}  // namespace
