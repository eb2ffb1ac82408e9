#include "main/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "main/front.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "platform/files.h"
#include "platform/window.h"

namespace front {

const char* const Usage = "usage: farsk [--realtime] [FILE]\n";

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error) {
  bool options = true;
  for (const std::string& a : args) {
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--realtime") {
      line.RealTime = true;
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
    const nes::CartridgeStart start = nes::PrepareCartridge(path);
    if (!start) {
      std::fprintf(stderr, "farsk: %s: %s\n", file.c_str(), start.Reason().c_str());
      return;
    }
    Resume();
  } catch (const platform::IoError& error) {
    // As a failed file operation of any command: a box, and the program
    // goes on.
    std::fprintf(stderr, "farsk: %s: %s\n", error.File().c_str(), error.Reason().c_str());
    platform::MessageBox(MainWindow, error.File() + ": " + error.Reason(), "Error");
  }
}

}  // namespace front
