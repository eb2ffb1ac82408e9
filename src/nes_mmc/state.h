// The mappers' lasting state: the installed board's write handler, the
// interrupt counter some boards keep, and each board's registers. Power-on
// values are the members' initializers: no board installed.
#pragma once
#include <cstdint>

#include "nes_mmc/write_handler.h"

namespace nes_mmc {

// MMC1 (mapper 1): the four registers and the serial port's bits so far.
struct Mmc1State {
  uint8_t Registers[4]{};
  uint8_t ShiftCount = 0;
  uint8_t ShiftValue = 0;
  bool operator==(const Mmc1State&) const = default;
};

// MMC3 (mapper 4): the last bank command and the CHR inversion it chose.
struct Mmc3State {
  uint8_t Command = 0;
  uint16_t ChrInvert = 0;
  bool operator==(const Mmc3State&) const = default;
};

// Mappers 9 and 10: the two latches.
struct Mapper9State {
  int32_t Latch[2]{};
  bool operator==(const Mapper9State&) const = default;
};
struct Mapper10State {
  uint8_t Latch[2]{};
  bool operator==(const Mapper10State&) const = default;
};

// Mapper 18: the registers written a nibble at a time.
struct Mapper18State {
  uint8_t Registers[5]{};
  bool operator==(const Mapper18State&) const = default;
};

struct MapperState {
  // The installed board's handler for CPU writes to $8000-$FFFF.
  WriteHandler MapperWrite = IgnoreWrite;
  uint16_t IrqCounter = 0;
  uint16_t IrqLatch = 0;
  uint8_t IrqEnabled = 0;

  Mmc1State Mmc1;
  Mmc3State Mmc3;
  Mapper9State Mapper9;
  Mapper10State Mapper10;
  Mapper18State Mapper18;

  bool operator==(const MapperState&) const = default;
};
extern MapperState State;

inline constexpr auto& MapperWrite = State.MapperWrite;
inline constexpr auto& IrqCounter = State.IrqCounter;
inline constexpr auto& IrqLatch = State.IrqLatch;
inline constexpr auto& IrqEnabled = State.IrqEnabled;
inline constexpr auto& Mmc1Registers = State.Mmc1.Registers;
inline constexpr auto& Mmc1ShiftCount = State.Mmc1.ShiftCount;
inline constexpr auto& Mmc1ShiftValue = State.Mmc1.ShiftValue;
inline constexpr auto& Mmc3Command = State.Mmc3.Command;
inline constexpr auto& Mmc3ChrInvert = State.Mmc3.ChrInvert;
inline constexpr auto& Mapper9Latch = State.Mapper9.Latch;
inline constexpr auto& Mapper10Latch = State.Mapper10.Latch;
inline constexpr auto& Mapper18Registers = State.Mapper18.Registers;

}  // namespace nes_mmc
