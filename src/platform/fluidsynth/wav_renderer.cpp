/*
 * Turns timed MIDI messages into a WAV file. Reset and ShortMessage first render up to the clock's
 * current frame and only then touch the synthesizer, so a change is heard from that frame on. A
 * non-null File marks a render in progress, begun by Start and ended by Finish, which also
 * rewrites the header once the length is known.
 */
#include "platform/fluidsynth/wav_renderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr int Channels = 2;
constexpr int HeaderSize = 44;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

// The canonical 44-byte header of a PCM WAV file.
void MakeHeader(uint8_t* h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, Channels);
  Put32(h + 24, fluid::SampleRate);
  Put32(h + 28, fluid::SampleRate * Channels * 2);
  Put16(h + 32, Channels * 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

}  // namespace

WavRenderer::~WavRenderer() {
  if (File) std::fclose(File);
  fluid::DeleteSynth(Settings, Synth);
}

bool WavRenderer::Start(const std::string& path, FrameClock clock, std::string& error) {
  if (!fluid::CreateSynth(Settings, Synth, error)) return false;
  // A render is meant to be measured and compared: no effects that smear it.
  fluid_synth_reverb_on(Synth, -1, 0);
  fluid_synth_chorus_on(Synth, -1, 0);
  File = std::fopen(path.c_str(), "wb");
  if (!File) {
    error = path + ": " + std::strerror(errno);
    fluid::DeleteSynth(Settings, Synth);
    return false;
  }
  uint8_t header[HeaderSize];
  MakeHeader(header, 0);
  // A placeholder with length 0. A failed write is only remembered here; Finish reports it.
  WriteFailed = std::fwrite(header, 1, HeaderSize, File) != HeaderSize;
  Path = path;
  Clock = std::move(clock);
  Samples = 0;
  return true;
}

void WavRenderer::RenderUntil(uint64_t frame) {
  if (!File) return;
  // The target counts from the start of the file: at frame 2 it is 1470, so with 735 samples
  // written another 735 follow. A clock that has not advanced renders nothing.
  uint64_t target = frame * SamplesPerFrame;
  int16_t buffer[1024 * Channels];
  while (Samples < target) {
    int n = static_cast<int>(std::min<uint64_t>(1024, target - Samples));
    // Left goes to even and right to odd positions, interleaved as WAV expects.
    fluid_synth_write_s16(Synth, n, buffer, 0, Channels, buffer, 1, Channels);
    // WAV samples are little-endian, as is every machine this runs on.
    if (std::fwrite(buffer, sizeof(int16_t) * Channels, n, File) != static_cast<size_t>(n)) WriteFailed = true;
    Samples += n;
  }
}

void WavRenderer::Reset() {
  if (!File) return;
  RenderUntil(Clock());
  fluid_synth_all_notes_off(Synth, -1);
}

void WavRenderer::ShortMessage(uint32_t message) {
  if (!File) return;
  RenderUntil(Clock());
  fluid::PlayShortMessage(Synth, message);
}

bool WavRenderer::Finish(uint64_t endFrame, std::string& error) {
  if (!File) {
    error = "no render in progress";
    return false;
  }
  RenderUntil(endFrame);
  uint64_t dataBytes = Samples * Channels * 2;
  // The RIFF size, data plus 36, must fit in 32 bits.
  bool ok = !WriteFailed && dataBytes <= 0xFFFFFFFFull - 36;
  if (ok) {
    uint8_t header[HeaderSize];
    MakeHeader(header, static_cast<uint32_t>(dataBytes));
    ok = std::fseek(File, 0, SEEK_SET) == 0 && std::fwrite(header, 1, HeaderSize, File) == HeaderSize;
  }
  // Closing flushes buffered samples, so a failure here also means an incomplete file.
  if (std::fclose(File) != 0) ok = false;
  File = nullptr;
  if (!ok) error = Path + (dataBytes > 0xFFFFFFFFull - 36 ? ": too long for a WAV file" : ": could not be written");
  return ok;
}

}  // namespace platform
