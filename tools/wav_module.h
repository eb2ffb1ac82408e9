// --wav renders through a WavOutput made by the synthesizer module
// (libfarsk-wav.so), loaded on demand, so that farsk-run links no
// synthesizer of its own.
#pragma once
#include <string>

namespace platform {
class WavOutput;
}

namespace farsk_tools {

// In-process callers that link the synthesizer themselves may install a
// factory instead (nullptr: the module again).
using WavFactory = platform::WavOutput* (*)(std::string& error);
void SetWavFactory(WavFactory factory);
// Loads the module at `path` and makes an output; nullptr with a reason.
platform::WavOutput* LoadWavModule(const std::string& path, std::string& error);

}  // namespace farsk_tools
