// The blargg-style result protocol that test cartridges follow in
// cartridge RAM: status at $6000 and the text from $6004, valid when
// $6001-$6003 hold $DE $B0 $61 (farsk-run --report prints it).
#pragma once
#include <string>

namespace farsk_tools {

bool TestReportValid();
int TestReportStatus();
std::string TestReportText();

}  // namespace farsk_tools
