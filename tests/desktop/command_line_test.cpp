// The desktop program's command line as a person meets it: an option it does
// not know, or more than one file, is refused with the reason and the usage
// line on standard error and exit code 2, before any window opens; --help
// prints the usage on standard output and ends with 0.
#include "desktop_harness.h"

namespace desktop {
namespace {

TEST(ProgramArguments, WrongOnesGiveTheReasonAndTheUsageAndHelpGivesTheUsage) {
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    std::string Reason;  // the first line on standard error; empty: nothing there
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "farsk: unknown option --bogus"},
      {{"-x", "game.nes"}, 2, "farsk: unknown option -x"},
      {{"a.nes", "b.nes"}, 2, "farsk: more than one file given: b.nes"},
      {{"--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    Farsk program("");
    program.Start(c.Args);
    std::optional<int> code = program.Current().Wait(15);
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, c.Exit);
    const std::vector<std::string> err = Lines(program.Err()), out = Lines(program.Out());
    if (c.Reason.empty()) {
      EXPECT_TRUE(err.empty()) << program.Err();
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out[0].rfind("usage: farsk ", 0), 0u) << out[0];
    } else {
      EXPECT_TRUE(out.empty()) << program.Out();
      ASSERT_EQ(err.size(), 2u) << program.Err();
      EXPECT_EQ(err[0], c.Reason);
      EXPECT_EQ(err[1].rfind("usage: farsk ", 0), 0u) << err[1];
    }
  }
}

}  // namespace
}  // namespace desktop
