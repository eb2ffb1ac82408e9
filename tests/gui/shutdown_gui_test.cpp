// Ending the program: the close box and "Exit" end the process with code 1
// after writing the settings (and the battery file of a battery-backed
// cartridge); positions written at the end place the windows at the next
// start. Each program runs in a child process.
#include <sys/wait.h>

#include <QFont>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <thread>

#include "../robust/fault_folders.h"
#include "gui_harness.h"

namespace gui {
namespace {


// Lets the program's own message loop run until it ends the process.
[[noreturn]] void RunMainLoop() { front::MainLoop(); }

TEST(Shutdown, CloseBoxWritesTheSettingsAndEndsWithCodeOne) {
  TempHome home;
  int code = InChild([] {
    Idle();
    MainWidget()->close();  // the close box
    RunMainLoop();
  });
  EXPECT_EQ(code, 1);
  std::string file = home.SettingsFile();
  ASSERT_FALSE(file.empty()) << "no Farsk.ini written";
  std::string text = ReadText(file);
  EXPECT_EQ(IniValue(text, "Farsk", "Left"), "90");
  EXPECT_EQ(IniValue(text, "Farsk", "Top"), "90");
  EXPECT_EQ(IniValue(text, "Debug", "Left"), "350");
  EXPECT_EQ(IniValue(text, "Farsk", "FrameRate"), "0");
}

TEST(Shutdown, WindowPositionsAreKeptAlsoLeftOfAndAboveTheScreen) {
  TempHome home;
  struct Case {
    int MainX, MainY, DebugX, DebugY;
  };
  for (Case c : {Case{-40, -25, -300, 7}, Case{412, 33, 15, -60}}) {
    // The user moves both windows; where they end up is what the child
    // reports through a file (a toolkit may adjust a requested place).
    fs::path placed = home.Root / "placed";
    int code = InChild([c, placed] {
      Idle();
      QWidget* debug = platform::QtBackend::Widget(front::DebugWindow);
      debug->show();  // a hidden window cannot be moved by the user
      MainWidget()->move(c.MainX, c.MainY);
      debug->move(c.DebugX, c.DebugY);
      Idle();
      QPoint m = MainWidget()->frameGeometry().topLeft(), d = debug->frameGeometry().topLeft();
      std::ofstream(placed) << m.x() << " " << m.y() << " " << d.x() << " " << d.y();
      MainWidget()->close();
      RunMainLoop();
    });
    ASSERT_EQ(code, 1);
    std::ifstream in(placed);
    in >> c.MainX >> c.MainY >> c.DebugX >> c.DebugY;
    ASSERT_TRUE(in) << "the child did not say where the windows went";
    if (c.MainX > 100) {
      EXPECT_GT(c.MainX, 300);
    } else {
      EXPECT_LT(c.MainX, 0);
      EXPECT_LT(c.MainY, 0);
      EXPECT_LT(c.DebugX, 0);
    }
    std::string text = ReadText(home.SettingsFile());
    EXPECT_EQ(IniValue(text, "Farsk", "Left"), std::to_string(c.MainX));
    EXPECT_EQ(IniValue(text, "Farsk", "Top"), std::to_string(c.MainY));
    EXPECT_EQ(IniValue(text, "Debug", "Left"), std::to_string(c.DebugX));
    EXPECT_EQ(IniValue(text, "Debug", "Top"), std::to_string(c.DebugY));

    // The next start places both windows there again. (The offscreen
    // platform shifts a window whose frame would start left of or above
    // the screen by its frame's thickness; a real display does not.)
    code = InChild([c] {
      Idle();
      auto near = [](QWidget* w, int x, int y) {
        QPoint at = w->frameGeometry().topLeft();
        int slack = w->geometry().x() - w->frameGeometry().x();
        return std::abs(at.x() - x) <= slack && std::abs(at.y() - y) <= slack;
      };
      if (!near(MainWidget(), c.MainX, c.MainY)) std::_Exit(10);
      if (!near(platform::QtBackend::Widget(front::DebugWindow), c.DebugX, c.DebugY)) std::_Exit(11);
      Action(front::CmdExit)->trigger();
      RunMainLoop();
    });
    EXPECT_EQ(code, 1) << "10: main window misplaced, 11: debug window misplaced";
  }
}

// Positions at and near the ends of the int range, written by hand or by
// a program that once stood there: the windows are placed without any
// arithmetic overflowing (the sanitizer build stops at the first), a dialog
// opened over the main window is placed as well, and the settings file
// reads back as it was.
TEST(Shutdown, PositionsAtTheEndsOfTheIntRangeReadBackUnchanged) {
  struct Case {
    const char* Name;
    int MainX, MainY, DebugX, DebugY;
  };
  const Case cases[] = {
      {"largest", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {"smallest", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
      {"a window's width short of the largest", INT32_MAX - 100, INT32_MAX - 259, INT32_MAX - 260, INT32_MAX - 1},
      {"mixed", INT32_MIN + 1, INT32_MAX, -70000, 70000},
  };
  for (const Case& c : cases) {
    TempHome home;
    const std::string ini = (home.Root / "config" / "Farsk.ini").string();
    const std::string before = "[Farsk]\nLeft=" + std::to_string(c.MainX) + "\nTop=" + std::to_string(c.MainY) +
                               "\n[Debug]\nLeft=" + std::to_string(c.DebugX) + "\nTop=" + std::to_string(c.DebugY) + "\n";
    { std::ofstream(ini) << before; }
    int code = InChild([] {
      Idle();
      WhenShown<QDialog>([](QDialog* dialog) { dialog->findChild<QPushButton*>()->click(); });
      Action(front::CmdAbout)->trigger();
      Idle();
      MainWidget()->close();
      RunMainLoop();
    });
    EXPECT_EQ(code, 1) << c.Name << ": the program did not end normally";
    std::string after = ReadText(ini);
    EXPECT_EQ(IniValue(after, "Farsk", "FrameRate"), "0") << c.Name << ": the settings were not written at the end";
    EXPECT_EQ(IniValue(after, "Farsk", "Left"), std::to_string(c.MainX)) << c.Name << "\n" << after;
    EXPECT_EQ(IniValue(after, "Farsk", "Top"), std::to_string(c.MainY)) << c.Name;
    EXPECT_EQ(IniValue(after, "Debug", "Left"), std::to_string(c.DebugX)) << c.Name;
    EXPECT_EQ(IniValue(after, "Debug", "Top"), std::to_string(c.DebugY)) << c.Name;
  }
}

// A battery-backed cartridge keeps its RAM however the program ends.
TEST(Shutdown, BatteryFileIsWrittenOnExitAndOnClose) {
  struct Case {
    const char* Name;
    bool Pause;      // pause before ending
    bool CloseBox;   // the close box instead of "Exit"
  };
  for (Case c : {Case{"exit running", false, false}, Case{"exit paused", true, false},
                 Case{"close running", false, true}, Case{"close paused", true, true}}) {
    TempHome home;
    std::string rom = home.CopyCartridge("frontend.nes", "battery.nes");
    int code = InChild([c, rom] {
      FrameScript script(Frames(3) + std::vector<FrameScript::Step>{[c] {
        if (c.Pause) {
          Action(front::CmdPause)->trigger();
        } else if (c.CloseBox) {
          MainWidget()->close();
        } else {
          Action(front::CmdExit)->trigger();
        }
      }});
      FrameScript* keep = &script;
      (void)keep;
      WhenShown<QFileDialog>([rom](QFileDialog* dialog) {
        ChooseFile(dialog, rom);
        static_cast<QDialog*>(dialog)->accept();
      });
      Action(front::CmdLoadRom)->trigger();
      Idle();
      // Paused now: end it from the idle loop.
      if (c.CloseBox) MainWidget()->close();
      else Action(front::CmdExit)->trigger();
      RunMainLoop();
    });
    EXPECT_EQ(code, 1) << c.Name;
    fs::path battery = fs::path(rom).parent_path() / "battery.sav";
    ASSERT_TRUE(fs::exists(battery)) << c.Name;
    EXPECT_EQ(fs::file_size(battery), 32768u) << c.Name;
    std::ifstream in(battery, std::ios::binary);
    EXPECT_EQ(in.get(), 1) << c.Name << ": the start counted in cartridge RAM";
    EXPECT_FALSE(home.SettingsFile().empty()) << c.Name;
  }
}

// A signal that asks the program to end (here SIGTERM, at logout) while a
// modal box holds the game still ends it all the same, as the close box
// would: the battery file, the settings, exit code 1. One that arrives
// while the end shows its own "Error" box (the battery file could not be
// written) does not end it a second time: that box is answered, the
// settings are written and the program ends once.
TEST(Shutdown, ASignalWhileABoxIsOpenEndsTheProgramOnce) {
  for (bool batteryFails : {false, true}) {
    SCOPED_TRACE(batteryFails ? "while the end's Error box is open" : "while the Options box is open");
    TempHome home;
    farsk_test::FaultFolder roms(1024);
    const std::string rom = roms / "Game.nes";
    fs::copy_file(Cartridge("busy_battery.nes"), rom);
    if (batteryFails) {
      std::ofstream(roms / "Game.sav", std::ios::binary) << std::string(32768, '\0');
      if (!roms.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << roms.WhyNot();
    }
    const std::string boxes = (home.Root / "boxes").string();
    int code = InChild(
        [&] {
          FrameScript script(Frames(3) + std::vector<FrameScript::Step>{[&] {
            // Each box: its text noted, a signal sent, and the box answered
            // a moment later (the signal is handled in the box's own loop).
            auto* timer = new QTimer;
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, [boxes] {
              for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible() || box->property("seen").toBool()) continue;
                box->setProperty("seen", true);
                std::ofstream(boxes, std::ios::app) << box->windowTitle().toStdString() << ": " << box->text().toStdString() << "\n";
                ::kill(::getpid(), SIGTERM);
                QTimer::singleShot(300, box, [box] { box->button(QMessageBox::Ok)->click(); });
              }
            });
            timer->start();
            if (batteryFails) ::kill(::getpid(), SIGTERM);
            else Action(front::CmdPreferences)->trigger();
          }});
          OpenThroughMenu(rom, script);
          RunMainLoop();
        },
        60);
    EXPECT_EQ(code, 1);
    std::vector<std::string> shown = Lines(boxes);
    ASSERT_EQ(shown.size(), 1u) << (shown.size() > 1 ? shown[1] : "no box");
    if (batteryFails) {
      EXPECT_EQ(shown[0].rfind("Error: " + roms / "Game.sav: ", 0), 0u) << shown[0];
    } else {
      EXPECT_EQ(shown[0], "Options: Soon");
      std::ifstream in(roms / "Game.sav", std::ios::binary);
      EXPECT_EQ(in.get(), 1) << "the battery file holds the start the game counted";
    }
    EXPECT_EQ(IniValue(ReadText(home.SettingsFile()), "Farsk", "FrameRate"), "0") << "the settings were not written";
  }
}

// The font read of the program's start, made to go on with font look-ups
// well past the moment the main window is shown. A pause after each one
// lets the program's own text measuring in between, as the real read's
// few look-ups do.
std::atomic<bool> SlowFontReadEnded{false};
void SlowFontRead() {
  platform::QtBackend::ReadFonts();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    QFontMetrics(QFont(QString("No Such Face %1").arg(i))).height();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SlowFontReadEnded = true;
}
// Registered after the program's start, so it runs before the toolkit's own
// exit handlers: the end of a process that is still reading fonts is cut
// short with code 3.
void RefuseAnEndDuringTheFontRead() {
  if (!SlowFontReadEnded) std::_Exit(3);
}

// However soon after its start the process ends, it does so with the pooled
// font read over: Qt's font database is torn down by its exit handlers, and
// a read still running in it crashed the process on its way out.
TEST(Shutdown, AnEndRightAfterTheStartWaitsForTheFontRead) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "the font read runs in a process's first program only: run this test alone";
  TempHome home;
  struct Case {
    const char* Name;
    void (*End)();
    int Code;
  };
  const Case cases[] = {
      {"the close box", [] { MainWidget()->close(); RunMainLoop(); }, 1},
      {"the process ending from outside the message loop", [] { std::exit(0); }, 0},
  };
  platform::QtBackend::FontRead = SlowFontRead;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Case* end = &c;
    EXPECT_EQ(InChild([end] {
                std::atexit(RefuseAnEndDuringTheFontRead);
                end->End();
              }, 60),
              c.Code);
  }
  platform::QtBackend::FontRead = platform::QtBackend::ReadFonts;
}

}  // namespace
}  // namespace gui
