/*
 * Builds at compile time the lookup from a byte to its N and Z status bits.
 */
#include "Vc6502/cpu.h"

namespace Vc6502 {

namespace {
struct ZeroNeg {
  uint8_t Values[256];
  constexpr ZeroNeg() : Values() {
    // Bit 7 is already FlagN: 0x80 gives 0x80, 0 gives FlagZ.
    for (int v = 0; v < 256; ++v) Values[v] = static_cast<uint8_t>((v & 0x80) | (v == 0 ? 0x02 : 0));
  }
};
constexpr ZeroNeg ZeroNegValues;
}  // namespace

// Needs the extern declaration in cpu.h: const alone would make it file-local.
const uint8_t ZeroNegTable[256] = {
#define ZN(v) ZeroNegValues.Values[v]
#define ZN8(b) ZN(b), ZN(b + 1), ZN(b + 2), ZN(b + 3), ZN(b + 4), ZN(b + 5), ZN(b + 6), ZN(b + 7)
#define ZN64(b) ZN8(b), ZN8(b + 8), ZN8(b + 16), ZN8(b + 24), ZN8(b + 32), ZN8(b + 40), ZN8(b + 48), ZN8(b + 56)
    ZN64(0), ZN64(64), ZN64(128), ZN64(192)
#undef ZN64
#undef ZN8
#undef ZN
};

}  // namespace Vc6502
