#include "main/settings.h"

#include <cstdint>
#include <string>
#include <vector>

#include "input/joypad.h"
#include "input/state.h"
#include "main/front.h"
#include "main/windows.h"
#include "platform/profile.h"

namespace front {

int MainLeft = 0, MainTop = 0, DebugLeft = 0, DebugTop = 0;
int MainWidth = 0, MainHeight = 0, DebugWidth = 0, DebugHeight = 0;
const char* const SettingsFileName = "Farsk.ini";
platform::Placement PlayPlacement;
bool PlayMaximized = false, PlayFullscreen = false;

namespace {

constexpr const char* MainSection = "Farsk";
constexpr const char* DebugSection = "Debug";
constexpr const char* PlaySection = "Play";
// A remembered picture area no larger than this on either side (eight
// times the picture, and more than any screen) is taken as it is.
constexpr int LargestPictureArea = 1 << 14;

// The pad keys in the settings file's own order, the order in which they
// are read and written: "Pad1 up" first, "Pad2 select" last.
struct SettingsKey {
  const char* Name;
  input::Button Button;
};
constexpr SettingsKey SettingsKeyOrder[input::ButtonCount] = {
    {"up", input::ButtonUp},  {"down", input::ButtonDown}, {"left", input::ButtonLeft},   {"right", input::ButtonRight},
    {"A", input::ButtonA},    {"B", input::ButtonB},       {"start", input::ButtonStart}, {"select", input::ButtonSelect},
};

std::string PadKeyName(int pad, const SettingsKey& key) { return "Pad" + std::to_string(pad + 1) + " " + key.Name; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits, at most 32 bits of them, as a 32-bit pattern.
bool ParseHexDigits(const std::string& digits, int64_t& out) {
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFu) return false;
  }
  out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

// A stored integer: "0x1F" (longer than two characters) and "$1F" are
// hexadecimal, anything else must be a decimal integer of 32 bits; every
// other text, and the empty value, gives the default.
int ParseValue(const std::string& text, int defaultValue) {
  int64_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHexDigits(text.substr(2), value) ? static_cast<int>(value) : defaultValue;
  }
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at < text.size() && text[at] == '$') {
    if (!ParseHexDigits(text.substr(at + 1), value)) return defaultValue;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value)));
  }
  if (at == text.size()) return defaultValue;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return defaultValue;
    value = value * 10 + (text[at] - '0');
    if (value > int64_t{INT32_MAX} + 1) return defaultValue;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return defaultValue;
  return static_cast<int>(value);
}

int ReadInt(const char* section, const std::string& key, int defaultValue) {
  return ParseValue(platform::GetProfileString(section, key, "", SettingsFileName), defaultValue);
}

// Keys that SaveSettings writes together; each key is written at once
// while no batch is open.
std::vector<platform::ProfileEntry>* Batch = nullptr;

void WriteInt(const char* section, const std::string& key, int value) {
  if (Batch) {
    Batch->push_back({section, key, std::to_string(value)});
    return;
  }
  platform::WriteProfileString(section, key, std::to_string(value), SettingsFileName);
}

// a + b in 32 bits without overflow: positions come from the file as they are.
int AddWrapping(int a, int b) {
  return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}

void LoadPlayWindow() {
  constexpr int Missing = INT32_MIN;
  const int left = ReadInt(PlaySection, "Left", Missing), top = ReadInt(PlaySection, "Top", Missing);
  PlayPlacement = platform::Placement{};
  if (left != Missing && top != Missing) {
    PlayPlacement.Placed = true;
    PlayPlacement.Left = left;
    PlayPlacement.Top = top;
  }
  const int width = ReadInt(PlaySection, "Width", 0), height = ReadInt(PlaySection, "Height", 0);
  if (width >= PictureWidth && width <= LargestPictureArea && height >= PictureHeight && height <= LargestPictureArea) {
    PlayPlacement.Width = width;
    PlayPlacement.Height = height;
  }
  PlayMaximized = ReadInt(PlaySection, "Maximized", 0) == 1;
  PlayFullscreen = ReadInt(PlaySection, "Fullscreen", 0) == 1;
}

// The window as it stands now (it keeps its normal place while maximised
// or fullscreen); the values read at start when it is gone.
void SavePlayWindow() {
  if (MainWindow && MainWindow->PictureWidth > 0) {
    PlayPlacement = MainWindow->Normal;
    PlayMaximized = MainWindow->Maximized;
    PlayFullscreen = MainWindow->Fullscreen;
  }
  if (PlayPlacement.Placed) {
    WriteInt(PlaySection, "Left", PlayPlacement.Left);
    WriteInt(PlaySection, "Top", PlayPlacement.Top);
  }
  if (PlayPlacement.Width > 0 && PlayPlacement.Height > 0) {
    WriteInt(PlaySection, "Width", PlayPlacement.Width);
    WriteInt(PlaySection, "Height", PlayPlacement.Height);
  }
  WriteInt(PlaySection, "Maximized", PlayMaximized ? 1 : 0);
  WriteInt(PlaySection, "Fullscreen", PlayFullscreen ? 1 : 0);
}

}  // namespace

void LoadSettings() {
  // The file stays where it is now for as long as the program runs, also
  // when HOME is a relative path and the current folder moves.
  platform::SettleProfileFolder();
  MainWidth = 260;
  MainHeight = 282;
  DebugWidth = 260;
  DebugHeight = 202;
  MainLeft = ReadInt(MainSection, "Left", 90);
  MainTop = ReadInt(MainSection, "Top", 90);
  DebugLeft = ReadInt(DebugSection, "Left", AddWrapping(MainLeft, DebugWidth));
  DebugTop = ReadInt(DebugSection, "Top", MainTop);
  if (PlayMode) LoadPlayWindow();
}

void LoadKeyBindings() {
  for (int pad = 0; pad < 2; ++pad) {
    for (const SettingsKey& key : SettingsKeyOrder) {
      input::PadKeys[pad][key.Button] = ReadInt(MainSection, PadKeyName(pad, key), input::DefaultPadKeys[pad][key.Button]);
    }
  }
}

void SaveKeyBindings() {
  WriteInt(MainSection, "FrameRate", 0);
  for (int pad = 0; pad < 2; ++pad) {
    for (const SettingsKey& key : SettingsKeyOrder) WriteInt(MainSection, PadKeyName(pad, key), input::PadKeys[pad][key.Button]);
  }
}

void SaveSettings() {
  // Every key in one replacement of the file, in the order below: the file
  // is then old or new as a whole, whenever the program is killed.
  std::vector<platform::ProfileEntry> keys;
  Batch = &keys;
  SaveKeyBindings();
  if (!PlayMode) {
    WriteInt(MainSection, "Left", MainLeft);
    WriteInt(MainSection, "Top", MainTop);
  }
  WriteInt(DebugSection, "Left", DebugLeft);
  WriteInt(DebugSection, "Top", DebugTop);
  if (PlayMode) SavePlayWindow();
  Batch = nullptr;
  platform::WriteProfileStrings(keys, SettingsFileName);
}

}  // namespace front
