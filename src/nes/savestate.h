// One memory snapshot per cartridge: the work RAM, sprite and video areas.
#pragma once

namespace nes {

void SaveState();
void LoadState();

}  // namespace nes
