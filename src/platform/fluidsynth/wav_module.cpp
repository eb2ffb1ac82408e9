// The loadable module behind farsk-run --wav.
#include "platform/fluidsynth/wav_renderer.h"

extern "C" __attribute__((visibility("default"))) platform::WavOutput* FarskNewWavOutput() {
  return new platform::WavRenderer();
}
