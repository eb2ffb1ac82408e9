// A settings file whose last line ends in a lone carriage return (an editor
// of old Mac line ends, or a file cut short after a CR) must not swallow
// the settings written after it: the next start must read them back.
#include <gtest/gtest.h>

#include <string>

#include "input/joypad.h"
#include "input/state.h"
#include "main/settings.h"
#include "temp_folder.h"

namespace {

using farsk_test::ReadText;
using farsk_test::TempFolder;
using farsk_test::WriteText;

TEST(SettingsLineEnds, WhatIsSavedAfterAnyLastLineIsReadBack) {
  const char* const files[] = {
      "[Farsk]\r\nLeft=10\r\n[Other]\r",  // CR line ends, the last CR alone
      "[Farsk]\nLeft=10\n[Other]\r",      // LF line ends, the last CR alone
      "[Farsk]\rLeft=10\r[Other]\r",      // nothing but CRs: one long line
      "[Farsk]\nLeft=10\n[Other]",        // no line end at all
      "[Farsk]\nLeft=10\n[Other]\n",
      "\r",
  };
  for (const char* text : files) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    WriteText(config / "Farsk.ini", text);
    front::LoadSettings();
    front::LoadKeyBindings();
    front::MainLeft = -40;
    front::MainTop = 55;
    front::DebugLeft = 1234;
    front::DebugTop = -5;
    input::PadKeys[0][input::ButtonA] = 65;
    input::PadKeys[1][input::ButtonSelect] = 81;
    front::SaveSettings();
    std::string saved = ReadText(config / "Farsk.ini");

    front::MainLeft = front::MainTop = front::DebugLeft = front::DebugTop = 0;
    input::PadKeys[0][input::ButtonA] = input::PadKeys[1][input::ButtonSelect] = 0;
    front::LoadSettings();
    front::LoadKeyBindings();
    EXPECT_EQ(front::MainLeft, -40) << saved;
    EXPECT_EQ(front::MainTop, 55) << saved;
    EXPECT_EQ(front::DebugLeft, 1234) << saved;
    EXPECT_EQ(front::DebugTop, -5) << saved;
    EXPECT_EQ(input::PadKeys[0][input::ButtonA], 65) << saved;
    EXPECT_EQ(input::PadKeys[1][input::ButtonSelect], 81) << saved;

    // A second save finds every key where the first one put it.
    front::SaveSettings();
    EXPECT_EQ(ReadText(config / "Farsk.ini"), saved);
  }
}

}  // namespace
