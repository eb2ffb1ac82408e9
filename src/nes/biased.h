// Biased pointers: a pointer to memory that serves addresses from `base`
// on, indexed with the full address.
#pragma once
#include <cstdint>

namespace nes {

// A window pointer for memory that starts at `start`, biased by the window's
// base address so that it is indexed with the full address.
inline uint8_t* Biased(uint8_t* start, uint16_t base) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(start) - base);
}

}  // namespace nes
