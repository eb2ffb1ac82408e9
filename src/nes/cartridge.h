// Console reset and the cartridge lifecycle: open, start, close, free, and
// the battery file that keeps cartridge RAM between runs.
#pragma once
#include <string>

namespace nes {

void ResetMachine();
void OpenCartridge(const std::string& path);
// Loads and starts a cartridge without running it; false when the loader
// rejected the file or the mapper is not supported. OpenCartridge is this
// followed by Running := 1 and the run loop.
bool PrepareCartridge(const std::string& path);
// Why the last PrepareCartridge did not start its cartridge, in words:
// not an iNES file, no PRG-ROM, or an unsupported mapper.
std::string NotStartedReason();
void CloseCartridge();
void FreeCartridge();
bool StartCartridge();

// "Game.nes" gives "Game." + extension; a name without "." gives extension.
std::string CartridgeFileName(const std::string& extension);
// Where the battery and state files of the loaded cartridge lie: beside the
// cartridge file.
std::string BatteryFilePath();
std::string StateFilePath();

}  // namespace nes
