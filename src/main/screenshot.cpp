#include "main/screenshot.h"

#include "nes/machine.h"
#include "nes_ppu/palette.h"
#include "platform/files.h"
#include "platform/framebuffer.h"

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

}  // namespace front
