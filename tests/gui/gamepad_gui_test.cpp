// Gamepads on the real front end: SDL's virtual gamepads go through the
// same game-controller support as a USB gamepad, and drive the pads of a
// running cartridge beside the keyboard. The cartridge reads both pads
// through $4016 and $4017 every frame and leaves pad 1 at $6000, pad 2 at
// $6001.
#include <SDL.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "gui_harness.h"
#include "input/joypad.h"
#include "input/state.h"
#include "nes/areas.h"
#include "platform/gamepads.h"
#include "platform/sdl/sdl_gamepads.h"

namespace gui {
namespace {

// Drives a running cartridge with made-up gamepads and key events, then compares the bytes it read
// with the button bits below. A test builds a list of frame steps with ActThenSee, and Play hands
// it to a FrameScript, which runs it inside the emulation started through the menu. The acting
// steps change a VirtualPad or send keys, and a later step copies the cartridge's save RAM into a
// Pads, which is checked once Play has returned. The fixture must have the program and the gamepad
// source running before a VirtualPad is attached, and keeps both until the test's own pads are
// gone.
constexpr uint8_t A = 0x01, B = 0x02, Select = 0x04, Start = 0x08, Up = 0x10, Down = 0x20, Left = 0x40, Right = 0x80;

// A virtual gamepad with every button and axis of a game controller,
// plugged in from construction until Unplug or destruction.
class VirtualPad {
 public:
  // A constructor cannot use the ASSERT macros, which return a value-less result, so failures are
  // added by hand. On failure joystick_ stays null, and the other methods then do nothing.
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The counts are those of SDL's controller enums, so Press and Lean can pass an enumerator
    // straight on as the joystick's button or axis number.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Farsk test gamepad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
      ADD_FAILURE() << "no virtual gamepad: " << SDL_GetError();
      return;
    }
    EXPECT_TRUE(SDL_IsGameController(index)) << "the virtual gamepad is no game controller";
    joystick_ = SDL_JoystickOpen(index);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    // The device index holds only until gamepads come or go. The instance ID stays with this one,
    // so Unplug can find it again.
    if (joystick_) instance_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Sets the state of the virtual device only; SDL reports it from its next joystick update on,
  // which is why the steps leave time for a pump.
  void Press(SDL_GameControllerButton button, bool down = true) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void Release(SDL_GameControllerButton button) { Press(button, false); }
  void Lean(SDL_GameControllerAxis axis, int16_t value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
  }
  void ReleaseAll() {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) Release(static_cast<SDL_GameControllerButton>(b));
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) Lean(static_cast<SDL_GameControllerAxis>(a), 0);
  }
  // May be called repeatedly: the null joystick_ marks a pad already unplugged, so the destructor
  // does nothing after a test's own Unplug.
  void Unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // Detaching takes a device index, which may have moved since the attach. With three pads at 0,
    // 1 and 2, pulling out the first leaves two, at 0 and 1, so the third's old index 2 is no
    // longer valid.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
      if (SDL_JoystickGetDeviceInstanceID(index) == instance_) {
        EXPECT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        return;
      }
    }
    ADD_FAILURE() << "the virtual gamepad was gone before it was unplugged";
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID instance_ = -1;
};

// What the cartridge read from both pads.
struct Pads {
  // No test expects -1, so a Pads whose noting step never ran fails its comparison, even against
  // {0, 0}.
  int Pad1 = -1, Pad2 = -1;
  bool operator==(const Pads&) const = default;
};
// Lets a failed EXPECT_EQ print the bytes in hex. The stream's hex mode would persist, so it is
// set back to decimal; a pad never noted shows as ffffffff.
std::ostream& operator<<(std::ostream& out, const Pads& p) {
  return out << "pad 1 $" << std::hex << p.Pad1 << ", pad 2 $" << p.Pad2 << std::dec;
}

class Gamepads : public ::testing::Test {
 protected:
  // As a member it is built before SetUp runs, so the environment already points into the
  // temporary folder when StartProgram is called.
  TempHome Home;
  std::unique_ptr<platform::SdlGamepads> Source;

  void SetUp() override {
    StartProgram();
    Source = std::make_unique<platform::SdlGamepads>();
    ASSERT_TRUE(Source->Started()) << SDL_GetError();
    // A real gamepad would occupy one of the two pads and shift the expected results. The virtual
    // ones are attached in the test bodies, so the count must still be 0 here.
    ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real gamepad is plugged into this machine; these tests need none";
    platform::SetGamepads(Source.get());
  }
  void TearDown() override {
    // SetGamepads was given a bare pointer and the fixture keeps ownership, so the pointer is
    // withdrawn before the object is destroyed. VirtualPads local to a test body have been
    // unplugged by then.
    platform::SetGamepads(nullptr);
    Source.reset();
  }

  // Runs the cartridge from "Load Rom" on, the steps one per frame.
  void Play(std::vector<FrameScript::Step> steps) {
    // The script lives on this stack frame, which is enough because OpenThroughMenu returns only
    // when the emulation stops, and the script stops it after its last step.
    FrameScript script(std::move(steps));
    OpenThroughMenu(Home.CopyCartridge("two_pads.nes", "two_pads.nes"), script);
    // Fails when the emulation ended, or never began, before the steps were through. It leaves
    // only Play: the test goes on to its comparisons, where results not noted are still -1.
    ASSERT_TRUE(script.Finished());
  }
};

// Steps: act, then, once the cartridge has read the pads that the next
// frame's poll saw, note what it read. The gamepads are looked at no more
// than once a millisecond: the acting step lets more than that pass, so
// that the pump it runs in takes what it did.
std::vector<FrameScript::Step> ActThenSee(std::function<void()> act, Pads& seen) {
  // Four steps, hence four frames: act in the first, wait two, note in the fourth. What was
  // pressed stays held into the next call's steps. The reference to seen is used only during Play,
  // so its target must live that long and not move.
  return {[act = std::move(act)] {
            act();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          },
          [] {}, [] {}, [&seen] { seen = Pads{nes::SaveRam[0], nes::SaveRam[1]}; }};
}

TEST_F(Gamepads, ButtonsDPadAndLeftStickReachPadOneAsItsKeysWould) {
  struct Case {
    const char* What;
    std::function<void(VirtualPad&)> Hold;
    uint8_t Pad1;
  };
  const std::vector<Case> cases = {
      {"nothing held", [](VirtualPad&) {}, 0},
      {"south button", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_A); }, A},
      {"east button", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_B); }, B},
      {"Back", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_BACK); }, Select},
      {"Start", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_START); }, Start},
      {"D-pad up", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_DPAD_UP); }, Up},
      {"D-pad down", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }, Down},
      {"D-pad left", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT); }, Left},
      {"D-pad right", [](VirtualPad& p) { p.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT); }, Right},
      {"stick up", [](VirtualPad& p) { p.Lean(SDL_CONTROLLER_AXIS_LEFTY, -32768); }, Up},
      {"stick down", [](VirtualPad& p) { p.Lean(SDL_CONTROLLER_AXIS_LEFTY, 32767); }, Down},
      {"stick left", [](VirtualPad& p) { p.Lean(SDL_CONTROLLER_AXIS_LEFTX, -32768); }, Left},
      {"stick right", [](VirtualPad& p) { p.Lean(SDL_CONTROLLER_AXIS_LEFTX, 32767); }, Right},
      {"stick up and right, two thirds out",
       [](VirtualPad& p) {
         // Each axis is judged by itself, and negative Y is up. 22000 of 32767 is about 67
         // percent, past half way on both axes, so two arrows are down at once.
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, 22000);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, -22000);
       },
       Up | Right},
      // Half way is 16384 of 32767: the arrow is down from there on.
      {"stick one short of half way right and up",
       [](VirtualPad& p) {
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, 16383);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, -16383);
       },
       0},
      {"stick half way right and up",
       [](VirtualPad& p) {
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, 16384);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, -16384);
       },
       Up | Right},
      {"stick one short of half way left and down",
       [](VirtualPad& p) {
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, -16383);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, 16383);
       },
       0},
      {"stick half way left and down",
       [](VirtualPad& p) {
         // The negative side has the same threshold, -16384, although the axis reaches -32768
         // there.
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, -16384);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, 16384);
       },
       Left | Down},
      {"stick leaning a little",
       [](VirtualPad& p) {
         // 8000 is about a quarter of the way out, so a stick that does not rest exactly at its
         // centre presses nothing.
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, -8000);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTY, 8000);
       },
       0},
      {"the other buttons, sticks and triggers",
       [](VirtualPad& p) {
         // All held at once: if one of them reached a pad, the byte read would not be 0.
         for (auto b : {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_GUIDE,
                        SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                        SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER})
           p.Press(b);
         p.Lean(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
         p.Lean(SDL_CONTROLLER_AXIS_RIGHTY, -32768);
         p.Lean(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
         p.Lean(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
       },
       0},
      {"A, B and Start together",
       [](VirtualPad& p) {
         p.Press(SDL_CONTROLLER_BUTTON_A);
         p.Press(SDL_CONTROLLER_BUTTON_B);
         p.Press(SDL_CONTROLLER_BUTTON_START);
       },
       A | B | Start},
      {"D-pad left with the stick right",
       [](VirtualPad& p) {
         // Opposite directions do not cancel out: the D-pad's 0x40 and the stick's 0x80 are both
         // kept, giving 0xC0.
         p.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
         p.Lean(SDL_CONTROLLER_AXIS_LEFTX, 32767);
       },
       Left | Right},
      {"everything let go", [](VirtualPad&) {}, 0},
  };
  VirtualPad pad;
  // Sized before the steps are made, because each of them keeps a reference to its element and
  // growing the vector would move them.
  std::vector<Pads> seen(cases.size());
  std::vector<FrameScript::Step> steps;
  // All cases share one play: 23 cases of four steps make 92 frames.
  for (size_t i = 0; i < cases.size(); ++i) {
    steps = steps + ActThenSee(
                        [&pad, &cases, i] {
                          // Starts each case from rest, so nothing carries over from the one
                          // before. The last case holds nothing and so checks the letting go
                          // itself.
                          pad.ReleaseAll();
                          cases[i].Hold(pad);
                        },
                        seen[i]);
  }
  Play(steps);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Pad 2 must read 0 throughout, as the only gamepad belongs to pad 1.
    EXPECT_EQ(seen[i], (Pads{cases[i].Pad1, 0})) << cases[i].What;
  }
  EXPECT_EQ(input::PadState[0], 0);
  EXPECT_EQ(input::PadState[1], 0);
}

TEST_F(Gamepads, AButtonAndItsKeyArePressedTogetherWhenEitherIsDown) {
  VirtualPad pad;
  Pads button, both, keyLeft, none, mixed;
  // One source changes at a time while the other stays as it was. A must therefore survive the
  // button's release while N is still down, and go only when N is released too.
  Play(ActThenSee([&] { pad.Press(SDL_CONTROLLER_BUTTON_A); }, button) +
       ActThenSee([] { Press(Qt::Key_N); }, both) +  // N: A
       ActThenSee([&] { pad.Release(SDL_CONTROLLER_BUTTON_A); }, keyLeft) +
       ActThenSee([] { Release(Qt::Key_N); }, none) + ActThenSee(
                                                           [&] {
                                                             // Keys and gamepad each add two different bits: 0x02
                                                             // and 0x40 from the keys, 0x80 and 0x01 from the
                                                             // gamepad, 0xC3 together.
                                                             Press(Qt::Key_M);  // M: B
                                                             Press(Qt::Key_Left);
                                                             pad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
                                                             pad.Press(SDL_CONTROLLER_BUTTON_A);
                                                           },
                                                           mixed) +
       std::vector<FrameScript::Step>{[&] {
         // A key counts as down until its release event arrives, so a closing step lets go while
         // the emulation still runs.
         Release(Qt::Key_M);
         Release(Qt::Key_Left);
         pad.ReleaseAll();
       }});
  EXPECT_EQ(button, (Pads{A, 0}));
  EXPECT_EQ(both, (Pads{A, 0}));
  EXPECT_EQ(keyLeft, (Pads{A, 0}));
  EXPECT_EQ(none, (Pads{0, 0}));
  EXPECT_EQ(mixed, (Pads{A | B | Left | Right, 0}));
}

TEST_F(Gamepads, ASecondGamepadDrivesPadTwoAndTheKeysOnlyPadOne) {
  // Declaration order is attach order, and the first attached gamepad gets pad 1.
  VirtualPad first, second;  // both there when the program starts
  Pads apart, keys;
  Play(ActThenSee(
           [&] {
             first.Press(SDL_CONTROLLER_BUTTON_A);
             second.Press(SDL_CONTROLLER_BUTTON_START);
             second.Lean(SDL_CONTROLLER_AXIS_LEFTX, 32767);
           },
           apart) +
       ActThenSee(
           [&] {
             // Both gamepads are let go first, so that whatever is read next can come only from
             // the key.
             first.ReleaseAll();
             second.ReleaseAll();
             Press(Qt::Key_Return);  // Enter: Start of pad 1
           },
           keys) +
       std::vector<FrameScript::Step>{[] { Release(Qt::Key_Return); }});
  EXPECT_EQ(apart, (Pads{A, Start | Right}));
  EXPECT_EQ(keys, (Pads{Start, 0}));
}

TEST_F(Gamepads, GamepadsPluggedInAndOutWhileThePlayRuns) {
  // Held by pointer so that each gamepad is attached inside a step, with the emulation already
  // running, and not at the start of the test.
  std::unique_ptr<VirtualPad> first, second, third;
  Pads before, firstIn, secondIn, thirdWaits, firstOut, thirdIn, secondOut, keysAfter;
  Play(ActThenSee([] {}, before) + ActThenSee(
                                       [&] {
                                         // Attached and pressed in the same step, so the new
                                         // gamepad must be both found and read within these four
                                         // frames.
                                         first = std::make_unique<VirtualPad>();
                                         first->Press(SDL_CONTROLLER_BUTTON_B);
                                       },
                                       firstIn) +
       ActThenSee(
           [&] {
             second = std::make_unique<VirtualPad>();
             second->Press(SDL_CONTROLLER_BUTTON_START);
           },
           secondIn) +
       // A third gamepad finds both pads taken: it waits.
       ActThenSee(
           [&] {
             third = std::make_unique<VirtualPad>();
             // Held while waiting and not pressed again later: once the third gamepad takes pad 1,
             // Up shows there without a new press.
             third->Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
           },
           thirdWaits) +
       // Pulled out with B held: pad 1 lets go of it, and the waiting gamepad takes pad 1.
       ActThenSee([&] { first->Unplug(); }, firstOut) +
       ActThenSee([&] { third->Press(SDL_CONTROLLER_BUTTON_A); }, thirdIn) +
       ActThenSee([&] { second->Unplug(); }, secondOut) + ActThenSee(
                                                               [&] {
                                                                 // Pulled out with Up and A held. Only the key's
                                                                 // Down, 0x20, may remain on pad 1.
                                                                 third->Unplug();
                                                                 Press(Qt::Key_Down);
                                                               },
                                                               keysAfter) +
       std::vector<FrameScript::Step>{[] { Release(Qt::Key_Down); }});
  EXPECT_EQ(before, (Pads{0, 0}));
  EXPECT_EQ(firstIn, (Pads{B, 0}));
  EXPECT_EQ(secondIn, (Pads{B, Start}));
  EXPECT_EQ(thirdWaits, (Pads{B, Start}));
  // The second gamepad keeps pad 2 and does not move up when pad 1 falls free.
  EXPECT_EQ(firstOut, (Pads{Up, Start}));
  EXPECT_EQ(thirdIn, (Pads{Up | A, Start}));
  // With no gamepad waiting, pad 2 falls to 0, and the third stays on pad 1.
  EXPECT_EQ(secondOut, (Pads{Up | A, 0}));
  EXPECT_EQ(keysAfter, (Pads{Down, 0}));
}

// The keyboard alone, played once with the gamepads read and no gamepad
// plugged in, and once as the program reads pads without them.
TEST_F(Gamepads, WithoutAGamepadThePadsAreTheKeyboardsAsBefore) {
  auto play = [this] {
    std::vector<Pads> seen(4);
    // The two presses overlap, so pad 1 passes through 0x80, 0x81, 0x01 and 0.
    Play(ActThenSee([] { Press(Qt::Key_Right); }, seen[0]) +
         ActThenSee([] { Press(Qt::Key_N); }, seen[1]) + ActThenSee([] { Release(Qt::Key_Right); }, seen[2]) +
         ActThenSee([] { Release(Qt::Key_N); }, seen[3]));
    return seen;
  };
  const std::vector<Pads> expected = {{Right, 0}, {Right | A, 0}, {A, 0}, {0, 0}};
  EXPECT_EQ(play(), expected);
  // Source itself lives on until TearDown, which makes this same call again.
  platform::SetGamepads(nullptr);
  EXPECT_EQ(play(), expected);
  // Without gamepads the poll leaves pad 2 alone.
  input::PadState[1] = 0x5A;
  // Pad 2 was given a nonzero value, so a poll that cleared it would be noticed.
  input::PollJoypads();
  EXPECT_EQ(input::PadState[1], 0x5A);
}

// Ctrl+C and termination still end the program: SDL installs no handler
// of its own for them.
TEST(GamepadSignals, SdlLeavesInterruptAndTerminationAlone) {
  // The word struct is needed because the function sigaction hides the type of the same name.
  struct sigaction before[2], after[2];
  const int numbers[2] = {SIGINT, SIGTERM};
  // A null new action only reads the current one and changes nothing.
  for (int i = 0; i < 2; ++i) sigaction(numbers[i], nullptr, &before[i]);
  {
    platform::SdlGamepads source;
    // On failure this leaves the test, so the comparison at the end never sees an unfilled after.
    ASSERT_TRUE(source.Started()) << SDL_GetError();
    source.ProcessEvents();
    // Read while source is still alive: handlers put back on its destruction would otherwise hide
    // a change.
    for (int i = 0; i < 2; ++i) sigaction(numbers[i], nullptr, &after[i]);
  }
  for (int i = 0; i < 2; ++i) EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << strsignal(numbers[i]);
}

}  // namespace
}  // namespace gui
