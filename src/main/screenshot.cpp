#include "main/screenshot.h"

#include <cerrno>
#include <vector>

#include "main/front.h"
#include "main/title_note.h"
#include "nes/cartridge.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "platform/png.h"
#include "platform/user_folders.h"

namespace front {
namespace {
std::string ProgramFolderOverride;
}

std::string ProgramFolder() {
  if (!ProgramFolderOverride.empty()) return ProgramFolderOverride;
  return platform::FolderPart(platform::ProgramPath());
}

void SetProgramFolder(const std::string& folder) {
  ProgramFolderOverride = folder;
  if (!folder.empty() && folder.back() != '/') ProgramFolderOverride += '/';
}

std::string SnapshotFolder() { return ProgramFolder() + "snapshots/"; }

bool FolderExists(const std::string& path) { return platform::FolderExists(path); }

void MakeSnapshotFolder() {
  if (!FolderExists(SnapshotFolder())) platform::CreateFolder(SnapshotFolder());
}

namespace {

// Named after the cartridge up to its first "." (nothing without one, or
// before a cartridge was loaded); after a cartridge is freed its name still
// applies. Two cartridges that share that part share the numbering, which
// loses nothing: each screenshot takes the first free number.
std::string ScreenshotPath(unsigned long n) {
  const size_t dot = nes::RomFileName.find('.');
  const std::string base = dot == std::string::npos ? std::string() : nes::RomFileName.substr(0, dot);
  return SnapshotFolder() + base + "_ss" + std::to_string(n) + ".bmp";
}

}  // namespace

std::string NextScreenshotPath() {
  for (unsigned long n = 1;; ++n) {
    if (!platform::EntryExists(ScreenshotPath(n))) return ScreenshotPath(n);
  }
}

namespace {

// Writes the frame as a new file at the first free name, never through a
// link (a name taken by one, even one that names nothing, is passed over),
// and only into the snapshot folder itself, not one that a link in its
// place names. A failure leaves no file.
void SaveScreenshot() {
  std::string folder = SnapshotFolder();
  folder.pop_back();
  if (platform::IsLink(folder)) throw platform::IoError(folder, platform::LinkToFolderRefused);
  const std::vector<uint8_t> bytes = nes_ppu::FrameBuffer->BmpBytes();
  for (unsigned long n = 1;; ++n) {
    const std::string path = ScreenshotPath(n);
    if (!platform::EntryExists(path) && platform::WriteFileNew(path, bytes.data(), bytes.size())) return;
  }
}

}  // namespace

void TakeScreenshot() {
  if (!nes_ppu::FrameBuffer) return;
  try {
    SaveScreenshot();
  } catch (const platform::IoError&) {
    // The plain program says nothing of a screenshot it could not write
    // (play mode's screenshots are its PNG files, which tell of a failure).
  }
}

namespace {

// The folder, made when it is missing.
void MakeFolder(const std::string& folder) {
  if (platform::FolderExists(folder) || platform::CreateFolder(folder)) return;
  if (errno != EEXIST) platform::RaiseIoError(folder);
  if (!platform::FolderExists(folder)) throw platform::IoError(folder, "not a folder");
}

// The path as the user writes it: the home folder as "~".
std::string ShortPath(const std::string& path) {
  const std::string home = platform::HomeFolder();
  if (!home.empty() && path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/') {
    std::string shortened = "~";
    shortened.append(path, home.size(), std::string::npos);
    return shortened;
  }
  return path;
}

}  // namespace

std::string PlayScreenshotFolder() { return platform::PicturesFolder() + "/Farsk/"; }


std::string PlayScreenshotBase() {
  const std::string base = nes::SaveFileBase(nes::RomFileName);
  return base.empty() ? "Farsk" : base;
}

std::string WritePlayScreenshot() {
  const std::string pictures = platform::PicturesFolder();
  MakeFolder(pictures);
  MakeFolder(pictures + "/Farsk");
  const std::string folder = pictures + "/Farsk/";
  const std::vector<uint8_t> png = platform::PngBytes(*nes_ppu::FrameBuffer, PictureWidth, PictureHeight);
  const std::string prefix = folder + PlayScreenshotBase() + "_";
  for (unsigned long n = 1; n <= 1000000; ++n) {
    const std::string path = prefix + std::to_string(n) + ".png";
    if (platform::WriteFileNew(path, png.data(), png.size())) return path;
  }
  throw platform::IoError(prefix + "N.png", "no free number left");
}

void TakePlayScreenshot() {
  if (!nes_ppu::FrameBuffer) return;
  ShowTitleNote("Screenshot: " + ShortPath(WritePlayScreenshot()));
}

}  // namespace front
