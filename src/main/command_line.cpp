#include "main/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "main/front.h"
#include "main/play_files.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "platform/files.h"
#include "platform/window.h"

namespace front {

const char* const Usage = "usage: farsk [--realtime] [--scale N] [--spec] [--spec-sound] [--midi FILE] [FILE]\n";
const char* const OptionHelp =
    "  FILE        an iNES cartridge (.nes, or one in a .zip, .7z, .gz or .xz) to\n"
    "              play: it runs at the console's rate in a window that scales\n"
    "              its picture\n"
    "  --scale N   the picture's size at the first start, N times 256 x 240 (1-8)\n"
    "  --realtime  run at the console's rate, 60.0988 frames per second (the\n"
    "              default with FILE)\n"
    "  --spec      open FILE as the program started without arguments does:\n"
    "              unpaced (unless --realtime), one frame in three, fixed window\n"
    "  --spec-sound  in play mode, the plain program's four voices in place of\n"
    "              console sound\n"
    "  --midi FILE the music heard, written to FILE (a Standard MIDI File) at exit\n";

namespace {

constexpr int LeastScale = 1;
constexpr int MostScale = 8;

// A whole number from LeastScale to MostScale, and nothing else.
bool ParseScale(const std::string& text, int& scale) {
  if (text.empty() || text.size() > 1 || text[0] < '0' + LeastScale || text[0] > '0' + MostScale) return false;
  scale = text[0] - '0';
  return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--realtime") {
      line.RealTime = true;
    } else if (options && a == "--spec") {
      line.Spec = true;
    } else if (options && (a == "--scale" || a.rfind("--scale=", 0) == 0)) {
      const bool joined = a.size() > 7;
      if (!joined && i + 1 == args.size()) {
        error = "--scale needs a number from 1 to 8";
        return false;
      }
      const std::string value = joined ? a.substr(8) : args[++i];
      if (!ParseScale(value, line.Scale)) {
        error = "--scale needs a number from 1 to 8, not " + (value.empty() ? std::string("nothing") : value);
        return false;
      }
    } else if (options && a == "--spec-sound") {
      line.SpecSound = true;
    } else if (options && a == "--midi") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--midi needs a file name";
        return false;
      }
      line.MidiFile = args[++i];
    } else if (options && (a == "--help" || a == "-h")) {
      line.Help = true;
    } else if (options && a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    } else if (line.File.empty() && !a.empty()) {
      line.File = a;
    } else {
      error = a.empty() ? "an empty file name" : "more than one file given: " + a;
      return false;
    }
  }
  if (line.Spec && line.Scale) {
    error = "--scale sizes play mode's window; --spec keeps the fixed window";
    return false;
  }
  line.Play = !line.Spec && !line.Help && !args.empty();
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
