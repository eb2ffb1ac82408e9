#include "nes/savestate.h"

#include <cstring>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes_ppu/render.h"
#include "platform/files.h"

namespace nes {

// The file is the three areas one after the other, with nothing else: work
// RAM, sprite memory, video memory.

void SaveState() {
  std::string path = StateFilePath();
  std::vector<uint8_t> image(3 * AreaSize);
  std::memcpy(image.data(), WorkRam, AreaSize);
  std::memcpy(image.data() + AreaSize, SpriteMemory, AreaSize);
  std::memcpy(image.data() + 2 * AreaSize, VideoMemory, AreaSize);
  platform::WriteFileReplacing(path, image.data(), image.size(), platform::Links::SameNameOnly);
}

void LoadState() {
  // A file of the older name that may be another cartridge's is not read:
  // the load fails, saying why.
  std::string shared;
  std::string path = SaveFileToRead("st", shared);
  if (!shared.empty()) throw platform::IoError(shared, SharedSaveReason("st"));
  platform::File file(path, platform::Links::SameNameOnly);
  // A short file fills what it holds; the rest of that area and every later
  // area keep their contents.
  for (uint8_t* area : {WorkRam, SpriteMemory, VideoMemory}) {
    if (file.Read(area, AreaSize) < AreaSize) break;
  }
  file.Close();
  nes_ppu::PatternsChanged();
  nes_ppu::SpritesChanged();
}

}  // namespace nes
