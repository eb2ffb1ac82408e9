#include "nes/loader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "nes/hooks.h"
#include "nes/rom.h"
#include "nes_ppu/render.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/window.h"
#include "Vc6502/wait_loop.h"

namespace nes {

namespace {

// A cartridge image already in memory, read as a file is.
class MemorySource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  size_t Read(void* buffer, size_t count) {
    const size_t n = std::min(count, bytes_.size() - at_);
    if (n) std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  void Close() {}

 private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

// The loader's steps after the cartridge's names are set, on a file or an
// image in memory.
template <typename Source>
bool LoadFrom(Source& file) {
  // Header bytes past the end of a short file read as zero, so a short file
  // is judged by what it holds and never by an earlier cartridge's header.
  std::memset(RomHeader, 0, sizeof RomHeader);
  file.Read(RomHeader, sizeof RomHeader);
  if (std::memcmp(RomHeader, "NES", 3) != 0) {
    if (UnknownFormatBox) platform::MessageBox(FrontEnd.OutputWindow(), "Unknown file format", "Error");
    file.Close();
    return false;
  }
  PrgCount = RomHeader[4];
  ChrCount = RomHeader[5];
  RomControl1 = RomHeader[6];
  MapperNumber = RomHeader[6] >> 4;
  if (RomHeader[8] == 0) MapperNumber |= RomHeader[7] & 0xF0;
  Mirroring = RomHeader[6] & HeaderMirroring;
  MirrorOffset = MirrorOffsetOf(Mirroring);

  size_t prgBytes = static_cast<size_t>(PrgCount) * 16384;
  size_t chrBytes = static_cast<size_t>(ChrCount) * 8192;
  // The images become the cartridge's only once the file has been read:
  // a read that fails part way leaves no cartridge loaded (one that would
  // later write a battery file it never read).
  std::unique_ptr<uint8_t[]> prg(new uint8_t[prgBytes + 1]());
  std::unique_ptr<uint8_t[]> chr(new uint8_t[chrBytes + 1]());
  file.Read(prg.get(), prgBytes);
  file.Read(chr.get(), chrBytes);
  file.Close();
  PrgRom = prg.release();
  PrgRomSize = prgBytes + 1;
  ChrRom = chr.release();
  ChrRomSize = chrBytes + 1;
  nes_ppu::PatternsChanged();  // a new image, perhaps where the last one was
  // New bytes, most likely where the last cartridge's were: no recorded
  // wait loop holds for them.
  Vc6502::ForgetWaitLoops();
  return true;
}

}  // namespace

bool LoadINes(const std::string& path) {
  RomFileName = platform::FileNamePart(path);
  RomFolder = platform::FolderPart(path);
  RomFromArchive = false;
  platform::File file(path);
  return LoadFrom(file);
}

bool LoadINesImage(const std::string& archive, const std::string& entry, const std::vector<uint8_t>& image) {
  RomFileName = platform::EntryFileName(entry);
  RomFolder = platform::FolderPart(archive);
  RomFromArchive = true;
  MemorySource source(image);
  return LoadFrom(source);
}

}  // namespace nes
