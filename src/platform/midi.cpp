#include "platform/midi.h"

namespace platform {
namespace {
MidiSink* Sink = nullptr;
}

void SetMidiSink(MidiSink* sink) { Sink = sink; }
MidiSink* CurrentMidiSink() { return Sink; }

MidiHandle MidiOutOpen() {
  if (!Sink || !Sink->Open()) return nullptr;
  return Sink;
}

void MidiOutReset(MidiHandle handle) {
  if (handle) handle->Reset();
}

void MidiOutShortMsg(MidiHandle handle, uint32_t message) {
  if (handle) handle->ShortMessage(message);
}

void MidiOutClose(MidiHandle handle) {
  if (handle) handle->Close();
}

bool MidiRecorder::Open() {
  ++Opens;
  return !FailOpen;
}

}  // namespace platform
