// The files a player opens in play mode beside "Load Rom"'s own: cartridges
// in archives, files dropped on the window, and File > "Recent".
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "nes/cartridge.h"

namespace platform {
class CartridgeArchive;
}

namespace front {

// Picks one of an archive's cartridges: its index, or -1 when none was
// chosen.
using CartridgeChooser = std::function<int(const platform::CartridgeArchive& archive)>;

// Loads and starts the file as nes::PrepareCartridge does; an archive
// (platform::IsArchiveName) is read and listed first, and one of its
// cartridges taken: the one whose path in it is `entry` when that is given,
// else the only one, else the one `choose` picks. Until a cartridge is
// taken out nothing changes: an archive that is refused, and a choice that
// is cancelled (the result is then empty), leave the cartridge that runs
// as it is. The cartridge's path in the archive goes to *chosenEntry ("" for
// a plain file). Raises platform::IoError.
std::optional<nes::CartridgeStart> PrepareFile(const std::string& path, const CartridgeChooser& choose,
                                               const std::string& entry = "", std::string* chosenEntry = nullptr);

// The list of an archive's cartridges that play mode shows, owned by the
// main window.
int ChooseInList(const platform::CartridgeArchive& archive);

// Play mode: opens the file as "Load Rom" opens the file chosen in its
// dialog (front::LoadRom): archives included, with a list to choose from
// when one holds several cartridges; a cartridge started goes first in
// "Recent". A cancelled choice changes nothing.
void OpenForPlay(const std::string& path, const std::string& entry = "");

// Puts a cartridge just opened first in "Recent". When the settings file
// cannot be written the user is told (the "Error" box), and the program goes
// on.
void RememberOpened(const std::string& path, const std::string& entry);

// What play mode's "Load Rom" dialog lists: archives beside iNES files.
constexpr const char* PlayFilterDescription = "Cartridges";
constexpr const char* PlayFilterPattern = "*.nes *.zip *.7z *.gz *.xz";
// Play mode's MsgDropFiles: the first file dropped is opened.
void OpenDropped(uintptr_t drop);
// Play mode's commands beyond the plain program's: the "Recent" items.
void PlayCommand(int id);

}  // namespace front
