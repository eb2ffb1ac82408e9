// The delay from a note-on handed to play mode's synthesizer to its sound
// at the sound server: the sink is opened as the desktop program opens it
// in play mode (FluidSynthSink with StopWhenSilent), and a recording of the
// server's output (the monitor of its sink, raw 16-bit stereo at 44.1 kHz,
// read from standard input as `parec --raw` writes it) is watched for the
// first loud sample after each note-on. The time a block of the recording
// arrives stands for the time its last sample sounded, so the recording's
// own buffering counts against the figure.
//
//   running: while the stream runs (a silent note keeps it open), a loud
//            note on another channel, RUNS times;
//   closed:  after the stream has closed (no note for the stop delay and
//            more), a loud note, which opens it again, a few times.
//
// Usage: parec ... | farsk-sound-latency [RUNS]
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fluidsynth/fluidsynth_sink.h"

namespace {

double NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The recording: the time the last block with a sample louder than the
// threshold arrived, watched from a thread of its own.
constexpr int Threshold = 2000;
std::mutex Lock;
double LoudAt = 0;  // 0: nothing loud since the last Forget()
std::atomic<bool> Ended{false};

void Record() {
  std::vector<int16_t> block(256 * 2);  // a few ms per read at most
  while (true) {
    const ssize_t got = read(0, block.data(), block.size() * sizeof(int16_t));
    if (got <= 0) break;
    const double at = NowMs();
    bool loud = false;
    for (ssize_t i = 0; i < got / 2; ++i) loud = loud || std::abs(block[i]) > Threshold;
    if (loud) {
      std::lock_guard<std::mutex> hold(Lock);
      if (LoudAt == 0) LoudAt = at;
    }
  }
  Ended = true;
}

void Forget() {
  std::lock_guard<std::mutex> hold(Lock);
  LoudAt = 0;
}

double Loud() {
  std::lock_guard<std::mutex> hold(Lock);
  return LoudAt;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Plays a loud note on channel 2 and gives the delay to its sound, or -1.
double Trial(platform::FluidSynthSink& sink) {
  Forget();
  const double sent = NowMs();
  sink.ShortMessage(0x7F4891);  // channel 2, key 72, velocity 127
  double heard = 0;
  while (!Ended && NowMs() - sent < 3000) {
    heard = Loud();
    if (heard) break;
    Sleep(1);
  }
  sink.ShortMessage(0x004881);
  return heard ? heard - sent : -1;
}

void Report(const char* label, std::vector<double> delays) {
  if (delays.empty()) {
    std::printf("%-8s no note was heard\n", label);
    return;
  }
  std::sort(delays.begin(), delays.end());
  std::printf("%-8s note-on to sound %.0f ms (median of %zu; %.0f ms to %.0f ms)\n", label,
              delays[delays.size() / 2], delays.size(), delays.front(), delays.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  std::thread recorder(Record);
  recorder.detach();

  platform::FluidSynthSink sink;
  sink.StopWhenSilent = true;
  sink.OnOpenFailed = [](const std::string& why) { std::fprintf(stderr, "sound is off: %s\n", why.c_str()); };
  if (!sink.Open() || !sink.WaitUntilStarted()) return 1;
  // Square lead on both channels; channel 1 holds a note at volume 0 so
  // that the stream stays open.
  sink.ShortMessage(0x50C0);
  sink.ShortMessage(0x50C1);
  sink.ShortMessage(0x0007B0);
  sink.ShortMessage(0x7F3C90);
  Sleep(1000);

  std::vector<double> running;
  for (int i = 0; i < runs && !Ended; ++i) {
    const double delay = Trial(sink);
    if (delay >= 0) running.push_back(delay);
    Sleep(400 + 37 * (i % 7));  // the note dies away; the phase in the period varies
  }
  Report("running", running);

  sink.ShortMessage(0x003C80);
  std::vector<double> closed;
  for (int i = 0; i < std::min(runs, 5) && !Ended; ++i) {
    const int stopAfter = sink.StopAfterMs + 1500;
    for (int waited = 0; waited < stopAfter + 3000 && sink.DriverRunning(); waited += 50) Sleep(50);
    Sleep(200);
    const double delay = Trial(sink);
    if (delay >= 0) closed.push_back(delay);
  }
  Report("closed", closed);
  std::fflush(stdout);
  std::_Exit(0);
}
