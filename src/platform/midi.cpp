#include "platform/midi.h"

namespace platform {
namespace {
MidiSink* Sink = nullptr;
// The output MidiOutOpen opened and nobody has closed yet. A handle is a
// sink's address, which outlives neither the sink nor its installation:
// calls with any other handle do nothing.
MidiHandle OpenHandle = nullptr;

bool IsOpen(MidiHandle handle) { return handle && handle == OpenHandle; }
}  // namespace

void SetMidiSink(MidiSink* sink) {
  // The output open on the sink that goes is closed first (its notes
  // ended), while its owner still has it; the handle that was handed out
  // for it goes nowhere from now on.
  if (OpenHandle && sink != Sink) {
    OpenHandle->Reset();
    OpenHandle->Close();
    OpenHandle = nullptr;
  }
  Sink = sink;
}
MidiSink* CurrentMidiSink() { return Sink; }

MidiHandle MidiOutOpen() {
  if (!Sink || !Sink->Open()) return nullptr;
  OpenHandle = Sink;
  return Sink;
}

void MidiOutReset(MidiHandle handle) {
  if (IsOpen(handle)) handle->Reset();
}

void MidiOutShortMsg(MidiHandle handle, uint32_t message) {
  if (IsOpen(handle)) handle->ShortMessage(message);
}

void MidiOutClose(MidiHandle handle) {
  if (!IsOpen(handle)) return;
  handle->Close();
  OpenHandle = nullptr;
}

bool MidiTee::Open() {
  bool any = false;
  for (MidiSink* s : Sinks) any = s->Open() || any;
  return any;
}

void MidiTee::Reset() {
  for (MidiSink* s : Sinks) s->Reset();
}

void MidiTee::ShortMessage(uint32_t message) {
  for (MidiSink* s : Sinks) s->ShortMessage(message);
}

void MidiTee::Close() {
  for (MidiSink* s : Sinks) s->Close();
}

bool MidiRecorder::Open() {
  ++Opens;
  return !FailOpen;
}

}  // namespace platform
