// The iNES cartridge loader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace nes {

// True when the file was loaded, false when its signature was rejected (the
// "Unknown file format" message box has then been shown). I/O failures raise
// platform::IoError.
bool LoadINes(const std::string& path);
// The same for a cartridge taken out of an archive: the image of its entry
// (entry: its path in the archive). The cartridge is named after the entry
// and lies in the archive's folder.
bool LoadINesImage(const std::string& archive, const std::string& entry, const std::vector<uint8_t>& image);

}  // namespace nes
