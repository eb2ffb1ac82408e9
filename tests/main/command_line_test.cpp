// The desktop program's command line: `farsk [OPTIONS] [FILE]`, and FILE
// opened at start as "Load Rom" opens a chosen file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame_stopper.h"
#include "main/command_line.h"
#include "main/front.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"
#include "nes/areas.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "Vc6502/state.h"

namespace {

// One row of the parser table: the arguments without the program's name, then what
// ParseCommandLine must return and leave in the CommandLine. When Ok is false the loop checks
// Error alone and skips the columns between, so their values in those rows have no effect.
struct ParseCase {
  std::vector<std::string> Args;
  bool Ok;
  // Follows from the other arguments: a file name, --realtime or --scale turns it on, while --spec
  // or a request for help keeps it off. So "-h game.nes" expects false although File is still
  // filled in.
  bool Play;
  bool Spec;
  bool RealTime;
  // 0 stands for "no --scale given", which is why 0 itself is refused as a value; accepted values
  // run from 1 to 8.
  int Scale;
  bool Help;
  std::string File;
  std::string Error;  // a part of the message when not Ok
};

// Each row is parsed on its own into a new CommandLine. The rows come in pairs that differ in
// order where order must not matter, as with --realtime before and after the file name.
TEST(CommandLine, ParsesTheOptionsAndOneFile) {
  const std::vector<ParseCase> cases = {
      // No arguments: the plain program.
      {{}, true, false, false, false, 0, false, "", ""},
      // A file, or any of play mode's options: play mode.
      {{"game.nes"}, true, true, false, false, 0, false, "game.nes", ""},
      {{"--realtime"}, true, true, false, true, 0, false, "", ""},
      {{"--realtime", "/roms/game.nes"}, true, true, false, true, 0, false, "/roms/game.nes", ""},
      {{"game.nes", "--realtime"}, true, true, false, true, 0, false, "game.nes", ""},
      {{"--scale", "4", "game.nes"}, true, true, false, false, 4, false, "game.nes", ""},
      {{"--scale=1", "game.nes"}, true, true, false, false, 1, false, "game.nes", ""},
      {{"game.nes", "--scale", "8"}, true, true, false, false, 8, false, "game.nes", ""},
      // --spec: the plain program, with the file and the pacing asked for.
      {{"--spec", "game.nes"}, true, false, true, false, 0, false, "game.nes", ""},
      {{"game.nes", "--spec"}, true, false, true, false, 0, false, "game.nes", ""},
      {{"--spec", "--realtime", "game.nes"}, true, false, true, true, 0, false, "game.nes", ""},
      {{"--spec"}, true, false, true, false, 0, false, "", ""},
      {{"--help"}, true, false, false, false, 0, true, "", ""},
      {{"-h", "game.nes"}, true, false, false, false, 0, true, "game.nes", ""},
      {{"--", "-odd.nes"}, true, true, false, false, 0, false, "-odd.nes", ""},
      {{"--", "--spec"}, true, true, false, false, 0, false, "--spec", ""},
      {{"-"}, true, true, false, false, 0, false, "-", ""},
      {{"--fast"}, false, false, false, false, 0, false, "", "unknown option --fast"},
      {{"-x", "game.nes"}, false, false, false, false, 0, false, "", "unknown option -x"},
      {{"a.nes", "b.nes"}, false, false, false, false, 0, false, "", "more than one file given: b.nes"},
      {{""}, false, false, false, false, 0, false, "", "an empty file name"},
      {{"--scale"}, false, false, false, false, 0, false, "", "--scale needs a number from 1 to 8"},
      {{"--scale", "0", "game.nes"}, false, false, false, false, 0, false, "", "from 1 to 8, not 0"},
      {{"--scale", "9", "game.nes"}, false, false, false, false, 0, false, "", "from 1 to 8, not 9"},
      {{"--scale", "12", "game.nes"}, false, false, false, false, 0, false, "", "from 1 to 8, not 12"},
      {{"--scale=", "game.nes"}, false, false, false, false, 0, false, "", "from 1 to 8, not nothing"},
      {{"--scale", "x3"}, false, false, false, false, 0, false, "", "from 1 to 8, not x3"},
      {{"--spec", "--scale", "2", "game.nes"}, false, false, false, false, 0, false, "", "--spec keeps the fixed window"},
  };
  for (const ParseCase& c : cases) {
    std::string joined;
    // The brackets keep an empty argument visible in a failure's trace: {""} shows as "[]", while
    // no arguments at all show as nothing.
    for (const std::string& a : c.Args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    front::CommandLine line;
    std::string error;
    // ASSERT leaves the whole test at the first wrong result, since the checks below depend on
    // which way the parse went. The rows after it are then not tried.
    ASSERT_EQ(front::ParseCommandLine(c.Args, line, error), c.Ok) << error;
    if (!c.Ok) {
      // A substring match, so a row can name just the part that matters, such as "from 1 to 8, not
      // 12", which shows that the whole value is quoted back and not its first digit.
      EXPECT_NE(error.find(c.Error), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(line.Play, c.Play);
    EXPECT_EQ(line.Spec, c.Spec);
    EXPECT_EQ(line.RealTime, c.RealTime);
    EXPECT_EQ(line.Scale, c.Scale);
    EXPECT_EQ(line.Help, c.Help);
    EXPECT_EQ(line.File, c.File);
  }
  // Compared whole, so a new option in the usage line needs this text changed too.
  EXPECT_EQ(front::DesktopUsage(), "usage: farsk [--realtime] [--scale N] [--spec] [--spec-sound] [--midi FILE] [FILE]\n");
}

TEST(CommandLine, TakesTheSoundOptions) {
  front::CommandLine line;
  std::string error;
  ASSERT_TRUE(front::ParseCommandLine({"--midi", "out.mid", "--spec-sound", "game.nes"}, line, error)) << error;
  EXPECT_TRUE(line.SpecSound);
  EXPECT_EQ(line.MidiFile, "out.mid");
  EXPECT_EQ(line.File, "game.nes");
  // The file name after --midi is never the cartridge, whatever it looks like.
  line = {};
  ASSERT_TRUE(front::ParseCommandLine({"--midi", "--odd.mid"}, line, error)) << error;
  EXPECT_EQ(line.MidiFile, "--odd.mid");
  EXPECT_EQ(line.File, "");
  EXPECT_FALSE(line.SpecSound);
  // Two ways to lack a name: --midi as the last argument, and --midi followed by an empty one. In
  // the second, "game.nes" must not be taken as the name instead.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"game.nes", "--midi"},
                                               std::vector<std::string>{"--midi", "", "game.nes"}}) {
    line = {};
    // Cleared so that the message compared below comes from this call and not from the row before.
    error.clear();
    EXPECT_FALSE(front::ParseCommandLine(args, line, error));
    EXPECT_EQ(error, "--midi needs a file name");
  }
}

// The NAME=VALUE form, --version, and a fresh command line each time.
TEST(CommandLine, TakesJoinedValuesAndVersionIntoAFreshLine) {
  // Reused for every call in this test without a reset in between, unlike in the tests above:
  // ParseCommandLine itself has to clear what an earlier call left.
  front::CommandLine line;
  std::string error;
  ASSERT_TRUE(front::ParseCommandLine({"--midi=out.mid", "--spec-sound", "--scale=2", "game.nes"}, line, error)) << error;
  EXPECT_EQ(line.MidiFile, "out.mid");
  EXPECT_EQ(line.Scale, 2);
  EXPECT_TRUE(line.SpecSound);
  EXPECT_TRUE(line.Play);
  // The line still holds out.mid, scale 2, game.nes and Play from the first call, so the checks
  // below fail if any of these survive.
  ASSERT_TRUE(front::ParseCommandLine({"--version"}, line, error)) << error;
  EXPECT_TRUE(line.Version);
  EXPECT_FALSE(line.Play) << "--version plays nothing";
  EXPECT_EQ(line.MidiFile, "") << "left from the command line before";
  EXPECT_EQ(line.Scale, 0);
  EXPECT_EQ(line.File, "");
  // The error string is not cleared between rows, but each row expects another message, so one
  // left from the row before cannot pass for this row's.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--realtime=1"}, "--realtime takes no value"},
           {{"--midi="}, "--midi needs a file name"},
           {{"--help=all"}, "--help takes no value"}}) {
    EXPECT_FALSE(front::ParseCommandLine(args, line, error)) << args[0];
    EXPECT_EQ(error, message);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheProgram) {
  const std::string help = front::DesktopHelp();
  // rfind with position 0 looks at the start of the text alone, so this means "the help begins
  // with the usage line and an empty line".
  EXPECT_EQ(help.rfind(front::DesktopUsage() + "\n", 0), 0u) << help;
  for (const char* option : {"  FILE ", "  --realtime ", "  --scale N ", "  --spec ", "  --spec-sound ", "  --midi FILE ",
                             "  --help, -h ", "  --version "}) {
    // The newline in front ties the option to the start of a line, and the space that ends each
    // name keeps "--spec " from being satisfied by the "--spec-sound" entry.
    EXPECT_NE(help.find(std::string("\n") + option), std::string::npos) << option << " in\n" << help;
  }
  EXPECT_EQ(front::DesktopVersion(), "farsk " FARSK_VERSION "\n");
}

// Opening FILE at start in a fresh folder, as the current folder, with the
// headless backend that stops after some frames.
class OpenAtStart : public ::testing::Test {
 protected:
  // Declared before Stopper, so it is destroyed after it: the folder and its files outlast the
  // headless backend.
  farsk_test::TempFolder Folder;
  farsk_test::FrameStopper Stopper;
  // Taken when the fixture is constructed, before a test or an opened cartridge changes the
  // current folder.
  std::string Previous = platform::CurrentFolder();

  void SetUp() override { Stopper.Boxes.clear(); }
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time Folder goes away. The next test then starts from the folder this one started from.
  void TearDown() override {
    if (nes::CartridgeLoaded()) nes::FreeCartridge();
    nes::Running = 0;
    if (::chdir(Previous.c_str()) != 0) ADD_FAILURE() << "could not go back to " << Previous;
  }
  // Runs OpenAtStart for the file, stopping after `frames` frames; returns
  // what it printed on standard error.
  std::string Open(const std::string& file, uint64_t frames = 5) {
    // Set before the cartridge is opened, because a good one runs inside OpenAtStart and the call
    // returns once the frames are done.
    Stopper.StopAfter(frames);
    testing::internal::CaptureStderr();
    // The namespace is needed: inside this class the bare name OpenAtStart means the fixture
    // itself.
    front::OpenAtStart(file);
    return testing::internal::GetCapturedStderr();
  }
  // Returns the full path, which the tests both open and expect to find word for word in the
  // messages.
  std::string Write(const std::string& name, std::vector<uint8_t> bytes) {
    farsk_test::WriteBytes(Folder / name, bytes);
    return Folder / name;
  }
  // Builds an iNES image with zeroed contents: a 16-byte header, prg banks of 16384 bytes and one
  // CHR bank of 8192. Cartridge(1, ...) is 16 + 16384 + 8192 = 24592 bytes long. The mapper
  // number's low four bits are the high half of flags6 and its high four bits the high half of
  // flags7: 0x80 and 0xC0 give 0xC8, mapper 200.
  static std::vector<uint8_t> Cartridge(uint8_t prg, uint8_t flags6, uint8_t flags7) {
    std::vector<uint8_t> file(16 + prg * 16384u + 8192u, 0);
    // The 1 after prg is the CHR bank count and has to agree with the 8192 bytes added to the size
    // above.
    const uint8_t header[16] = {'N', 'E', 'S', 0x1A, prg, 1, flags6, flags7, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(header, header + 16, file.begin());
    return file;
  }
};

TEST_F(OpenAtStart, AGoodCartridgeRunsAndItsFolderBecomesTheCurrentOne) {
  std::filesystem::create_directories(Folder / "roms");
  std::filesystem::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", Folder / "roms/battery.nes");
  // A path relative to the folder the program was started in.
  ASSERT_EQ(::chdir(Folder.Path().c_str()), 0);
  // The frame counter is global and may have run in earlier tests, so the difference is checked
  // and not the value.
  uint64_t before = nes_ppu::FrameNumber;
  std::string printed = Open("roms/battery.nes");
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(Stopper.Boxes.empty());
  EXPECT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes_ppu::FrameNumber - before, 5u);
  EXPECT_EQ(nes::WorkRam[0x10], 1) << "the cartridge's boot counter ran once";
  // canonical resolves symbolic links in the temporary folder's path, so that the comparison does
  // not depend on where that folder lies.
  EXPECT_EQ(platform::CurrentFolder(), std::filesystem::canonical(Folder / "roms").string());
  // The battery file goes beside the cartridge wherever the current folder
  // is when it is closed.
  ASSERT_EQ(::chdir("/"), 0);
  nes::CloseCartridge();
  EXPECT_TRUE(platform::FileExists(Folder / "roms/battery.sav"));
}

TEST_F(OpenAtStart, ATextFileGivesTheUnknownFormatBoxAndALine) {
  // Six bytes: shorter than an iNES header and without its signature.
  std::string path = Write("notes.nes", {'H', 'e', 'l', 'l', 'o', '\n'});
  std::string printed = Open(path);
  ASSERT_EQ(Stopper.Boxes.size(), 1u);
  EXPECT_EQ(Stopper.Boxes[0].Text, "Unknown file format");
  EXPECT_EQ(Stopper.Boxes[0].Caption, "Error");
  // The line on standard error says more than the box: it adds the path and the reason in
  // brackets.
  EXPECT_EQ(printed, "farsk: " + path + ": Unknown file format (not an iNES cartridge)\n");
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_EQ(Vc6502::RunDepth, 0);
}

TEST_F(OpenAtStart, ACartridgeThatCannotStartGivesOneLineAndNoBox) {
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    std::string Line;
  };
  // The first two rows differ from a plain cartridge in the mapper number alone, the last in
  // having no PRG bank. Each Line starts at the colon, since the path before it is known only once
  // the file is written.
  const std::vector<Case> cases = {
      {"mapper12.nes", Cartridge(1, 0xC0, 0x00), ": mapper 12 is not supported\n"},
      {"mapper200.nes", Cartridge(1, 0x80, 0xC0), ": mapper 200 is not supported\n"},
      {"empty.nes", Cartridge(0, 0x00, 0x00), ": the cartridge has no PRG-ROM and cannot be started\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = Write(c.Name, c.File);
    std::string printed = Open(path);
    EXPECT_EQ(printed, "farsk: " + path + c.Line);
    // Boxes is not cleared between rows, so a box from any row fails this one and those after it.
    EXPECT_TRUE(Stopper.Boxes.empty());
    // Loaded but not started, as "Load Rom" leaves it.
    EXPECT_TRUE(nes::CartridgeLoaded());
    // The row's cartridge stays loaded: the next row opens its file over it, and TearDown frees
    // the last one.
    EXPECT_FALSE(nes::CartridgeReady());
    EXPECT_EQ(nes::Running, 0);
  }
}

// In play mode whoever started the program sees the reason in a box too:
// one box for each cartridge that cannot be started, with the file's name
// and the words of the line on standard error.
TEST_F(OpenAtStart, InPlayModeACartridgeThatCannotStartGivesABoxNamingTheFileAndTheLine) {
  front::PlayMode = true;
  front::EnterPlayMode();
  struct Case {
    const char* Name;
    std::vector<uint8_t> File;
    // Kept without the colon and the newline, because it is used twice: in the line on standard
    // error and in the box.
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"notes.nes", {'H', 'e', 'l', 'l', 'o', '\n'}, "Unknown file format (not an iNES cartridge)"},
      {"mapper12.nes", Cartridge(1, 0xC0, 0x00), "mapper 12 is not supported"},
      {"empty.nes", Cartridge(0, 0x00, 0x00), "the cartridge has no PRG-ROM and cannot be started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared for each row, so that the count of one below is this row's box and not a sum.
    Stopper.Boxes.clear();
    std::string path = Write(c.Name, c.File);
    std::string printed = Open(path);
    EXPECT_EQ(printed, "farsk: " + path + ": " + c.Reason + "\n");
    ASSERT_EQ(Stopper.Boxes.size(), 1u);
    EXPECT_EQ(Stopper.Boxes[0].Caption, "Error");
    EXPECT_EQ(Stopper.Boxes[0].Text, path + ": " + c.Reason);
    EXPECT_EQ(nes::Running, 0);
  }
}

TEST_F(OpenAtStart, AMissingFileIsReportedAsAFileError) {
  std::string path = Folder / "gone.nes";
  std::string printed = Open(path);
  ASSERT_EQ(Stopper.Boxes.size(), 1u);
  EXPECT_EQ(Stopper.Boxes[0].Caption, "Error");
  // What follows the path is not fixed here. The next check builds the expected line from the
  // box's own text, so the two must still agree word for word.
  EXPECT_EQ(Stopper.Boxes[0].Text.rfind(path + ": ", 0), 0u) << Stopper.Boxes[0].Text;
  EXPECT_EQ(printed, "farsk: " + Stopper.Boxes[0].Text + "\n");
  EXPECT_FALSE(nes::CartridgeLoaded());
}

}  // namespace
