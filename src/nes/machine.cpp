/*
 * Defines the console's shared state objects, which the headers' shorter names refer to.
 */
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/io_registers.h"
#include "nes/machine.h"
#include "nes/rom.h"

namespace nes {

AreaState Areas;
BankWindowState BankWindows;
RomState Rom;
IoState Io;
MachineState State;

}  // namespace nes
