// Profile strings: one key of one section of an INI-style file, read or
// written in a single operation on the file; nothing is cached.
//
// Sections and keys are matched without regard to case. Writing a key that
// exists replaces its value; a new key is appended at the end of its
// section, a new section at the end of the file; every other line (comments,
// unknown keys, blank lines) is kept as it is.
//
// A file named without a folder lies in the per-user configuration folder:
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The folder that bare profile names live in, without a trailing '/': as
// the environment names it (a relative HOME is taken from the current
// folder), or as it was when SettleProfileFolder was called.
std::string ProfileFolder();
// From now on the folder stays as the environment names it now, wherever
// the current folder goes (opening a cartridge moves it). Unsettle: as the
// environment names it again.
void SettleProfileFolder();
void UnsettleProfileFolder();
// Where a profile file of this name lies: a bare name in ProfileFolder(),
// a name with a folder as given.
std::string ProfilePath(const std::string& fileName);

// The value of the key, without the spaces around it; defaultValue when the
// file, the section or the key is missing or the file cannot be read.
std::string GetProfileString(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& fileName);

// Sets the key's value, creating the configuration folder, the file, the
// section and the key as needed. The file is replaced through a temporary
// file, so a failure leaves the old one intact; it raises IoError. Writes
// of several programs to the same folder's files take turns, so that none
// is lost.
void WriteProfileString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& fileName);

// Several keys written as one replacement of the file: the file then holds
// exactly what writing them one after the other with WriteProfileString
// would leave, but a program killed meanwhile leaves either the old file or
// the new one, and the turn among programs is waited for once (about two
// seconds at most, as for one key).
struct ProfileEntry {
  std::string Section;
  std::string Key;
  std::string Value;
};
void WriteProfileStrings(const std::vector<ProfileEntry>& entries, const std::string& fileName);

}  // namespace platform
