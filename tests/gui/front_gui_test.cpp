// The front end on the real widgets: windows, menu, commands, keys,
// dialogs, painting.
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "../fixtures/colour_tables.h"
#include "gui_harness.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/state.h"
#include "Vc6502/state.h"

namespace gui {
namespace {

// Drives the front end through its own Qt widgets and then checks what became of the emulator's
// global state in nes, Vc6502, nes_ppu and platform. A typical test sets a WhenShown handler for a
// dialog it expects, builds a FrameScript, triggers a menu action or sends a key, and lets Idle
// work through the messages. Handler and script have to exist before the trigger, because the
// dialog and the emulation run inside that call or the Idle after it. Script steps run one per
// frame while the emulation is going, so they can act on it midway; checks after it see the state
// it stopped in. The key-code table test needs no window and does without the fixture.
class Front : public ::testing::Test {
 protected:
  // A member, so the temporary home is there before SetUp starts the program and is removed after
  // the test has finished with it.
  TempHome Home;
  void SetUp() override { StartProgram(); }

  // Opens a cartridge through the menu and runs the steps, one per frame.
  void Open(const std::string& path, std::vector<FrameScript::Step> steps, int* maxDepth = nullptr) {
    // Built before the menu is used, so that the steps are waiting when the first frame comes.
    FrameScript script(std::move(steps));
    OpenThroughMenu(path, script);
    // Copied before the assertion below: a failed ASSERT leaves this function at once, and the
    // depth would be lost. It leaves Open alone, not the calling test, which goes on with its own
    // checks.
    if (maxDepth) *maxDepth = script.MaxDepth;
    ASSERT_TRUE(script.Finished());
  }
  // Runs a command from the idle message loop, with steps for an emulation
  // that it starts.
  void Run(int id, std::vector<FrameScript::Step> steps = {}) {
    // Unlike Open, this does not check that the steps were used up. A caller that relies on them
    // has to look at their effects, as the pause test does with the program counter it records.
    FrameScript script(std::move(steps));
    Action(id)->trigger();
    Idle();
  }
  // Keeps the file's own name, which the tests rely on later: the state and battery files looked
  // for after Free Rom are frontend.st and frontend.sav.
  std::string Frontend() { return Home.CopyCartridge("frontend.nes", "frontend.nes"); }
};

TEST_F(Front, MainWindowHasItsTitlePlaceSizeAndMenu) {
  QWidget* main = MainWidget();
  Idle();
  EXPECT_EQ(main->windowTitle().toStdString(), "Farsk");
  EXPECT_TRUE(main->isVisible());
  // First start without a settings file: at (90, 90), 260 x 282 outside, fixed.
  EXPECT_EQ(main->frameGeometry().topLeft(), QPoint(90, 90));
  EXPECT_EQ(main->frameGeometry().size(), QSize(260, 282));
  // Equal minimum and maximum sizes are what keep the user from resizing a Qt window.
  EXPECT_EQ(main->minimumSize(), main->maximumSize());

  struct Item {
    const char* Caption;
    int Id;  // 0: a separator
  };
  // Compared by position, menus from left to right and items from top to bottom, so a moved entry
  // fails just as a missing one does.
  const std::vector<std::pair<std::string, std::vector<Item>>> expected = {
      {"File", {{"Load Rom", 40001}, {"Free Rom", 32002}, {"", 0}, {"Exit", 40003}}},
      {"Cpu", {{"Reset", 40004}, {"Pause", 40005}, {"", 0}, {"Save", 40007}, {"Load", 40008}}},
      {"Options", {{"Rom info", 32000}, {"Prefrences", 40009}}},
      {"Help", {{"About", 40010}}},
  };
  auto* bar = main->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QList<QAction*> menus = bar->actions();
  // An ASSERT, because the loop indexes the menus by the size of the expected table and would read
  // past the end of a shorter bar. The item count below is asserted for the same reason in the
  // other direction.
  ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
  for (size_t m = 0; m < expected.size(); ++m) {
    EXPECT_EQ(menus[m]->text().toStdString(), expected[m].first);
    QList<QAction*> items = menus[m]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size())) << expected[m].first;
    for (qsizetype i = 0; i < items.size(); ++i) {
      const Item& want = expected[m].second[static_cast<size_t>(i)];
      // A separator has neither caption nor command, so the remaining checks do not apply to it.
      if (want.Id == 0) {
        EXPECT_TRUE(items[i]->isSeparator());
        continue;
      }
      EXPECT_EQ(items[i]->text().toStdString(), want.Caption);
      // Has to be the very same object, not just an equal caption. The other tests trigger
      // Action(id), and this is what makes that the same as picking the item from the menu.
      EXPECT_EQ(Action(want.Id), items[i]) << want.Caption;
      EXPECT_FALSE(items[i]->isCheckable());
      EXPECT_TRUE(items[i]->isEnabled());
    }
  }
}

TEST_F(Front, DebugWindowIsHiddenWithItsSevenLabelledLines) {
  // The window already exists after the start although it is not shown, so its lines can be read
  // and written while it is hidden.
  QWidget* debug = platform::QtBackend::Widget(front::DebugWindow);
  ASSERT_NE(debug, nullptr);
  EXPECT_FALSE(debug->isVisible());
  EXPECT_EQ(debug->windowTitle().toStdString(), "Debug Window");
  EXPECT_EQ(debug->frameGeometry().topLeft(), QPoint(350, 90));
  const char* labels[7] = {"I/O Read     :", "I/O Write    :", "MMC debug    :", "PPU debug    :",
                           "Input Status :", "Fps          :", "St1          :"};
  for (int n = 1; n <= 7; ++n) {
    auto* line = qobject_cast<QLabel*>(platform::QtBackend::Widget(front::DebugLines[n - 1]));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().toStdString(), labels[n - 1]);
    EXPECT_EQ(line->geometry(), QRect(0, 3 + 15 * (n - 1), 190, 15));
    EXPECT_EQ(line->font().pixelSize(), 11);
  }
  // The new text goes behind the label and a space; the label itself stays.
  front::ShowDebugLine("mmc9 init", 3);
  EXPECT_EQ(qobject_cast<QLabel*>(platform::QtBackend::Widget(front::DebugLines[2]))->text().toStdString(),
            "MMC debug    : mmc9 init");
  const platform::WindowClass* main = platform::FindClass("Farsk Window Class");
  const platform::WindowClass* debugClass = platform::FindClass("Debug Window Class");
  ASSERT_TRUE(main && debugClass);
  EXPECT_EQ(main->Icon, "MAINICON");
  EXPECT_EQ(main->Background, 7);
  EXPECT_EQ(debugClass->Background, 16);
  EXPECT_EQ(main->MenuName, "Farsk Window Menu");
}

TEST_F(Front, KeysBecomeVirtualKeyCodes) {
  struct Case {
    int QtKey;
    bool Keypad;
    int Code;
  };
  // The keypad flag decides between codes for the same Qt key: Minus gives 189 on the main keys
  // and 109 on the keypad.
  const Case cases[] = {
      {Qt::Key_A, false, 65},      {Qt::Key_Z, false, 90},      {Qt::Key_N, false, 78},   {Qt::Key_0, false, 48},
      {Qt::Key_9, false, 57},      {Qt::Key_Left, false, 37},   {Qt::Key_Up, false, 38},  {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40},   {Qt::Key_Return, false, 13}, {Qt::Key_Enter, true, 13}, {Qt::Key_Space, false, 32},
      {Qt::Key_F1, false, 112},    {Qt::Key_F5, false, 116},    {Qt::Key_F12, false, 123}, {Qt::Key_Equal, false, 187},
      {Qt::Key_Minus, false, 189}, {Qt::Key_Plus, true, 107},   {Qt::Key_Minus, true, 109},
  };
  Idle();
  // Empties the queue, so that the first message peeked for a key was caused by that key and not
  // by the start of the window.
  platform::ClearMessages();
  for (const Case& c : cases) {
    SendKey(QEvent::KeyPress, c.QtKey, false, c.Keypad ? Qt::KeypadModifier : Qt::NoModifier);
    platform::Msg msg;
    // Peeking takes the message off the queue. It is not dispatched here, so the window procedure
    // does not act on these keys, some of which are commands such as F5.
    ASSERT_TRUE(platform::PeekMessage(msg)) << c.Code;
    EXPECT_EQ(msg.Target, front::MainWindow);
    EXPECT_EQ(msg.Message, platform::MsgKeyDown);
    EXPECT_EQ(static_cast<int>(msg.WParam), c.Code);
  }
}

// Every key the program knows, with the Windows virtual-key code it stands
// for (the codes the settings file stores), and some it does not know.
TEST(KeyCodes, EveryKnownKeyHasItsVirtualKeyCode) {
  struct Case {
    int QtKey;
    bool Keypad;
    int Code;
  };
  // Qt reports the symbol that was typed, so a shifted key arrives as another Qt key and has to
  // lead back to the same physical one: Plus gives 187 like Equal, Underscore 189 like Minus. A
  // code of 0 means that the key is unknown.
  std::vector<Case> cases = {
      {Qt::Key_Left, false, 37},     {Qt::Key_Up, false, 38},        {Qt::Key_Right, false, 39},
      {Qt::Key_Down, false, 40},     {Qt::Key_Return, false, 13},    {Qt::Key_Enter, false, 13},
      {Qt::Key_Space, false, 32},    {Qt::Key_Equal, false, 187},    {Qt::Key_Plus, false, 187},
      {Qt::Key_Minus, false, 189},   {Qt::Key_Underscore, false, 189}, {Qt::Key_Comma, false, 188},
      {Qt::Key_Less, false, 188},    {Qt::Key_Period, false, 190},   {Qt::Key_Greater, false, 190},
      {Qt::Key_Escape, false, 27},   {Qt::Key_Tab, false, 9},        {Qt::Key_Backtab, false, 9},
      {Qt::Key_Pause, false, 19},    {Qt::Key_Backspace, false, 8},
      {Qt::Key_Shift, false, 16},    {Qt::Key_Control, false, 17},   {Qt::Key_Alt, false, 18},
      {Qt::Key_Insert, false, 45},   {Qt::Key_Delete, false, 46},    {Qt::Key_Home, false, 36},
      {Qt::Key_End, false, 35},      {Qt::Key_PageUp, false, 33},    {Qt::Key_PageDown, false, 34},
      // The digits' shifted symbols on a US keyboard are the digit keys.
      {Qt::Key_Exclam, false, '1'},  {Qt::Key_At, false, '2'},       {Qt::Key_NumberSign, false, '3'},
      {Qt::Key_Dollar, false, '4'},  {Qt::Key_Percent, false, '5'},  {Qt::Key_AsciiCircum, false, '6'},
      {Qt::Key_Ampersand, false, '7'}, {Qt::Key_Asterisk, false, '8'}, {Qt::Key_ParenLeft, false, '9'},
      {Qt::Key_ParenRight, false, '0'},
      // The keypad's own codes.
      {Qt::Key_Plus, true, 107},     {Qt::Key_Minus, true, 109},     {Qt::Key_Asterisk, true, 106},
      {Qt::Key_Slash, true, 111},    {Qt::Key_Period, true, 110},    {Qt::Key_Comma, true, 110},
      {Qt::Key_Enter, true, 13},     {Qt::Key_Return, true, 13},
      // Keys the program has no code for.
      {Qt::Key_CapsLock, false, 0},  {Qt::Key_F13, false, 0},        {Qt::Key_Semicolon, false, 0},
      {Qt::Key_Slash, false, 0},     {Qt::Key_Menu, false, 0},
  };
  // Qt numbers its letters, digits and function keys consecutively, so a loop covers each range: A
  // + 25 is Z, with code 65 + 25 = 90.
  for (int i = 0; i < 26; ++i) cases.push_back({Qt::Key_A + i, false, 65 + i});
  for (int i = 0; i < 26; ++i) cases.push_back({Qt::Key_A + i, true, 65 + i});  // not keypad keys
  for (int i = 0; i < 10; ++i) cases.push_back({Qt::Key_0 + i, false, 48 + i});
  // Keypad digits have a range of their own, 96 to 105, apart from 48 to 57 for the digits above
  // the letters.
  for (int i = 0; i < 10; ++i) cases.push_back({Qt::Key_0 + i, true, 96 + i});
  // Ends at F12 with code 123; F13 is in the table above as an unknown key.
  for (int i = 0; i < 12; ++i) cases.push_back({Qt::Key_F1 + i, false, 112 + i});
  for (const Case& c : cases) {
    EXPECT_EQ(platform::VirtualKeyFromQt(c.QtKey, c.Keypad), c.Code)
        << "Qt key 0x" << std::hex << c.QtKey << (c.Keypad ? " on the keypad" : "");
  }
}

TEST_F(Front, AutoRepeatGivesKeyDownsAndOneKeyUpAndFocusLossReleasesKeys) {
  Idle();
  platform::ClearMessages();
  Press(Qt::Key_N);
  // Qt reports a held key as pairs of release and press, both marked as auto-repeat. The marked
  // releases must not become key-ups, or a held key would seem to be let go between repeats.
  for (int i = 0; i < 3; ++i) {
    SendKey(QEvent::KeyRelease, Qt::Key_N, true);
    Press(Qt::Key_N, true);
  }
  std::vector<uint32_t> seen;
  platform::Msg msg;
  while (platform::PeekMessage(msg)) {
    seen.push_back(msg.Message);
    platform::DispatchMessage(msg);
  }
  // One real press and three repeats make four key-downs. Comparing the whole list also shows that
  // no key-up slipped in between.
  EXPECT_EQ(seen, std::vector<uint32_t>(4, platform::MsgKeyDown));
  // As in Windows, the top bit of the 16-bit key state says that the key is down.
  EXPECT_TRUE(platform::GetKeyState('N') & 0x8000);

  // The window loses the keyboard: every key it held is up again.
  QEvent deactivate(QEvent::WindowDeactivate);
  // Sent straight to the widget, so the test does not depend on a window manager really moving the
  // focus. N was never released by a key event, so the deactivation alone has to clear it.
  QCoreApplication::sendEvent(MainWidget(), &deactivate);
  Idle();
  EXPECT_FALSE(platform::GetKeyState('N') & 0x8000);

  Press(Qt::Key_M);
  Release(Qt::Key_M);
  // The first message is the key-down, which the second peek overwrites; the checks below look at
  // the key-up.
  ASSERT_TRUE(platform::PeekMessage(msg));
  ASSERT_TRUE(platform::PeekMessage(msg));
  EXPECT_EQ(msg.Message, platform::MsgKeyUp);
  EXPECT_EQ(msg.WParam, 77u);
}

// Repeats that come as presses alone (X with detectable auto-repeat) are
// key-downs marked as repeats, like Qt's own; the one release is the key-up.
TEST_F(Front, PressesOfAKeyAlreadyDownAreRepeatsUntilItsRelease) {
  Idle();
  platform::ClearMessages();
  // None of these presses is marked as auto-repeat, so the program has to notice by itself that
  // the key is already down.
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Return);
  Release(Qt::Key_Return);
  Press(Qt::Key_Return);
  struct Seen {
    uint32_t Message;
    bool Repeat;
  };
  std::vector<Seen> seen;
  platform::Msg msg;
  while (platform::PeekMessage(msg)) {
    EXPECT_EQ(msg.WParam, 13u);
    // Bit 30 holds the previous state of the key, as in a Windows key message: set if it was down
    // before. That is why the key-up carries it too, and why the press after the release has it
    // clear again.
    seen.push_back({msg.Message, ((msg.LParam >> 30) & 1) != 0});
    platform::DispatchMessage(msg);
  }
  ASSERT_EQ(seen.size(), 5u);
  const Seen expected[5] = {{platform::MsgKeyDown, false},
                            {platform::MsgKeyDown, true},
                            {platform::MsgKeyDown, true},
                            {platform::MsgKeyUp, true},
                            {platform::MsgKeyDown, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[i].Message, expected[i].Message) << i;
    EXPECT_EQ(seen[i].Repeat, expected[i].Repeat) << i;
  }
  // The fifth event left the key down; this releases it before the test ends.
  Release(Qt::Key_Return);
  Idle();
}

TEST_F(Front, PaintDrawsTheFrameBufferOneToOneAtTheClientOrigin) {
  platform::FastDib& dib = *nes_ppu::FrameBuffer;
  // Red equals the index, so no two entries share a colour and a pixel with a wrong index cannot
  // pass. Index 32, for example, is red 32, green 223, blue 16.
  for (int i = 0; i < 256; ++i) dib.Colors()[i] = platform::RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  for (int y = 0; y < 240; ++y) {
    // One column further changes the index by 1 and one line further by 3, modulo 256, so a
    // shifted or scaled picture shows at the sample points. At (17, 5) the index is 17 + 15 = 32,
    // at (199, 150) it is 649 - 512 = 137.
    for (int x = 0; x < 320; ++x) dib.Line(y)[x] = static_cast<uint8_t>(x + 3 * y);
  }
  Idle();
  // Uncovering the window asks for a paint; the program draws the buffer.
  MainClient()->repaint();
  Idle();
  QImage shown = MainClient()->grab().toImage();
  ASSERT_GE(shown.width(), 200);
  ASSERT_GE(shown.height(), 200);
  // The client area shows the buffer's top-left part (as much as fits).
  QPoint corner(std::min(shown.width(), 320) - 1, std::min(shown.height(), 240) - 1);
  for (QPoint p : {QPoint(0, 0), QPoint(17, 5), QPoint(199, 150), corner}) {
    uint8_t index = dib.Line(p.y())[p.x()];
    const platform::RgbQuad& c = dib.Colors()[index];
    EXPECT_EQ(shown.pixel(p), qRgb(c.Red, c.Green, c.Blue)) << p.x() << "," << p.y();
  }
}

// Every uncovering asks for a paint, not only the first: after the
// program has drawn, the next paint request that no present caused goes to
// it again, and it draws what the buffer holds then.
TEST_F(Front, EveryUncoveringAsksTheProgramToPaintAgain) {
  platform::FastDib& dib = *nes_ppu::FrameBuffer;
  for (int i = 0; i < 256; ++i) dib.Colors()[i] = platform::RgbQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("uncovering " + std::to_string(round));
    // Gives 40, 80 and 120, a different flat colour per round, so a picture left over from the
    // round before cannot pass for a new one.
    const uint8_t index = static_cast<uint8_t>(40 * round);
    for (int y = 0; y < 240; ++y) std::memset(dib.Line(y), index, 320);
    MainClient()->repaint();
    const platform::RgbQuad& c = dib.Colors()[index];
    // No colour from qRgb is 0, because qRgb sets the alpha byte to 255, so the loop below runs at
    // least once.
    QRgb pixel = 0;
    // Waits for the paint for up to about a second, 100 turns with a sleep of 10 ms, and stops as
    // soon as the colour is right. If it never comes, the last pixel read goes into the failure
    // message.
    for (int turn = 0; turn < 100 && pixel != qRgb(c.Red, c.Green, c.Blue); ++turn) {
      Idle();
      QThread::msleep(10);
      Idle();
      pixel = MainClient()->grab().toImage().pixel(10, 10);
    }
    EXPECT_EQ(pixel, qRgb(c.Red, c.Green, c.Blue));
  }
}

TEST_F(Front, LoadRomRunsTheChosenCartridgeFromItsFolder) {
  std::string path = Frontend();
  std::string title, filter;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    title = dialog->windowTitle().toStdString();
    filter = dialog->nameFilters().join(";").toStdString();
    ChooseFile(dialog, path);
    // QFileDialog makes accept protected while QDialog has it public. The call through the base
    // class compiles and, being virtual, still runs the file dialog's own accept.
    static_cast<QDialog*>(dialog)->accept();
  });
  FrameScript script(Frames(5));
  Action(front::CmdLoadRom)->trigger();
  Idle();
  EXPECT_EQ(title, "Load Nes Rom");
  EXPECT_EQ(filter, "iNes File Format (*.nes)");
  EXPECT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::RomFileName, "frontend.nes");
  // Loading moves the current folder to the cartridge's, which later tests use to find the files
  // written beside it.
  EXPECT_EQ(fs::current_path(), fs::path(path).parent_path());
  // The cartridge's program counts its starts in this byte: 1 after loading, 2 in the reset test.
  EXPECT_EQ(nes::SaveRam[0], 1);     // started once
  EXPECT_GE(nes::WorkRam[0x12], 5);  // a vertical blank per frame
  // A depth of 1 means that the run loop was never entered from within itself.
  EXPECT_EQ(script.MaxDepth, 1);
}

// File names are bytes: names that are not valid UTF-8 (an old Latin-1
// name, a name with stray bytes) are listed by the dialog too, beneath the
// files it can name, and the chosen one is opened by its bytes; its battery
// file is named after those bytes.
TEST_F(Front, LoadRomListsAndOpensNamesThatAreNotUtf8) {
  // The second name also ends in upper-case NES, so the list has to accept the extension whatever
  // its case.
  const std::string latin1 = "Caf\xE9.nes", stray = "\x80\x81zz.NES";
  for (const std::string& name : {latin1, stray}) {
    SCOPED_TRACE(QString::fromUtf8(name.c_str()).toStdString());
    // A folder of its own for each round, roms-1 and then roms-0. copy_file throws if the target
    // exists, and a battery file from the first round would stand beside the cartridges in the
    // second.
    fs::path roms = Home.Root / ("roms-" + std::to_string(name == latin1));
    fs::create_directories(roms);
    for (const std::string& file : {latin1, stray, std::string("plain.nes"), std::string("notes\xE9.txt")}) {
      fs::copy_file(Cartridge("frontend.nes"), roms / file);  // the last not a cartridge by its name
    }
    // Ends in .nes and is not valid UTF-8 either, but must stay out of the list because it is not
    // a file.
    fs::create_directory(roms / "dir\xE9.nes");  // a folder
    fs::create_directories(Home.Root / "elsewhere");
    // Starts each round in a folder without cartridges, so the list has to be empty when the
    // dialog opens. The second round would otherwise begin in the first one's folder, which
    // loading made current.
    fs::current_path(Home.Root / "elsewhere");

    std::vector<std::string> listedAtStart, listed;
    bool clicked = false;
    bool ownDialog = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      // The list below is part of Qt's own dialog; a desktop's file dialog
      // (a portal, GTK) would show neither it nor the names in it.
      ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
      auto* others = dialog->findChild<QListWidget*>("namesNotInUtf8");
      // Without the list there is nothing to choose. Rejecting closes the dialog, and the checks
      // after it report the failure.
      if (!others) return dialog->reject();
      // Reads the names as raw bytes from the items' user data, since a QString cannot hold
      // invalid UTF-8 unchanged. A hidden list counts as empty.
      auto names = [others] {
        std::vector<std::string> out;
        for (int i = 0; i < others->count(); ++i) {
          if (!others->isHidden()) out.push_back(others->item(i)->data(Qt::UserRole).toByteArray().toStdString());
        }
        return out;
      };
      listedAtStart = names();
      dialog->setDirectory(QString::fromStdString(roms.string()));
      // Read with no event loop in between, so the list has to follow the change of folder at
      // once.
      listed = names();
      for (int i = 0; i < others->count(); ++i) {
        if (others->item(i)->data(Qt::UserRole).toByteArray().toStdString() == name) others->setCurrentRow(i);
      }
      // As the user does: the name chosen, then the dialog's Open button.
      QPushButton* open = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
      // Remembered outside the dialog: if the button is disabled, the dialog is rejected so that
      // its loop ends, and the assertion after it names the reason.
      clicked = open->isEnabled();
      if (clicked) open->click();
      else dialog->reject();
    });
    FrameScript script(Frames(3));
    Action(front::CmdLoadRom)->trigger();
    Idle();
    EXPECT_TRUE(ownDialog) << "the desktop's own file dialog would be used";
    EXPECT_TRUE(listedAtStart.empty());
    std::vector<std::string> expected{latin1, stray};
    // Plain byte order, which is also how the dialog has to sort. std::string compares its
    // characters as unsigned, so the C of the first name comes before the 0x80 of the second.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    ASSERT_TRUE(clicked) << "the Open button was not enabled for the chosen name";
    EXPECT_EQ(nes::RomFileName, name);
    EXPECT_TRUE(nes::CartridgeReady());
    EXPECT_EQ(nes::SaveRam[0], 1);  // started once
    EXPECT_EQ(fs::current_path(), roms);
    // Freeing the cartridge writes the battery file that is checked next and leaves nothing loaded
    // for the following round.
    Action(front::CmdFreeRom)->trigger();
    Idle();
    // The part up to and including the first dot is kept, byte for byte, and sav put behind it.
    fs::path battery = roms / (name.substr(0, name.find('.') + 1) + "sav");
    ASSERT_TRUE(fs::exists(battery));
    EXPECT_EQ(fs::file_size(battery), 32768u);
  }
}

TEST_F(Front, LoadRomCancelledDuringEmulationLetsItGoOn) {
  std::string path = Frontend();
  uint16_t pcBefore = 0, pcAfter = 0;
  uint64_t framesBefore = 0;
  // Three frames pass, the fourth step opens and cancels the dialog, and the fifth can only run if
  // the emulation goes on. Open asserts that it did.
  Open(path, Frames(3) + std::vector<FrameScript::Step>{[&] {
         WhenShown<QFileDialog>([&](QFileDialog* dialog) {
           pcBefore = Vc6502::Cpu.PC;
           framesBefore = nes_ppu::FrameNumber;
           dialog->reject();
         });
         Action(front::CmdLoadRom)->trigger();
       },
                                                           [&] { pcAfter = Vc6502::Cpu.PC; }});
  EXPECT_NE(framesBefore, 0u);
  EXPECT_EQ(nes::RomFileName, "frontend.nes");
  EXPECT_TRUE(nes::CartridgeReady());
  EXPECT_NE(pcAfter, 0);
  (void)pcBefore;
}

TEST_F(Front, PauseStopsAndRelabelsResumeGoesOnFromTheSameState) {
  std::string path = Frontend();
  Open(path, Frames(3) + std::vector<FrameScript::Step>{[] { Action(front::CmdPause)->trigger(); }});
  EXPECT_EQ(nes::Running, 0);
  EXPECT_EQ(Vc6502::RunDepth, 0);
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Resume");
  Vc6502::CpuRegisters paused = Vc6502::Cpu;
  // The cartridge's program keeps changing this byte while it runs, so an unchanged value shows
  // that the emulation stood still and a changed one that it ran.
  uint8_t turns = nes::WorkRam[0x10];

  // Nothing runs while paused.
  Idle();
  EXPECT_EQ(nes::WorkRam[0x10], turns);

  uint16_t firstPc = 0;
  // The same command resumes when paused. The first step notes the program counter on the first
  // frame after it; the empty one asks for a further frame.
  Run(front::CmdPause, {[&] { firstPc = Vc6502::Cpu.PC; }, [] {}});
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Pause");
  EXPECT_NE(nes::WorkRam[0x10], turns);
  EXPECT_EQ(paused.S, 0xFF);
  EXPECT_NE(firstPc, 0);
  EXPECT_EQ(nes::SaveRam[0], 1);  // not restarted
}

TEST_F(Front, ResetWhileRunningStartsCleanFromTheResetVector) {
  int depth = 0;
  // The reset comes from a step, that is, while the run loop is active. It has to restart inside
  // that loop; starting another one would show as a depth of 2.
  Open(Frontend(),
       Frames(4) + std::vector<FrameScript::Step>{[] { Action(front::CmdReset)->trigger(); }} + Frames(4), &depth);
  EXPECT_EQ(nes::SaveRam[0], 2);      // the program started twice
  EXPECT_EQ(nes::WorkRam[0x11], 0);   // no NMI at the reset vector
  EXPECT_GE(nes::WorkRam[0x12], 6);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Pause");
}

TEST_F(Front, SpeedKeysStepByTwoBetweenTenAndTwoHundredFifty) {
  int depth = 0;
  std::vector<std::string> titles;
  uint8_t runningAtBound = 0;
  // The key is held over a frame, because the title shows the speed only until the release: the
  // next step reads the title with the key down, the one after it with the key up.
  std::vector<FrameScript::Step> steps = {[&] {
    Press(Qt::Key_Equal);
    Idle();
  }};
  steps.push_back([&] {
    titles.push_back(MainWidget()->windowTitle().toStdString());
    Release(Qt::Key_Equal);
  });
  steps.push_back([&] {
    titles.push_back(MainWidget()->windowTitle().toStdString());
    EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 102);
    // The speed starts at 100 and one press has made it 102. These 74 taps add 148, which lands
    // exactly on the upper bound of 250.
    for (int i = 1; i < 75; ++i) Tap(Qt::Key_Equal);
  });
  steps.push_back([&] {
    EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 250);
    // One tap beyond the bound must change nothing, and the emulation must still be running.
    Tap(Qt::Key_Equal);
  });
  steps.push_back([&] {
    EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 250);
    runningAtBound = nes::Running;
    // Steps of 2 from 250 to 10 take exactly 120 taps.
    for (int i = 0; i < 120; ++i) Tap(Qt::Key_Minus);
  });
  steps.push_back([&] {
    EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 10);
    // The keypad's plus and minus are not speed keys.
    SendKey(QEvent::KeyPress, Qt::Key_Plus, false, Qt::KeypadModifier);
    SendKey(QEvent::KeyPress, Qt::Key_Minus, false, Qt::KeypadModifier);
  });
  Open(Frontend(), steps, &depth);
  EXPECT_EQ(titles, (std::vector<std::string>{"Speed: 102", "Farsk"}));
  EXPECT_EQ(runningAtBound, 1);
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 10);
  EXPECT_EQ(depth, 1);
}

TEST_F(Front, FromPowerOnFortyFivePressesOfMinusReachTen) {
  Open(Frontend(), {[] {
         // 45 steps of 2 take the starting 100 down to exactly 10.
         for (int i = 0; i < 45; ++i) Tap(Qt::Key_Minus);
       }});
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 10);
}

TEST_F(Front, SpeedKeyWhilePausedResumesAtTheNewSpeed) {
  Open(Frontend(), {[] { Action(front::CmdPause)->trigger(); }});
  ASSERT_EQ(nes::Running, 0);
  uint8_t turns = nes::WorkRam[0x10];
  // Built after the pause and before the key, so its two steps can only be used up if the key sets
  // the emulation going again.
  FrameScript script(Frames(2));
  Tap(Qt::Key_Minus);
  Idle();
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 98);
  EXPECT_NE(nes::WorkRam[0x10], turns);
  EXPECT_TRUE(script.Finished());
}

TEST_F(Front, SpeedKeyHeldForThousandsOfRepeatsKeepsOneRunLoop) {
  int depth = 0;
  std::vector<FrameScript::Step> steps;
  for (int frame = 0; frame < 100; ++frame) {
    steps.push_back([frame] {
      // Changes direction every ten frames. Ten frames hold 500 repeats, far more than the 120
      // steps between the bounds, so the speed is pushed against both of them. The end value is
      // therefore checked as a range.
      int key = (frame / 10) % 2 ? Qt::Key_Minus : Qt::Key_Equal;
      for (int i = 0; i < 50; ++i) Press(key, true);
    });
  }
  Open(Frontend(), steps, &depth);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(Vc6502::RunDepth, 0);
  EXPECT_GE(Vc6502::Cpu.CyclesPerLine, 10);
  EXPECT_LE(Vc6502::Cpu.CyclesPerLine, 250);
}

TEST_F(Front, LayerKeysToggleTheLayers) {
  Idle();
  // Compared with the values found at the start, so the test does not depend on which layers are
  // on by default. The comparison with the negated value also requires the flags to be 0 or 1.
  uint8_t background = nes_ppu::BackgroundLayerOn, sprites = nes_ppu::SpriteLayerOn;
  Tap(Qt::Key_1);
  Idle();
  EXPECT_EQ(nes_ppu::BackgroundLayerOn, !background);
  EXPECT_EQ(nes_ppu::SpriteLayerOn, sprites);
  Tap(Qt::Key_2);
  Tap(Qt::Key_1);
  Idle();
  EXPECT_EQ(nes_ppu::BackgroundLayerOn, background);
  EXPECT_EQ(nes_ppu::SpriteLayerOn, !sprites);
}

// The program starts with colour table 1.
TEST_F(Front, TheColourTableAtStartIsTableOne) {
  Idle();
  for (int i = 0; i < 64; ++i) {
    const platform::RgbQuad& got = nes_ppu::FrameBuffer->Colors()[i];
    // An ASSERT, so a wrong table gives one failure at its first wrong colour and not up to 64.
    ASSERT_EQ((fixture::ShownColour{got.Red, got.Green, got.Blue}), fixture::ShownColours[1][i]) << "index " << i;
  }
}

TEST_F(Front, PaletteKeysLoadTheThreeColourTables) {
  struct Case {
    int Key;
    int Table;
  };
  // The order matters: the program starts with table 1, so key 6 tried first would pass even if it
  // did nothing. In this order each key has to replace another table.
  for (Case c : {Case{Qt::Key_5, 0}, Case{Qt::Key_7, 2}, Case{Qt::Key_6, 1}}) {
    Tap(c.Key);
    Idle();
    for (int i = 0; i < 64; ++i) {
      const platform::RgbQuad& got = nes_ppu::FrameBuffer->Colors()[i];
      ASSERT_EQ((fixture::ShownColour{got.Red, got.Green, got.Blue}), fixture::ShownColours[c.Table][i])
          << "table " << c.Table << " index " << i;
    }
  }
}

TEST_F(Front, F5SavesNumberedScreenshots) {
  // The snapshot folder beside the program, as the program sees it, is in
  // the test's home.
  front::SetProgramFolder(Home.Root.string());
  // The process id keeps the names apart when several test processes run at once.
  std::string path = Home.CopyCartridge("frontend.nes", "shot" + std::to_string(::getpid()) + ".nes");
  Open(path, {[] { Action(front::CmdPause)->trigger(); }});
  front::MakeSnapshotFolder();
  // The number and extension follow this base, as in shot123_ss1.bmp for process 123.
  std::string base = front::SnapshotFolder() + "shot" + std::to_string(::getpid()) + "_ss";
  Tap(Qt::Key_F5);
  Tap(Qt::Key_F5);
  Idle();
  for (int n : {1, 2}) {
    std::string file = base + std::to_string(n) + ".bmp";
    ASSERT_TRUE(fs::exists(file)) << file;
    // A bitmap of 320 x 240 bytes is 76800, plus 54 bytes of headers and 256 colours of 4 bytes:
    // 77878.
    EXPECT_EQ(fs::file_size(file), 77878u);
  }
  // Leaves a gap below number 2. The next screenshot has to take the lowest free number, 1, and
  // not go on with 3.
  fs::remove(base + "1.bmp");
  Tap(Qt::Key_F5);
  Idle();
  EXPECT_TRUE(fs::exists(base + "1.bmp"));
  EXPECT_FALSE(fs::exists(base + "3.bmp"));
  for (int n : {1, 2}) fs::remove(base + std::to_string(n) + ".bmp");
}

TEST_F(Front, F6SavesAndF9LoadsTheStateAsSaveAndLoadDo) {
  // Paused, so the program does not change the work RAM itself between saving, altering and
  // loading.
  Open(Frontend(), {[] { Action(front::CmdPause)->trigger(); }});
  std::string state = nes::StateFilePath();
  Tap(Qt::Key_F6);
  Idle();
  ASSERT_TRUE(fs::exists(state));
  EXPECT_EQ(fs::file_size(state), 98304u);
  uint8_t kept = nes::WorkRam[0x10];
  // Spoils a byte after saving, so only a real load can bring the old value back.
  nes::WorkRam[0x10] = static_cast<uint8_t>(kept + 1);
  Tap(Qt::Key_F9);
  Idle();
  EXPECT_EQ(nes::WorkRam[0x10], kept);

  // Removes the file written by the key, so its being there again is the menu command's doing.
  fs::remove(state);
  Run(front::CmdSave);
  ASSERT_TRUE(fs::exists(state));
  nes::WorkRam[0x10] = static_cast<uint8_t>(kept + 5);
  Run(front::CmdLoad);
  EXPECT_EQ(nes::WorkRam[0x10], kept);
}

TEST_F(Front, InfoDialogShowsTheHeaderAndResumesWhenClosed) {
  std::string path = Home.CopyCartridge("info_example.nes", "Info Example.nes");
  std::string caption, group;
  std::vector<std::string> texts;
  // This flag and the two after it start with the opposite of what is expected, so the test fails
  // if the dialog never appears and the handler does not run.
  uint8_t runningWhileOpen = 1;
  bool mainEnabledWhileOpen = true;
  uint8_t runningAfter = 0;
  std::string okText;
  // The first step opens and closes the dialog in the middle of the emulation; the empty second
  // one is reached only if the emulation goes on afterwards.
  Open(path, {[&] {
                WhenShown<QDialog>([&](QDialog* dialog) {
                  caption = dialog->windowTitle().toStdString();
                  group = dialog->findChild<QGroupBox*>()->title().toStdString();
                  texts = TextsOf(dialog);
                  runningWhileOpen = nes::Running;
                  mainEnabledWhileOpen = MainWidget()->isEnabled();
                  auto* ok = dialog->findChild<QPushButton*>();
                  okText = ok->text().toStdString();
                  ok->click();
                });
                Action(front::CmdRomInfo)->trigger();
                // Read straight after the trigger, so the dialog has to be closed and the
                // emulation marked as running again before the command returns.
                runningAfter = nes::Running;
              },
              [] {}});
  EXPECT_EQ(caption, "Info");
  EXPECT_EQ(group, "Info Example.nes");
  EXPECT_EQ(texts, (std::vector<std::string>{"Rom Size :32 Kb", "VRom Size :8 Kb", "Not using any memory mapper",
                                             "Battery : No", "Trainer : No", "Mirroring : Yes", "Four Screen : No"}));
  EXPECT_EQ(okText, "Ok");
  EXPECT_EQ(runningWhileOpen, 0);
  EXPECT_FALSE(mainEnabledWhileOpen);
  EXPECT_EQ(runningAfter, 1);
  EXPECT_TRUE(MainWidget()->isEnabled());
}

TEST_F(Front, RomInfoDoesNothingWhilePausedOrWithoutCartridge) {
  // The case without a cartridge comes first; after Open the same command is tried with one loaded
  // but paused. No handler is set, since no dialog may appear.
  Run(front::CmdRomInfo);
  Open(Frontend(), {[] { Action(front::CmdPause)->trigger(); }});
  Run(front::CmdRomInfo);
  // Closed dialogs may still exist as hidden widgets, so only a visible one counts.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible());
  EXPECT_EQ(nes::Running, 0);
  EXPECT_TRUE(MainWidget()->isEnabled());
}

TEST_F(Front, PreferencesSaysSoonWhileTheEmulationStandsStill) {
  std::string text, title;
  uint64_t frameOpen = 0, frameLater = 0;
  uint8_t running = 0;
  Open(Frontend(), {[&] {
                      WhenShown<QMessageBox>([&](QMessageBox* box) {
                        text = box->text().toStdString();
                        title = box->windowTitle().toStdString();
                        frameOpen = nes_ppu::FrameNumber;
                        // A while later the emulation has not moved on.
                        QTimer::singleShot(30, box, [&, box] {
                          // Runs after the handler has returned, so the box pointer is captured by
                          // copy; a reference to the handler's parameter would dangle. The other
                          // captures are the test's own variables, still alive while the message
                          // box is open.
                          frameLater = nes_ppu::FrameNumber;
                          box->button(QMessageBox::Ok)->click();
                        });
                      });
                      Action(front::CmdPreferences)->trigger();
                      running = nes::Running;
                    },
                    [] {}});
  EXPECT_EQ(text, "Soon");
  EXPECT_EQ(title, "Options");
  EXPECT_NE(frameOpen, 0u);
  EXPECT_EQ(frameLater, frameOpen);
  EXPECT_EQ(running, 1);
}

TEST_F(Front, AboutShowsItsTextsAndClosingItResumesAPausedEmulation) {
  Open(Frontend(), {[] { Action(front::CmdPause)->trigger(); }});
  ASSERT_EQ(nes::Running, 0);
  uint8_t turns = nes::WorkRam[0x10];
  std::string caption, group, button;
  std::vector<std::string> texts;
  bool enabledWhileOpen = true;
  WhenShown<QDialog>([&](QDialog* dialog) {
    caption = dialog->windowTitle().toStdString();
    group = dialog->findChild<QGroupBox*>()->title().toStdString();
    texts = TextsOf(dialog);
    enabledWhileOpen = MainWidget()->isEnabled();
    auto* ok = dialog->findChild<QPushButton*>();
    button = ok->text().toStdString();
    ok->click();
  });
  // Built while paused, so its three steps can only be used up once closing the dialog has started
  // the emulation again.
  FrameScript script(Frames(3));
  Action(front::CmdAbout)->trigger();
  Idle();
  EXPECT_EQ(caption, "About Farsk");
  EXPECT_EQ(group, "Farsk");
  EXPECT_EQ(button, "OK");
  // Asserted because the checks below index the list.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("0.1.2"), std::string::npos);
  EXPECT_NE(texts[1].find("1999"), std::string::npos);
  EXPECT_FALSE(enabledWhileOpen);
  EXPECT_TRUE(script.Finished());  // it ran again
  EXPECT_NE(nes::WorkRam[0x10], turns);
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Resume");  // only Pause relabels
}

TEST_F(Front, AboutClosedByItsCloseBoxWithoutCartridgeStartsNothing) {
  bool closed = false;
  WhenShown<QDialog>([&](QDialog* dialog) {
    // Goes the way of the close box and not of the OK button, so the main window has to be enabled
    // again on this path too.
    dialog->close();
    closed = true;
  });
  Run(front::CmdAbout);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Vc6502::RunDepth, 0);
  EXPECT_TRUE(MainWidget()->isEnabled());
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<QDialog*>(w) && w->isVisible());
}

TEST_F(Front, AfterFreeRomTheGuardedCommandsDoNothing) {
  Open(Frontend(), Frames(2) + std::vector<FrameScript::Step>{[] { Action(front::CmdFreeRom)->trigger(); }});
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_EQ(nes::Running, 0);
  // Put together by hand, since no cartridge is loaded at this point to ask for its state file.
  std::string state = (fs::current_path() / "frontend.st").string();
  // Does nothing if the file is missing. After it, a state file can only come from the Save
  // command or F6 below, which must not write one.
  fs::remove(state);
  for (int id : {front::CmdReset, front::CmdPause, front::CmdSave, front::CmdLoad, front::CmdRomInfo}) Run(id);
  for (int key : {Qt::Key_F6, Qt::Key_F9, Qt::Key_Equal, Qt::Key_Minus}) Press(key);
  Idle();
  EXPECT_EQ(nes::Running, 0);
  EXPECT_EQ(Vc6502::RunDepth, 0);
  // Still the starting speed: the speed keys are ignored without a cartridge, and the title and
  // the Pause caption stay as they were too.
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 100);
  EXPECT_EQ(MainWidget()->windowTitle().toStdString(), "Farsk");
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Pause");
  EXPECT_FALSE(fs::exists(state));
  // The battery file was written when the cartridge was freed.
  EXPECT_TRUE(fs::exists(fs::current_path() / "frontend.sav"));
}

}  // namespace
}  // namespace gui
