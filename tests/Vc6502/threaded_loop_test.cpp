// The threaded run loop and the observed run loop execute the same program
// step for step: after the same number of frames both leave the same
// registers and memory behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/child_run.h"
#include "nes/areas.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "runner.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

// The state a run leaves behind, as bytes.
std::vector<uint8_t> Snapshot() {
  std::vector<uint8_t> out;
  auto add = [&out](const void* p, size_t n) {
    size_t at = out.size();
    out.resize(at + n);
    std::memcpy(out.data() + at, p, n);
  };
  const auto& c = Vc6502::Cpu;
  uint8_t regs[] = {c.A, c.X, c.Y, c.P, c.S, static_cast<uint8_t>(c.PC), static_cast<uint8_t>(c.PC >> 8)};
  add(regs, sizeof regs);
  add(&c.CycleBudget, sizeof c.CycleBudget);
  add(&nes_ppu::Scanline, sizeof nes_ppu::Scanline);
  add(nes::WorkRam, 2048);
  add(nes::SaveRam, 8192);
  add(nes::VideoMemory, 16384);
  add(nes::SpriteMemory, 256);
  return out;
}

// Runs the cartridge in a child process so that both runs start from a
// fresh machine; returns the child's snapshot.
std::vector<uint8_t> RunInChild(const std::string& rom, uint64_t frames, bool observed) {
  return fixture::InChild([&] {
    farsk_tools::RunOptions options;
    options.Rom = rom;
    options.Frames = frames;
    if (observed) options.Instructions = ~0ull;  // observed loop, never limited
    farsk_tools::RunResult result = farsk_tools::Run(options);
    return result.ExitCode == 0 ? Snapshot() : std::vector<uint8_t>{};
  });
}

struct Program {
  std::string Path;
  uint64_t Frames;
};

class BothLoops : public ::testing::TestWithParam<Program> {};

TEST_P(BothLoops, LeaveTheSameMachineBehind) {
  const Program& p = GetParam();
  if (!platform::FileExists(p.Path)) GTEST_SKIP() << p.Path << " is not there (../shared is absent)";
  std::vector<uint8_t> threaded = RunInChild(p.Path, p.Frames, false);
  std::vector<uint8_t> observed = RunInChild(p.Path, p.Frames, true);
  ASSERT_FALSE(threaded.empty());
  ASSERT_EQ(threaded.size(), observed.size());
  size_t first = 0;
  while (first < threaded.size() && threaded[first] == observed[first]) ++first;
  EXPECT_EQ(first, threaded.size()) << "the runs differ first at snapshot byte " << first;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, BothLoops,
    ::testing::Values(Program{std::string(FARSK_CART_DIR) + "/cpu_modes.nes", 30},
                      Program{std::string(FARSK_CART_DIR) + "/farsk_demo.nes", 300},
                      Program{std::string(FARSK_SHARED_ROMS) + "/cpu/instr_test-v5/03-immediate.nes", 200},
                      Program{std::string(FARSK_SHARED_ROMS) + "/cpu/instr_test-v5/15-brk.nes", 120},
                      Program{std::string(FARSK_SHARED_ROMS) + "/demos/smwstomp.nes", 300}));

}  // namespace
