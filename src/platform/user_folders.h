// The user's own folders, as the desktop names them.
#pragma once
#include <string>

namespace platform {

// $HOME, else the home folder of the user's account; without a trailing
// '/'. A relative $HOME is taken from the current folder, or, once
// SettleHomeFolder was called, from the current folder at that call: the
// folder then stays as it was, wherever the current folder goes (opening
// a cartridge moves it). Unsettle: as the environment names it again.
std::string HomeFolder();
void SettleHomeFolder();
void UnsettleHomeFolder();

// The user's pictures folder, without a trailing '/': what
// `xdg-user-dir PICTURES` answers (it reads the desktop's user-dirs.dirs),
// when that is an absolute path other than the home folder itself (its
// answer when no pictures folder is set); else ~/Pictures, also when that
// program is missing or does not answer within two seconds.
std::string PicturesFolder();

}  // namespace platform
