// What the FluidSynth sink and the offline renderer share: finding the
// General MIDI SoundFont, making a synthesizer, and playing one short
// message on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform::fluid {

// The General MIDI SoundFont: the one FluidSynth loads by default
// (synth.default-soundfont) when it is there, else the first at the
// system's standard places (sf2 and sf3 files), or "" when there is none.
std::string FindSoundFont();
// Looks for the SoundFont below `root` instead of "/" (tests use an empty
// folder to stand for a machine without a SoundFont).
void SetSoundFontSearchRoot(const std::string& root);
// The reason given when there is none.
extern const char* const NoSoundFont;

// Keeps FluidSynth from printing to the terminal: a missing device or
// SoundFont is reported through the results, not by the library.
void QuietLogging();

// A synthesizer at 44.1 kHz with the SoundFont loaded; false (and nothing
// left allocated) when the SoundFont cannot be found or loaded.
bool CreateSynth(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string& error);
// The same in two steps: the synthesizer without a SoundFont (which takes
// no time), and the SoundFont `font` loaded into it (which may take a
// while: the file is read whole).
bool CreateEmptySynth(fluid_settings_t*& settings, fluid_synth_t*& synth, std::string& error);
bool LoadSoundFont(fluid_synth_t* synth, const std::string& font, std::string& error);
void DeleteSynth(fluid_settings_t*& settings, fluid_synth_t*& synth);

// The audio drivers the desktop program tries, in order, among those this
// FluidSynth has: PipeWire, then PulseAudio (which PipeWire also serves),
// then ALSA.
std::vector<std::string> PreferredAudioDrivers();
// The same order among the drivers of `available`.
std::vector<std::string> PreferredAudioDrivers(const std::vector<std::string>& available);

// Starts an audio driver for the synthesizer: the named one, or else the
// preferred ones in order until one opens. Nullptr when none opens; error
// then says what each one answered.
fluid_audio_driver_t* StartAudioDriver(fluid_settings_t* settings, fluid_synth_t* synth, const std::string& name,
                                       std::string& error);

// One short message packed as status | data1 << 8 | data2 << 16.
void PlayShortMessage(fluid_synth_t* synth, uint32_t message);

constexpr int SampleRate = 44100;

}  // namespace platform::fluid
