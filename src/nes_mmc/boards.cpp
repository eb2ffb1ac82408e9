// The table of supported boards.
#include "nes_mmc/boards.h"

namespace nes_mmc {

const Board* FindBoard(int number) {
  static const Board Mmc1{Mmc1Reset, Mmc1Write};
  static const Board Mmc3{Mmc3Reset, Mmc3Write};
  static const Board Unrom{nullptr, Mapper2Write};
  static const Board Cnrom{nullptr, Mapper3Write};
  static const Board Mmc5{nullptr, Mapper5Write};
  static const Board Aorom{Mapper7Init, Mapper7Write};
  static const Board Ffe8{Mapper8Init, Mapper8Write};
  static const Board Mmc2{Mapper9Init, Mapper9Write};
  static const Board Mmc4{nullptr, Mapper10Write};
  static const Board ColorDreams{nullptr, Mapper11Write};
  static const Board Board15{Mapper15Init, Mapper15Write};
  static const Board Bandai{Mapper16Init, Mapper16Write};
  static const Board Ffe17{Mapper17Init, Mapper17Write};
  static const Board Jaleco{Mapper18Init, Mapper18Write};
  static const Board Namco{Mapper19Init, Mapper19Write};
  static const Board Vrc21{Mapper21Init, Mapper21Write};
  static const Board Vrc22{Mapper22Init, Mapper21Write};
  static const Board Taito{nullptr, Mapper33Write};
  static const Board Bnrom{nullptr, Mapper34Write};
  switch (number) {
    case 1: return &Mmc1;
    case 2: return &Unrom;
    case 3: return &Cnrom;
    case 4: return &Mmc3;
    case 5: return &Mmc5;
    case 7: return &Aorom;
    case 8: return &Ffe8;
    case 9: return &Mmc2;
    case 10: return &Mmc4;
    case 11: return &ColorDreams;
    case 15: return &Board15;
    case 16: return &Bandai;
    case 17: return &Ffe17;
    case 18: return &Jaleco;
    case 19: return &Namco;
    case 21: return &Vrc21;
    case 22: return &Vrc22;
    case 33: return &Taito;
    case 34: return &Bnrom;
    default: return nullptr;
  }
}

}  // namespace nes_mmc
