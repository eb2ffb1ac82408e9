// The run loop on a cartridge program: emulated instructions per second.
#include <benchmark/benchmark.h>

#include <string>

#include "nes/cartridge.h"
#include "nes/machine.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

// Runs whole frames of the cartridge's main loop and counts instructions
// with the observed loop once, to know the instructions per frame.
void RunLoop(benchmark::State& state) {
  Vc6502::PowerOn();
  if (!nes::PrepareCartridge(std::string(FARSK_CART_DIR) + "/cpu_modes.nes")) {
    state.SkipWithError("cartridge did not start");
    return;
  }
  nes::Running = 0;  // every run loop returns at the next scanline 240
  Vc6502::CpuRun(Vc6502::Cpu);
  long instructions = 0;
  auto counter = [](const Vc6502::CpuRegisters&, void* c) {
    ++*static_cast<long*>(c);
    return true;
  };
  Vc6502::CpuRunObserved(Vc6502::Cpu, counter, &instructions);
  for (auto _ : state) Vc6502::CpuRun(Vc6502::Cpu);
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["instructions/frame"] = static_cast<double>(instructions);
}
BENCHMARK(RunLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
