// A one-line 6502 disassembly for traces: the instruction's bytes and its
// mnemonic with the operand, in the layout of a common CPU log.
#pragma once
#include <cstdint>
#include <string>

namespace farsk_tools {

// Bytes of the instruction at pc are read through fetch (no side effects).
std::string TraceLine(uint16_t pc, uint8_t (*fetch)(uint16_t), uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint8_t sp);
int InstructionLength(uint8_t opcode);

}  // namespace farsk_tools
