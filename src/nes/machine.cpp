#include "nes/machine.h"

namespace nes {

uint8_t WorkRam[AreaSize];
uint8_t SaveRam[AreaSize];
uint8_t VideoMemory[AreaSize];
uint8_t SpriteMemory[AreaSize];
uint8_t* PrgWindows[9];
uint8_t* ChrWindows[9];
uint8_t* PrgRom = nullptr;
uint8_t* ChrRom = nullptr;
size_t PrgRomSize = 0;
size_t ChrRomSize = 0;
uint8_t RomHeader[16];
std::string RomFileName;
std::string RomFolder;
bool RomFromArchive = false;
int PrgCount = 0;
int ChrCount = 0;
unsigned RomControl1 = 0;
int MapperNumber = 0;
int Mirroring = 0;
int MirrorOffset = 0;
uint8_t Running = 0;
bool MapperInstalled = false;
bool MayWriteBattery = false;
uint64_t CartridgeStarts = 0;

}  // namespace nes
