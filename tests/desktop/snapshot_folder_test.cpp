// The folder "snapshots" beside the program: a copy of the program in a
// fresh folder makes it at start, before its window appears, in the plain
// start and in play mode alike, and F5 in the plain start saves its picture
// there.
#include "desktop_harness.h"

namespace desktop {
namespace {

TEST(SnapshotFolder, IsMadeBesideTheProgramBeforeItsWindowAppears) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed (./build.sh installs it)";
  struct Case {
    const char* Name;
    bool Play;
    const char* Title;
  };
  for (const Case& c : {Case{"plain start", false, "Farsk"}, Case{"play mode", true, "probe - Farsk"}}) {
    SCOPED_TRACE(c.Name);
    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    Farsk program(x.Display());
    const std::string folder = program.Home / "bin";
    fs::create_directory(folder);
    const std::string copy = folder + "/farsk";
    fs::copy_file(FARSK_DESKTOP, copy);
    std::vector<std::string> args{copy};
    if (c.Play) args.push_back(program.Copy("probe.nes"));
    Process run(args, program.Env, program.Home / "stdout.txt", program.Home / "stderr.txt");
    const std::string window = FindWindow(x.Display(), c.Title);
    ASSERT_FALSE(window.empty()) << "no window titled " << c.Title << " appeared; stderr: " << program.Err();
    const std::string snapshots = folder + "/snapshots";
    EXPECT_TRUE(fs::is_directory(snapshots)) << "no folder " << snapshots << " once the window is there";
    if (!c.Play) {
      Shell(x.Display(), "xdotool windowfocus --sync " + window + " key F5");
      EXPECT_TRUE(WaitFor([&] { return fs::exists(snapshots + "/_ss1.bmp"); }, 10)) << "F5 saved nothing there";
    }
    run.Stop();
  }
}

}  // namespace
}  // namespace desktop
