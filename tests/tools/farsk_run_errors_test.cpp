// farsk-run refuses what it cannot run with one line on standard error and
// a non-zero exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "file_state.h"
#include "fixtures/archive_maker.h"
#include "temp_folder.h"

namespace {

using farsk_test::TempFolder;

std::vector<uint8_t> Cartridge(uint8_t prg, uint8_t flags6, uint8_t flags7) {
  std::vector<uint8_t> file(16 + prg * 16384u + 8192u, 0xEA);
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, prg, 1, flags6, flags7, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(header, header + 16, file.begin());
  return file;
}

struct Outcome {
  int Status = -1;
  std::vector<std::string> ErrorLines;
  std::string Output;
};

// farsk-run on the cartridge for 2 frames, with its outputs caught in files
// of the folder; `prefix` goes before the command (a time limit, for
// example), `options` after the frames.
Outcome RunFarsk(const TempFolder& folder, const std::string& rom, const std::string& prefix = "",
                 const std::string& options = "") {
  std::string out = folder / "stdout.txt";
  std::string err = folder / "stderr.txt";
  std::string command =
      prefix + "\"" + FARSK_RUN + "\" \"" + rom + "\" --frames 2" + options + " > \"" + out + "\" 2> \"" + err + "\"";
  int raw = std::system(command.c_str());
  Outcome o;
  o.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream e(err);
  for (std::string line; std::getline(e, line);) o.ErrorLines.push_back(line);
  std::ifstream s(out);
  std::stringstream text;
  text << s.rdbuf();
  o.Output = text.str();
  return o;
}

struct ErrorCase {
  std::string Name;
  std::vector<uint8_t> File;  // empty name: the file is not created
  bool Create;
  std::string Expected;  // a part of the one error line
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Name; }

class FarskRunErrors : public ::testing::TestWithParam<ErrorCase> {};

}  // namespace

TEST_P(FarskRunErrors, OneLineOnStandardErrorAndANonZeroExit) {
  const ErrorCase& c = GetParam();
  TempFolder folder;
  std::string rom = folder / (c.Name + ".nes");
  if (c.Create) farsk_test::WriteBytes(rom, c.File);
  Outcome o = RunFarsk(folder, rom);
  EXPECT_NE(o.Status, 0);
  EXPECT_NE(o.Status, -1) << "farsk-run did not exit normally";
  ASSERT_EQ(o.ErrorLines.size(), 1u) << "stderr lines";
  EXPECT_NE(o.ErrorLines[0].find(rom), std::string::npos) << o.ErrorLines[0];
  EXPECT_NE(o.ErrorLines[0].find(c.Expected), std::string::npos) << o.ErrorLines[0];
  EXPECT_EQ(o.Output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FarskRunErrors,
    ::testing::Values(ErrorCase{"Missing", {}, false, "No such file or directory"},
                      ErrorCase{"NotInes", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, true,
                                "Unknown file format"},
                      ErrorCase{"Empty", {}, true, "Unknown file format"},
                      ErrorCase{"LowerCase", {'n', 'e', 's', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true,
                                "Unknown file format"},
                      ErrorCase{"Mapper13", Cartridge(1, 0xD0, 0x00), true, "mapper 13 is not supported"},
                      ErrorCase{"Mapper200", Cartridge(1, 0x80, 0xC0), true, "mapper 200 is not supported"},
                      ErrorCase{"NoPrg", Cartridge(0, 0x00, 0x00), true, "no PRG-ROM"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.Name; });

TEST(FarskRun, RunsOurCartridgeAndSaysWhatItDid) {
  TempFolder folder;
  Outcome o = RunFarsk(folder, std::string(FARSK_CART_DIR) + "/cpu_modes.nes");
  EXPECT_EQ(o.Status, 0);
  EXPECT_TRUE(o.ErrorLines.empty());
  EXPECT_NE(o.Output.find("cpu_modes.nes: mapper 0, 2 frames"), std::string::npos) << o.Output;
}

// A FIFO, a folder or a device where the cartridge or its battery file
// should be: farsk-run refuses it at once (it never waits in an open), with
// exit code 2 and one line naming the file and the reason, and leaves it as
// it was.
TEST(FarskRun, OddFilesAreRefusedAtOnceWithOneLineAndExitCodeTwo) {
  struct Case {
    const char* Name;
    const char* Rom;  // in the folder
    const char* Odd;  // the odd file, in the folder
    std::function<void(const std::string& path)> Make;
  };
  auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
  auto folder = [](const std::string& path) { std::filesystem::create_directory(path); };
  auto device = [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); };
  const Case cases[] = {
      {"a FIFO as the cartridge", "fifo.nes", "fifo.nes", fifo},
      {"a folder as the cartridge", "folder.nes", "folder.nes", folder},
      {"a device as the cartridge", "zero.nes", "zero.nes", device},
      {"a FIFO as the battery file", "Game.nes", "Game.sav", fifo},
      {"a folder as the battery file", "Game.nes", "Game.sav", folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    farsk_test::TempFolder dir;
    std::filesystem::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", dir / "Game.nes");
    c.Make(dir / c.Odd);
    farsk_test::FileState before = farsk_test::StateOf(dir / c.Odd);
    Outcome o = RunFarsk(dir, dir / c.Rom, "timeout 30 ");
    EXPECT_EQ(o.Status, 2) << "124: it waited in an open";
    EXPECT_EQ(o.ErrorLines, std::vector<std::string>{"farsk-run: " + dir / c.Odd + ": not a regular file"});
    EXPECT_EQ(o.Output, "");
    EXPECT_EQ(farsk_test::StateOf(dir / c.Odd), before);
  }
}

// An archive's cartridge runs as a plain file does: the only one at once,
// the first of several with a line on standard error that says which; a
// hostile archive is refused as a file that cannot be read is.
// The picture and the music are kept through the same whole-file write: a
// file that cannot be written gives the same line for both, with its name
// and the reason, and exit code 2.
TEST(FarskRun, APictureOrMusicFileThatCannotBeWrittenGivesItsNameAndTheReason) {
  TempFolder folder;
  const std::string cartridge = std::string(FARSK_CART_DIR) + "/cpu_modes.nes";
  const struct {
    std::string Target;
    std::string Reason;
  } cases[] = {{folder / "missing/out", "No such file or directory"}, {folder.Path(), "not a regular file"}};
  for (const auto& c : cases) {
    for (const std::string option : {"--screenshot", "--midi"}) {
      Outcome o = RunFarsk(folder, cartridge, "", " " + option + " \"" + c.Target + "\"");
      EXPECT_EQ(o.Status, 2) << option << " " << c.Target;
      EXPECT_EQ(o.ErrorLines, std::vector<std::string>{"farsk-run: " + c.Target + ": " + c.Reason}) << option;
    }
  }
}

TEST(FarskRun, RunsTheFirstCartridgeOfAnArchiveAndSaysWhichWhenThereAreSeveral) {
  using farsk_test::ArchiveKind;
  TempFolder folder;
  const std::vector<uint8_t> demo = farsk_test::ReadBytes(std::string(FARSK_CART_DIR) + "/cpu_modes.nes");
  const std::vector<uint8_t> other = farsk_test::ReadBytes(std::string(FARSK_CART_DIR) + "/battery.nes");
  farsk_test::WriteBytes(folder / "one.7z", farsk_test::MakeArchive(ArchiveKind::SevenZip, {{"Only.nes", demo}}));
  farsk_test::WriteBytes(folder / "two.zip", farsk_test::MakeArchive(ArchiveKind::Zip, {{"notes.txt", {'x'}},
                                                                                        {"roms/First.nes", demo},
                                                                                        {"Second.nes", other}}));
  farsk_test::WriteBytes(folder / "Packed.nes.gz", farsk_test::MakeArchive(ArchiveKind::Gz, {{"data", demo}}));
  farsk_test::WriteBytes(folder / "bad.zip", farsk_test::MakeArchive(ArchiveKind::Zip, {{"Only.nes", demo},
                                                                                        {"link", {}, farsk_test::ArchiveEntry::Symlink, "/"}}));

  Outcome one = RunFarsk(folder, folder / "one.7z");
  EXPECT_EQ(one.Status, 0);
  EXPECT_TRUE(one.ErrorLines.empty()) << one.ErrorLines.front();
  EXPECT_EQ(one.Output.rfind("Only.nes: mapper 0, 2 frames", 0), 0u) << one.Output;

  Outcome two = RunFarsk(folder, folder / "two.zip");
  EXPECT_EQ(two.Status, 0);
  EXPECT_EQ(two.ErrorLines,
            std::vector<std::string>{"farsk-run: " + folder / "two.zip" + " holds 2 cartridges; running the first, roms/First.nes"});
  EXPECT_EQ(two.Output.rfind("First.nes: mapper 0, 2 frames", 0), 0u) << two.Output;

  Outcome packed = RunFarsk(folder, folder / "Packed.nes.gz");
  EXPECT_EQ(packed.Status, 0);
  EXPECT_EQ(packed.Output.rfind("Packed.nes: mapper 0, 2 frames", 0), 0u) << packed.Output;
  // The same machine at the end as the plain file gives.
  farsk_test::WriteBytes(folder / "Plain.nes", demo);
  Outcome plain = RunFarsk(folder, folder / "Plain.nes");
  EXPECT_EQ(packed.Output.substr(packed.Output.find(':')), plain.Output.substr(plain.Output.find(':')));

  Outcome bad = RunFarsk(folder, folder / "bad.zip");
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.ErrorLines, std::vector<std::string>{"farsk-run: " + folder / "bad.zip" + ": refused: link is a link"});
  EXPECT_EQ(bad.Output, "");
}

// --help and --version print to standard output and end with 0 without a
// cartridge; a wrong command line gives the reason and the usage on
// standard error and 2.
TEST(FarskRun, HelpAndVersionEndWithZeroAndAWrongOptionWithTheUsage) {
  TempFolder folder;
  auto run = [&folder](const std::string& args) {
    std::string out = folder / "stdout.txt";
    std::string err = folder / "stderr.txt";
    int raw = std::system(("\"" + std::string(FARSK_RUN) + "\" " + args + " > \"" + out + "\" 2> \"" + err + "\"").c_str());
    Outcome o;
    o.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream e(err);
    for (std::string line; std::getline(e, line);) o.ErrorLines.push_back(line);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    o.Output = text.str();
    return o;
  };
  Outcome help = run("--help");
  EXPECT_EQ(help.Status, 0);
  EXPECT_TRUE(help.ErrorLines.empty());
  EXPECT_EQ(help.Output.rfind("usage: farsk-run ROM [--frames N]", 0), 0u) << help.Output;
  EXPECT_NE(help.Output.find("\n  --press FIRST-LAST:BUTTONS  hold pad-1 buttons"), std::string::npos) << help.Output;
  Outcome version = run("--version");
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Output, "farsk-run " FARSK_VERSION "\n");
  Outcome wrong = run("game.nes --bogus");
  EXPECT_EQ(wrong.Status, 2);
  EXPECT_EQ(wrong.Output, "");
  ASSERT_GE(wrong.ErrorLines.size(), 2u);
  EXPECT_EQ(wrong.ErrorLines[0], "farsk-run: unknown option --bogus");
  EXPECT_EQ(wrong.ErrorLines[1].rfind("usage: farsk-run ROM ", 0), 0u) << wrong.ErrorLines[1];
}
