#include "main/play_files.h"

#include "main/front.h"
#include "main/recent.h"
#include "main/windows.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/window.h"

namespace front {

void RememberOpened(const std::string& path, const std::string& entry) {
  try {
    RememberRecent(RecentFile{path, entry});
  } catch (const platform::IoError& error) {
    StandStill();
    platform::MessageBox(MainWindow, error.File() + ": " + error.Reason(), "Error");
    GoOn();
  }
}

std::optional<nes::CartridgeStart> PrepareFile(const std::string& path, const CartridgeChooser& choose,
                                               const std::string& entry, std::string* chosenEntry) {
  if (chosenEntry) chosenEntry->clear();
  if (!platform::IsArchiveName(path)) return nes::PrepareCartridge(path);
  const platform::CartridgeArchive archive = platform::CartridgeArchive::Open(path);
  int index = 0;
  if (!entry.empty()) {
    index = archive.Find(entry);
    if (index < 0) throw platform::IoError(path, "the archive holds no cartridge " + entry);
  } else if (archive.Cartridges().size() > 1) {
    index = choose ? choose(archive) : -1;
    if (index < 0 || static_cast<size_t>(index) >= archive.Cartridges().size()) return std::nullopt;
  }
  nes::ArchivedCartridge cartridge{path, archive.Cartridges()[static_cast<size_t>(index)],
                                   archive.Read(static_cast<size_t>(index))};
  if (chosenEntry) *chosenEntry = cartridge.Entry;
  return nes::PrepareCartridge(cartridge);
}

int ChooseInList(const platform::CartridgeArchive& archive) {
  const auto& names = archive.Cartridges();
  size_t chosen = 0;
  const std::string text =
      platform::FileNamePart(archive.Path()) + " holds " + std::to_string(names.size()) + " cartridges:";
  if (!platform::ChooseFromList(MainWindow, "Choose a cartridge", text, names, chosen)) return -1;
  return static_cast<int>(chosen);
}

void OpenForPlay(const std::string& path, const std::string& entry) {
  // The game stands still while the archive is read and a list is open.
  StandStill();
  LoadRom(path, entry);
}

void OpenDropped(uintptr_t drop) {
  const std::vector<std::string> paths = platform::TakeDroppedFiles(drop);
  // Not while a dialog or a message box has the program (the window is
  // disabled then, and a box is open in a modal loop).
  if (paths.empty() || !MainWindow || !MainWindow->Enabled) return;
  OpenForPlay(paths.front());
}

void PlayCommand(int id) {
  if (id < CmdRecentFirst || id >= CmdRecentFirst + static_cast<int>(RecentFiles.size())) return;
  const RecentFile file = RecentFiles[static_cast<size_t>(id - CmdRecentFirst)];
  // A file that is gone leaves the list; opening it says why.
  if (!platform::FileExists(file.Path)) ForgetRecent(file);
  OpenForPlay(file.Path, file.Entry);
}

}  // namespace front
