// farsk-run loads the synthesizer only for --wav: a plain run does not even
// map FluidSynth, and a missing module is one clear error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/wav_output.h"
#include "wav_module.h"

namespace {

// The shared libraries the dynamic loader maps for farsk-run at start-up.
std::string LoadedAtStart() {
  std::string command = std::string("LD_TRACE_LOADED_OBJECTS=1 '") + FARSK_RUN + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  ::pclose(pipe);
  return out;
}

TEST(SynthesizerModule, PlainRunsDoNotLoadFluidSynth) {
  std::string libraries = LoadedAtStart();
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("fluidsynth"), std::string::npos) << libraries;
}

TEST(SynthesizerModule, AMissingModuleIsAClearError) {
  std::string error;
  platform::WavOutput* output = farsk_tools::LoadWavModule("/nonexistent/libfarsk-wav.so", error);
  EXPECT_EQ(output, nullptr);
  EXPECT_NE(error.find("synthesizer module cannot be loaded"), std::string::npos) << error;
  EXPECT_NE(error.find("/nonexistent/libfarsk-wav.so"), std::string::npos) << error;
}

}  // namespace
