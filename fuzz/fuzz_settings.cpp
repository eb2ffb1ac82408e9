// Arbitrary bytes as the settings file: read at start-up, written back at
// exit, and read again. What was read must survive the round trip, a second
// save of the saved file must not change it, and the save (all keys in one
// replacement of the file) must give the very bytes that writing its 21
// keys one after the other gives.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "input/joypad.h"
#include "input/state.h"
#include "main/settings.h"
#include "platform/profile.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"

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
  std::memcpy(s.Keys, input::PadKeys.data(), sizeof s.Keys);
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

// The settings as SaveSettings writes them, one key at a time, into the
// profile file `name`.
void SaveKeyByKey(const Snapshot& s, const std::string& name) {
  // The file's key order; the pad keys themselves are kept in the
  // console's button order.
  static const struct {
    const char* Name;
    input::Button Button;
  } Buttons[8] = {{"up", input::ButtonUp}, {"down", input::ButtonDown}, {"left", input::ButtonLeft},
                  {"right", input::ButtonRight}, {"A", input::ButtonA}, {"B", input::ButtonB},
                  {"start", input::ButtonStart}, {"select", input::ButtonSelect}};
  auto write = [&name](const char* section, const std::string& key, int value) {
    platform::WriteProfileString(section, key, std::to_string(value), name);
  };
  write("Farsk", "FrameRate", 0);
  for (int pad = 0; pad < 2; ++pad) {
    for (int button = 0; button < 8; ++button) {
      write("Farsk", "Pad" + std::to_string(pad + 1) + " " + Buttons[button].Name, s.Keys[pad][Buttons[button].Button]);
    }
  }
  write("Farsk", "Left", s.Positions[0]);
  write("Farsk", "Top", s.Positions[1]);
  write("Debug", "Left", s.Positions[2]);
  write("Debug", "Top", s.Positions[3]);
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

  const std::string each = platform::ProfilePath("each.ini");
  farsk_fuzz::WriteFileOrDie(each, data, size);
  SaveKeyByKey(read, "each.ini");
  front::SaveSettings();
  std::string saved = ReadAll(ini);
  if (saved != ReadAll(each)) farsk_fuzz::Fail("the settings saved at once differ from the keys written one by one");
  if (!(Load() == read)) farsk_fuzz::Fail("a saved setting reads back differently");
  front::SaveSettings();
  if (ReadAll(ini) != saved) farsk_fuzz::Fail("saving the saved settings changed the file");
  return 0;
}
