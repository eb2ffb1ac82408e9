// Play mode's File > "Recent": the last cartridges opened, newest first.
// They are kept in the settings file in a section of their own, "Recent"
// ("File1" to "File8", the files' full paths, and "Entry1" to "Entry8", the
// chosen cartridge's path in an archive, empty for a plain file), which the
// plain program neither reads nor writes.
#pragma once
#include <string>
#include <vector>

#include "platform/window.h"

namespace front {

struct RecentFile {
  std::string Path;   // full path of the file opened
  std::string Entry;  // the cartridge's path in the archive; "" for a plain file
  bool operator==(const RecentFile&) const = default;
};

constexpr size_t RecentLimit = 8;
// The menu's items are CmdRecentFirst + their index in RecentFiles.
constexpr int CmdRecentFirst = 41001;
constexpr const char* RecentCaption = "Recent";

extern std::vector<RecentFile> RecentFiles;

// The list as the settings file holds it.
std::vector<RecentFile> ReadRecentFiles();
void LoadRecentFiles();
// Puts the file first (the list read again from the settings file before,
// so that what another Farsk added meanwhile stays), writes the list back
// and shows it in the main window's menu. A path that cannot be kept in a
// settings line (a line break in it, or blanks at either end) is left out.
void RememberRecent(RecentFile file);
// Takes the file out of the list, likewise.
void ForgetRecent(const RecentFile& file);
// The "Recent" popup for the list; without files it is shown disabled.
platform::MenuItem RecentMenu();
// Play mode's menu: the plain program's, with "Recent" after "Load Rom".
std::vector<platform::MenuItem> PlayMenu();
// The item's caption: the file's name, and for a cartridge in an archive
// "Entry.nes (Archive.zip)"; a '&' is doubled, so that it shows as itself.
std::string RecentItemCaption(const RecentFile& file);

}  // namespace front
