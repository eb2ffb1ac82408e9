// farsk-run: runs a cartridge headless, for tests, benchmarks and scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "main/debugwindow.h"
#include "runner.h"
#include "test_report.h"
#include "Vc6502/cpu.h"
#include "nes/areas.h"
#include "nes/rom.h"
#include "Vc6502/state.h"

// Results go to standard output and errors to standard error, so scripts can read them apart. A
// bad command line exits with 2; a failed run exits with the code from its result and prints no
// summary.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  farsk_tools::RunOptions options;
  std::string error;
  if (!farsk_tools::ParseArguments(args, options, error)) {
    std::fprintf(stderr, "farsk-run: %s\n%s", error.c_str(), farsk_tools::RunnerUsage().c_str());
    return 2;
  }
  if (options.Help || options.Version) {
    std::fputs((options.Help ? farsk_tools::RunnerHelp() : farsk_tools::RunnerVersion()).c_str(), stdout);
    return 0;
  }
  farsk_tools::RunResult result = farsk_tools::Run(options);
  if (result.ExitCode != 0) {
    std::fprintf(stderr, "farsk-run: %s\n", result.Error.c_str());
    return result.ExitCode;
  }
  const auto& cpu = Vc6502::Cpu;
  std::printf("%s: mapper %d, %llu frames", nes::RomFileName.c_str(), nes::MapperNumber,
              static_cast<unsigned long long>(result.Frames));
  // The count stays 0 when neither a trace nor an instruction limit was asked for, because
  // instructions are not counted then, so it is left out.
  if (result.Instructions) std::printf(", %llu instructions", static_cast<unsigned long long>(result.Instructions));
  std::printf("; PC:%04X A:%02X X:%02X Y:%02X P:%02X SP:%02X\n", cpu.PC, cpu.A, cpu.X, cpu.Y, cpu.P, cpu.S);
  if (options.Report) {
    if (farsk_tools::TestReportValid()) {
      std::printf("status $%02X\n%s\n", farsk_tools::TestReportStatus(), farsk_tools::TestReportText().c_str());
    } else {
      std::printf("no test report at $6000 (status byte $%02X)\n", nes::SaveRam[0]);
    }
  }
  if (options.DebugLines) {
    for (int line = 1; line <= 7; ++line) std::printf("%s\n", front::DebugLineText(line).c_str());
  }
  // Both quotients need a nonzero divisor, hence the two checks. 600 frames in 0.5 seconds print
  // 1200 frames per second and 833.33 microseconds per frame.
  if (options.Bench && result.Frames > 0 && result.Seconds > 0) {
    std::printf("%.0f frames per second, %.2f microseconds per frame\n", result.Frames / result.Seconds,
                result.Seconds * 1e6 / result.Frames);
  }
  return 0;
}
