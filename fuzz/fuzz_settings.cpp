// Arbitrary bytes as the settings file: read at start-up, written back at
// exit, and read again. What was read must survive the round trip, and a
// second save of the saved file must not change it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "input/joypad.h"
#include "main/settings.h"
#include "platform/profile.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "runner.h"

namespace {

struct Snapshot {
  int Positions[4];
  int Keys[2][8];
  bool operator==(const Snapshot& o) const {
    return std::memcmp(Positions, o.Positions, sizeof Positions) == 0 && std::memcmp(Keys, o.Keys, sizeof Keys) == 0;
  }
};

Snapshot Load() {
  front::LoadSettings();
  front::LoadKeyBindings();
  Snapshot s{{front::MainLeft, front::MainTop, front::DebugLeft, front::DebugTop}, {}};
  std::memcpy(s.Keys, input::PadKeys, sizeof s.Keys);
  return s;
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = farsk_fuzz::ScratchFolder();
  folder.pop_back();
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  farsk_tools::StartHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string ini = platform::ProfilePath(front::SettingsFileName);
  farsk_fuzz::WriteFileOrDie(ini, data, size);

  Snapshot read = Load();
  // The joypads index the key-state table with the codes just read.
  input::PollJoypads();

  front::SaveSettings();
  std::string saved = ReadAll(ini);
  if (!(Load() == read)) farsk_fuzz::Fail("a saved setting reads back differently");
  front::SaveSettings();
  if (ReadAll(ini) != saved) farsk_fuzz::Fail("saving the saved settings changed the file");
  return 0;
}
