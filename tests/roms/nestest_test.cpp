// nestest's official-opcode section (lines 1-5003 of nestest.log), started
// at $C000 with P = $24 and S = $FD, compared register by register with the
// console's log. Cycles are not compared: this CPU charges whole
// instructions per scanline slice.
//
// Where this CPU differs from the console's on purpose, and what it allows:
//
// 1. B bit: P keeps bit 4 as an ordinary bit. PLP and RTI load it from the
//    stack, so after nestest pulls a byte with bit 4 set our P shows $10
//    where the console's never does. P is compared without bit 4, and bit 4
//    itself must be exactly what the last PLP or RTI pulled.
// 2. PHP pushes P unchanged (the console forces B to 1 in the pushed byte).
//    A PLA of a byte that PHP pushed may therefore differ from the console's
//    in bit 4 of A, on the line right after the PLA and nowhere else.
// 3. Decimal mode: ADC and SBC honour D. nestest runs ADC #$69 twice with
//    D still set from an earlier test (lines 218 and 230). Our result must
//    be the decimal one with only C changed; the console's binary result
//    then sends nestest down another path (it reports a failed check and
//    moves on), so a plain trace comparison stops at the line after the
//    first of them. The lockstep comparison instead takes the console's
//    A and P after checking ours, and goes on along the console's path.
// 4. (zp,X) and (zp),Y with the pointer at $FF: this CPU takes the
//    pointer's high byte from $0100, the console from $0000 (lines 1100,
//    1119 and 3065). The lockstep comparison checks that our instruction
//    used the $0100 pointer, then replays the console's access: for LDA it
//    loads the byte the console's pointer gives, for STA it puts back the
//    byte we overwrote and stores at the console's address.
// 5. JMP ($xxFF): this CPU carries the pointer into the next page for the
//    high byte, the console takes it from $xx00 (line 3348). The lockstep
//    comparison checks that we jumped through the carried pointer, then
//    continues at the console's target.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/console.h"
#include "temp_folder.h"
#include "Vc6502/state.h"

namespace {

const std::string Rom = std::string(FARSK_SHARED_ROMS) + "/cpu/nestest.nes";
const std::string Log = std::string(FARSK_SHARED_ROMS) + "/cpu/nestest.log";
constexpr size_t OfficialLines = 5003;

struct State {
  uint16_t Pc = 0;
  uint8_t Opcode = 0;
  uint8_t Operand = 0;
  uint8_t A = 0, X = 0, Y = 0, P = 0, S = 0;
};

// "C000  4C F5 C5  JMP $C5F5   A:00 X:00 Y:00 P:24 SP:FD ..." (nestest.log
// and our trace share the layout up to SP).
bool ParseLine(const std::string& line, State& s) {
  unsigned pc = 0, op = 0, a = 0, x = 0, y = 0, p = 0, sp = 0, operand = 0;
  if (std::sscanf(line.c_str(), "%4x %2x", &pc, &op) != 2) return false;
  if (line.size() > 9) std::sscanf(line.c_str() + 9, "%2x", &operand);
  size_t at = line.find("A:");
  if (at == std::string::npos) return false;
  if (std::sscanf(line.c_str() + at, "A:%2x X:%2x Y:%2x P:%2x SP:%2x", &a, &x, &y, &p, &sp) != 5) return false;
  s = State{static_cast<uint16_t>(pc), static_cast<uint8_t>(op), static_cast<uint8_t>(operand), static_cast<uint8_t>(a),
            static_cast<uint8_t>(x),   static_cast<uint8_t>(y),  static_cast<uint8_t>(p),       static_cast<uint8_t>(sp)};
  return true;
}

std::vector<State> ReadStates(const std::string& path, size_t limit) {
  std::vector<State> states;
  std::ifstream in(path);
  std::string line;
  while (states.size() < limit && std::getline(in, line)) {
    State s;
    if (!ParseLine(line, s)) break;
    states.push_back(s);
  }
  return states;
}

std::string Show(const State& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%04X op %02X A:%02X X:%02X Y:%02X P:%02X SP:%02X", s.Pc, s.Opcode, s.A, s.X, s.Y,
                s.P, s.S);
  return text;
}

bool IsAdcOrSbc(uint8_t op) {
  switch (op) {
    case 0x69: case 0x65: case 0x75: case 0x6D: case 0x7D: case 0x79: case 0x61: case 0x71:
    case 0xE9: case 0xE5: case 0xF5: case 0xED: case 0xFD: case 0xF9: case 0xE1: case 0xF1:
      return true;
    default:
      return false;
  }
}

// Decimal ADC and SBC as this machine defines them, written out digit by
// digit: the result and the carry; N, V and Z keep their values.
void Decimal(uint8_t op, uint8_t a, uint8_t m, bool carry, uint8_t& result, bool& carryOut) {
  if (op == 0x69) {
    int lo = (a % 16) + (m % 16) + (carry ? 1 : 0);
    int hi = (a / 16) + (m / 16);
    if (lo > 9) {
      lo -= 10;
      hi += 1;
    }
    carryOut = hi > 9;
    if (hi > 9) hi -= 10;
    result = static_cast<uint8_t>(hi * 16 + lo);
  } else {
    int lo = (a % 16) - (m % 16) - (carry ? 0 : 1);
    int hi = (a / 16) - (m / 16);
    if (lo < 0) {
      lo += 10;
      hi -= 1;
    }
    carryOut = hi >= 0;
    if (hi < 0) hi += 10;
    result = static_cast<uint8_t>(hi * 16 + lo);
  }
}

// What the previous instruction allows on the next line.
enum class Allow { Nothing, PulledPhpByte, DecimalResult };

// The rules shared by both comparisons. Stack slots are tracked from the
// console's S, so they do not depend on what our CPU did.
struct Rules {
  bool PhpSlot[256] = {};
  Allow Pending = Allow::Nothing;
  State DecimalBefore;  // the state before the decimal ADC/SBC

  // Call once per line, with the console's state before the instruction.
  void After(const State& ref) {
    Pending = Allow::Nothing;
    switch (ref.Opcode) {
      case 0x08: PhpSlot[ref.S] = true; break;   // PHP
      case 0x48: PhpSlot[ref.S] = false; break;  // PHA
      case 0x20:                                 // JSR
        PhpSlot[ref.S] = false;
        PhpSlot[static_cast<uint8_t>(ref.S - 1)] = false;
        break;
      case 0x68:  // PLA
        if (PhpSlot[static_cast<uint8_t>(ref.S + 1)]) Pending = Allow::PulledPhpByte;
        break;
      default:
        if (IsAdcOrSbc(ref.Opcode) && (ref.P & 0x08)) {
          Pending = Allow::DecimalResult;
          DecimalBefore = ref;
        }
        break;
    }
  }
};

struct Tally {
  size_t Compared = 0;
  size_t Exact = 0;
  size_t BBitOnly = 0;    // rule 1
  size_t PulledByte = 0;  // rule 2
  size_t DecimalLines = 0;  // rule 3
  size_t PointerAtFF = 0;   // rule 4
  size_t JmpPageEnd = 0;    // rule 5
};

void Report(const char* what, const Tally& t) {
  std::cout << what << ": " << t.Compared << " lines compared, " << t.Exact << " match exactly, "
            << t.Compared - t.Exact << " under the allowances (B bit in P: " << t.BBitOnly
            << ", PLA of a PHP byte: " << t.PulledByte << ", decimal ADC/SBC: " << t.DecimalLines << ", pointer at $FF: " << t.PointerAtFF
            << ", JMP ($xxFF): " << t.JmpPageEnd << ")\n";
}

// Lockstep: every line's registers are compared before the instruction runs.
struct Lockstep {
  std::vector<State> Log;
  Rules R;
  Tally T;
  uint8_t ExpectedB = 0;
  std::string Failure;
  // Rule 4, set by the line of the instruction and acted on at the next.
  bool PointerPending = false;
  uint8_t PointerOpcode = 0;
  uint16_t OurAddress = 0;
  uint16_t ConsoleAddress = 0;
  uint8_t OurByteBefore = 0;
  // Rule 5.
  bool JumpPending = false;
  uint16_t OurTarget = 0;
  uint16_t ConsoleTarget = 0;
};

// Data bytes of the areas that nestest's pointers reach, read and written
// without any I/O side effect.
bool Peek(uint16_t address, uint8_t& value) {
  if (address < 0x2000) value = nes::WorkRam[address & 0x07FF];
  else if (address >= 0x6000 && address < 0x8000) value = nes::SaveRam[address & 0x1FFF];
  else return false;
  return true;
}

void Poke(uint16_t address, uint8_t value) {
  if (address < 0x2000) nes::WorkRam[address & 0x07FF] = value;
  else nes::SaveRam[address & 0x1FFF] = value;
}

bool CompareLine(const Vc6502::CpuRegisters& cpuRef, void* context) {
  auto* l = static_cast<Lockstep*>(context);
  auto& cpu = Vc6502::Cpu;
  (void)cpuRef;
  if (l->T.Compared >= l->Log.size()) return false;
  const State& ref = l->Log[l->T.Compared];
  size_t line = l->T.Compared + 1;
  auto fail = [&](const std::string& why) {
    State ours{cpu.PC, nes::CpuFetch(cpu.PC), 0, cpu.A, cpu.X, cpu.Y, cpu.P, cpu.S};
    l->Failure = "line " + std::to_string(line) + ": " + why + "\n  console " + Show(ref) + "\n  ours    " + Show(ours);
    return false;
  };
  bool pointerLine = false;
  if (l->PointerPending) {
    l->PointerPending = false;
    pointerLine = true;
    uint8_t ours = 0, console = 0;
    if (!Peek(l->OurAddress, ours) || !Peek(l->ConsoleAddress, console)) return fail("pointer outside RAM");
    if (l->PointerOpcode == 0xA1 || l->PointerOpcode == 0xB1) {
      if (cpu.A != l->OurByteBefore) return fail("LDA did not load through the $0100 pointer");
      cpu.A = console;
      cpu.P = static_cast<uint8_t>((cpu.P & 0x7D) | Vc6502::ZeroNegTable[console]);
    } else {
      if (ours != cpu.A) return fail("STA did not store through the $0100 pointer");
      Poke(l->OurAddress, l->OurByteBefore);
      Poke(l->ConsoleAddress, cpu.A);
    }
  }
  bool jumpLine = false;
  if (l->JumpPending) {
    l->JumpPending = false;
    jumpLine = true;
    if (cpu.PC != l->OurTarget) return fail("JMP indirect did not carry into the next page");
    cpu.PC = l->ConsoleTarget;
  }
  if (cpu.PC != ref.Pc || cpu.X != ref.X || cpu.Y != ref.Y || cpu.S != ref.S) return fail("PC, X, Y or S differ");
  if ((cpu.P & 0x10) != l->ExpectedB) return fail("B is not what the last PLP or RTI pulled");
  bool exact = cpu.A == ref.A && cpu.P == ref.P;
  if (!exact) {
    switch (l->R.Pending) {
      case Allow::PulledPhpByte:
        if ((cpu.A ^ ref.A) != 0x10 && cpu.A != ref.A) return fail("A differs by more than the pushed B bit");
        if (((cpu.P ^ ref.P) & 0xEF) != 0) return fail("P differs after PLA");
        if (cpu.A != ref.A) ++l->T.PulledByte;
        else ++l->T.BBitOnly;
        cpu.A = ref.A;  // go on with the console's value
        break;
      case Allow::DecimalResult: {
        const State& b = l->R.DecimalBefore;
        if (b.Opcode != 0x69 && b.Opcode != 0xE9) return fail("decimal ADC/SBC in a mode this comparison does not read");
        uint8_t result = 0;
        bool carry = false;
        Decimal(b.Opcode, b.A, b.Operand, b.P & 0x01, result, carry);
        uint8_t flags = static_cast<uint8_t>((b.P & 0xFE) | (carry ? 1 : 0));
        if (cpu.A != result || (cpu.P & 0xEF) != (flags & 0xEF)) return fail("not the decimal result");
        ++l->T.DecimalLines;
        cpu.A = ref.A;
        cpu.P = static_cast<uint8_t>((ref.P & 0xEF) | (cpu.P & 0x10));
        break;
      }
      case Allow::Nothing:
        if (cpu.A != ref.A || ((cpu.P ^ ref.P) & 0xEF) != 0) return fail("A or P differ");
        ++l->T.BBitOnly;
        break;
    }
  } else if (pointerLine) {
    ++l->T.PointerAtFF;
  } else if (jumpLine) {
    ++l->T.JmpPageEnd;
  } else {
    ++l->T.Exact;
  }
  ++l->T.Compared;
  // PLP and RTI load B from the byte they pull.
  uint8_t op = nes::CpuFetch(cpu.PC);
  if (op == 0x28 || op == 0x40) l->ExpectedB = nes::WorkRam[0x100 + static_cast<uint8_t>(cpu.S + 1)] & 0x10;
  if (op == 0x6C && ref.Operand == 0xFF) {
    auto peek = [](uint16_t a) {
      uint8_t v = 0;
      return Peek(a, v) ? v : nes::CpuFetch(a);
    };
    uint16_t p = static_cast<uint16_t>(ref.Operand | (nes::CpuFetch(static_cast<uint16_t>(cpu.PC + 2)) << 8));
    l->OurTarget = static_cast<uint16_t>(peek(p) | (peek(static_cast<uint16_t>(p + 1)) << 8));
    l->ConsoleTarget = static_cast<uint16_t>(peek(p) | (peek(static_cast<uint16_t>(p & 0xFF00)) << 8));
    l->JumpPending = l->OurTarget != l->ConsoleTarget;
  }
  bool indexedIndirect = (op == 0xA1 || op == 0x81) && static_cast<uint8_t>(ref.Operand + cpu.X) == 0xFF;
  bool indirectIndexed = (op == 0xB1 || op == 0x91) && ref.Operand == 0xFF;
  if (indexedIndirect || indirectIndexed) {
    uint16_t low = nes::WorkRam[0xFF];
    uint16_t y = indirectIndexed ? cpu.Y : 0;
    l->OurAddress = static_cast<uint16_t>((low | (nes::WorkRam[0x100] << 8)) + y);
    l->ConsoleAddress = static_cast<uint16_t>((low | (nes::WorkRam[0x000] << 8)) + y);
    if (l->OurAddress != l->ConsoleAddress) {
      l->PointerPending = true;
      l->PointerOpcode = op;
      if (!Peek(l->OurAddress, l->OurByteBefore)) return fail("pointer outside RAM");
    }
  } else if (op == 0x01 || op == 0x21 || op == 0x41 || op == 0x61 || op == 0xC1 || op == 0xE1 || op == 0x11 ||
             op == 0x31 || op == 0x51 || op == 0x71 || op == 0xD1 || op == 0xF1) {
    bool atFF = (op & 0x10) ? ref.Operand == 0xFF : static_cast<uint8_t>(ref.Operand + cpu.X) == 0xFF;
    if (atFF && nes::WorkRam[0x100] != nes::WorkRam[0x000]) return fail("pointer at $FF for an instruction not covered");
  }
  l->R.After(ref);
  return true;
}

bool SharedRomsPresent() { return std::filesystem::exists(Rom) && std::filesystem::exists(Log); }

}  // namespace

TEST(Nestest, OfficialSectionRunsInLockstepWithTheConsoleLog) {
  if (!SharedRomsPresent()) GTEST_SKIP() << "../shared/roms/cpu/nestest.nes and nestest.log are not available";
  Lockstep l;
  l.Log = ReadStates(Log, OfficialLines);
  ASSERT_EQ(l.Log.size(), OfficialLines);
  fixture::StartConsole();
  ASSERT_TRUE(nes::PrepareCartridge(Rom));
  auto& cpu = Vc6502::Cpu;
  cpu.PC = 0xC000;
  cpu.P = 0x24;
  cpu.S = 0xFD;
  nes::Running = 1;
  Vc6502::CpuRunObserved(cpu, CompareLine, &l);
  EXPECT_EQ(l.Failure, "");
  EXPECT_EQ(l.T.Compared, OfficialLines);
  Report("nestest lockstep", l.T);
  // nestest's own verdict: $02 holds the number of the first failed check
  // of this section, 0 when all passed.
  EXPECT_EQ(nes::WorkRam[0x02], 0x00);
}

TEST(Nestest, FarskRunTraceAgreesUntilTheDecimalAdcChangesThePath) {
  if (!SharedRomsPresent()) GTEST_SKIP() << "../shared/roms/cpu/nestest.nes and nestest.log are not available";
  farsk_test::TempFolder folder;
  const std::string trace = folder / "trace.log";
  std::string command = std::string("\"") + FARSK_RUN + "\" \"" + Rom +
                        "\" --pc C000 --p 24 --sp FD --instructions 5003 --trace \"" + trace + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<State> ours = ReadStates(trace, OfficialLines);
  std::vector<State> log = ReadStates(Log, OfficialLines);
  ASSERT_EQ(ours.size(), OfficialLines);
  ASSERT_EQ(log.size(), OfficialLines);
  Rules rules;
  Tally t;
  size_t stop = 0;
  for (size_t i = 0; i < OfficialLines; ++i) {
    const State& r = log[i];
    const State& o = ours[i];
    if (rules.Pending == Allow::DecimalResult) {
      stop = i + 1;  // the console's binary result takes nestest elsewhere
      break;
    }
    ASSERT_EQ(o.Pc, r.Pc) << "line " << i + 1;
    ASSERT_EQ(o.X, r.X) << "line " << i + 1;
    ASSERT_EQ(o.Y, r.Y) << "line " << i + 1;
    ASSERT_EQ(o.S, r.S) << "line " << i + 1;
    ASSERT_EQ(o.P & 0xEF, r.P & 0xEF) << "line " << i + 1;
    if (o.A != r.A) {
      ASSERT_EQ(rules.Pending, Allow::PulledPhpByte) << "line " << i + 1 << ": A differs";
      ASSERT_EQ(o.A ^ r.A, 0x10) << "line " << i + 1;
      ++t.PulledByte;
    } else if (o.P != r.P) {
      ++t.BBitOnly;
    } else {
      ++t.Exact;
    }
    ++t.Compared;
    rules.After(r);
  }
  // Line 218 is ADC #$69 at $C91C with D set; line 219 is the first whose
  // registers show the decimal result, and from there the path differs.
  EXPECT_EQ(stop, 219u);
  EXPECT_EQ(log[217].Pc, 0xC91C);
  EXPECT_EQ(ours[218].A, 0x69);  // $00 + $69 in decimal is $69 as well ...
  EXPECT_EQ(ours[218].P & 0xC3, 0x42);  // ... but V and Z keep their values
  Report("nestest trace", t);
}
