// The table of supported boards.
#include "nes_mmc/boards.h"

namespace nes_mmc {

const Board* FindBoard(int) { return nullptr; }

}  // namespace nes_mmc
