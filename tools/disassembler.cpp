/*
 * Turns a 6502 opcode byte into a mnemonic and an addressing mode, and formats a line of CPU trace
 * from them. The opcode table is the single source of both: the mode alone decides how many bytes
 * an instruction takes and how its operand is written, so the byte column and the operand text
 * cannot disagree. Memory is reached through the caller's fetch function and registers arrive as
 * arguments, so nothing is kept between calls. An opcode entered with the wrong mode gives a wrong
 * length as well as wrong text.
 */
#include "disassembler.h"

#include <cstdio>

namespace farsk_tools {
namespace {

// The mode drives two switches, the length and the operand format. A new value that is not added
// to the length switch counts as two bytes there, and one not added to the operand switch prints
// no operand.
enum Mode { Imp, Acc, Imm, Zp, ZpX, ZpY, Abs, AbsX, AbsY, IndX, IndY, Ind, Rel };

struct Entry {
  const char* Name;
  Mode Kind;
};

// Documented opcodes; every other byte is shown as a one-byte "NOP".
Entry Lookup(uint8_t op) {
  switch (op) {
    case 0x69: return {"ADC", Imm}; case 0x65: return {"ADC", Zp}; case 0x75: return {"ADC", ZpX};
    case 0x6D: return {"ADC", Abs}; case 0x7D: return {"ADC", AbsX}; case 0x79: return {"ADC", AbsY};
    case 0x61: return {"ADC", IndX}; case 0x71: return {"ADC", IndY};
    case 0x29: return {"AND", Imm}; case 0x25: return {"AND", Zp}; case 0x35: return {"AND", ZpX};
    case 0x2D: return {"AND", Abs}; case 0x3D: return {"AND", AbsX}; case 0x39: return {"AND", AbsY};
    case 0x21: return {"AND", IndX}; case 0x31: return {"AND", IndY};
    case 0x0A: return {"ASL", Acc}; case 0x06: return {"ASL", Zp}; case 0x16: return {"ASL", ZpX};
    case 0x0E: return {"ASL", Abs}; case 0x1E: return {"ASL", AbsX};
    case 0x90: return {"BCC", Rel}; case 0xB0: return {"BCS", Rel}; case 0xF0: return {"BEQ", Rel};
    case 0x30: return {"BMI", Rel}; case 0xD0: return {"BNE", Rel}; case 0x10: return {"BPL", Rel};
    case 0x50: return {"BVC", Rel}; case 0x70: return {"BVS", Rel};
    case 0x24: return {"BIT", Zp}; case 0x2C: return {"BIT", Abs};
    case 0x00: return {"BRK", Imp};
    case 0x18: return {"CLC", Imp}; case 0xD8: return {"CLD", Imp}; case 0x58: return {"CLI", Imp};
    case 0xB8: return {"CLV", Imp};
    case 0xC9: return {"CMP", Imm}; case 0xC5: return {"CMP", Zp}; case 0xD5: return {"CMP", ZpX};
    case 0xCD: return {"CMP", Abs}; case 0xDD: return {"CMP", AbsX}; case 0xD9: return {"CMP", AbsY};
    case 0xC1: return {"CMP", IndX}; case 0xD1: return {"CMP", IndY};
    case 0xE0: return {"CPX", Imm}; case 0xE4: return {"CPX", Zp}; case 0xEC: return {"CPX", Abs};
    case 0xC0: return {"CPY", Imm}; case 0xC4: return {"CPY", Zp}; case 0xCC: return {"CPY", Abs};
    case 0xC6: return {"DEC", Zp}; case 0xD6: return {"DEC", ZpX}; case 0xCE: return {"DEC", Abs};
    case 0xDE: return {"DEC", AbsX};
    case 0xCA: return {"DEX", Imp}; case 0x88: return {"DEY", Imp};
    case 0x49: return {"EOR", Imm}; case 0x45: return {"EOR", Zp}; case 0x55: return {"EOR", ZpX};
    case 0x4D: return {"EOR", Abs}; case 0x5D: return {"EOR", AbsX}; case 0x59: return {"EOR", AbsY};
    case 0x41: return {"EOR", IndX}; case 0x51: return {"EOR", IndY};
    case 0xE6: return {"INC", Zp}; case 0xF6: return {"INC", ZpX}; case 0xEE: return {"INC", Abs};
    case 0xFE: return {"INC", AbsX};
    case 0xE8: return {"INX", Imp}; case 0xC8: return {"INY", Imp};
    case 0x4C: return {"JMP", Abs}; case 0x6C: return {"JMP", Ind}; case 0x20: return {"JSR", Abs};
    case 0xA9: return {"LDA", Imm}; case 0xA5: return {"LDA", Zp}; case 0xB5: return {"LDA", ZpX};
    case 0xAD: return {"LDA", Abs}; case 0xBD: return {"LDA", AbsX}; case 0xB9: return {"LDA", AbsY};
    case 0xA1: return {"LDA", IndX}; case 0xB1: return {"LDA", IndY};
    // LDX is indexed by Y where most loads offer X, because X is the register being loaded; 0xB6
    // is therefore ZpY and 0xBE is AbsY.
    case 0xA2: return {"LDX", Imm}; case 0xA6: return {"LDX", Zp}; case 0xB6: return {"LDX", ZpY};
    case 0xAE: return {"LDX", Abs}; case 0xBE: return {"LDX", AbsY};
    case 0xA0: return {"LDY", Imm}; case 0xA4: return {"LDY", Zp}; case 0xB4: return {"LDY", ZpX};
    case 0xAC: return {"LDY", Abs}; case 0xBC: return {"LDY", AbsX};
    case 0x4A: return {"LSR", Acc}; case 0x46: return {"LSR", Zp}; case 0x56: return {"LSR", ZpX};
    case 0x4E: return {"LSR", Abs}; case 0x5E: return {"LSR", AbsX};
    case 0x09: return {"ORA", Imm}; case 0x05: return {"ORA", Zp}; case 0x15: return {"ORA", ZpX};
    case 0x0D: return {"ORA", Abs}; case 0x1D: return {"ORA", AbsX}; case 0x19: return {"ORA", AbsY};
    case 0x01: return {"ORA", IndX}; case 0x11: return {"ORA", IndY};
    case 0x48: return {"PHA", Imp}; case 0x08: return {"PHP", Imp}; case 0x68: return {"PLA", Imp};
    case 0x28: return {"PLP", Imp};
    case 0x2A: return {"ROL", Acc}; case 0x26: return {"ROL", Zp}; case 0x36: return {"ROL", ZpX};
    case 0x2E: return {"ROL", Abs}; case 0x3E: return {"ROL", AbsX};
    case 0x6A: return {"ROR", Acc}; case 0x66: return {"ROR", Zp}; case 0x76: return {"ROR", ZpX};
    case 0x6E: return {"ROR", Abs}; case 0x7E: return {"ROR", AbsX};
    case 0x40: return {"RTI", Imp}; case 0x60: return {"RTS", Imp};
    case 0xE9: return {"SBC", Imm}; case 0xE5: return {"SBC", Zp}; case 0xF5: return {"SBC", ZpX};
    case 0xED: return {"SBC", Abs}; case 0xFD: return {"SBC", AbsX}; case 0xF9: return {"SBC", AbsY};
    case 0xE1: return {"SBC", IndX}; case 0xF1: return {"SBC", IndY};
    case 0x38: return {"SEC", Imp}; case 0xF8: return {"SED", Imp}; case 0x78: return {"SEI", Imp};
    case 0x85: return {"STA", Zp}; case 0x95: return {"STA", ZpX}; case 0x8D: return {"STA", Abs};
    case 0x9D: return {"STA", AbsX}; case 0x99: return {"STA", AbsY}; case 0x81: return {"STA", IndX};
    case 0x91: return {"STA", IndY};
    case 0x86: return {"STX", Zp}; case 0x96: return {"STX", ZpY}; case 0x8E: return {"STX", Abs};
    case 0x84: return {"STY", Zp}; case 0x94: return {"STY", ZpX}; case 0x8C: return {"STY", Abs};
    case 0xAA: return {"TAX", Imp}; case 0xA8: return {"TAY", Imp}; case 0xBA: return {"TSX", Imp};
    case 0x8A: return {"TXA", Imp}; case 0x9A: return {"TXS", Imp}; case 0x98: return {"TYA", Imp};
    // The official NOP, 0xEA, has no case of its own and lands here too. Being Imp, an unlisted
    // byte has length 1, so its operand bytes, if the CPU takes any, are not shown.
    default: return {"NOP", Imp};
  }
}

// Counts the opcode byte itself. The default covers the modes with one operand byte: immediate,
// zero page, both indexed indirect forms and the relative branches.
int Length(Mode m) {
  switch (m) {
    case Imp: case Acc: return 1;
    case Abs: case AbsX: case AbsY: case Ind: return 3;
    default: return 2;
  }
}

}  // namespace

// Gives the same length that TraceLine shows, since both go through the table: 0x20 (JSR) gives 3,
// 0x69 (ADC immediate) gives 2, and an unlisted byte gives 1.
int InstructionLength(uint8_t opcode) { return Length(Lookup(opcode).Kind); }

// The registers are printed as passed in, so a caller that wants the state before the instruction
// must call this before it executes.
std::string TraceLine(uint16_t pc, uint8_t (*fetch)(uint16_t), uint8_t a, uint8_t x, uint8_t y, uint8_t p, uint8_t sp) {
  uint8_t op = fetch(pc);
  Entry e = Lookup(op);
  int length = Length(e.Kind);
  // Only bytes that belong to the instruction are fetched; the others stay 0. The cast wraps the
  // address, so an instruction at $FFFF takes its operand from $0000.
  uint8_t b1 = length > 1 ? fetch(static_cast<uint16_t>(pc + 1)) : 0;
  uint8_t b2 = length > 2 ? fetch(static_cast<uint16_t>(pc + 2)) : 0;
  // Operands are stored low byte first: b1 = $34 and b2 = $12 give $1234.
  unsigned word = b1 | (b2 << 8);
  char bytes[16];
  if (length == 1) std::snprintf(bytes, sizeof bytes, "%02X", op);
  else if (length == 2) std::snprintf(bytes, sizeof bytes, "%02X %02X", op, b1);
  else std::snprintf(bytes, sizeof bytes, "%02X %02X %02X", op, b1, b2);
  char operand[32] = "";
  switch (e.Kind) {
    case Imp: break;
    case Acc: std::snprintf(operand, sizeof operand, "A"); break;
    case Imm: std::snprintf(operand, sizeof operand, "#$%02X", b1); break;
    case Zp: std::snprintf(operand, sizeof operand, "$%02X", b1); break;
    case ZpX: std::snprintf(operand, sizeof operand, "$%02X,X", b1); break;
    case ZpY: std::snprintf(operand, sizeof operand, "$%02X,Y", b1); break;
    case Abs: std::snprintf(operand, sizeof operand, "$%04X", word); break;
    case AbsX: std::snprintf(operand, sizeof operand, "$%04X,X", word); break;
    case AbsY: std::snprintf(operand, sizeof operand, "$%04X,Y", word); break;
    case IndX: std::snprintf(operand, sizeof operand, "($%02X,X)", b1); break;
    case IndY: std::snprintf(operand, sizeof operand, "($%02X),Y", b1); break;
    case Ind: std::snprintf(operand, sizeof operand, "($%04X)", word); break;
    // A branch offset is signed and counts from the next instruction, two bytes on. At $C000 an
    // offset byte of $FE is -2, so the target is $C002 - 2 = $C000, a branch to itself. The outer
    // cast keeps the target within 16 bits when it passes either end of memory.
    case Rel: std::snprintf(operand, sizeof operand, "$%04X", static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(b1))); break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%s %s", e.Name, operand);
  char line[128];
  // The fixed widths keep the registers in one column: 4 digits, 2 spaces, 8 for the bytes, 2
  // spaces, 31 for the text and 1 space put "A:" at offset 48 whatever the instruction. The
  // padding also absorbs the space left after a mnemonic without an operand.
  std::snprintf(line, sizeof line, "%04X  %-8s  %-31s A:%02X X:%02X Y:%02X P:%02X SP:%02X", pc, bytes, text, a, x, y, p, sp);
  return line;
}

}  // namespace farsk_tools
