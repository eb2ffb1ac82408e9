#include "main/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "main/front.h"
#include "main/option_table.h"
#include "main/play_files.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "platform/files.h"
#include "platform/window.h"

namespace front {

namespace {

constexpr int LeastScale = 1;
constexpr int MostScale = 8;

// A whole number from LeastScale to MostScale, and nothing else.
bool ParseScale(const std::string& text, int& scale) {
  if (text.empty() || text.size() > 1 || text[0] < '0' + LeastScale || text[0] > '0' + MostScale) return false;
  scale = text[0] - '0';
  return true;
}

const CommandLineShape Shape{"farsk", "[FILE]",
                             "an iNES cartridge (.nes, or one in a .zip, .7z, .gz or .xz) to\n"
                             "play: it runs at the console's rate in a window that scales\n"
                             "its picture",
                             false};

// The options, in the order of the usage line.
std::vector<OptionRow> Options(CommandLine& line) {
  auto set = [](bool& flag) {
    return [&flag](const std::string&, std::string&) {
      flag = true;
      return true;
    };
  };
  return {
      {"--realtime", nullptr,
       "run at the console's rate, 60.0988 frames per second (the\n"
       "default with FILE)",
       set(line.RealTime)},
      {"--scale", "N", "the picture's size at the first start, N times 256 x 240 (1-8)",
       [&line](const std::string& value, std::string& error) {
         if (ParseScale(value, line.Scale)) return true;
         error = "--scale needs a number from 1 to 8, not " + (value.empty() ? std::string("nothing") : value);
         return false;
       },
       false, "--scale needs a number from 1 to 8"},
      {"--spec", nullptr,
       "open FILE as the program started without arguments does:\n"
       "unpaced (unless --realtime), one frame in three, fixed window",
       set(line.Spec)},
      {"--spec-sound", nullptr, "in play mode, the plain program's four voices in place of\nconsole sound",
       set(line.SpecSound)},
      {"--midi", "FILE", "the music heard, written to FILE (a Standard MIDI File) at exit",
       [&line](const std::string& value, std::string& error) {
         if (value.empty()) {
           error = "--midi needs a file name";
           return false;
         }
         line.MidiFile = value;
         return true;
       },
       false, "--midi needs a file name"},
      HelpRow(line.Help),
      VersionRow(line.Version),
  };
}

std::vector<OptionRow> OptionsForText() {
  static CommandLine unused;
  return Options(unused);
}

}  // namespace

std::string DesktopUsage() { return UsageText(Shape, OptionsForText()); }
std::string DesktopHelp() { return HelpText(Shape, OptionsForText()); }
std::string DesktopVersion() { return VersionText(Shape); }

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
  line = CommandLine{};
  const auto file = [&line](const std::string& arg, std::string& why) {
    if (line.File.empty() && !arg.empty()) {
      line.File = arg;
      return true;
    }
    why = arg.empty() ? "an empty file name" : "more than one file given: " + arg;
    return false;
  };
  if (!ParseOptions(Options(line), args, file, error)) return false;
  if (line.Spec && line.Scale) {
    error = "--scale sizes play mode's window; --spec keeps the fixed window";
    return false;
  }
  line.Play = !line.Spec && !line.Help && !line.Version && !args.empty();
  return true;
}

void OpenAtStart(const std::string& file) {
  // The open-file dialog hands over a full path and makes its folder the
  // current one; the battery and state files are then found beside it even
  // when a later dialog changes the folder again.
  std::error_code ec;
  std::string path = std::filesystem::absolute(file, ec).lexically_normal().string();
  if (ec) path = file;
  std::string folder = platform::FolderPart(path);
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    // The folder stays as it was; the file is still opened by its full path.
  }
  try {
    // An archive's cartridge is chosen as "Load Rom" chooses it; when none
    // is chosen, nothing is opened.
    std::string entry;
    const std::optional<nes::CartridgeStart> chosen = PrepareFile(path, ChooseInList, "", &entry);
    if (!chosen) return;
    const nes::CartridgeStart start = *chosen;
    if (PlayMode) ShowTitle();
    if (!start) {
      ReportNotStarted(file, start.Reason());
      return;
    }
    if (PlayMode) RememberOpened(path, entry);
    Resume();
  } catch (const platform::IoError& error) {
    // As a failed file operation of any command: a box, and the program
    // goes on.
    std::fprintf(stderr, "farsk: %s: %s\n", error.File().c_str(), error.Reason().c_str());
    platform::MessageBox(MainWindow, error.File() + ": " + error.Reason(), "Error");
  }
}

}  // namespace front
