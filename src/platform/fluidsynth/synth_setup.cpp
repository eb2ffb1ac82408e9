/*
 * Finds a SoundFont on disk, builds a FluidSynth synthesizer, opens an audio driver for it and
 * plays packed MIDI messages on it. Settings and synthesizer travel as a pair of pointers that the
 * create functions fill and DeleteSynth frees and nulls, so a failed creation leaves both null.
 * Callers use either CreateSynth alone or CreateEmptySynth followed by LoadSoundFont. FluidSynth's
 * log handlers are shared by the whole process: QuietLogging mutes them, and StartAudioDriver
 * borrows them to collect error texts.
 */
#include "platform/fluidsynth/synth_setup.h"

#include <fluidsynth.h>
#ifdef FARSK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform::fluid {

namespace {
// Joined by plain concatenation to paths that begin with '/': a root of /tmp/x gives
// /tmp/x/usr/share/soundfonts.
std::string SearchRoot;
}  // namespace

void SetSoundFontSearchRoot(const std::string& root) { SearchRoot = root; }

const char* const NoSoundFont = "no General MIDI SoundFont found in /usr/share/sounds/sf2 or /usr/share/soundfonts";

namespace {

// The SoundFont this FluidSynth itself loads by default, or "".
std::string FluidSynthDefault() {
  std::string font;
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return font;
  char* path = nullptr;
  // fluid_settings_dupstr hands over an allocated copy, which is why it is copied into font and
  // then freed; path stays null when the call fails.
  if (fluid_settings_dupstr(settings, "synth.default-soundfont", &path) == FLUID_OK && path) font = path;
  fluid_free(path);
  delete_fluid_settings(settings);
  return font;
}

}  // namespace

std::string FindSoundFont() {
  namespace fs = std::filesystem;
  static const char* const Preferred[] = {
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/soundfonts/default.sf2",
  };
  static const char* const Folders[] = {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts",
                                        "/usr/local/share/soundfonts"};
  std::error_code ec;
  // FluidSynth's own default first, then the usual places.
  std::vector<std::string> candidates;
  const std::string own = FluidSynthDefault();
  // A relative default is left out, since the root can only be put before an absolute path.
  if (!own.empty() && own[0] == '/') candidates.push_back(SearchRoot + own);
  for (const char* path : Preferred) candidates.push_back(SearchRoot + path);
  for (const std::string& full : candidates) {
    if (fs::is_regular_file(full, ec)) return full;  // follows the alternatives link
  }
  for (const char* folder : Folders) {
    std::vector<std::string> found;
    // With the error_code overloads a missing or unreadable folder does not throw: the loop is
    // simply not entered and the next folder is tried.
    for (fs::directory_iterator it(SearchRoot + folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string ext = it->path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if ((ext == ".sf2" || ext == ".sf3") && fs::is_regular_file(it->path(), ec)) found.push_back(it->path().string());
    }
    ec.clear();
    if (!found.empty()) {
      // Directory order is unspecified, so sorting makes the choice repeatable. It compares bytes,
      // so B.sf2 comes before a.sf3. The first folder with a match wins; later ones are not looked
      // at.
      std::sort(found.begin(), found.end());
      return found.front();
    }
  }
  return "";
}

namespace {
#ifdef FARSK_HAVE_ALSA
// ALSA reports errors through a handler of its own, not through FluidSynth's log, so it has to be
// silenced separately.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif
}  // namespace

void QuietLogging() {
  for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
#ifdef FARSK_HAVE_ALSA
  snd_lib_error_set_handler(IgnoreAlsaError);
#endif
}

// Both pointers are overwritten without being freed, so the pair passed in must not own anything.
bool CreateEmptySynth(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string& error) {
  QuietLogging();
  settings = new_fluid_settings();
  synth = nullptr;
  if (settings) {
    // Set before new_fluid_synth, which takes the sample rate from the settings when it creates
    // the synthesizer.
    fluid_settings_setnum(settings, "synth.sample-rate", SampleRate);
    // The default gain leaves one voice some 24 dB below full scale; four
    // voices at this gain still stay clear of clipping.
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    synth = new_fluid_synth(settings);
  }
  if (!synth) {
    error = "the synthesizer could not be created";
    DeleteSynth(settings, synth);
    return false;
  }
  return true;
}

bool LoadSoundFont(fluid_synth_t* synth, const std::string& font, std::string& error) {
  // The last argument, 1, makes the channels choose their presets again, now from the new
  // SoundFont.
  if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
    error = font + ": the SoundFont could not be loaded";
    return false;
  }
  return true;
}

bool CreateSynth(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string& error) {
  QuietLogging();
  // Nulled here because a missing SoundFont returns before CreateEmptySynth would set them.
  settings = nullptr;
  synth = nullptr;
  const std::string font = FindSoundFont();
  if (font.empty()) {
    error = NoSoundFont;
    return false;
  }
  if (!CreateEmptySynth(settings, synth, error)) return false;
  if (!LoadSoundFont(synth, font, error)) {
    DeleteSynth(settings, synth);
    return false;
  }
  return true;
}

std::vector<std::string> PreferredAudioDrivers() {
  std::vector<std::string> available;
  fluid_settings_t* settings = new_fluid_settings();
  if (!settings) return {};
  // The lambda captures nothing, so it can serve as a C callback; the vector reaches it through
  // the data pointer. The names are copied, so they outlive the settings deleted below.
  fluid_settings_foreach_option(
      settings, "audio.driver", &available,
      [](void* data, const char*, const char* option) { static_cast<std::vector<std::string>*>(data)->push_back(option); });
  delete_fluid_settings(settings);
  return PreferredAudioDrivers(available);
}

std::vector<std::string> PreferredAudioDrivers(const std::vector<std::string>& available) {
  std::vector<std::string> order;
  // The order comes from this list, not from the argument: {alsa, jack, pulseaudio} gives
  // {pulseaudio, alsa}, and jack is dropped.
  for (const char* name : {"pipewire", "pulseaudio", "alsa"}) {
    if (std::find(available.begin(), available.end(), name) != available.end()) order.push_back(name);
  }
  return order;
}

namespace {

// What FluidSynth says while a driver is tried: its last error.
void KeepError(int, const char* message, void* data) {
  if (message) *static_cast<std::string*>(data) = message;
}

std::string DriverLabel(const std::string& name) {
  if (name == "pipewire") return "PipeWire";
  if (name == "pulseaudio") return "PulseAudio";
  if (name == "alsa") return "ALSA";
  return name;
}

}  // namespace

fluid_audio_driver_t* StartAudioDriver(fluid_settings_t* settings, fluid_synth_t* synth, const std::string& name,
                                       std::string& error) {
  // A given name is tried alone, with no fallback to the preferred drivers.
  std::vector<std::string> names = name.empty() ? PreferredAudioDrivers() : std::vector<std::string>{name};
  if (names.empty()) {
    error = "this FluidSynth has none of the PipeWire, PulseAudio and ALSA audio drivers";
    return nullptr;
  }
  std::string answers;
  fluid_audio_driver_t* driver = nullptr;
  for (const std::string& n : names) {
    std::string said;
    fluid_set_log_function(FLUID_ERR, KeepError, &said);
    fluid_set_log_function(FLUID_PANIC, KeepError, &said);
    // The driver is picked through this setting, which keeps the name that opened;
    // FluidSynthSink::StartDriver reads it back from there.
    fluid_settings_setstr(settings, "audio.driver", n.c_str());
    driver = new_fluid_audio_driver(settings, synth);
    // The handlers hold a pointer to said, so they must be replaced before it goes out of scope at
    // the end of this pass.
    QuietLogging();
    if (driver) break;
    if (!answers.empty()) answers += "; ";
    // Two silent failures read "PipeWire: could not be opened; ALSA: could not be opened".
    answers += DriverLabel(n) + ": " + (said.empty() ? std::string("could not be opened") : said);
  }
  if (!driver) error = "no audio output could be opened (" + answers + ")";
  return driver;
}

// The synthesizer goes first because it uses the settings, and an audio driver must already be
// deleted because it draws on the synthesizer. Null pointers are skipped, so a second call does
// nothing.
void DeleteSynth(fluid_settings_t*& settings, fluid_synth_t*& synth) {
  if (synth) delete_fluid_synth(synth);
  if (settings) delete_fluid_settings(settings);
  synth = nullptr;
  settings = nullptr;
}

// For example 0x403C90 splits into status 0x90 on channel 0, key 0x3C = 60 and velocity 0x40 = 64:
// a note-on.
void PlayShortMessage(fluid_synth_t* synth, uint32_t message) {
  int status = message & 0xFF;
  int channel = status & 0x0F;
  int data1 = (message >> 8) & 0x7F;
  int data2 = (message >> 16) & 0x7F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90:
      // By MIDI convention a note-on with velocity 0 ends the note.
      if (data2 == 0) fluid_synth_noteoff(synth, channel, data1);
      else fluid_synth_noteon(synth, channel, data1, data2);
      break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    // The bend has 14 bits, low seven first: data bytes 0 and 64 give 64 << 7 = 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7); break;
    default: break;  // nothing else is ever sent
  }
}

}  // namespace platform::fluid
