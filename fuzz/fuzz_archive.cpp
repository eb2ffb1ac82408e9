// Arbitrary bytes read as an archive of cartridges: listed, each of the
// first cartridges taken out and loaded. What is listed must keep the
// reader's promises, and nothing may crash, hang or grow without bound.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "platform/archive.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"

namespace {

constexpr size_t CartridgesTaken = 4;

bool EndsWithNes(const std::string& name) {
  const std::string file = platform::EntryFileName(name);
  if (file.size() < 4) return false;
  std::string end = file.substr(file.size() - 4);
  for (char& c : end) c = static_cast<char>(c | 0x20);
  return end == ".nes";
}

bool LeavesTheArchive(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  farsk_tools::StartHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Named as a compressed cartridge, so that a single compressed file is
  // taken as well as an archive.
  const std::string path = farsk_fuzz::ScratchFolder() + "Fuzz.nes.gz";
  try {
    const platform::CartridgeArchive archive(path, std::vector<uint8_t>(data, data + size));
    const auto& names = archive.Cartridges();
    if (names.empty()) farsk_fuzz::Fail("an archive was listed without a cartridge");
    if (names.size() > platform::MaxArchiveEntries) farsk_fuzz::Fail("more cartridges than entries allowed");
    for (size_t i = 0; i < names.size() && i < CartridgesTaken; ++i) {
      const std::string& name = names[i];
      if (name != "Fuzz.nes" && (!EndsWithNes(name) || LeavesTheArchive(name))) farsk_fuzz::Fail("a listed name breaks the rules");
      std::vector<uint8_t> image;
      try {
        image = archive.Read(i);
      } catch (const platform::IoError&) {
        farsk_fuzz::Fail("a listed cartridge could not be read again");
      }
      if (image.size() > platform::MaxCartridgeBytes) farsk_fuzz::Fail("a cartridge larger than allowed");
      nes::PrepareCartridge(nes::ArchivedCartridge{path, name, std::move(image)});
      if (!nes::RomFromArchive || nes::RomFolder != farsk_fuzz::ScratchFolder()) farsk_fuzz::Fail("the cartridge's names");
      nes::Running = 0;
      nes::FreeCartridge();
    }
  } catch (const platform::IoError& error) {
    if (error.File() != path) farsk_fuzz::Fail("an error that names another file");
  }
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).Boxes.clear();
  return 0;
}
