// Init and write handlers of the boards; the table of boards (mapper.h)
// names them.
#pragma once
#include <cstdint>

#include "nes_mmc/mapper.h"

namespace nes_mmc {

// MMC1 (mapper 1)
void Mmc1Reset();
void Mmc1Write(uint16_t address, uint8_t value);

// MMC3 (mapper 4)
void Mmc3Reset();
void Mmc3Write(uint16_t address, uint8_t value);

// Latch boards (mappers 9 and 10)
void Mapper9Init();
void Mapper9Write(uint16_t address, uint8_t value);
void Mapper10Write(uint16_t address, uint8_t value);

// The other boards
void Mapper2Write(uint16_t address, uint8_t value);
void Mapper3Write(uint16_t address, uint8_t value);
void Mapper5Write(uint16_t address, uint8_t value);
void Mapper7Init();
void Mapper7Write(uint16_t address, uint8_t value);
void Mapper8Init();
void Mapper8Write(uint16_t address, uint8_t value);
void Mapper11Write(uint16_t address, uint8_t value);
void Mapper15Init();
void Mapper15Write(uint16_t address, uint8_t value);
void Mapper16Init();
void Mapper16Write(uint16_t address, uint8_t value);
void Mapper17Init();
void Mapper17Write(uint16_t address, uint8_t value);
void Mapper18Init();
void Mapper18Write(uint16_t address, uint8_t value);
void Mapper19Init();
void Mapper19Write(uint16_t address, uint8_t value);
void Mapper21Init();
void Mapper22Init();
void Mapper21Write(uint16_t address, uint8_t value);
void Mapper33Write(uint16_t address, uint8_t value);
void Mapper34Write(uint16_t address, uint8_t value);

}  // namespace nes_mmc
