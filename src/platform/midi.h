// MIDI output. The program opens "the MIDI mapper"; which synthesizer or
// recorder stands behind it is chosen by installing a sink.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

class MidiSink {
 public:
  virtual ~MidiSink() = default;
  virtual bool Open() = 0;  // false: the device could not be opened
  virtual void Reset() = 0;  // ends every sounding note
  virtual void ShortMessage(uint32_t message) = 0;  // status | data1 << 8 | data2 << 16
  virtual void Close() = 0;
};

using MidiHandle = MidiSink*;

// Installs the sink that MidiOutOpen opens (nullptr: no device at all). An
// output still open on the sink installed before is reset and closed first;
// its handle then goes nowhere, so that the sink's owner may destroy it.
void SetMidiSink(MidiSink* sink);
MidiSink* CurrentMidiSink();

MidiHandle MidiOutOpen();  // nullptr when no device could be opened
// These do nothing with a handle that is not open (nullptr, closed, or
// closed by SetMidiSink).
void MidiOutReset(MidiHandle handle);
void MidiOutShortMsg(MidiHandle handle, uint32_t message);
void MidiOutClose(MidiHandle handle);

// Hands every call to each of its sinks, in order; the device counts as
// open when any of them is.
class MidiTee : public MidiSink {
 public:
  std::vector<MidiSink*> Sinks;
  bool Open() override;
  void Reset() override;
  void ShortMessage(uint32_t message) override;
  void Close() override;
};

// Keeps every call in order; for tests.
class MidiRecorder : public MidiSink {
 public:
  bool Open() override;
  void Reset() override { ++Resets; }
  void ShortMessage(uint32_t message) override { Messages.push_back(message); }
  void Close() override { ++Closes; }

  bool FailOpen = false;
  int Opens = 0;
  int Resets = 0;
  int Closes = 0;
  std::vector<uint32_t> Messages;
};

}  // namespace platform
