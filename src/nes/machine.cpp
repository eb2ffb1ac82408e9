#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/machine.h"
#include "nes/rom.h"

namespace nes {

AreaState Areas;
BankWindowState BankWindows;
RomState Rom;
MachineState State;

}  // namespace nes
