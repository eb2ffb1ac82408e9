// The desktop program's frame rate in a real window: the front end on the Qt
// backend (and the software synthesizer and the gamepads when they are
// built), started as the program starts; the cartridge is opened through
// "Load Rom" and its file dialog, and the debug window's "Fps" line is read
// once a second while the cartridge runs.
//
// Usage: farsk-desktop-fps ROM [SECONDS]
// Prints one line per second with the line's value, then the median of the
// readings after the first two (the first ones still count start-up), and
// the peak resident size. Needs a display (DISPLAY, for example Xvfb).
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "main/windows.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"
#include "Vc6502/cpu.h"

#ifdef FARSK_HAVE_FLUIDSYNTH
#include "platform/fluidsynth/fluidsynth_sink.h"
#endif
#ifdef FARSK_HAVE_SDL
#include "platform/gamepads.h"
#include "platform/sdl/sdl_gamepads.h"
#include "Vc6502/state.h"
#endif

namespace {

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: farsk-desktop-fps ROM [SECONDS]\n");
    return 2;
  }
  const std::string rom = argv[1];
  const int seconds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 10;

  auto* backend = new platform::QtBackend;
  platform::SetBackend(backend);
#ifdef FARSK_HAVE_FLUIDSYNTH
  platform::SetMidiSink(new platform::FluidSynthSink);
#endif
#ifdef FARSK_HAVE_SDL
  platform::SetGamepads(new platform::SdlGamepads);
#endif
  front::MakeSnapshotFolder();
  front::StartWindows();

  // Qt's timers fire only inside the program's pumps: this one reads the
  // line from the frame's message pump while the emulation runs.
  std::vector<long> readings;
  QTimer reader, chooser;
  reader.setInterval(1000);
  QObject::connect(&reader, &QTimer::timeout, [&]() {
    if (Vc6502::RunDepth == 0) {
      // The file dialog went away without opening the cartridge: again.
      chooser.start();
      platform::QtBackend::MenuAction(front::MainWindow, front::CmdLoadRom)->trigger();
      return;
    }
    std::string text = front::DebugLineText(6);
    long fps = std::strtol(text.c_str() + text.find(':') + 1, nullptr, 10);
    readings.push_back(fps);
    std::printf("%2zu s  %s  (resident %ld kB)\n", readings.size(), text.c_str(), ResidentKb());
    std::fflush(stdout);
    if (static_cast<int>(readings.size()) < seconds) return;
    std::vector<long> settled(readings.begin() + 2, readings.end());
    std::sort(settled.begin(), settled.end());
    std::printf("desktop fps median %ld, peak resident %ld kB, %lu frames presented\n", settled[settled.size() / 2],
                PeakResidentKb(), backend->Presents);
    std::fflush(stdout);
    std::_Exit(0);
  });

  // "Load Rom": the file dialog is answered with the cartridge.
  chooser.setInterval(20);
  QObject::connect(&chooser, &QTimer::timeout, [&]() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      chooser.stop();
      if (!reader.isActive()) reader.start();
      dialog->selectFile(QString::fromStdString(rom));
      static_cast<QDialog*>(dialog)->accept();
      return;
    }
  });
  chooser.start();
  QTimer::singleShot(200, [] { platform::QtBackend::MenuAction(front::MainWindow, front::CmdLoadRom)->trigger(); });
  front::MainLoop();
}
