/*
 * Keeps the list of recently opened files in step in three places: RecentFiles in memory, the main
 * window's menu and the settings file. LoadRecentFiles fills the memory copy, from which
 * RecentMenu builds the popup. RememberRecent and ForgetRecent both go through Update, which
 * starts from the file's list rather than the one in memory.
 */
#include "main/recent.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "main/front.h"
#include "main/settings.h"
#include "main/windows.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace front {

std::vector<RecentFile> RecentFiles;

namespace {

constexpr const char* Section = "Recent";

std::string FileKey(size_t i) { return "File" + std::to_string(i + 1); }
std::string EntryKey(size_t i) { return "Entry" + std::to_string(i + 1); }

// A value the settings file gives back as it was written.
bool Storable(const std::string& value) {
  if (value.find_first_of("\r\n") != std::string::npos) return false;
  // The empty test must come first, as front and back need a character; an empty Entry is
  // storable.
  return value.empty() || (value.front() != ' ' && value.front() != '\t' && value.back() != ' ' && value.back() != '\t');
}

// The whole list as one replacement of the settings file: a cartridge
// opened at start waits for one write, not two for each slot.
void WriteRecentFiles(const std::vector<RecentFile>& files, size_t slotsBefore) {
  std::vector<platform::ProfileEntry> entries;
  // Runs to the longer of the old and new lists, so that slots no longer used are blanked: going
  // from 3 files to 2 writes File3 and Entry3 empty.
  for (size_t i = 0; i < std::max(files.size(), slotsBefore) && i < RecentLimit; ++i) {
    const RecentFile none;
    const RecentFile& file = i < files.size() ? files[i] : none;
    entries.push_back({Section, FileKey(i), file.Path});
    entries.push_back({Section, EntryKey(i), file.Entry});
  }
  if (!entries.empty()) platform::WriteProfileStrings(entries, SettingsFileName);
}

std::string EscapeAmpersands(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// The main window's menu with the list's items in its "Recent" popup; the
// rest of the menu (captions changed since, such as "Resume") as it is.
void ShowInMenu() {
  if (!MainWindow) return;
  std::vector<platform::MenuItem> menu = MainWindow->Menu;
  for (platform::MenuItem& popup : menu) {
    for (platform::MenuItem& item : popup.Items) {
      // Separators also have Id 0, so the caption is compared too.
      if (item.Id == 0 && item.Caption == RecentCaption) item = RecentMenu();
    }
  }
  platform::SetMenu(MainWindow, std::move(menu));
}

// The list read again, changed and written back.
template <typename Change>
void Update(Change change) {
  std::vector<RecentFile> files = ReadRecentFiles();
  const size_t before = files.size();
  change(files);
  if (files.size() > RecentLimit) files.resize(RecentLimit);
  // RecentMenu reads RecentFiles, so this must be set before ShowInMenu.
  RecentFiles = files;
  ShowInMenu();
  WriteRecentFiles(files, before);
}

}  // namespace

std::vector<RecentFile> ReadRecentFiles() {
  std::vector<RecentFile> files;
  for (size_t i = 0; i < RecentLimit; ++i) {
    RecentFile file{platform::GetProfileString(Section, FileKey(i), "", SettingsFileName),
                    platform::GetProfileString(Section, EntryKey(i), "", SettingsFileName)};
    // The first empty path ends the list; later slots are not read.
    if (file.Path.empty()) break;
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
  }
  return files;
}

void LoadRecentFiles() { RecentFiles = ReadRecentFiles(); }

void RememberRecent(RecentFile file) {
  std::error_code ec;
  // Gives one file one spelling, so that it is found again in the list: "/a/b/../c.nes" becomes
  // "/a/c.nes". If this fails, the path stays as given.
  const std::string full = std::filesystem::absolute(file.Path, ec).lexically_normal().string();
  if (!ec) file.Path = full;
  if (!Storable(file.Path) || !Storable(file.Entry)) return;
  Update([&file](std::vector<RecentFile>& files) {
    // Taking out the equal entry first moves a known file to the front instead of listing it
    // twice. With 8 others present the list grows to 9, and Update drops the oldest.
    files.erase(std::remove(files.begin(), files.end(), file), files.end());
    files.insert(files.begin(), file);
  });
}

void ForgetRecent(const RecentFile& file) {
  // The path is compared as given, not made absolute as in RememberRecent, so it must be spelled
  // as the list holds it.
  Update([&file](std::vector<RecentFile>& files) { files.erase(std::remove(files.begin(), files.end(), file), files.end()); });
}

std::string RecentItemCaption(const RecentFile& file) {
  std::string caption = platform::FileNamePart(file.Path);
  if (!file.Entry.empty()) caption = platform::EntryFileName(file.Entry) + " (" + caption + ")";
  return EscapeAmpersands(caption);
}

platform::MenuItem RecentMenu() {
  platform::MenuItem popup{RecentCaption, 0, {}};
  for (size_t i = 0; i < RecentFiles.size(); ++i) {
    popup.Items.push_back({RecentItemCaption(RecentFiles[i]), CmdRecentFirst + static_cast<int>(i), {}});
  }
  return popup;
}

std::vector<platform::MenuItem> PlayMenu() {
  std::vector<platform::MenuItem> menu = MainMenu();
  std::vector<platform::MenuItem>& file = menu.front().Items;
  auto loadRom = std::find_if(file.begin(), file.end(), [](const platform::MenuItem& item) { return item.Id == CmdLoadRom; });
  // Without a "Load Rom" item the popup goes first in the menu.
  file.insert(loadRom == file.end() ? file.begin() : loadRom + 1, RecentMenu());
  return menu;
}

}  // namespace front
