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

// The base of the names of a cartridge's own files (battery, state,
// screenshots): the cartridge's file name without its extension, or the
// whole name when it has none ("Demo Vol. 2.nes" gives "Demo Vol. 2",
// "noext" gives "noext"; a leading '.' begins no extension).
std::string SaveFileBase(const std::string& cartridgeName);
// The file of that base and extension in the folder (with its '/', or ""):
// ("Games/", "Demo Vol. 2.nes", "sav") gives "Games/Demo Vol. 2.sav".
std::string SaveFilePath(const std::string& folder, const std::string& cartridgeName, const std::string& extension);
// The name that older versions gave the files: the loaded cartridge's name
// up to its first "." and extension ("Demo Vol. 2.nes" gives "Demo
// Vol.sav"); a name without "." gives extension alone.
std::string CartridgeFileName(const std::string& extension);
// Where the battery and state files of the loaded cartridge lie: beside the
// cartridge file (a cartridge from an archive: beside the archive), named
// after SaveFileBase of its name.
std::string BatteryFilePath();
std::string StateFilePath();
// Where a save of the loaded cartridge is read from: its own file when
// anything stands at that name; else the file of the older name when that
// is there and is this cartridge's alone (no other cartridge of the folder
// has a name that begins the same up to its first "."; never for a
// cartridge from an archive); else its own (missing) file. An older file that may be another cartridge's is not
// taken: `shared` is set to it and its own file is returned.
std::string SaveFileToRead(const std::string& extension, std::string& shared);
// Why a shared older file was not read, for the user.
std::string SharedSaveReason(const std::string& extension);
// Whether the loaded cartridge keeps a battery file that may be written
// (one that could not be read never is), and writing it: the 32 KB of
// cartridge RAM, replacing the file beside the cartridge.
bool KeepsBatteryFile();
void WriteBatteryFile();

}  // namespace nes
