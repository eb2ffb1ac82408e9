// The workload cartridges (cartridges/brk_chain.s, nop_idle.s,
// raster_pcm.s, busy_main.s) make the emulator do what busy games do; the
// speed figures rest on that. Each is run instruction by instruction for
// 60 frames after it has settled, and what a frame holds is counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes_ppu/sequencer.h"
#include "headless_start.h"
#include "nes_ppu/state.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

constexpr uint64_t Settled = 60;  // frames after which a cartridge's frames are all alike
constexpr uint64_t Counted = 60;

struct Counts {
  uint64_t StopAt = 0;
  uint64_t Instructions = 0;
  uint64_t Nops = 0;
  uint64_t Breaks = 0;
  uint64_t IoWrites = 0;      // absolute stores to $2000-$5FFF
  uint64_t ScrollWrites = 0;  // of which to $2005
  uint64_t LevelWrites = 0;   // to $4011
};

bool Count(const Vc6502::CpuRegisters& cpu, void* context) {
  auto& c = *static_cast<Counts*>(context);
  if (nes_ppu::FrameNumber >= c.StopAt) return false;
  if (nes_ppu::FrameNumber < c.StopAt - Counted) return true;
  ++c.Instructions;
  const uint8_t opcode = nes::CpuFetch(cpu.PC);
  c.Nops += opcode == 0xEA;
  c.Breaks += opcode == 0x00;
  if (opcode == 0x8C || opcode == 0x8D || opcode == 0x8E) {  // STY, STA, STX absolute
    const uint16_t address = static_cast<uint16_t>(nes::CpuFetch(cpu.PC + 1) | nes::CpuFetch(cpu.PC + 2) << 8);
    if (address >= 0x2000 && address < 0x6000) {
      ++c.IoWrites;
      c.ScrollWrites += address == 0x2005;
      c.LevelWrites += address == 0x4011;
    }
  }
  return true;
}

// Per frame, over the counted frames.
Counts FrameOf(const std::string& name) {
  farsk_tools::StartHeadless();
  Counts c;
  const auto start = nes::PrepareCartridge(std::string(FARSK_CART_DIR) + "/" + name + ".nes");
  EXPECT_TRUE(start) << name;
  if (!start) return c;
  c.StopAt = nes_ppu::FrameNumber + Settled + Counted;
  nes::Running = 1;
  Vc6502::CpuRunObserved(Vc6502::Cpu, Count, &c);
  nes::Running = 0;
  for (uint64_t* n : {&c.Instructions, &c.Nops, &c.Breaks, &c.IoWrites, &c.ScrollWrites, &c.LevelWrites}) *n /= Counted;
  std::printf("%s, a frame: %llu instructions, %llu NOPs, %llu BRKs, %llu I/O writes (%llu to $2005, %llu to $4011)\n",
              name.c_str(), static_cast<unsigned long long>(c.Instructions), static_cast<unsigned long long>(c.Nops),
              static_cast<unsigned long long>(c.Breaks), static_cast<unsigned long long>(c.IoWrites),
              static_cast<unsigned long long>(c.ScrollWrites), static_cast<unsigned long long>(c.LevelWrites));
  return c;
}

TEST(WorkloadCartridges, BrkChainRunsMostOfTheFrame) {
  const Counts c = FrameOf("brk_chain");
  EXPECT_EQ(c.Breaks, 22u * 64u);  // 22 rounds of 64 links
  EXPECT_GT(c.Instructions, 3u * c.Breaks);
}

TEST(WorkloadCartridges, NopIdleIsNearlyAllNops) {
  const Counts c = FrameOf("nop_idle");
  EXPECT_GT(c.Instructions, 11000u);
  EXPECT_GT(c.Nops, c.Instructions * 95 / 100);
}

TEST(WorkloadCartridges, RasterPcmWritesTheScrollOnEveryLine) {
  const Counts c = FrameOf("raster_pcm");
  // Over 200 passes a frame, each with two $2005 writes and six $4011
  // writes.
  EXPECT_GT(c.ScrollWrites, 2u * 200u);
  EXPECT_GT(c.LevelWrites, 6u * 200u);
  EXPECT_GT(c.IoWrites, 1600u);
}

TEST(WorkloadCartridges, BusyMainInterpretsOver9000InstructionsAFrame) {
  const Counts c = FrameOf("busy_main");
  EXPECT_GT(c.Instructions, 9000u);
}

}  // namespace
