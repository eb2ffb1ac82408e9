// The user's own folders, as the desktop names them.
#pragma once
#include <string>

namespace platform {

// $HOME, else the home folder of the user's account; without a trailing '/'.
std::string HomeFolder();

// The user's pictures folder, without a trailing '/': what
// `xdg-user-dir PICTURES` answers (it reads the desktop's user-dirs.dirs),
// when that is an absolute path other than the home folder itself (its
// answer when no pictures folder is set); else ~/Pictures, also when that
// program is missing or does not answer within two seconds.
std::string PicturesFolder();

}  // namespace platform
