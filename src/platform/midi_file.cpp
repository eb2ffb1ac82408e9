/*
 * Turns live MIDI messages into timed track bytes. ShortMessage and Reset go through Event, which
 * stamps each event with the ticks since the one before. Bytes wraps a copy of the track in
 * header, tempo and end mark, so recording can go on afterwards.
 */
#include "platform/midi_file.h"

#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// Seven bits go in each byte, highest group first, with the top bit set on all but the last: 200
// is 1 * 128 + 72, written as 0x81 0x48.
void PutVariable(std::vector<uint8_t>& out, uint64_t value) {
  // Delta times are at most four 7-bit groups; longer gaps are split by
  // the caller.
  uint8_t groups[4];
  int n = 0;
  do {
    groups[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0 && n < 4);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

constexpr uint64_t MaxDelta = 0x0FFFFFFF;

// A delta time, with empty text events standing in for gaps too long for one.
void PutDelta(std::vector<uint8_t>& out, uint64_t delta) {
  // Each full-size step needs an event after it, since a delta time cannot stand alone in a track.
  while (delta > MaxDelta) {
    PutVariable(out, MaxDelta);
    out.insert(out.end(), {0xFF, 0x01, 0x00});
    delta -= MaxDelta;
  }
  PutVariable(out, delta);
}

int DataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    default: return 2;
  }
}

}  // namespace

MidiFileWriter::MidiFileWriter(FrameClock clock) : Clock(std::move(clock)) {}

void MidiFileWriter::Event(const uint8_t* bytes, size_t count) {
  uint64_t now = Clock();
  // If the clock steps back, the unsigned difference would wrap to a huge gap; the event gets
  // delta 0 instead.
  if (now < LastTick) now = LastTick;
  PutDelta(Track, now - LastTick);
  LastTick = now;
  Track.insert(Track.end(), bytes, bytes + count);
}

void MidiFileWriter::ShortMessage(uint32_t message) {
  uint8_t status = static_cast<uint8_t>(message);
  if (status < 0x80 || status >= 0xF0) return;  // only channel messages belong in the track
  uint8_t bytes[3] = {status, static_cast<uint8_t>((message >> 8) & 0x7F), static_cast<uint8_t>((message >> 16) & 0x7F)};
  Event(bytes, 1 + DataBytes(status));
  int channel = status & 0x0F;
  if ((status & 0xF0) == 0x90 && bytes[2] != 0) Sounding[channel][bytes[1]] = true;
  // A note on with velocity 0 is a note off too, so Reset does not end that note again.
  if ((status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && bytes[2] == 0)) Sounding[channel][bytes[1]] = false;
}

void MidiFileWriter::Reset() {
  for (int channel = 0; channel < 16; ++channel) {
    for (int note = 0; note < 128; ++note) {
      if (!Sounding[channel][note]) continue;
      uint8_t bytes[3] = {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 64};
      Event(bytes, 3);
      Sounding[channel][note] = false;
    }
  }
}

std::vector<uint8_t> MidiFileWriter::Bytes(uint64_t endFrame) const {
  std::vector<uint8_t> track;
  // Tempo at time 0: one quarter note a second, so a tick is 1/60 s.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(MicrosecondsPerQuarter >> 16),
                             static_cast<uint8_t>(MicrosecondsPerQuarter >> 8),
                             static_cast<uint8_t>(MicrosecondsPerQuarter)});
  track.insert(track.end(), Track.begin(), Track.end());
  // Frames after the last event become a closing gap: LastTick 100 and endFrame 160 give a delta
  // of 60, one second.
  PutDelta(track, endFrame > LastTick ? endFrame - LastTick : 0);
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  static const uint8_t Header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, TicksPerQuarter, 'M', 'T', 'r', 'k'};
  std::vector<uint8_t> file(sizeof Header + 4 + track.size());
  std::memcpy(file.data(), Header, sizeof Header);
  uint32_t length = static_cast<uint32_t>(track.size());
  // The length is stored high byte first, as the format requires: 300 becomes 00 00 01 2C.
  for (int i = 0; i < 4; ++i) file[sizeof Header + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  std::memcpy(file.data() + sizeof Header + 4, track.data(), track.size());
  return file;
}

void MidiFileWriter::Save(const std::string& path, uint64_t endFrame) const {
  std::vector<uint8_t> bytes = Bytes(endFrame);
  WriteFileReplacing(path, bytes.data(), bytes.size());
}

}  // namespace platform
