// The table of supported boards: the only place that says which iNES
// mapper numbers a cartridge may have, and what each one installs.
#include "nes_mmc/boards.h"

namespace nes_mmc {

namespace {

// In ascending order of number.
constexpr Board BoardTable[] = {
    {0, "NROM (no mapper)", nullptr, IgnoreWrite},
    {1, "MMC1", Mmc1Reset, Mmc1Write},
    {2, "UNROM", nullptr, Mapper2Write},
    {3, "CNROM", nullptr, Mapper3Write},
    {4, "MMC3", Mmc3Reset, Mmc3Write},
    {5, "MMC5", nullptr, Mapper5Write},
    {6, "mapper 6 (writes ignored)", nullptr, IgnoreWrite},
    {7, "AOROM", Mapper7Init, Mapper7Write},
    {8, "FFE (mapper 8)", Mapper8Init, Mapper8Write},
    {9, "MMC2", Mapper9Init, Mapper9Write},
    {10, "MMC4", nullptr, Mapper10Write},
    {11, "Color Dreams", nullptr, Mapper11Write},
    {15, "mapper 15", Mapper15Init, Mapper15Write},
    {16, "Bandai", Mapper16Init, Mapper16Write},
    {17, "FFE F8xxx (mapper 17)", Mapper17Init, Mapper17Write},
    {18, "Jaleco", Mapper18Init, Mapper18Write},
    {19, "Namco 106", Mapper19Init, Mapper19Write},
    {21, "Konami VRC (mapper 21)", Mapper21Init, Mapper21Write},
    {22, "Konami VRC (mapper 22)", Mapper22Init, Mapper21Write},
    {33, "Taito TC0190", nullptr, Mapper33Write},
    {34, "BNROM / Nina-1", nullptr, Mapper34Write},
};

}  // namespace

constinit const std::span<const Board> Boards(BoardTable);

const Board* FindBoard(int number) {
  for (const Board& board : Boards) {
    if (board.Number == number) return &board;
  }
  return nullptr;
}

}  // namespace nes_mmc
