// Play mode's front end on the real widgets (offscreen): the window that
// scales its picture, fullscreen, the keys a player expects, the title,
// every frame shown, the window's place remembered in its own keys, the
// exit code.
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPaintEvent>
#include <climits>

#include "gui_harness.h"
#include "input/joypad.h"
#include "input/state.h"
#include "main/power_on.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/state.h"

namespace gui {
namespace {

// The program in play mode, at 3x unless a test asks otherwise.
void StartPlayMode(int scale = 3) {
  front::PlayMode = true;
  front::FirstScale = scale;
  StartProgram();
}

class Play : public ::testing::Test {
 protected:
  TempHome Home;
  void SetUp() override {
    StartPlayMode();
    Idle();
  }

  // Opens a cartridge through "Load Rom" and runs the steps, one a frame.
  // The frames are not paced unless a test wants them to be.
  void Open(const std::string& name, std::vector<FrameScript::Step> steps, bool paced = false) {
    nes_ppu::RealTime = paced;
    FrameScript script(std::move(steps));
    OpenThroughMenu(Home.CopyCartridge(name, name), script);
    ASSERT_TRUE(script.Finished());
  }
  std::string Title() { return MainWidget()->windowTitle().toStdString(); }
  void Key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    SendKey(QEvent::KeyPress, qtKey, false, mods);
    SendKey(QEvent::KeyRelease, qtKey, false, mods);
  }
};

// A frame buffer every pixel of which tells where it is: colour index from
// the column and line, through a colour table of distinct colours.
void FillDistinct(platform::FastDib& dib) {
  for (int i = 0; i < 256; ++i) dib.Colors()[i] = platform::RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) dib.Line(y)[x] = static_cast<uint8_t>((x * 3 + y * 5) & 0xFF);
  }
}

// How many pixels of the grabbed client area differ from the frame
// buffer's 256 x 240, scaled by `scale` and centred, black around it.
int WrongPixels(const QImage& shown, const platform::FastDib& dib, int scale) {
  const int left = (shown.width() - 256 * scale) / 2, top = (shown.height() - 240 * scale) / 2;
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const int px = x - left, py = y - top;
      QRgb want = qRgb(0, 0, 0);
      if (px >= 0 && py >= 0 && px < 256 * scale && py < 240 * scale) {
        const platform::RgbQuad& c = dib.Colors()[dib.Line(py / scale)[px / scale]];
        want = qRgb(c.Red, c.Green, c.Blue);
      }
      wrong += shown.pixel(x, y) != want;
    }
  }
  return wrong;
}

TEST_F(Play, TheWindowShowsTheWholePictureByTheLargestWholeFactorCentredOnBlack) {
  QWidget* main = MainWidget();
  EXPECT_NE(main->minimumSize(), main->maximumSize()) << "the window can be resized";
  EXPECT_TRUE(main->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(MainClient()->size(), QSize(768, 720)) << "the picture area at 3x";
  platform::FastDib& dib = *nes_ppu::FrameBuffer;
  FillDistinct(dib);
  struct Case {
    QSize Area;  // the picture area asked for
    int Scale;
  };
  for (Case c : {Case{{768, 720}, 3}, Case{{700, 500}, 2}, Case{{1100, 730}, 3}, Case{{300, 260}, 1},
                 Case{{1024, 961}, 4}}) {
    SCOPED_TRACE(std::to_string(c.Area.width()) + "x" + std::to_string(c.Area.height()));
    main->resize(c.Area.width(), c.Area.height() + (MainClient()->geometry().top()));
    Idle();
    ASSERT_EQ(MainClient()->size(), c.Area);
    nes_ppu::PresentFrame();
    Idle();
    EXPECT_EQ(WrongPixels(MainClient()->grab().toImage(), dib, c.Scale), 0);
  }
}

TEST(PlayStart, TheFirstScaleFitsTheScreenOrIsTheOneAsked) {
  TempHome home;
  // The offscreen screen is 800 x 600: 3x (768 x 720) does not fit 90 % of
  // it, 2x does.
  StartPlayMode(0);
  Idle();
  EXPECT_EQ(MainClient()->size(), QSize(512, 480));
  front::BackToPowerOn();
  StartPlayMode(5);
  Idle();
  EXPECT_EQ(MainClient()->size(), QSize(1280, 1200));
}

TEST_F(Play, EachPresentIsShownAtOnceAndNoneIsHeldBack) {
  FillDistinct(*nes_ppu::FrameBuffer);
  struct PaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++Paints;
      return false;
    }
  } counter;
  MainClient()->installEventFilter(&counter);
  // Presents one right after the other, each followed by one turn of the
  // toolkit (the turn the frame's message pump gives it): every one of
  // them is painted in that turn.
  for (int n = 1; n <= 20; ++n) {
    nes_ppu::FrameBuffer->Line(n)[n] ^= 0x55;
    nes_ppu::PresentFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, n) << "present " << n;
  }
  MainClient()->removeEventFilter(&counter);
  EXPECT_EQ(WrongPixels(MainClient()->grab().toImage(), *nes_ppu::FrameBuffer, 3), 0);
}

TEST_F(Play, F11AndAltEnterToggleFullscreenAndEscapeLeavesItBackWhereTheWindowWas) {
  QWidget* main = MainWidget();
  main->move(40, 30);
  Idle();
  const QRect before = main->geometry();
  auto* bar = main->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  struct Toggle {
    const char* What;
    int In;
    Qt::KeyboardModifiers InMods;
    int Out;
    Qt::KeyboardModifiers OutMods;
  };
  for (Toggle t : {Toggle{"F11, F11", Qt::Key_F11, {}, Qt::Key_F11, {}},
                   Toggle{"Alt+Enter, Alt+Enter", Qt::Key_Return, Qt::AltModifier, Qt::Key_Return, Qt::AltModifier},
                   Toggle{"F11, Esc", Qt::Key_F11, {}, Qt::Key_Escape, {}}}) {
    SCOPED_TRACE(t.What);
    Key(t.In, t.InMods);
    Idle();
    EXPECT_TRUE(main->isFullScreen());
    EXPECT_TRUE(front::MainWindow->Fullscreen);
    EXPECT_TRUE(bar->isHidden()) << "no menu over the fullscreen picture";
    EXPECT_EQ(MainClient()->geometry(), QRect(QPoint(0, 0), main->size()));
    Key(t.Out, t.OutMods);
    Idle();
    EXPECT_FALSE(main->isFullScreen());
    EXPECT_FALSE(front::MainWindow->Fullscreen);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(main->geometry(), before);
  }
  // Esc outside fullscreen, and Enter without Alt, leave the window alone.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Return);
  Idle();
  EXPECT_FALSE(main->isFullScreen());
  EXPECT_EQ(main->geometry(), before);
}

TEST_F(Play, PAndThePauseKeyPauseAndResumeAndTheTitleSaysSo) {
  EXPECT_EQ(Title(), "Farsk") << "no cartridge yet";
  std::string running;
  // P, handled in the frame's message pump, stops the emulation there.
  Open("probe.nes", {[&] { running = Title(); }, [] { Tap(Qt::Key_P); }});
  Idle();
  EXPECT_EQ(running, "probe - Farsk");
  EXPECT_EQ(nes::Running, 0);
  EXPECT_EQ(Title(), "probe (Paused) - Farsk");
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Resume");
  // The Pause key, from the idle loop, resumes it; pressed again while it
  // runs, it pauses it again.
  const uint64_t pausedAt = nes_ppu::FrameNumber;
  running.clear();
  FrameScript again({[&] { running = Title(); }, [] { Tap(Qt::Key_Pause); }});
  Tap(Qt::Key_Pause);
  Idle();
  EXPECT_TRUE(again.Finished());
  EXPECT_GT(nes_ppu::FrameNumber, pausedAt);
  EXPECT_EQ(running, "probe - Farsk");
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Resume");
  EXPECT_EQ(Title(), "probe (Paused) - Farsk");
  EXPECT_EQ(nes::Running, 0);
}

TEST_F(Play, TheTitleNamesTheCartridgeAndShowsTheSpeedWhileItsKeyIsHeld) {
  std::vector<std::string> titles;
  Open("frontend.nes", {[&] { titles.push_back(Title()); }, [] { Press(Qt::Key_Equal); },
                        [&] { titles.push_back(Title()); }, [] { Release(Qt::Key_Equal); },
                        [&] { titles.push_back(Title()); }});
  EXPECT_EQ(titles, (std::vector<std::string>{"frontend - Farsk", "Speed: 102", "frontend - Farsk"}));
  Action(front::CmdFreeRom)->trigger();
  Idle();
  EXPECT_EQ(Title(), "Farsk");
}

// Tab held: the frames run as fast as they can, the picture changes at
// most 60 times a second; let go, the frames follow at the console's rate
// again from then on, without making up for the time.
TEST_F(Play, TabHeldFastForwardsWithAtMostSixtyPicturesASecondAndNoCatchUpAfter) {
  struct Mark {
    uint64_t Frames = 0;
    unsigned long Presents = 0;
    qint64 Ms = 0;
  };
  QElapsedTimer clock;
  Mark marks[4];
  auto mark = [&](int i) {
    marks[i] = Mark{nes_ppu::FrameNumber, Backend().Presents, clock.elapsed()};
  };
  QTimer::singleShot(500, [&] {
    mark(0);
    Press(Qt::Key_Tab);
  });
  QTimer::singleShot(1500, [&] {
    mark(1);
    Release(Qt::Key_Tab);
  });
  QTimer::singleShot(1600, [&] { mark(2); });
  QTimer::singleShot(2600, [&] {
    mark(3);
    nes::Running = 0;
  });
  clock.start();
  nes_ppu::RealTime = true;
  const std::string probe = Home.CopyCartridge("probe.nes", "probe.nes");
  WhenShown<QFileDialog>([probe](QFileDialog* dialog) {
    ChooseFile(dialog, probe);
    static_cast<QDialog*>(dialog)->accept();
  });
  Action(front::CmdLoadRom)->trigger();
  Idle();
  auto rate = [&](int a, int b) { return 1000.0 * (marks[b].Frames - marks[a].Frames) / (marks[b].Ms - marks[a].Ms); };
  auto pictures = [&](int a, int b) {
    return 1000.0 * (marks[b].Presents - marks[a].Presents) / (marks[b].Ms - marks[a].Ms);
  };
  std::printf("fast-forward: %.0f frames/s, %.1f pictures/s; after it %.1f frames/s\n", rate(0, 1), pictures(0, 1),
              rate(2, 3));
  EXPECT_GT(rate(0, 1), 300.0) << "fast-forward runs the frames unpaced";
  EXPECT_LE(pictures(0, 1), 61.0);
  EXPECT_GE(pictures(0, 1), 30.0) << "the picture still changes while fast-forwarding";
  EXPECT_NEAR(rate(2, 3), 60.1, 6.0) << "back at the console's rate, nothing made up";
  EXPECT_FALSE(nes_ppu::FastForward);
}

TEST_F(Play, PadTwoHasItsKeysFromTheSettingsFile) {
  // Pad 2's bindings of the settings file, and its default keys.
  input::PadKeys[1][input::ButtonA] = 'Q';
  struct Case {
    int QtKey;
    uint8_t Bit;  // the console's order, as the cartridge gathers it
  };
  const Case cases[] = {{Qt::Key_Q, 0x01}, {Qt::Key_H, 0x02}, {Qt::Key_Y, 0x04}, {Qt::Key_T, 0x08},
                        {Qt::Key_E, 0x10}, {Qt::Key_X, 0x20}, {Qt::Key_S, 0x40}, {Qt::Key_D, 0x80}};
  std::vector<FrameScript::Step> steps;
  std::vector<std::pair<uint8_t, uint8_t>> seen;  // pad 1, pad 2
  for (const Case& c : cases) {
    steps.push_back([c] { Press(c.QtKey); });
    steps.push_back([] {});
    steps.push_back([&seen] { seen.push_back({nes::SaveRam[0], nes::SaveRam[1]}); });
    steps.push_back([c] { Release(c.QtKey); });
  }
  Open("two_pads.nes", Frames(4) + steps);
  ASSERT_EQ(seen.size(), std::size(cases));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].second, cases[i].Bit) << "pad 2, case " << i;
    EXPECT_EQ(seen[i].first, 0) << "pad 1, case " << i;
  }
}

// Ten taps of Enter, each let go before the next poll of the pads: each is
// one press and one release of Start for the cartridge.
TEST_F(Play, AKeyTappedBetweenTwoPollsCountsAsPressedForOnePoll) {
  std::vector<FrameScript::Step> steps;
  for (int i = 0; i < 10; ++i) {
    steps.push_back([] { Tap(Qt::Key_Return); });
    steps.push_back([] {});
    steps.push_back([] {});
  }
  Open("probe.nes", steps + Frames(3));
  EXPECT_EQ(nes::SaveRam[0] | nes::SaveRam[1] << 8, 10) << "Start presses";
  EXPECT_EQ(nes::SaveRam[2] | nes::SaveRam[3] << 8, 10) << "Start releases";
}

TEST_F(Play, LoadRomOfACartridgeThatCannotStartShowsABoxNamingTheFileAndTheReason) {
  fs::path notes = Home.Root / "notes.nes";
  std::ofstream(notes) << "not a cartridge\n";
  std::vector<uint8_t> mapper12(16 + 16384 + 8192, 0);
  const uint8_t header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::copy(header, header + 16, mapper12.begin());
  fs::path unsupported = Home.Root / "mapper12.nes";
  std::ofstream(unsupported, std::ios::binary).write(reinterpret_cast<const char*>(mapper12.data()), mapper12.size());
  std::vector<std::string> boxes;
  for (const fs::path& file : {notes, unsupported}) {
    WhenShown<QFileDialog>([file](QFileDialog* dialog) {
      ChooseFile(dialog, file.string());
      static_cast<QDialog*>(dialog)->accept();
    });
    WhenShown<QMessageBox>([&boxes](QMessageBox* box) {
      boxes.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
      box->button(QMessageBox::Ok)->click();
    });
    testing::internal::CaptureStderr();
    Action(front::CmdLoadRom)->trigger();
    Idle();
    std::string line = testing::internal::GetCapturedStderr();
    // (The toolkit may say things of its own there too.)
    EXPECT_NE(line.find("farsk: " + file.string() + ": "), std::string::npos) << line;
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"Error: " + notes.string() + ": Unknown file format (not an iNES cartridge)",
                                             "Error: " + unsupported.string() + ": mapper 12 is not supported"}));
}

// A program in play mode in a child process, as InChild starts the plain one.
int InPlayChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    front::PlayMode = true;
    StartProgram();
    body();
    std::_Exit(99);
  }
  return WaitChild(pid);
}

// The place, size and fullscreen state of play mode's window go into
// section "Play" at the end, and the next start in play mode takes them;
// the plain window's keys stay as the file had them, in both directions.
TEST(PlaySettings, TheWindowIsRememberedInKeysOfItsOwnThatThePlainStartLeavesAlone) {
  TempHome home;
  fs::create_directories(home.Root / "config");
  const std::string file = (home.Root / "config" / "Farsk.ini").string();
  std::ofstream(file) << "[Farsk]\nLeft=17\nTop=23\n";
  auto close = [] {
    MainWidget()->close();
    front::MainLoop();
  };
  fs::path placed = home.Root / "placed";
  int code = InPlayChild([&] {
    Idle();
    MainWidget()->move(120, 70);
    MainWidget()->resize(600, 500 + MainClient()->geometry().top());
    Idle();
    QPoint at = MainWidget()->frameGeometry().topLeft();
    std::ofstream(placed) << at.x() << " " << at.y();
    close();
  });
  EXPECT_EQ(code, 0) << "a normal close of play mode";
  int x = 0, y = 0;
  std::ifstream(placed) >> x >> y;
  std::string text = ReadText(file);
  EXPECT_EQ(IniValue(text, "Play", "Left"), std::to_string(x));
  EXPECT_EQ(IniValue(text, "Play", "Top"), std::to_string(y));
  EXPECT_EQ(IniValue(text, "Play", "Width"), "600");
  EXPECT_EQ(IniValue(text, "Play", "Height"), "500");
  EXPECT_EQ(IniValue(text, "Play", "Fullscreen"), "0");
  EXPECT_EQ(IniValue(text, "Farsk", "Left"), "17") << "play mode leaves the plain window's place";
  EXPECT_EQ(IniValue(text, "Farsk", "Top"), "23");

  // The next start in play mode: there again, that size; it goes
  // fullscreen and ends so, keeping its size and place for later.
  code = InPlayChild([&] {
    Idle();
    QPoint at = MainWidget()->frameGeometry().topLeft();
    std::ofstream(placed) << at.x() << " " << at.y() << " " << MainClient()->width() << " " << MainClient()->height();
    Tap(Qt::Key_F11);
    Idle();
    close();
  });
  EXPECT_EQ(code, 0);
  int w = 0, h = 0;
  std::ifstream(placed) >> x >> y >> w >> h;
  EXPECT_EQ(QPoint(x, y), QPoint(std::stoi(IniValue(text, "Play", "Left")), std::stoi(IniValue(text, "Play", "Top"))));
  EXPECT_EQ(QSize(w, h), QSize(600, 500));
  text = ReadText(file);
  EXPECT_EQ(IniValue(text, "Play", "Fullscreen"), "1");
  EXPECT_EQ(IniValue(text, "Play", "Width"), "600");
  EXPECT_EQ(IniValue(text, "Play", "Height"), "500");

  // A start in play mode that remembers fullscreen opens so.
  code = InPlayChild([&] {
    Idle();
    std::ofstream(placed) << MainWidget()->isFullScreen();
    Tap(Qt::Key_Escape);
    Idle();
    std::ofstream(placed, std::ios::app) << " " << MainClient()->width() << " " << MainClient()->height();
    close();
  });
  EXPECT_EQ(code, 0);
  int fullscreen = 0;
  std::ifstream(placed) >> fullscreen >> w >> h;
  EXPECT_EQ(fullscreen, 1);
  EXPECT_EQ(QSize(w, h), QSize(600, 500)) << "leaving fullscreen gives the remembered size";

  // The plain start: its own keys, section "Play" as it was.
  text = ReadText(file);
  EXPECT_EQ(IniValue(text, "Play", "Fullscreen"), "0");
  const std::string play = text.substr(text.find("[Play]"));
  code = InChild([&] {
    Idle();
    MainWidget()->move(55, 66);
    Idle();
    close();
  });
  EXPECT_EQ(code, 1);
  text = ReadText(file);
  ASSERT_NE(text.find("[Play]"), std::string::npos);
  EXPECT_EQ(text.substr(text.find("[Play]")), play);
  EXPECT_EQ(IniValue(text, "Farsk", "Left"), "55");
}

}  // namespace
}  // namespace gui
