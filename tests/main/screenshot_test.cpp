/*
 * Checks where screenshots go, what their files are called and which bytes they hold. The fixture
 * points the program folder at a temporary one and the global frame buffer at a frame of its own,
 * so a test draws into that frame, calls TakeScreenshot and reads the result back from disk. The
 * folder has to be made with MakeSnapshotFolder first, because taking a shot does not create it.
 * The remaining tests put something in the way (a missing folder, links, a full disk) and expect
 * that nothing stray is written and nothing is thrown.
 */
#include "main/screenshot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "file_state.h"
#include "main/front.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "fixtures/picture_files.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"

namespace {

using farsk_test::FileNames;
using farsk_test::TempFolder;

// Gives each test an empty program folder, a frame and a cartridge name. Snapshots() has no slash
// at its end, unlike front::SnapshotFolder(), so tests add one before a file name.
class Screenshots : public ::testing::Test {
 protected:
  void SetUp() override {
    front::SetProgramFolder(program.Path());
    frame.SetSize(320, 240, 8);
    // The program reaches the picture through this global pointer, so whatever a test writes into
    // frame is what the next shot saves.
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
  // The mode of a new folder depends on the process's umask. It is pinned to 022 for this one
  // call, so that 0777 without 022 gives a known 0755, and then put back, since it is shared by
  // the whole process.
  const mode_t umask = ::umask(022);
  front::MakeSnapshotFolder();
  ::umask(umask);
  EXPECT_TRUE(front::FolderExists(Snapshots()));
  struct stat st {};
  ASSERT_EQ(::stat(Snapshots().c_str(), &st), 0);
  // The mask 07777 drops the file type bits but keeps setuid, setgid and sticky, so a stray
  // special bit fails the check too.
  EXPECT_EQ(st.st_mode & 07777, 0755u) << "a folder for everyone to look into, under the umask";
  // An existing folder is left as it is.
  farsk_test::WriteText(Snapshots() + "/keep.bmp", "x");
  // A second call must neither fail nor empty the folder: the file put there just before has to
  // survive it.
  front::MakeSnapshotFolder();
  EXPECT_EQ(FileNames(Snapshots()), std::vector<std::string>{"keep.bmp"});
  // A file of the folder's name is not a folder.
  EXPECT_FALSE(front::FolderExists(Snapshots() + "/keep.bmp"));
}

TEST_F(Screenshots, WithoutAnOverrideTheFolderIsBesideTheRunningProgram) {
  front::SetProgramFolder("");
  // On Linux /proc/self/exe is a link to the running binary, here the test program itself, so the
  // expected folder is the one the tests were built into.
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(front::SnapshotFolder(), exe.parent_path().string() + "/snapshots/");
}

TEST_F(Screenshots, TheFileIsAnEightBitBottomUpBitmapOfTheFrame) {
  for (int y = 0; y < 240; ++y) {
    // The sum wraps at 256: x = 255, y = 1 gives 258, stored as 2. Rows y and 239 - y differ by
    // three times an odd number, which is never a multiple of 256, so a picture saved upside down
    // cannot pass.
    for (int x = 0; x < 320; ++x) frame.Line(y)[x] = static_cast<uint8_t>(x + 3 * y);
  }
  // Three different ramps make swapped colour channels show up. The fourth byte is 0x99 so that
  // the check for 0 below proves it is cleared and not copied from the frame.
  for (int i = 0; i < 256; ++i) frame.Colors()[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55), 0x99};
  front::MakeSnapshotFolder();
  front::TakeScreenshot();
  const farsk_test::BitmapFile b = farsk_test::ReadBitmapFile(Snapshots() + "/Zelda_ss1.bmp");
  ASSERT_EQ(b.Error, "");
  // 14 bytes of file header, 40 of info header, 256 colours of 4 bytes and 320 * 240 pixels: 14 +
  // 40 + 1024 + 76800 = 77878. The pixels therefore start at 1078.
  EXPECT_EQ(b.Bytes, 77878u);
  EXPECT_EQ(b.FileSize, 77878u);
  EXPECT_EQ(b.Reserved, 0u);
  EXPECT_EQ(b.DataOffset, 1078u);
  EXPECT_EQ(b.InfoSize, 40u);
  EXPECT_EQ(b.Width, 320);
  EXPECT_EQ(b.Height, 240) << "rows stored bottom-up";
  EXPECT_EQ(b.Planes, 1u);
  EXPECT_EQ(b.BitsPerPixel, 8u);
  EXPECT_EQ(b.Compression, 0u);
  EXPECT_EQ(b.ImageSize, 76800u);
  EXPECT_EQ(b.XPixelsPerMetre, 0);
  EXPECT_EQ(b.YPixelsPerMetre, 0);
  EXPECT_EQ(b.ColoursUsed, 0u);
  EXPECT_EQ(b.ColoursImportant, 0u);
  ASSERT_EQ(b.Colours.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(b.Colours[i].Blue, i) << "blue " << i;
    ASSERT_EQ(b.Colours[i].Green, 255 - i) << "green " << i;
    ASSERT_EQ(b.Colours[i].Red, i ^ 0x55) << "red " << i;
    ASSERT_EQ(b.Colours[i].Reserved, 0) << "reserved " << i;
  }
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(b.Pixel(x, y), static_cast<uint8_t>(x + 3 * y)) << x << "," << y;
  }
}

TEST_F(Screenshots, EachShotTakesTheLowestFreeNumber) {
  front::MakeSnapshotFolder();
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"Zelda_ss1.bmp", "Zelda_ss2.bmp"}));
  // With number 1 free again and 2 still taken, the next two shots must get 1 and then 3. A
  // counter that only goes up would leave the gap open.
  std::filesystem::remove(Snapshots() + "/Zelda_ss1.bmp");
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"Zelda_ss1.bmp", "Zelda_ss2.bmp", "Zelda_ss3.bmp"}));
  for (const std::string& name : FileNames(Snapshots())) EXPECT_EQ(std::filesystem::file_size(Snapshots() + "/" + name), 77878u);
}

TEST_F(Screenshots, TheBaseIsTheCartridgeNameUpToItsFirstDot) {
  // Without a dot the base is empty, not the whole name: "noext" gives _ss1.bmp.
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
    // Two of the cases share the name _ss1.bmp. Were the first one's file left in place, the
    // second would get number 2 and fail.
    std::filesystem::remove(Snapshots() + "/" + shot);
  }
  nes::RomFileName = "";
  front::TakeScreenshot();
  front::TakeScreenshot();
  EXPECT_EQ(FileNames(Snapshots()), (std::vector<std::string>{"_ss1.bmp", "_ss2.bmp"}));
}

TEST_F(Screenshots, AMissingFolderWritesNothingAndReportsNothing) {
  // MakeSnapshotFolder is left out on purpose here: the shot must give up quietly instead of
  // making the folder or writing beside the program.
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
  // The target does not exist, so a test for existence that follows links would take this name for
  // free, and creating the file would then create .profile.
  std::filesystem::create_symlink(home / ".profile", Snapshots() + "/Zelda_ss1.bmp");
  std::filesystem::create_symlink(home / "notes", Snapshots() + "/Zelda_ss2.bmp");
  // The state of both links is kept from before the shot, so replacing a link with a picture would
  // be noticed as well as writing through it.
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
  // The target is a real, writable folder, so it stays empty only if the shot refuses to go
  // through the link.
  std::filesystem::create_symlink(elsewhere.Path(), Snapshots());
  EXPECT_NO_THROW(front::TakeScreenshot());
  EXPECT_EQ(FileNames(elsewhere.Path()), std::vector<std::string>{});
}

// A full disk leaves no cut-short file behind, and nothing is said.
TEST_F(Screenshots, AFullDiskLeavesNoFile) {
  farsk_test::FaultFolder disk(256);
  if (!disk.Mounted()) GTEST_SKIP() << "no full disk can be made: " << disk.WhyNotMounted();
  front::SetProgramFolder(disk.Path());
  // The folder is made while there is still room. On a disk already full the shot might fail for
  // want of a folder, and the test would say nothing about a file cut short.
  front::MakeSnapshotFolder();
  ASSERT_TRUE(disk.Fill("filler"));
  EXPECT_NO_THROW(front::TakeScreenshot());
  EXPECT_EQ(FileNames(disk / "snapshots"), std::vector<std::string>{});
}

}  // namespace
