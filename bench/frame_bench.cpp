// Whole frames of the public demos, headless: the run loop with everything a
// frame does, a drawn frame's and a skipped frame's scanline steps without
// the CPU, and presenting into the headless window.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "runner.h"
#include "Vc6502/cpu.h"

namespace {

std::string Demo(const std::string& name) { return std::string(FARSK_SHARED_ROMS) + "/demos/" + name; }

// Loads the demo and runs it for a while so that its picture is up.
bool StartDemo(benchmark::State& state, const std::string& name) {
  farsk_tools::StartHeadless();
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).KeepFrames = false;
  if (!std::filesystem::exists(Demo(name))) {
    state.SkipWithError(("../shared/roms is absent: " + Demo(name)).c_str());
    return false;
  }
  if (!nes::PrepareCartridge(Demo(name))) {
    state.SkipWithError("the demo did not start");
    return false;
  }
  nes::Running = 0;  // every run loop returns at the next scanline 240
  for (int i = 0; i < 300; ++i) Vc6502::CpuRun(Vc6502::Cpu);
  return true;
}

// One emulated frame per iteration: CPU, scanline steps, drawing on one
// frame in three, presenting, the message pump and the frame counter.
void RunFrame(benchmark::State& state, const char* name) {
  if (!StartDemo(state, name)) return;
  for (auto _ : state) Vc6502::CpuRun(Vc6502::Cpu);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(RunFrame, spritecans, "spritecans.nes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, nes15, "nes15.nes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, smwstomp, "smwstomp.nes")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RunFrame, scroll, "scroll.nes")->Unit(benchmark::kMicrosecond);

// The 244 scanline steps of one frame without the CPU, drawn (the frame's
// bands and the present) or skipped.
void FrameSteps(benchmark::State& state, const char* name, bool drawn) {
  if (!StartDemo(state, name)) return;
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

// Presenting into the headless window, with and without keeping a copy of
// the frame (farsk-run keeps one for its tests).
void PresentHeadless(benchmark::State& state) {
  farsk_tools::StartHeadless();
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).KeepFrames = state.range(0) != 0;
  for (auto _ : state) nes_ppu::PresentFrame();
}
BENCHMARK(PresentHeadless)->Arg(0)->Arg(1);

}  // namespace
