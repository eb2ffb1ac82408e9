// The desktop program under strain: a dialog opened and closed a thousand
// times while a game runs, and a settings file that cannot be written when
// the program ends.
#include <sys/wait.h>

#include <QMessageBox>
#include <fstream>

#include "../robust/fault_folders.h"
#include "gui_harness.h"
#include "Vc6502/state.h"

namespace gui {
namespace {


// Every close of the dialog resumes the game; the run loops must not pile
// up one on the other.
TEST(Strain, ADialogOpenedAndClosedAThousandTimesWhileRunningKeepsOneRunLoop) {
  TempHome home;
  std::string rom = home.CopyCartridge("frontend.nes", "Game.nes");
  StartProgram();
  int dialogs = 0;
  std::vector<FrameScript::Step> steps;
  for (int i = 0; i < 1000; ++i) {
    steps.push_back([&dialogs] {
      WhenShown<QDialog>([&dialogs](QDialog* dialog) {
        ++dialogs;
        dialog->findChild<QPushButton*>()->click();
      });
      Action(front::CmdAbout)->trigger();
    });
  }
  FrameScript script(steps);
  OpenThroughMenu(rom, script);
  EXPECT_EQ(dialogs, 1000);
  EXPECT_TRUE(script.Finished());
  EXPECT_LE(script.MaxDepth, 2) << "every closed dialog left a run loop behind";
  EXPECT_EQ(Vc6502::RunDepth, 0);
}

// The settings cannot be written at exit: the user is told in an "Error" box
// naming the file, the program still ends with code 1, and the settings file
// of the last session is unchanged.
TEST(Strain, SettingsThatCannotBeWrittenAtExitAreReportedAndTheOldFileKept) {
  TempHome home;
  farsk_test::FaultFolder config(256);
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const std::string old = "[Farsk]\nLeft=120\nTop=40\n";
  { std::ofstream(config / "Farsk.ini") << old; }
  if (!config.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << config.WhyNot();
  fs::path shown = home.Root / "shown";
  int code = InChild([shown] {
    WhenShown<QMessageBox>([shown](QMessageBox* box) {
      std::ofstream(shown) << box->windowTitle().toStdString() << "\n" << box->text().toStdString();
      box->button(QMessageBox::Ok)->click();
    });
    Idle();
    MainWidget()->close();
    front::MainLoop();
  });
  EXPECT_EQ(code, 1);
  std::string text = ReadText(shown.string());
  EXPECT_EQ(text.substr(0, 6), "Error\n") << text;
  EXPECT_NE(text.find(config / "Farsk.ini"), std::string::npos) << text;
  EXPECT_EQ(ReadText(config / "Farsk.ini"), old);
}

}  // namespace
}  // namespace gui
