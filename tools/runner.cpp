/*
 * Carries out a headless run from the command line to the result. ParseArguments fills RunOptions
 * through the same option table that produces the help text; Run then sets up the machine, loads
 * the cartridges in turn and drives the CPU. Control comes back by two routes: the backend's
 * message pump counts frames, presses buttons and clears nes::Running at the frame limit, while
 * Observe counts and traces instructions and refuses to go on at the instruction limit. The
 * backend, window and frame buffer are static and shared between runs, so what belongs to one run
 * is released by destructors on every return.
 */
#include "nes_ppu/state.h"
#include "runner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "disassembler.h"
#include "headless_start.h"
#include "input/joypad.h"
#include "main/debugwindow.h"
#include "main/front.h"
#include "main/option_table.h"
#include "main/play_files.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/sequencer.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/midi_file.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "snd/console_sound.h"
#include "snd/midi_voices.h"
#include "snd/state.h"
#include "Vc6502/cpu.h"

#include "platform/wav_output.h"
#include "Vc6502/state.h"
#include "wav_module.h"

#include <dlfcn.h>
#include <unistd.h>

namespace farsk_tools {

namespace {
// Null means that the output comes from the loadable module.
WavFactory CurrentWavFactory = nullptr;

// The folder of the running program, with its '/'.
std::string ProgramFolder() {
  // readlink adds no terminating zero, so the string is built from the returned length.
  // "/usr/bin/farsk-run" gives "/usr/bin/". On failure the result is empty, and a bare module name
  // then makes dlopen search the system's library paths.
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string full(path, static_cast<size_t>(n));
  return full.substr(0, full.rfind('/') + 1);
}
}  // namespace

// Takes effect at the next run with --wav; null goes back to the module.
void SetWavFactory(WavFactory factory) { CurrentWavFactory = factory; }

// The caller owns the returned output. RTLD_NOW resolves the module's functions here, so an
// unresolved symbol is reported as a load error and not met in the middle of a run.
platform::WavOutput* LoadWavModule(const std::string& path, std::string& error) {
  // Loaded once and kept: the outputs it makes use its code until the end.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = "the synthesizer module cannot be loaded (" + std::string(why ? why : path) + ")";
    return nullptr;
  }
  // The cast checks nothing: the module must export this exact name, unmangled, with this
  // signature.
  auto make = reinterpret_cast<platform::WavOutput* (*)()>(dlsym(module, "FarskNewWavOutput"));
  if (!make) {
    error = "the synthesizer module " + path + " has no FarskNewWavOutput";
    return nullptr;
  }
  return make();
}

namespace {

// An installed factory comes first, then the path fixed at build time, then the folder of the
// program. If neither file exists, the error comes from the attempt in the program's folder.
platform::WavOutput* NewWavOutput(std::string& error) {
  if (CurrentWavFactory) return CurrentWavFactory(error);
#ifdef FARSK_WAV_MODULE
  if (platform::FileExists(FARSK_WAV_MODULE)) return LoadWavModule(FARSK_WAV_MODULE, error);
  return LoadWavModule(ProgramFolder() + "libfarsk-wav.so", error);
#else
  error = "this farsk-run was built without FluidSynth";
  return nullptr;
#endif
}

// The runner's stand-in for a person at the keyboard: in each frame's pump
// it sets the pad-1 buttons that --press asks for in that frame, and it ends
// the run after the requested number of frames by stopping the emulation.
class RunnerBackend : public platform::HeadlessBackend {
 public:
  // Nothing reads the presented frames (a screenshot is taken from the
  // frame buffer itself), so they are counted, not copied.
  RunnerBackend() { KeepFrames = false; }

  // Points at the caller's options only while Run is active; null makes the pump do nothing.
  const RunOptions* Options = nullptr;
  uint64_t SeenFrame = 0;
  uint64_t FirstFrame = 0;

  // Called before the first frame and from every frame's message pump.
  // Frames count from 1, the first frame's line 240; the pump runs right
  // after that line's poll, so frame N's buttons are what the program reads
  // from its vertical blank on, as if they were keys held since frame N - 1.
  void ProcessEvents() override {
    if (!Options) return;  // no run in progress
    // Counted from the start of the current cartridge, so frame numbers in --press and --frames
    // begin again for each --then cartridge.
    uint64_t frame = nes_ppu::FrameNumber - FirstFrame;
    // The pump may run several times within a frame; only the first call for a frame number acts.
    if (frame == SeenFrame && frame != 0) return;
    SeenFrame = frame;
    // The whole mask is set anew, so a button is released in the first frame outside its ranges.
    // With 120-130:start, frame 130 still sends 0x08 and frame 131 sends 0.
    if (frame > 0) input::SetButtons(0, Pressed(frame));
    if (Options->Frames && frame >= *Options->Frames) nes::Running = 0;
  }

  // Both ends of a range count, and overlapping ranges add up: 1-10:a with 5-6:b gives 0x03 in
  // frames 5 and 6.
  uint8_t Pressed(uint64_t frame) const {
    uint8_t buttons = 0;
    for (const PressRange& r : Options->Presses) {
      if (frame >= r.FirstFrame && frame <= r.LastFrame) buttons |= r.Buttons;
    }
    return buttons;
  }
};

// Static, because nes_ppu::FrameBuffer keeps pointing at it after StartHeadless returns.
platform::FastDib Frame;

// A file left alone is told of in one line, and the run goes on.
void ReportOnStandardError(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "farsk-run: %s: %s\n", file.c_str(), reason.c_str());
}

intptr_t RunnerMainProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// Passed to Observe as its untyped context. A new one is made for each cartridge, so the
// instruction limit applies to each separately.
struct Observer {
  const RunOptions* Options;
  std::FILE* Trace;
  uint64_t Count;
};

uint8_t FetchForTrace(uint16_t address) {
  // Program bytes through the windows; nothing in I/O space is touched.
  return nes::CpuFetch(address);
}

bool Observe(const Vc6502::CpuRegisters& cpu, void* context) {
  auto* o = static_cast<Observer*>(context);
  // The test comes before the count and the trace. With --instructions 5, five calls return true
  // and the sixth returns false, leaving Count at 5 and five lines in the trace.
  if (o->Options->Instructions && o->Count >= *o->Options->Instructions) return false;
  ++o->Count;
  if (o->Trace) {
    std::string line = TraceLine(cpu.PC, FetchForTrace, cpu.A, cpu.X, cpu.Y, cpu.P, cpu.S);
    std::fputs(line.c_str(), o->Trace);
    std::fputc('\n', o->Trace);
  }
  return true;
}

// Takes "C000", "$C000" and "0xC000" alike. At most 8 digits may remain after the prefix, so the
// value fits in 32 bits before it is compared with max. On failure out is left unchanged.
bool ParseHex(const std::string& text, unsigned long max, unsigned long& out) {
  std::string t = text;
  if (!t.empty() && t[0] == '$') t = t.substr(1);
  if (t.size() > 2 && (t[0] == '0') && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
  if (t.empty() || t.size() > 8) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(t.c_str(), &end, 16);
  if (*end != '\0' || v > max) return false;
  out = v;
  return true;
}

bool ParseCount(const std::string& text, uint64_t& out) {
  // Digits only: strtoull by itself would also accept leading spaces and a sign, and would turn
  // "-1" into a huge count.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// The outputs of one run: installed before the cartridge opens the MIDI
// output, timed in frames from that moment, and taken out again when the
// run ends, whatever way it ends.
struct MidiOutputs {
  uint64_t FirstFrame = nes_ppu::FrameNumber;
  platform::MidiSink* Previous = platform::CurrentMidiSink();
  // Holds plain pointers to the two writers below, so it must stop being the current sink before
  // they are destroyed.
  platform::MidiTee Tee;  // the outputs that --midi and --wav ask for
  std::unique_ptr<platform::MidiFileWriter> Smf;
  std::unique_ptr<platform::WavOutput> Wav;
  std::string SmfPath;
  bool Installed = false;

  uint64_t Now() const { return nes_ppu::FrameNumber - FirstFrame; }

  // The clock captures this, so the object must stay where it is while the writers use it. On
  // failure Installed remains false and the previous sink was never replaced. With neither --midi
  // nor --wav the current sink is left alone.
  bool Install(const RunOptions& options, std::string& error) {
    auto clock = [this] { return Now(); };
    if (!options.MidiFile.empty()) {
      SmfPath = options.MidiFile;
      Smf = std::make_unique<platform::MidiFileWriter>(clock);
      Tee.Sinks.push_back(Smf.get());
    }
    if (!options.WavFile.empty()) {
      std::string why;
      Wav.reset(NewWavOutput(why));
      if (!Wav || !Wav->Start(options.WavFile, clock, why)) {
        error = "--wav: " + why;
        return false;
      }
      Tee.Sinks.push_back(Wav.get());
    }
    if (Tee.Sinks.empty()) return true;
    platform::SetMidiSink(&Tee);
    Installed = true;
    return true;
  }

  // Closes the MIDI output at the end of the run and completes the files.
  bool Finish(std::string& error) {
    if (!Installed) return true;
    // The sound is closed while the tee is still the sink, so that messages sent by closing reach
    // the files. Only then is the earlier sink put back, and clearing Installed keeps the
    // destructor from doing this twice.
    snd::SoundClose();
    platform::SetMidiSink(Previous);
    Installed = false;
    uint64_t end = Now();
    bool ok = true;
    if (Smf) {
      try {
        Smf->Save(SmfPath, end);
      } catch (const platform::IoError& e) {
        error = e.File() + ": " + e.Reason();
        ok = false;
      }
    }
    if (Wav && !Wav->Finish(end, error)) ok = false;
    return ok;
  }

  // Covers a run that returned before Finish: the sink is restored, but the MIDI file is not
  // saved.
  ~MidiOutputs() {
    if (!Installed) return;
    snd::SoundClose();
    platform::SetMidiSink(Previous);
  }
};

}  // namespace

void StartHeadless() {
  static RunnerBackend backend;
  static platform::Window* window = nullptr;
  // Started before, and its windows are still the program's (nothing took
  // it back to power-on in between): a fresh start otherwise.
  const bool started = window && front::MainWindow == window && platform::IsWindow(window);
  // Assigning a new backend drops the options pointer and frame counts of an earlier run.
  if (!started) backend = RunnerBackend();
  platform::SetBackend(&backend);
  front::ConnectEmulation();
  nes::FrontEnd.ReportFile = ReportOnStandardError;
  if (started) {
    // In-process callers (tests) may have drawn into a frame buffer of
    // their own in between.
    nes_ppu::FrameBuffer = &Frame;
    nes_ppu::FillLineTable();
    return;
  }
  front::MainWindow = platform::CreateWindow("Farsk Window Class", "Farsk", 90, 90, 260, 282, nullptr, 0, RunnerMainProc);
  window = front::MainWindow;
  front::CreateDebugWindow(350, 90, 260, 202);
  Frame.SetSize(nes_ppu::FrameWidth, nes_ppu::FrameHeight, 8);
  nes_ppu::FrameBuffer = &Frame;
  Vc6502::PowerOn();
  nes::PrgRom = nullptr;
  nes::ChrRom = nullptr;
  nes_ppu::SetPalette(1);
  nes_ppu::FillLineTable();
}

// "120-130:start" gives frames 120 to 130 and mask 0x08; "5:a+b" gives frame 5 alone and mask
// 0x03. A reversed range is refused, and out is written only on success.
bool ParsePress(const std::string& text, PressRange& out) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string frames = text.substr(0, colon);
  std::string buttons = text.substr(colon + 1);
  size_t dash = frames.find('-');
  uint64_t first = 0, last = 0;
  if (dash == std::string::npos) {
    if (!ParseCount(frames, first)) return false;
    last = first;
  } else if (!ParseCount(frames.substr(0, dash), first) || !ParseCount(frames.substr(dash + 1), last) || last < first) {
    return false;
  }
  static const char* const Names[8] = {"a", "b", "select", "start", "up", "down", "left", "right"};
  uint8_t mask = 0;
  size_t start = 0;
  while (start <= buttons.size()) {
    size_t end = buttons.find_first_of("+,", start);
    std::string name = buttons.substr(start, end == std::string::npos ? std::string::npos : end - start);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int bit = -1;
    for (int i = 0; i < 8; ++i) {
      if (name == Names[i]) bit = i;
    }
    // An empty name matches nothing, so "5:" and "5:a+" are refused here. The loop condition uses
    // <= to let that last empty piece be examined.
    if (bit < 0) return false;
    mask |= static_cast<uint8_t>(1 << bit);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  out = PressRange{first, last, mask};
  return true;
}

namespace {

const front::CommandLineShape Shape{"farsk-run", "ROM",
                                    "the cartridge: an iNES file, or an archive (its first cartridge runs)", true};

// The options, in the order of the usage line.
std::vector<front::OptionRow> Options(RunOptions& o) {
  // The handlers made here keep references into o, so o must outlive the returned rows.
  auto text = [](std::string& out) {
    return [&out](const std::string& value, std::string&) {
      out = value;
      return true;
    };
  };
  auto flag = [](bool& out) {
    return [&out](const std::string&, std::string&) {
      out = true;
      return true;
    };
  };
  auto count = [](const char* name, std::optional<uint64_t>& out) {
    return [name, &out](const std::string& value, std::string& error) {
      uint64_t n = 0;
      if (!ParseCount(value, n)) {
        error = std::string(name) + ": not a number: " + value;
        return false;
      }
      out = n;
      return true;
    };
  };
  auto hex = [](const char* name, unsigned long max, auto& out) {
    return [name, max, &out](const std::string& value, std::string& error) {
      unsigned long v = 0;
      if (!ParseHex(value, max, v)) {
        error = std::string(name) + ": not a hexadecimal value in range: " + value;
        return false;
      }
      // The range check against max has to come before this cast, which would otherwise cut a
      // large value down silently.
      out = static_cast<typename std::remove_reference_t<decltype(out)>::value_type>(v);
      return true;
    };
  };
  return {
      {"--frames", "N", "run N frames (60 when neither this nor --instructions is given)", count("--frames", o.Frames)},
      {"--instructions", "N", "run N instructions (and at most --frames frames when given too)",
       count("--instructions", o.Instructions)},
      {"--pc", "HEX", "set PC after the reset", hex("--pc", 0xFFFF, o.Pc)},
      {"--p", "HEX", "set P after the reset", hex("--p", 0xFF, o.P)},
      {"--sp", "HEX", "set SP after the reset", hex("--sp", 0xFF, o.Sp)},
      {"--trace", "FILE",
       "one line per instruction, before it runs, with PC, A, X, Y, P and SP\n"
       "in the columns of the common nestest log",
       text(o.TraceFile)},
      {"--screenshot", "FILE", "the frame buffer as a BMP file when the run ends", text(o.ScreenshotFile)},
      {"--press", "FIRST-LAST:BUTTONS",
       "hold pad-1 buttons (a, b, select, start, up, down, left, right,\n"
       "joined with +) during those frames",
       [&o](const std::string& value, std::string& error) {
         PressRange r{};
         if (!ParsePress(value, r)) {
           error = "--press: expected FIRST-LAST:BUTTONS such as 120-130:start, got " + value;
           return false;
         }
         o.Presses.push_back(r);
         return true;
       },
       true},
      {"--midi", "FILE", "the MIDI messages as a Standard MIDI File (format 0, one tick per\nframe of 1/60 s)",
       text(o.MidiFile)},
      {"--wav", "FILE", "the same messages rendered by FluidSynth, 16-bit stereo at 44.1 kHz", text(o.WavFile)},
      {"--console-sound", nullptr, "the MIDI of console sound in place of the plain program's four\nvoices",
       flag(o.ConsoleSound)},
      {"--debug-lines", nullptr, "print the debug window's seven lines at the end", flag(o.DebugLines)},
      {"--bench", nullptr, "print emulated frames per second and microseconds per frame", flag(o.Bench)},
      {"--report", nullptr, "print the result that test cartridges leave at $6000", flag(o.Report)},
      {"--then", "ROM",
       "when the run of the cartridge before ends, open ROM as \"Load Rom\"\n"
       "opens a cartridge while another is loaded, and run it as long",
       [&o](const std::string& value, std::string&) {
         o.Then.push_back(value);
         return true;
       },
       true},
      front::HelpRow(o.Help),
      front::VersionRow(o.Version),
  };
}

std::vector<front::OptionRow> OptionsForText() {
  // Static because the returned rows refer to it; a local would be gone by the time they are used.
  static RunOptions unused;
  return Options(unused);
}

}  // namespace

std::string RunnerUsage() { return front::UsageText(Shape, OptionsForText()); }
std::string RunnerHelp() { return front::HelpText(Shape, OptionsForText()); }
std::string RunnerVersion() { return front::VersionText(Shape); }

bool ParseArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error) {
  // Starts from defaults, so nothing from an earlier parse carries over.
  options = RunOptions{};
  const auto cartridge = [&options](const std::string& arg, std::string& why) {
    if (!options.Rom.empty()) {
      why = "more than one cartridge given: " + arg;
      return false;
    }
    options.Rom = arg;
    return true;
  };
  if (!front::ParseOptions(Options(options), args, cartridge, error)) return false;
  if (options.Help || options.Version) return true;
  if (options.Rom.empty()) {
    error = "no cartridge given";
    return false;
  }
  // The default applies only when both limits are absent. --instructions alone leaves the frame
  // count unlimited, and an explicit --frames 0 is kept and means load and reset only.
  if (!options.Frames && !options.Instructions) options.Frames = 60;
  return true;
}

namespace {

// An archive with several cartridges runs its first, and standard error
// says which.
int TakeFirst(const platform::CartridgeArchive& archive) {
  const auto& names = archive.Cartridges();
  std::fprintf(stderr, "farsk-run: %s holds %zu cartridges; running the first, %s\n", archive.Path().c_str(),
               names.size(), names.front().c_str());
  return 0;
}

// Loads and starts one cartridge, or the first of an archive; false with
// the reason in result.
bool Prepare(const std::string& rom, RunResult& result) {
  try {
    const nes::CartridgeStart start = *front::PrepareFile(rom, TakeFirst);
    if (start) return true;
    result.ExitCode = 2;
    result.Error = rom + ": " + start.Reason();
  } catch (const platform::IoError& e) {
    result.ExitCode = 2;
    result.Error = e.File() + ": " + e.Reason();
  }
  return false;
}

}  // namespace

// Frames, instructions and seconds add up over all cartridges, and a failure to load one ends the
// run at once. The cast to RunnerBackend relies on StartHeadless having just installed that
// backend.
RunResult Run(const RunOptions& options) {
  StartHeadless();
  auto& backend = static_cast<RunnerBackend&>(platform::CurrentBackend());
  backend.Options = &options;
  struct EndOfRun {
    RunnerBackend& Backend;
    std::FILE* Trace = nullptr;
    ~EndOfRun() {
      Backend.Options = nullptr;
      if (Trace) std::fclose(Trace);
    }
  } endOfRun{backend};
  RunResult result;
  snd::ConsoleSound = options.ConsoleSound;
  MidiOutputs midi;
  if (!midi.Install(options, result.Error)) {
    result.ExitCode = 2;
    return result;
  }
  std::vector<std::string> cartridges = {options.Rom};
  cartridges.insert(cartridges.end(), options.Then.begin(), options.Then.end());
  double seconds = 0;
  for (const std::string& rom : cartridges) {
    if (!Prepare(rom, result)) return result;
    // Applied after loading, since the reset would overwrite them, and again for each cartridge.
    if (options.Pc) Vc6502::Cpu.PC = *options.Pc;
    if (options.P) Vc6502::Cpu.P = *options.P;
    if (options.Sp) Vc6502::Cpu.S = *options.Sp;

    // Opened once, after the first cartridge has loaded: a cartridge that cannot be loaded leaves
    // an existing trace file untouched, and later cartridges continue in the same file.
    if (!options.TraceFile.empty() && !endOfRun.Trace) {
      endOfRun.Trace = std::fopen(options.TraceFile.c_str(), "w");
      if (!endOfRun.Trace) {
        result.ExitCode = 2;
        result.Error = options.TraceFile + ": " + std::strerror(errno);
        return result;
      }
    }
    std::FILE* trace = endOfRun.Trace;
    backend.FirstFrame = nes_ppu::FrameNumber;
    backend.SeenFrame = 0;
    backend.ProcessEvents();
    nes::Running = 1;
    auto begin = std::chrono::steady_clock::now();
    Observer observer{&options, trace, 0};
    if (options.Frames && *options.Frames == 0) {
      // Nothing to run: the cartridge is loaded and reset only.
    } else if (trace || options.Instructions) {
      // The observed loop is used only when something needs to see single instructions; otherwise
      // Count stays 0. The time measured here includes writing the trace.
      Vc6502::CpuRunObserved(Vc6502::Cpu, Observe, &observer);
    } else {
      Vc6502::CpuRun(Vc6502::Cpu);
    }
    auto end = std::chrono::steady_clock::now();
    // Also needed when the instruction limit ended the loop, because then the pump has not cleared
    // it.
    nes::Running = 0;
    seconds += std::chrono::duration<double>(end - begin).count();
    result.Frames += nes_ppu::FrameNumber - backend.FirstFrame;
    result.Instructions += observer.Count;
  }
  if (endOfRun.Trace) {
    std::fclose(endOfRun.Trace);
    // Keeps EndOfRun from closing the file a second time.
    endOfRun.Trace = nullptr;
  }
  result.Seconds = seconds;
  if (!options.ScreenshotFile.empty()) {
    try {
      nes_ppu::FrameBuffer->SaveBmp(options.ScreenshotFile);
    } catch (const platform::IoError& e) {
      result.ExitCode = 2;
      result.Error = e.File() + ": " + e.Reason();
    }
  }
  std::string midiError;
  // The MIDI files are completed even after a failed screenshot, but the first error is the one
  // reported.
  if (!midi.Finish(midiError) && result.ExitCode == 0) {
    result.ExitCode = 2;
    result.Error = midiError;
  }
  return result;
}

}  // namespace farsk_tools
