// Folders that fail the way a user's disk can: read-only, or full. Both are
// a small tmpfs mounted on a fresh folder when the tests may mount (as root,
// where permission bits do not stop writes); otherwise a read-only folder
// falls back to taking away the write permission, and a full one is not
// available.
#pragma once
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../temp_folder.h"

namespace farsk_test {

class FaultFolder {
 public:
  // A tmpfs of `kilobytes` on a fresh folder, when mounting is permitted.
  explicit FaultFolder(size_t kilobytes) {
    std::string options = "size=" + std::to_string(kilobytes) + "k";
    mounted_ = ::mount("tmpfs", base_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    why_ = mounted_ ? "" : std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
  }
  ~FaultFolder() {
    if (mounted_) ::umount2(base_.Path().c_str(), MNT_DETACH);
    else ::chmod(base_.Path().c_str(), 0700);
  }
  FaultFolder(const FaultFolder&) = delete;
  FaultFolder& operator=(const FaultFolder&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& WhyNotMounted() const { return why_; }
  std::string Path() const { return base_.Path(); }
  std::string operator/(const std::string& name) const { return base_ / name; }

  // Makes the folder read-only; false (with the reason in WhyNot) when that
  // cannot be done so that this process is refused.
  bool MakeReadOnly() {
    if (mounted_) {
      if (::mount(nullptr, base_.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
      why_ = std::string("remounting read-only failed: ") + std::strerror(errno);
      return false;
    }
    if (::geteuid() == 0) return false;  // root writes regardless of the mode bits
    // As on a read-only disk, the files in it may not be written either (a
    // writable file in a folder that is not is written in place).
    return SetModes(0444) && ::chmod(base_.Path().c_str(), 0555) == 0;
  }
  bool MakeWritable() {
    if (mounted_) return ::mount(nullptr, base_.Path().c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
    return ::chmod(base_.Path().c_str(), 0700) == 0 && SetModes(0644);
  }

  // Fills the rest of the file system with one file; true when it is full.
  bool Fill(const std::string& name) {
    std::FILE* f = std::fopen((base_ / name).c_str(), "wb");
    if (!f) return errno == ENOSPC;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
    }
    std::fclose(f);
    std::FILE* probe = std::fopen((base_ / "probe").c_str(), "wb");
    bool full = !probe || std::fwrite(block, 1, 1, probe) != 1 || std::fflush(probe) != 0;
    if (probe) std::fclose(probe);
    std::filesystem::remove(base_ / "probe");
    return full;
  }

  const std::string& WhyNot() const { return why_; }

 private:
  // Gives every regular file in the folder the mode.
  bool SetModes(mode_t mode) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base_.Path(), ec)) {
      if (entry.is_regular_file() && !entry.is_symlink() && ::chmod(entry.path().c_str(), mode) != 0) return false;
    }
    return !ec;
  }

  TempFolder base_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace farsk_test
