// The notes of a game while the emulation stops and goes on, on the real
// widgets with a MIDI recorder: pausing, every dialog and message box,
// "Free Rom" and a file the loader rejects. square_a440.nes sounds A from
// its start and changes it at its frames 90-180, so a stop at frame 10
// falls in the middle of the note.
#include <QMessageBox>
#include <fstream>

#include "gui_harness.h"
#include "nes/rom.h"
#include "snd/midi_voices.h"

namespace gui {
namespace {

using Messages = std::vector<uint32_t>;

constexpr uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2) { return status | data1 << 8 | data2 << 16; }

using gui::operator+;  // frame steps, beside the messages' own below
Messages operator+(Messages a, const Messages& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the cartridge's start sends: the device's four program changes, then
// A at level 224 (volume 112, bend 8178, note 69).
const Messages Programs = {Msg(0xC0, 80, 0), Msg(0xC1, 80, 0), Msg(0xC2, 80, 0), Msg(0xC3, 80, 0)};
const Messages SoundA = {Msg(0xB0, 7, 112), Msg(0xE0, 0x72, 0x3F), Msg(0x90, 69, 127)};
const Messages EndA = {Msg(0x80, 69, 127)};
// Its changes at frames 90-180: level 96, 442 Hz, 880 Hz, silence.
const Messages Later = {Msg(0xB0, 7, 48),       Msg(0xE0, 0x1A, 0x40), Msg(0x80, 69, 127),
                        Msg(0xE0, 0x7F, 0x3F), Msg(0x90, 81, 127),    Msg(0x80, 81, 127)};

// While the emulation stands still at frame 10 only the note off has come
// since the start; when it goes on, A sounds again as it was, and then the
// game's own messages follow as they would have without the stop.
const Messages StandingStill = Programs + SoundA + EndA;
const Messages Uninterrupted = Programs + SoundA + Later;
const Messages StoppedAndResumed = Programs + SoundA + EndA + SoundA + Later;

class Sound : public ::testing::Test {
 protected:
  TempHome Home;
  platform::MidiRecorder Recorder;
  std::string A440;

  void SetUp() override {
    StartProgram();
    platform::SetMidiSink(&Recorder);
    A440 = Home.CopyCartridge("square_a440.nes", "a440.nes");
  }
  void TearDown() override {
    snd::SoundClose();
    platform::SetMidiSink(nullptr);
  }

  void Open(std::vector<FrameScript::Step> steps) {
    FrameScript script(std::move(steps));
    OpenThroughMenu(A440, script);
    ASSERT_TRUE(script.Finished());
  }
  // Resumes a paused emulation with "Pause" and lets it run the frames.
  void ResumeFor(int frames) {
    FrameScript script(Frames(frames));
    Action(front::CmdPause)->trigger();
    Idle();
    ASSERT_TRUE(script.Finished());
  }
  FrameScript::Step PauseStep() {
    return [] { Action(front::CmdPause)->trigger(); };
  }
};

TEST_F(Sound, AnUninterruptedGameSendsItsOwnMessagesOnly) {
  Open(Frames(210));
  EXPECT_EQ(Recorder.Messages, Uninterrupted);
  EXPECT_EQ(Recorder.Resets, 1);
}

// One way of making the emulation stand still: a command, and what closes
// the window it opens (nothing for "Pause"), noting the messages sent while
// the window is open.
struct StopCase {
  std::string Name;
  bool FromPause;      // the command comes while the emulation is paused
  int Command;
  bool LeavesPaused;   // the emulation does not go on by itself afterwards
  std::function<void(const platform::MidiRecorder&, Messages&)> CloseWindow;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

void ClickDialogButton(const platform::MidiRecorder& recorder, Messages& whileOpen) {
  WhenShown<QDialog>([&](QDialog* dialog) {
    whileOpen = recorder.Messages;
    dialog->findChild<QPushButton*>()->click();
  });
}

void ClickBoxOk(const platform::MidiRecorder& recorder, Messages& whileOpen) {
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    whileOpen = recorder.Messages;
    box->button(QMessageBox::Ok)->click();
  });
}

void CancelFileDialog(const platform::MidiRecorder& recorder, Messages& whileOpen) {
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    whileOpen = recorder.Messages;
    dialog->reject();
  });
}

class Stops : public Sound, public ::testing::WithParamInterface<StopCase> {};

TEST_P(Stops, TheNoteEndsWhileStandingStillAndSoundsAgainAfter) {
  const StopCase& c = GetParam();
  Messages whileOpen = {1};  // stays so when no window opens
  auto act = [&] {
    if (c.CloseWindow) c.CloseWindow(Recorder, whileOpen);
    Action(c.Command)->trigger();
  };
  if (!c.FromPause) {
    Open(Frames(10) + std::vector<FrameScript::Step>{act} + (c.LeavesPaused ? Frames(0) : Frames(200)));
  } else {
    Open(Frames(10) + std::vector<FrameScript::Step>{PauseStep()});
    ASSERT_EQ(Recorder.Messages, StandingStill);
    FrameScript script(c.LeavesPaused ? Frames(0) : Frames(200));
    act();
    Idle();
    ASSERT_TRUE(script.Finished());
  }
  if (c.CloseWindow) {
    EXPECT_EQ(whileOpen, StandingStill) << "while the window was open";
  }
  if (c.LeavesPaused) {
    ASSERT_EQ(nes::Running, 0);
    EXPECT_EQ(Recorder.Messages, StandingStill) << "paused";
    ResumeFor(200);
  }
  EXPECT_EQ(Recorder.Messages, StoppedAndResumed);
  EXPECT_EQ(Recorder.Resets, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Front, Stops,
    testing::Values(StopCase{"Pause", false, front::CmdPause, true, nullptr},
                    StopCase{"RomInfo", false, front::CmdRomInfo, false, ClickDialogButton},
                    StopCase{"About", false, front::CmdAbout, false, ClickDialogButton},
                    StopCase{"Preferences", false, front::CmdPreferences, false, ClickBoxOk},
                    StopCase{"LoadRomCancelled", false, front::CmdLoadRom, false, CancelFileDialog},
                    // On a paused emulation: closing About resumes it; the
                    // others leave it paused, and the note silent.
                    StopCase{"AboutWhilePaused", true, front::CmdAbout, false, ClickDialogButton},
                    StopCase{"PreferencesWhilePaused", true, front::CmdPreferences, true, ClickBoxOk},
                    StopCase{"LoadRomCancelledWhilePaused", true, front::CmdLoadRom, true, CancelFileDialog}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

// A failed file operation's "Error" box holds the emulation still like any
// other message box. The state file cannot replace a folder of its name.
TEST_F(Sound, AnErrorBoxWhileRunning) {
  fs::create_directories(fs::path(A440).parent_path() / "a440.st");
  Messages whileOpen;
  std::string title;
  Open(Frames(10) + std::vector<FrameScript::Step>{[&] {
         WhenShown<QMessageBox>([&](QMessageBox* box) {
           whileOpen = Recorder.Messages;
           title = box->windowTitle().toStdString();
           box->button(QMessageBox::Ok)->click();
         });
         Action(front::CmdSave)->trigger();
       }} +
       Frames(200));
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(whileOpen, StandingStill);
  EXPECT_EQ(Recorder.Messages, StoppedAndResumed);
}

// After "Free Rom" and after a file the loader rejects nothing is left to
// go on with: the note ends for good, and the next cartridge starts without
// any note of the old one.
class Ends : public Sound {
 protected:
  void ExpectSilentUntilTheNextCartridge() {
    EXPECT_FALSE(nes::CartridgeLoaded());
    EXPECT_EQ(nes::Running, 0);
    Idle();
    EXPECT_EQ(Recorder.Messages, StandingStill);
    Recorder.Messages.clear();
    Open(Frames(5));
    EXPECT_EQ(Recorder.Messages, Programs + SoundA);
  }
};

TEST_F(Ends, FreeRomWhileRunning) {
  Open(Frames(10) + std::vector<FrameScript::Step>{[] { Action(front::CmdFreeRom)->trigger(); }});
  ExpectSilentUntilTheNextCartridge();
}

TEST_F(Ends, FreeRomWhilePaused) {
  Open(Frames(10) + std::vector<FrameScript::Step>{PauseStep()});
  ASSERT_EQ(Recorder.Messages, StandingStill);
  Action(front::CmdFreeRom)->trigger();
  Idle();
  ExpectSilentUntilTheNextCartridge();
}

TEST_F(Ends, AFileTheLoaderRejects) {
  const std::string junk = (Home.Root / "roms" / "junk.nes").string();
  std::ofstream(junk) << "not a cartridge";
  Messages whileBox;
  std::string boxText;
  Open(Frames(10) + std::vector<FrameScript::Step>{[&] {
         WhenShown<QFileDialog>([&](QFileDialog* dialog) {
           WhenShown<QMessageBox>([&](QMessageBox* box) {
             whileBox = Recorder.Messages;
             boxText = box->text().toStdString();
             box->button(QMessageBox::Ok)->click();
           });
           ChooseFile(dialog, junk);
           static_cast<QDialog*>(dialog)->accept();
         });
         Action(front::CmdLoadRom)->trigger();
       }});
  EXPECT_EQ(boxText, "Unknown file format");
  EXPECT_EQ(whileBox, StandingStill);
  ExpectSilentUntilTheNextCartridge();
}

}  // namespace
}  // namespace gui
