// The iNES cartridge loader.
#pragma once
#include <string>

namespace nes {

// True when the file was loaded, false when its signature was rejected (the
// "Unknown file format" message box has then been shown). I/O failures raise
// platform::IoError.
bool LoadINes(const std::string& path);

}  // namespace nes
