// Console reset and the cartridge lifecycle: open, start, close, free, and
// the battery file that keeps cartridge RAM between runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace nes {

// Whether a cartridge was started and, when it was not, why.
struct CartridgeStart {
  enum Outcome {
    Started,
    NotINes,            // the loader rejected the file ("Unknown file format" was shown); nothing is loaded
    NoPrgRom,           // loaded, but without a reset vector to run from
    UnsupportedMapper,  // loaded, with a mapper number that no board has
  };
  Outcome Result = Started;
  int Mapper = 0;  // the cartridge's mapper number, when it was loaded

  explicit operator bool() const { return Result == Started; }
  // One line for a person: "" when started.
  std::string Reason() const;
};

void ResetMachine();
void OpenCartridge(const std::string& path);
// Loads and starts a cartridge without running it. OpenCartridge is this
// followed, when it started, by Running := 1 and the run loop. I/O failures
// raise platform::IoError.
CartridgeStart PrepareCartridge(const std::string& path);
// A cartridge taken out of an archive: the archive's path, the entry's path
// in it, and the entry's bytes.
struct ArchivedCartridge {
  std::string Archive;
  std::string Entry;
  std::vector<uint8_t> Image;
};
// PrepareCartridge for such a cartridge: named after its entry, its battery
// and state files beside the archive.
CartridgeStart PrepareCartridge(const ArchivedCartridge& cartridge);
void CloseCartridge();
void FreeCartridge();
bool StartCartridge();

// "Game.nes" gives "Game." + extension; a name without "." gives extension.
// A cartridge from an archive is named as ArchivedCartridgeFileName says.
std::string CartridgeFileName(const std::string& extension);
// The entry's whole name before its last extension: "Super Mario Bros.
// (World).nes" gives "Super Mario Bros. (World)." + extension, "Game"
// gives "Game." + extension.
std::string ArchivedCartridgeFileName(const std::string& extension);
// Where the battery and state files of the loaded cartridge lie: beside the
// cartridge file.
std::string BatteryFilePath();
std::string StateFilePath();

}  // namespace nes
