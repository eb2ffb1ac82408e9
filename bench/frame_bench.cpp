// Whole frames of the public demos and of our cartridges, headless: the run
// loop with everything a frame does, a drawn frame's and a skipped frame's
// scanline steps without the CPU, one frame's drawing, and presenting into
// the headless window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/machine.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

std::string Demo(const std::string& name) { return std::string(FARSK_SHARED_ROMS) + "/demos/" + name; }
std::string Ours(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name; }

// Whole frames as a real run has them: the run loop goes on from frame to
// frame with Running set, so the NMI of every vertical blank is taken and
// the wait loops it records are kept. It stops after the last frame's
// message pump (where a stop replaces the NMI that line decided), and the
// NMI is then entered as the run loop would have entered it, so the next
// batch goes on from where a run that never stopped would be.
int64_t FramesLeft = 0;
void (*FrontCountFrame)() = nullptr;
void CountBatchFrame() {
  FrontCountFrame();
  if (--FramesLeft <= 0) nes::Running = 0;
}
void RunFrames(int64_t frames) {
  FramesLeft = frames;
  nes::Running = 1;
  Vc6502::CpuRun(Vc6502::Cpu);
  if (nes_ppu::PpuRegisters[nes_ppu::PpuControl] & nes_ppu::ControlVblankNmi) {
    Vc6502::CpuInterrupt(Vc6502::Cpu, Vc6502::IntNmi);
  }
}

// Loads the cartridge and runs it for a while so that its picture is up.
bool Start(benchmark::State& state, const std::string& path) {
  farsk_tools::StartHeadless();
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).KeepFrames = false;
  if (!std::filesystem::exists(path)) {
    state.SkipWithError(("no such cartridge (../shared/roms is absent?): " + path).c_str());
    return false;
  }
  if (!nes::PrepareCartridge(path)) {
    state.SkipWithError("the cartridge did not start");
    return false;
  }
  if (nes::FrontEnd.CountFrame != CountBatchFrame) {
    FrontCountFrame = nes::FrontEnd.CountFrame;
    nes::FrontEnd.CountFrame = CountBatchFrame;
  }
  RunFrames(300);
  return true;
}
bool StartDemo(benchmark::State& state, const std::string& name) { return Start(state, Demo(name)); }

// One real emulated frame per iteration, in batches of 60: CPU (NMI
// included), scanline steps, drawing on one frame in three, presenting,
// the message pump and the frame counter.
void RunFrame(benchmark::State& state, const std::string& path) {
  if (!Start(state, path)) return;
  constexpr int64_t Batch = 60;
  while (state.KeepRunningBatch(Batch)) RunFrames(Batch);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(RunFrame, spritecans, Demo("spritecans.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, nes15, Demo("nes15.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, smwstomp, Demo("smwstomp.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, scroll, Demo("scroll.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, 240pee, Demo("240pee.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, cmc80s, Demo("cmc80s.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, farsk_demo, Ours("farsk_demo.nes"))->Unit(benchmark::kMicrosecond);
// The workload cartridges: a BRK chain beside a wait loop, a long NOP idle
// loop, a scroll change on every line with sampled sound, a busy main loop.
BENCHMARK_CAPTURE(RunFrame, brk_chain, Ours("brk_chain.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, nop_idle, Ours("nop_idle.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, raster_pcm, Ours("raster_pcm.nes"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, busy_main, Ours("busy_main.nes"))->Unit(benchmark::kMicrosecond);

// The 244 scanline steps of one frame without the CPU, drawn (the frame's
// bands and the present) or skipped.
void FrameSteps(benchmark::State& state, const char* name, bool drawn) {
  if (!StartDemo(state, name)) return;
  nes::Running = 0;
  for (auto _ : state) {
    nes_ppu::FrameSkipCounter = drawn ? 0 : 2;
    for (int line = 0; line < 244; ++line) nes_ppu::ScanlineStep();
  }
}
BENCHMARK_CAPTURE(FrameSteps, drawn_spritecans, "spritecans.nes", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameSteps, skipped_spritecans, "spritecans.nes", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameSteps, drawn_nes15, "nes15.nes", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameSteps, skipped_nes15, "nes15.nes", false)->Unit(benchmark::kMicrosecond);

// The drawing of a whole frame in one band, background and sprites.
void RenderFrame(benchmark::State& state, const char* name) {
  if (!StartDemo(state, name)) return;
  for (auto _ : state) nes_ppu::RenderBand(0, 238);
}
BENCHMARK_CAPTURE(RenderFrame, spritecans, "spritecans.nes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderFrame, nes15, "nes15.nes")->Unit(benchmark::kMicrosecond);

// The drawing of a whole frame in 239 bands of one line each, as a program
// that changes the scroll on every line has it drawn.
void RenderLineBands(benchmark::State& state, const char* name) {
  if (!StartDemo(state, name)) return;
  for (auto _ : state) {
    for (int line = 0; line <= 238; ++line) nes_ppu::RenderBand(line, line);
  }
}
BENCHMARK_CAPTURE(RenderLineBands, spritecans, "spritecans.nes")->Unit(benchmark::kMicrosecond);

// Presenting into the headless window, with and without keeping a copy of
// the frame (farsk-run keeps one for its tests).
void PresentHeadless(benchmark::State& state) {
  farsk_tools::StartHeadless();
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).KeepFrames = state.range(0) != 0;
  for (auto _ : state) nes_ppu::PresentFrame();
}
BENCHMARK(PresentHeadless)->Arg(0)->Arg(1);

}  // namespace
