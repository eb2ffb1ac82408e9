#include "main/screenshot.h"

#include <cerrno>

#include "main/front.h"
#include "main/title_note.h"
#include "nes/machine.h"
#include "nes_ppu/palette.h"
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

std::string NextScreenshotPath() {
  // The cartridge's name up to its first '.'; none without a '.'. After a
  // cartridge is freed its name still applies.
  size_t dot = nes::RomFileName.find('.');
  std::string base = dot == std::string::npos ? std::string() : nes::RomFileName.substr(0, dot);
  std::string prefix = SnapshotFolder() + base + "_ss";
  for (unsigned long n = 1;; ++n) {
    std::string path = prefix + std::to_string(n) + ".bmp";
    if (!platform::FileExists(path)) return path;
  }
}

void TakeScreenshot() {
  if (!nes_ppu::FrameBuffer) return;
  // A file that cannot be written is not reported.
  nes_ppu::FrameBuffer->SaveBmp(NextScreenshotPath());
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
  const std::string& name = nes::RomFileName;
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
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
