#include "main/battery_watch.h"

#include <cstring>
#include <vector>

#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/rom.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace front {
namespace {

constexpr uint64_t LookEvery = 100'000'000;   // 0.1 s
constexpr uint64_t QuietFor = 2'000'000'000;  // 2 s

struct Watch {
  bool Active = false;
  uint64_t Start = 0;       // nes::CartridgeStarts of the cartridge watched
  std::vector<uint8_t> Seen;     // the RAM at the last look
  std::vector<uint8_t> Written;  // what the battery file holds
  uint64_t ChangedAt = 0;   // when Seen last changed
  uint64_t NextLook = 0;
  bool Failed = false;      // a write failed: none is tried again for this cartridge
};
Watch State;

// The RAM that the battery file of the loaded cartridge's own name gives,
// or nothing when there is none or it cannot be read.
std::vector<uint8_t> FileHolds() {
  try {
    auto file = platform::File::OpenIfExists(nes::BatteryFilePath(), platform::Links::SameNameOnly);
    if (!file) return {};
    std::vector<uint8_t> ram(nes::AreaSize, 0);
    file->Read(ram.data(), ram.size());
    return ram;
  } catch (const platform::IoError&) {
    return {};
  }
}

bool Pending() { return State.Active && !State.Failed && State.Seen != State.Written; }

}  // namespace

void WatchBattery(bool lookNow) {
  if (!nes::KeepsBatteryFile()) {
    State.Active = false;
    return;
  }
  const uint64_t now = platform::MonotonicNanoseconds();
  if (!State.Active || State.Start != nes::CartridgeStarts) {
    // A cartridge started: what its battery file holds (its reset code may
    // have changed the RAM already). Without a file of its own name (none
    // yet, or one of the older name) it is written once the RAM is quiet.
    State = Watch{};
    State.Active = true;
    State.Start = nes::CartridgeStarts;
    State.Written = FileHolds();
    State.Seen.assign(nes::SaveRam, nes::SaveRam + nes::AreaSize);
    State.ChangedAt = now;
    State.NextLook = now + LookEvery;
    return;
  }
  if (now < State.NextLook && !lookNow) return;
  State.NextLook = now + LookEvery;
  if (std::memcmp(State.Seen.data(), nes::SaveRam, nes::AreaSize) != 0) {
    State.Seen.assign(nes::SaveRam, nes::SaveRam + nes::AreaSize);
    State.ChangedAt = now;
    return;
  }
  if (!Pending() || now - State.ChangedAt < QuietFor) return;
  try {
    nes::WriteBatteryFile();
    State.Written = State.Seen;
  } catch (const platform::IoError& error) {
    // Said once; the file is written again when the cartridge is closed.
    State.Failed = true;
    nes::FrontEnd.ReportFile(error.File(), error.Reason());
  }
}

uint64_t BatteryDue() { return Pending() ? State.ChangedAt + QuietFor : 0; }

void ForgetBattery() { State = Watch{}; }

}  // namespace front
