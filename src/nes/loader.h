// The iNES cartridge loader.
#pragma once
#include <string>

namespace nes {

// True when the file was loaded, false when its signature was rejected (the
// "Unknown file format" message box has then been shown). I/O failures raise
// platform::IoError.
bool LoadINes(const std::string& path);

// Whether the loader shows its own "Unknown file format" box (it does
// unless play mode's front end, which names the file in a box of its own,
// turned it off).
extern bool UnknownFormatBox;

}  // namespace nes
