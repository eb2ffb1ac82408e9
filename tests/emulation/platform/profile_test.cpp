/*
 * Exercises the reading and writing of INI-style settings through real files in temporary folders.
 * Most tests lay down raw text, call the profile functions with a bare file name and compare the
 * returned value or the bytes left on disk. The link between the two is the process-wide
 * environment, which decides the folder a bare name resolves to, so it has to be set before the
 * call. The last test passes whole paths instead and uses single writes as the reference for a
 * batch.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"

namespace {

using farsk_test::ReadText;
using farsk_test::TempFolder;
using farsk_test::WriteText;
using platform::GetProfileString;
using platform::WriteProfileString;

// SetUp runs before each test and points the variable at that test's own folder, so a test may
// change or unset it without putting it back.
class Profile : public ::testing::Test {
 protected:
  // setenv copies the text, so the temporary string may end with this statement; the final 1
  // overwrites a value left by an earlier test.
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (config / "").c_str(), 1); }
  std::string Ini() const { return config / "test.ini"; }
  TempFolder config;
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
  EXPECT_EQ(GetProfileString("Farsk", "Left", "dflt", "test.ini"), "dflt");
  WriteText(Ini(), "[Farsk]\nTop=5\n");
  EXPECT_EQ(GetProfileString("Farsk", "Left", "dflt", "test.ini"), "dflt");
  EXPECT_EQ(GetProfileString("Debug", "Top", "dflt", "test.ini"), "dflt");
  // The control: the same file does yield a value, so the defaults above come from failed matches
  // and not from an unread file.
  EXPECT_EQ(GetProfileString("Farsk", "Top", "dflt", "test.ini"), "5");
}

TEST_F(Profile, NamesThatDifferOnlyInTheirFirstLetterAndLinesWithoutEqualsAreNoMatch) {
  // Xop and Top have equal length and the same tail, so a comparison that skipped the first
  // character would return 5 for Top.
  WriteText(Ini(), "[Farsk]\nXop=5\nLeft\n");
  EXPECT_EQ(GetProfileString("Farsk", "Top", "dflt", "test.ini"), "dflt");
  EXPECT_EQ(GetProfileString("Garsk", "Xop", "dflt", "test.ini"), "dflt");
  EXPECT_EQ(GetProfileString("Farsk", "Left", "dflt", "test.ini"), "dflt");
  EXPECT_EQ(GetProfileString("Farsk", "Xop", "dflt", "test.ini"), "5");
}

TEST_F(Profile, ReadMatchesWithoutCaseAndTrimsTheValue) {
  // Each Left line carries a different value, so a wrong result tells which line was taken.
  WriteText(Ini(),
            "; Left=1 in a comment\n"
            "Left=2 before any section\n"
            "[Debug]\nLeft=3\n"
            "  [ fArSk ]  \n"
            "  pad1 A  =  65  \n"
            "LEFT=4\n"
            "Left=5\n");
  // Blanks around the key and the value go, but the one inside "pad1 A" is part of the name.
  EXPECT_EQ(GetProfileString("Farsk", "Pad1 A", "", "test.ini"), "65");
  // The first key of the section counts, and keys of other sections never.
  EXPECT_EQ(GetProfileString("Farsk", "Left", "", "test.ini"), "4");
  EXPECT_EQ(GetProfileString("DEBUG", "left", "", "test.ini"), "3");
}

TEST_F(Profile, ABareNameLiesInTheConfigurationFolderWhichWritingCreates) {
  TempFolder home;
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (home / "").c_str(), 1);
  EXPECT_EQ(platform::ProfilePath("Farsk.ini"), home / ".config/Farsk.ini");
  // The home folder is new and has no .config yet, so this write must create it before the file.
  WriteProfileString("Farsk", "Left", "7", "Farsk.ini");
  EXPECT_EQ(ReadText(home / ".config/Farsk.ini"), "[Farsk]\nLeft=7\n");
  // A relative or empty $XDG_CONFIG_HOME is not used either.
  for (const char* setting : {"relative/config", ""}) {
    ::setenv("XDG_CONFIG_HOME", setting, 1);
    EXPECT_EQ(platform::ProfilePath("Farsk.ini"), home / ".config/Farsk.ini") << "XDG_CONFIG_HOME=" << setting;
  }

  // $XDG_CONFIG_HOME wins, and missing levels of it are made too.
  ::setenv("XDG_CONFIG_HOME", (home / "a/b").c_str(), 1);
  WriteProfileString("Farsk", "Left", "8", "Farsk.ini");
  EXPECT_EQ(ReadText(home / "a/b/Farsk.ini"), "[Farsk]\nLeft=8\n");
  EXPECT_EQ(GetProfileString("Farsk", "Left", "", "Farsk.ini"), "8");
}

TEST_F(Profile, WritingKeepsEveryOtherLineAndAppendsWhereTheKeyBelongs) {
  WriteText(Ini(),
            "; settings\n"
            "[farsk]\n"
            "left = 1\n"
            "Unknown=keep me\n"
            "\n"
            "[Other]\n"
            "Left=9\n");
  WriteProfileString("Farsk", "Left", "100", "test.ini");    // replaced in place
  WriteProfileString("FARSK", "Top", "200", "test.ini");     // end of its section, before the blank line
  WriteProfileString("Debug", "Left", "300", "test.ini");    // a new section at the end
  WriteProfileString("debug", "Top", "400", "test.ini");
  // A replaced line keeps the file's spelling of the key but loses the blanks around the equals
  // sign: writing Left turns "left = 1" into "left=100". A new section takes the caller's
  // spelling, and the later "debug" finds it as [Debug].
  EXPECT_EQ(ReadText(Ini()),
            "; settings\n"
            "[farsk]\n"
            "left=100\n"
            "Unknown=keep me\n"
            "Top=200\n"
            "\n"
            "[Other]\n"
            "Left=9\n"
            "[Debug]\n"
            "Left=300\n"
            "Top=400\n");
}

TEST_F(Profile, LineEndsAreKept) {
  // The last line has no line end. Appending Left must first finish "Top=2" with \r\n, or the two
  // keys would run together.
  WriteText(Ini(), "[Farsk]\r\nLeft=1\r\n[Debug]\r\nTop=2");
  WriteProfileString("Farsk", "Top", "3", "test.ini");
  WriteProfileString("Debug", "Left", "4", "test.ini");
  EXPECT_EQ(ReadText(Ini()), "[Farsk]\r\nLeft=1\r\nTop=3\r\n[Debug]\r\nTop=2\r\nLeft=4\r\n");
}

TEST_F(Profile, AFailedWriteRaisesAndLeavesTheOldFile) {
  farsk_test::FaultFolder folder(256);
  ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  const std::string ini = folder / "test.ini";
  // The old content has to be in place before the folder becomes read-only.
  WriteText(ini, "[Farsk]\nLeft=1\n");
  // The temporary file cannot be created in a read-only folder.
  if (!folder.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << folder.WhyNot();
  // A try block instead of EXPECT_THROW, because the contents of the exception are checked too.
  try {
    WriteProfileString("Farsk", "Left", "2", "test.ini");
    FAIL() << "no error raised";
  } catch (const platform::IoError& e) {
    // The error names the settings file the caller asked for, not the temporary one.
    EXPECT_EQ(e.File(), ini);
    EXPECT_FALSE(e.Reason().empty());
  }
  EXPECT_EQ(ReadText(ini), "[Farsk]\nLeft=1\n");
}

TEST_F(Profile, AFileThatCannotBeReadIsNotReplaced) {
  // A folder where the file should be can be neither read nor replaced.
  std::filesystem::create_directory(Ini());
  // Reading treats an unreadable file like a missing one, while writing must raise: taking it as
  // empty would discard what is there.
  EXPECT_EQ(GetProfileString("Farsk", "Left", "dflt", "test.ini"), "dflt");
  EXPECT_THROW(WriteProfileString("Farsk", "Left", "2", "test.ini"), platform::IoError);
  EXPECT_TRUE(std::filesystem::is_directory(Ini()));
}


// Keys written together, as the program writes its settings at the end,
// leave exactly the bytes that writing them one after the other leaves:
// the same order of new keys and sections, the same line ends, every other
// line kept. Files of many shapes.
TEST_F(Profile, KeysWrittenTogetherGiveTheBytesOfWritingThemOneByOne) {
  // Sections are interleaved and spelled in different cases, and New occurs in none of the files.
  // "Pad1 up" comes twice, so the later 99 must replace the 38 written before it.
  const std::vector<platform::ProfileEntry> keys = {
      {"Farsk", "FrameRate", "0"}, {"Farsk", "Pad1 up", "38"}, {"farsk", "PAD1 DOWN", "40"},
      {"Debug", "Left", "350"},    {"Farsk", "Left", "-12"},   {"New", "Key", "1"},
      {"Debug", "Top", "90"},      {"Farsk", "Top", "7"},      {"Farsk", "Pad1 up", "99"},
  };
  // "@none" is a marker for creating no file at all, which is kept apart from the existing but
  // empty one.
  const std::pair<const char*, std::string> files[] = {
      {"no file", "@none"},
      {"an empty file", ""},
      {"the program's own file", "[Farsk]\nFrameRate=0\nPad1 up=1\nLeft=3\nTop=4\n[Debug]\nLeft=5\nTop=6\n"},
      {"comments, blank lines and unknown keys", "; mine\n\n[Farsk]\n  Left = 1 \nOther=x\n\n\n[Debug]\n; note\n"},
      {"Windows line ends", "[Farsk]\r\nLeft=1\r\n[Debug]\r\nTop=2\r\n"},
      {"mixed line ends", "[Farsk]\nLeft=1\r\n[Debug]\r\nTop=2\n"},
      {"no line end at the end", "[Farsk]\nLeft=1"},
      {"a lone carriage return at the end", "[Debug]\nTop=2\r"},
      {"two carriage returns ending the only line", "; only a comment\r\r"},
      {"a key before any section, and a section twice", "Left=9\n[Farsk]\nTop=1\n[Farsk]\nLeft=2\n[Debug]"},
      {"a section header without its bracket", "[Farsk\nLeft=1\n[Debug]  \nTop=3\n"},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    TempFolder one, all;
    for (const TempFolder* folder : {&one, &all}) {
      if (text != "@none") WriteText(*folder / "test.ini", text);
    }
    // Whole paths keep the two results apart; a bare name would send both to the same
    // configuration folder.
    for (const platform::ProfileEntry& key : keys) WriteProfileString(key.Section, key.Key, key.Value, one / "test.ini");
    platform::WriteProfileStrings(keys, all / "test.ini");
    EXPECT_EQ(ReadText(all / "test.ini"), ReadText(one / "test.ini"));
  }
}

}  // namespace
