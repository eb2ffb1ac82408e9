// instr_test-v5: sixteen MMC1 cartridges that check every opcode by
// checksums of the registers, flags and memory after many input values, and
// report at $6000 (status; $DE $B0 $61 at $6001-$6003; text from $6004).
//
// Their harness reads P through PHP, and PHP here pushes B as it is stored
// instead of forcing it to 1. Every checksum therefore differs and, run as
// they are, all sixteen report failures (01-basics stops at "PHP should set
// bits 4 and 5 on stack"). To show that nothing else is wrong, each
// cartridge is also run with the observer standing in for the console where
// this CPU differs on purpose, one difference at a time:
//   Php      - B set in P just before every PHP, so the pushed byte is the
//              console's (B has no other effect in this CPU);
//   Decimal  - D cleared around every ADC and SBC (this CPU honours D);
//   Pointer  - for (zp,X) and (zp),Y with the pointer at $FF, $0100 holds
//              the byte of $0000 during the instruction (this CPU takes the
//              pointer's high byte from $0100, the console from $0000);
//   Jump     - JMP ($xxFF) is sent where the console's page wrap goes;
//   BrkKeepsD- D restored after BRK (this CPU clears D on BRK).
// With only Php, every documented opcode still listed must fall under one
// of the other differences; with all of them, no documented opcode may be
// listed. The undefined opcodes are one-byte no-ops here and stay listed.
#include <gtest/gtest.h>

#include "fixtures/documented_opcodes.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/console.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "test_report.h"
#include "Vc6502/state.h"

namespace {

const std::string Folder = std::string(FARSK_SHARED_ROMS) + "/cpu/instr_test-v5";
constexpr uint64_t FrameLimit = 60 * 120;

struct Outcome {
  bool Finished = false;
  int Status = -1;
  std::string Text;
  uint64_t Frames = 0;
  std::set<int> Opcodes;  // the opcodes listed as failing
};

enum Adapter : unsigned { Php = 1, Decimal = 2, Pointer = 4, Jump = 8, BrkKeepsD = 16, All = 31 };

struct Context {
  unsigned Adapters = 0;
  uint64_t FirstFrame = 0;
  // Undone before the next instruction.
  bool RestoreD = false;
  bool D = false;
  bool RestorePage1 = false;
  uint8_t Patched = 0;
  uint8_t Saved0100 = 0;
};

bool IsAdcOrSbc(uint8_t op) { return (op & 0x03) == 1 && ((op & 0xE0) == 0x60 || (op & 0xE0) == 0xE0); }

bool Watch(const Vc6502::CpuRegisters&, void* context) {
  auto* c = static_cast<Context*>(context);
  auto& cpu = Vc6502::Cpu;
  if (c->RestoreD) {
    c->RestoreD = false;
    cpu.P = static_cast<uint8_t>((cpu.P & ~Vc6502::FlagD) | (c->D ? Vc6502::FlagD : 0));
  }
  if (c->RestorePage1) {
    c->RestorePage1 = false;
    if (nes::WorkRam[0x100] == c->Patched) nes::WorkRam[0x100] = c->Saved0100;
  }
  uint8_t op = nes::CpuFetch(cpu.PC);
  uint8_t operand = nes::CpuFetch(static_cast<uint16_t>(cpu.PC + 1));
  if ((c->Adapters & Php) && op == 0x08) cpu.P |= Vc6502::FlagB;
  if ((c->Adapters & Decimal) && IsAdcOrSbc(op) && (cpu.P & Vc6502::FlagD)) {
    c->RestoreD = true;
    c->D = true;
    cpu.P &= static_cast<uint8_t>(~Vc6502::FlagD);
  }
  if ((c->Adapters & BrkKeepsD) && op == 0x00) {
    c->RestoreD = true;
    c->D = cpu.P & Vc6502::FlagD;
  }
  bool indexedIndirect = (op & 0x1F) == 0x01 && static_cast<uint8_t>(operand + cpu.X) == 0xFF;
  bool indirectIndexed = (op & 0x1F) == 0x11 && operand == 0xFF;
  if ((c->Adapters & Pointer) && (indexedIndirect || indirectIndexed)) {
    c->RestorePage1 = true;
    c->Saved0100 = nes::WorkRam[0x100];
    c->Patched = nes::WorkRam[0x000];
    nes::WorkRam[0x100] = nes::WorkRam[0x000];
  }
  if ((c->Adapters & Jump) && op == 0x6C && operand == 0xFF) {
    uint16_t p = static_cast<uint16_t>(operand | (nes::CpuFetch(static_cast<uint16_t>(cpu.PC + 2)) << 8));
    uint16_t target = static_cast<uint16_t>(nes::CpuRead(p) | (nes::CpuRead(static_cast<uint16_t>(p & 0xFF00)) << 8));
    cpu.PC = target;  // the JMP itself is skipped
  }
  if (farsk_tools::TestReportValid() && farsk_tools::TestReportStatus() < 0x80) return false;
  return nes_ppu::FrameNumber - c->FirstFrame < FrameLimit;
}

Outcome RunCartridge(const std::string& path, unsigned adapters) {
  fixture::StartConsole();
  Outcome o;
  if (!nes::PrepareCartridge(path)) return o;
  Context c;
  c.Adapters = adapters;
  c.FirstFrame = nes_ppu::FrameNumber;
  nes::Running = 1;
  Vc6502::CpuRunObserved(Vc6502::Cpu, Watch, &c);
  nes::Running = 0;
  o.Frames = nes_ppu::FrameNumber - c.FirstFrame;
  o.Finished = farsk_tools::TestReportValid() && farsk_tools::TestReportStatus() < 0x80;
  o.Status = farsk_tools::TestReportStatus();
  o.Text = farsk_tools::TestReportText();
  std::istringstream lines(o.Text);
  for (std::string line; std::getline(lines, line);) {
    unsigned op = 0;
    char name[8] = {};
    if (line.size() >= 4 && line[2] == ' ' && std::sscanf(line.c_str(), "%2x %3s", &op, name) == 2) o.Opcodes.insert(op);
  }
  return o;
}


std::string OneLine(const std::string& text) {
  std::string s = text;
  for (char& ch : s) if (ch == '\n') ch = '|';
  return s;
}

struct Expectation {
  std::string Name;
  int PhpStatus;
  int ConsoleStatus;
};

void PrintTo(const Expectation& e, std::ostream* os) { *os << e.Name; }

class InstrTest : public ::testing::TestWithParam<Expectation> {};

}  // namespace

TEST_P(InstrTest, FailsOnlyWhereThisCpuDiffersOnPurpose) {
  const Expectation& e = GetParam();
  std::string path = Folder + "/" + e.Name + ".nes";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not available (../shared is absent)";
  if (!nes_mmc::MapperSupported(1)) GTEST_SKIP() << "MMC1 (mapper 1) is not built in yet";

  Outcome plain = RunCartridge(path, 0);
  std::cout << e.Name << " as it is: status " << plain.Status << ", " << plain.Frames << " frames: " << OneLine(plain.Text)
            << "\n";
  ASSERT_TRUE(plain.Finished) << "no final result within " << FrameLimit << " frames";
  EXPECT_NE(plain.Status, 0) << "the harness reads P through PHP; a pass here means PHP forces B";

  Outcome php = RunCartridge(path, Php);
  std::cout << e.Name << " with the console's PHP: status " << php.Status << ", " << php.Frames
            << " frames: " << OneLine(php.Text) << "\n";
  ASSERT_TRUE(php.Finished) << "no final result within " << FrameLimit << " frames";
  EXPECT_EQ(php.Status, e.PhpStatus) << OneLine(php.Text);
  for (int op : php.Opcodes) {
    if (!fixture::Documented().count(op)) continue;
    bool explained = IsAdcOrSbc(static_cast<uint8_t>(op)) || (op & 0x1F) == 0x01 || (op & 0x1F) == 0x11 || op == 0x00;
    EXPECT_TRUE(explained) << "documented opcode $" << std::hex << op << " fails: " << OneLine(php.Text);
  }

  Outcome console = RunCartridge(path, All);
  std::cout << e.Name << " with every difference replaced: status " << console.Status << ", " << console.Frames
            << " frames: " << OneLine(console.Text) << "\n";
  ASSERT_TRUE(console.Finished) << "no final result within " << FrameLimit << " frames";
  EXPECT_EQ(console.Status, e.ConsoleStatus) << OneLine(console.Text);
  for (int op : console.Opcodes) {
    EXPECT_FALSE(fixture::Documented().count(op)) << "documented opcode $" << std::hex << op << " fails: " << OneLine(console.Text);
  }
}

// The status byte with the console's PHP only, and with every difference
// replaced (1 where undefined opcodes are tested: they stay no-ops).
INSTANTIATE_TEST_SUITE_P(
    Cartridges, InstrTest,
    ::testing::Values(Expectation{"01-basics", 0, 0}, Expectation{"02-implied", 0, 0},
                      Expectation{"03-immediate", 1, 1}, Expectation{"04-zero_page", 1, 1},
                      Expectation{"05-zp_xy", 1, 1}, Expectation{"06-absolute", 1, 1}, Expectation{"07-abs_xy", 1, 1},
                      Expectation{"08-ind_x", 1, 1}, Expectation{"09-ind_y", 1, 1}, Expectation{"10-branches", 0, 0},
                      Expectation{"11-stack", 0, 0}, Expectation{"12-jmp_jsr", 0, 0}, Expectation{"13-rts", 0, 0},
                      Expectation{"14-rti", 0, 0}, Expectation{"15-brk", 1, 0}, Expectation{"16-special", 3, 0}),
    [](const ::testing::TestParamInfo<Expectation>& info) {
      std::string n = info.param.Name;
      for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return "T" + n;
    });
