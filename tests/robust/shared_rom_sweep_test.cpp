// Every public cartridge in the shared ROM folder runs 3,000 frames in
// farsk-run. Under the sanitizer build farsk-run is itself built with
// AddressSanitizer and UndefinedBehaviorSanitizer, so a read or write
// outside memory, or undefined behaviour, ends it with a report and fails
// the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "fixtures/shared_roms.h"

namespace {

using fixture::SharedRoms;

constexpr int Frames = 3000;

std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TEST(SharedRomSweep, TheSharedRomsArePresent) {
  if (!fixture::SharedRomsPresent()) GTEST_SKIP() << FARSK_SHARED_ROMS << " is absent: the public ROM sweep is skipped";
  EXPECT_FALSE(SharedRoms().empty()) << "no .nes file under " << FARSK_SHARED_ROMS;
}

class SharedRom : public testing::TestWithParam<std::string> {};

TEST_P(SharedRom, Runs3000FramesWithoutASanitizerReport) {
  std::string rom = std::string(FARSK_SHARED_ROMS) + "/" + GetParam();
  std::string command = "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 " + Quote(FARSK_RUN) + " " + Quote(rom) +
                        " --frames " + std::to_string(Frames) + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << "farsk-run ended by a signal\n" << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find(", " + std::to_string(Frames) + " frames;"), std::string::npos) << output;
  for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer"}) {
    EXPECT_EQ(output.find(report), std::string::npos) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Public, SharedRom, testing::ValuesIn(SharedRoms()), fixture::RomTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SharedRom);

}  // namespace
