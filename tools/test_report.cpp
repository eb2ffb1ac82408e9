/*
 * Reads a test's result straight from save RAM, where index 0 is $6000.
 */
#include "test_report.h"

#include "nes/areas.h"

namespace farsk_tools {

bool TestReportValid() {
  return nes::SaveRam[1] == 0xDE && nes::SaveRam[2] == 0xB0 && nes::SaveRam[3] == 0x61;
}

int TestReportStatus() { return nes::SaveRam[0]; }

std::string TestReportText() {
  std::string text;
  // The 8192 bound ends a text that has no zero byte.
  for (size_t i = 4; i < 8192 && nes::SaveRam[i] != 0; ++i) text += static_cast<char>(nes::SaveRam[i]);
  return text;
}

}  // namespace farsk_tools
