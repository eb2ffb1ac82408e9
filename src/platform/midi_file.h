// A MIDI sink that records the stream as a Standard MIDI File: format 0,
// one track holding the four channels as sent, one tick per emulated frame
// (60 ticks per quarter note at 60 quarter notes a minute).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/midi.h"

namespace platform {

class MidiFileWriter : public MidiSink {
 public:
  using FrameClock = std::function<uint64_t()>;
  static constexpr int TicksPerQuarter = 60;
  static constexpr uint32_t MicrosecondsPerQuarter = 1000000;

  explicit MidiFileWriter(FrameClock clock);

  bool Open() override { return true; }
  // A device reset ends every sounding note: the file gets a note off for
  // each note still on, so that it plays back as the device sounded.
  void Reset() override;
  void ShortMessage(uint32_t message) override;
  void Close() override {}

  // The complete file, ending at the given frame (or at the last event if
  // that is later); Save writes it, raising IoError on failure.
  std::vector<uint8_t> Bytes(uint64_t endFrame) const;
  void Save(const std::string& path, uint64_t endFrame) const;

 private:
  void Event(const uint8_t* bytes, size_t count);

  FrameClock Clock;
  uint64_t LastTick = 0;
  std::vector<uint8_t> Track;  // events after the tempo, without the end of track
  bool Sounding[16][128] = {};
};

}  // namespace platform
