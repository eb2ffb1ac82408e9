// Presenting and pumping on the Qt backend: the costs the desktop program
// adds to every emulated frame. Runs offscreen unless a display is given
// (DISPLAY set, QT_QPA_PLATFORM unset: the real X connection).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/windows.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"
#include "platform/window.h"

#ifdef FARSK_HAVE_SDL
#include "platform/gamepads.h"
#include "platform/sdl/sdl_gamepads.h"
#endif

namespace {

platform::QtBackend* Backend = nullptr;

void Start() {
  if (Backend) return;
  Backend = new platform::QtBackend;
  platform::SetBackend(Backend);
  platform::SetMidiSink(nullptr);
  front::StartWindows();
  // Let the window appear and settle before measuring.
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
}

// A frame's pixels: a pattern that a seed shifts, so that every pixel
// changes from one seed to the next.
void Paint(int seed) {
  for (int y = 0; y < nes_ppu::FrameHeight; ++y) {
    uint8_t* line = nes_ppu::LineTable[y];
    for (int x = 0; x < nes_ppu::FrameWidth; ++x) line[x] = static_cast<uint8_t>((x / 8 + y / 8 + seed) % 64);
  }
}

// The backend's turn in an empty message pump: Qt looks for events and
// finds none.
void EmptyPump(benchmark::State& state) {
  Start();
  for (auto _ : state) Backend->ProcessEvents();
}
BENCHMARK(EmptyPump);

// The frame's whole message pump with nothing waiting.
void PumpMessages(benchmark::State& state) {
  Start();
  for (auto _ : state) nes_ppu::PumpMessages();
}
BENCHMARK(PumpMessages);

#ifdef FARSK_HAVE_SDL
// The gamepads' turn in a message pump with no gamepad plugged in (SDL is
// asked at most once a millisecond, so most turns only read the clock),
// and the frame's whole pump with the gamepads read, as the desktop
// program reads them.
void GamepadPump(benchmark::State& state) {
  Start();
  platform::SdlGamepads gamepads;
  for (auto _ : state) gamepads.ProcessEvents();
}
BENCHMARK(GamepadPump);

void PumpMessagesWithGamepads(benchmark::State& state) {
  Start();
  platform::SdlGamepads gamepads;
  platform::SetGamepads(&gamepads);
  for (auto _ : state) nes_ppu::PumpMessages();
  platform::SetGamepads(nullptr);
}
BENCHMARK(PumpMessagesWithGamepads);
#endif

// The frame-rate counter's line, written every frame.
void CountFrame(benchmark::State& state) {
  Start();
  for (auto _ : state) front::CountFrame();
}
BENCHMARK(CountFrame);

// Presenting a frame in which every pixel changed, then the pump that
// paints it into the window.
void PresentChangedFrame(benchmark::State& state) {
  Start();
  int seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Paint(++seed);
    state.ResumeTiming();
    nes_ppu::PresentFrame();
    Backend->ProcessEvents();
  }
}
BENCHMARK(PresentChangedFrame)->Unit(benchmark::kMicrosecond);

// Presenting the same picture again, then the pump.
void PresentSameFrame(benchmark::State& state) {
  Start();
  Paint(1);
  nes_ppu::PresentFrame();
  Backend->ProcessEvents();
  for (auto _ : state) {
    nes_ppu::PresentFrame();
    Backend->ProcessEvents();
  }
}
BENCHMARK(PresentSameFrame)->Unit(benchmark::kMicrosecond);

// The conversion alone: every pixel changed, no pump.
void ConvertChangedFrame(benchmark::State& state) {
  Start();
  int seed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Paint(++seed);
    state.ResumeTiming();
    nes_ppu::PresentFrame();
  }
  Backend->ProcessEvents();
}
BENCHMARK(ConvertChangedFrame)->Unit(benchmark::kMicrosecond);

// A paint of the whole client area that no present asked for: what the
// toolkit does to put the picture on the screen.
void Repaint(benchmark::State& state) {
  Start();
  Paint(1);
  nes_ppu::PresentFrame();
  Backend->ProcessEvents();
  QWidget* client = platform::QtBackend::Client(front::MainWindow);
  for (auto _ : state) {
    client->repaint();
  }
  platform::ClearMessages();
}
BENCHMARK(Repaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::_Exit(0);
}
