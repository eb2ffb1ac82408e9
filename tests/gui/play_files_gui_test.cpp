// Play mode's files on the real widgets: a file dropped on the window, the
// list of an archive's cartridges, File > "Recent", and F5's PNG read back
// by Qt's own decoder. The plain program's window takes no drops and has no
// "Recent".
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "../fixtures/archive_maker.h"
#include "../temp_folder.h"
#include "gui_harness.h"
#include "main/recent.h"
#include "nes/cartridge.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/state.h"

namespace gui {
namespace {

// Runs the whole program in a temporary home and checks, through real widgets and the emulator's
// globals, what a user's drop, menu choice or key leads to. Each test calls Start first, which
// picks the mode. It then sets up the FrameScript steps and dialog handlers before the drop or
// menu action that needs them, and calls Idle so the program can work through it. Results are read
// afterwards from the nes globals, the menus or the written file. Those globals outlive a test, so
// the fixture resets them at the end.
class PlayFilesGui : public ::testing::Test {
 protected:
  TempHome Home;
  // The mode is set before StartProgram because the window is built for it: only in play mode does
  // it accept drops and have "Recent".
  void Start(bool playMode) {
    front::PlayMode = playMode;
    StartProgram();
    // What these tests look at does not depend on the pace.
    nes_ppu::RealTime = false;
    Idle();
  }
  // Runs after a failed ASSERT too, so a cartridge may or may not be loaded here. Emulation is
  // marked stopped before the cartridge is freed.
  void TearDown() override {
    nes::Running = 0;
    if (nes::CartridgeLoaded()) nes::FreeCartridge();
  }
  // The local files, dragged onto the main window and dropped; whether the
  // window took the drag.
  bool Drop(const std::vector<std::string>& paths) {
    // The events keep only a pointer to this data, so it has to outlive both of them. sendEvent
    // delivers synchronously, which makes a local enough.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    const QPoint at(40, 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainWidget(), &enter);
    // A drag event starts out ignored, so this is true only if a handler accepted it. The drop is
    // sent even after a refusal, which lets the plain window's test show that the drop itself does
    // nothing either.
    const bool taken = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(MainWidget(), &drop);
    return taken;
  }
  QMenu* FileMenu() {
    auto* bar = MainWidget()->findChild<QMenuBar*>();
    // Without a menu bar the loop runs over an empty list, and the result is null, as it is when
    // no menu has this caption.
    for (QAction* action : bar ? bar->actions() : QList<QAction*>{}) {
      if (action->menu() && action->text() == "File") return action->menu();
    }
    return nullptr;
  }
  // Finds "Recent" only if it has a submenu; a plain entry of that name gives null. Tests look it
  // up again after opening a file, since that changes the menu.
  QMenu* RecentMenu() {
    QMenu* file = FileMenu();
    for (QAction* action : file ? file->actions() : QList<QAction*>{}) {
      if (action->menu() && action->text() == "Recent") return action->menu();
    }
    return nullptr;
  }
};

TEST_F(PlayFilesGui, AFileDroppedOnThePlayWindowRuns) {
  Start(true);
  EXPECT_TRUE(MainWidget()->acceptDrops());
  const std::string path = Home.CopyCartridge("frontend.nes", "Dropped.nes");
  FrameScript script(Frames(3));
  EXPECT_TRUE(Drop({path}));
  Idle();
  ASSERT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::RomFileName, "Dropped.nes");
  EXPECT_TRUE(script.Finished());
  // A drag of no local file is not taken.
  EXPECT_FALSE(Drop({}));
}

TEST_F(PlayFilesGui, ThePlainWindowTakesNoDrop) {
  Start(false);
  EXPECT_FALSE(MainWidget()->acceptDrops());
  // Qt offers a drag to the child under the pointer first, so a child that accepted drops would
  // matter even though the main window does not.
  for (QWidget* child : MainWidget()->findChildren<QWidget*>()) EXPECT_FALSE(child->acceptDrops());
  const std::string path = Home.CopyCartridge("frontend.nes", "Dropped.nes");
  FrameScript script(Frames(3));
  EXPECT_FALSE(Drop({path}));
  Idle();
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_EQ(RecentMenu(), nullptr);
  // Catches a "Recent" entry without a submenu, which RecentMenu would pass over.
  for (QAction* action : FileMenu()->actions()) EXPECT_NE(action->text(), "Recent");
}

// Load Rom of an archive of two cartridges: the list shows both, the first
// chosen at the start; the second is taken.
TEST_F(PlayFilesGui, TheListOfAnArchivesCartridgesChoosesOne) {
  Start(true);
  const std::string frontend = Home.CopyCartridge("frontend.nes", "a.nes");
  const std::string battery = Home.CopyCartridge("battery.nes", "b.nes");
  const std::string archive = (Home.Root / "roms/Two.zip").string();
  farsk_test::WriteBytes(archive, farsk_test::MakeArchive(farsk_test::ArchiveKind::Zip,
                                                          {{"First.nes", farsk_test::ReadBytes(frontend)},
                                                           {"Second.nes", farsk_test::ReadBytes(battery)}}));
  std::vector<std::string> shown;
  std::string title;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    EXPECT_EQ(dialog->nameFilters().join(";").toStdString(), "Cartridges (*.nes *.zip *.7z *.gz *.xz)");
    ChooseFile(dialog, archive);
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    // A QFileDialog is a QDialog too, so the wait for the list begins only after the file dialog
    // is accepted; begun earlier, it could match that one.
    WhenShown<QDialog>([&](QDialog* list) {
      auto* choices = list->findChild<QListWidget*>("choices");
      ASSERT_NE(choices, nullptr);
      title = list->windowTitle().toStdString();
      for (int i = 0; i < choices->count(); ++i) shown.push_back(choices->item(i)->text().toStdString());
      EXPECT_EQ(choices->currentRow(), 0);
      choices->setCurrentRow(1);
      list->accept();
    });
  });
  FrameScript script(Frames(3));
  Action(front::CmdLoadRom)->trigger();
  Idle();
  EXPECT_EQ(title, "Choose a cartridge");
  EXPECT_EQ(shown, (std::vector<std::string>{"First.nes", "Second.nes"}));
  ASSERT_TRUE(nes::CartridgeReady());
  // The name is that of the entry inside the archive, neither "Two.zip" nor the "b.nes" it was
  // made from.
  EXPECT_EQ(nes::RomFileName, "Second.nes");
  // The battery flag comes from the header of battery.nes, so the contents are the second entry's
  // as well as the name.
  EXPECT_TRUE(nes::RomControl1 & nes::HeaderBattery);
}

// The list's own buttons and keys: Cancel and Escape open nothing, OK
// opens the cartridge chosen.
TEST_F(PlayFilesGui, TheListsCancelAndEscapeOpenNothingAndItsOkOpensTheChoice) {
  Start(true);
  const std::string frontend = Home.CopyCartridge("frontend.nes", "a.nes");
  const std::string battery = Home.CopyCartridge("battery.nes", "b.nes");
  const std::string archive = (Home.Root / "roms/Two.zip").string();
  farsk_test::WriteBytes(archive, farsk_test::MakeArchive(farsk_test::ArchiveKind::Zip,
                                                          {{"First.nes", farsk_test::ReadBytes(frontend)},
                                                           {"Second.nes", farsk_test::ReadBytes(battery)}}));
  enum class Answer { CancelButton, Escape, OkButton };
  // OK comes last because it leaves a cartridge loaded, while the other two rounds expect none.
  const std::pair<Answer, const char*> answers[] = {
      {Answer::CancelButton, "Cancel"}, {Answer::Escape, "Escape"}, {Answer::OkButton, "OK"}};
  for (const auto& entry : answers) {
    const Answer answer = entry.first;
    SCOPED_TRACE(entry.second);
    bool listed = false, stayed = false;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      ChooseFile(dialog, archive);
      static_cast<QDialog*>(dialog)->accept();
      WhenShown<QDialog>([&](QDialog* list) {
        auto* choices = list->findChild<QListWidget*>("choices");
        auto* buttons = list->findChild<QDialogButtonBox*>();
        ASSERT_NE(choices, nullptr);
        ASSERT_NE(buttons, nullptr);
        listed = true;
        // Row 1 differs from the row chosen at the start, so OK has to open the selection and not
        // simply the first entry.
        choices->setCurrentRow(1);
        if (answer == Answer::Escape) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QCoreApplication::sendEvent(list, &escape);
        } else {
          QPushButton* button =
              buttons->button(answer == Answer::OkButton ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
          ASSERT_NE(button, nullptr);
          button->click();
        }
        // A list that the answer did not close is closed here.
        QTimer::singleShot(1000, list, [list, &stayed] {
          // Qt drops this call if the list, its context object, is destroyed first, so getting
          // here means the list outlived its answer by a second.
          stayed = true;
          list->reject();
        });
      });
    });
    FrameScript script(Frames(3));
    Action(front::CmdLoadRom)->trigger();
    Idle();
    // Without this, a list that never appeared would pass the Cancel and Escape rounds, as nothing
    // is opened then either.
    EXPECT_TRUE(listed);
    EXPECT_FALSE(stayed) << "the list stayed open";
    if (answer == Answer::OkButton) {
      ASSERT_TRUE(nes::CartridgeReady());
      EXPECT_EQ(nes::RomFileName, "Second.nes");
    } else {
      EXPECT_FALSE(nes::CartridgeLoaded());
    }
  }
}

TEST_F(PlayFilesGui, RecentIsASubmenuOfFileThatOpensAgain) {
  Start(true);
  ASSERT_NE(RecentMenu(), nullptr);
  EXPECT_FALSE(RecentMenu()->isEnabled()) << "nothing opened yet";
  EXPECT_EQ(FileMenu()->actions().at(1)->text(), "Recent");
  const std::string path = Home.CopyCartridge("frontend.nes", "R & D.nes");
  {
    // The block ends this script before the second one is made below.
    FrameScript script(Frames(2));
    EXPECT_TRUE(Drop({path}));
    Idle();
  }
  ASSERT_NE(RecentMenu(), nullptr);
  EXPECT_TRUE(RecentMenu()->isEnabled());
  ASSERT_EQ(RecentMenu()->actions().size(), 1);
  QAction* item = RecentMenu()->actions().at(0);
  // Qt takes a single & in a caption as the mark of a shortcut letter, so the menu text doubles it
  // to show one.
  EXPECT_EQ(item->text().toStdString(), "R && D.nes");
  // Frees the cartridge so that the checks below can pass only if the menu item opens it again.
  Action(front::CmdFreeRom)->trigger();
  Idle();
  EXPECT_FALSE(nes::CartridgeLoaded());
  // A caption changed since (as "Pause" becomes "Resume") stays as it is
  // when the list changes the menu.
  platform::SetMenuItemCaption(front::MainWindow, front::CmdPause, "Resume");
  FrameScript script(Frames(2));
  item->trigger();
  Idle();
  ASSERT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::RomFileName, "R & D.nes");
  EXPECT_EQ(Action(front::CmdPause)->text().toStdString(), "Resume");
  ASSERT_NE(RecentMenu(), nullptr);
  // Opening the same file twice leaves one entry, not two.
  EXPECT_EQ(RecentMenu()->actions().size(), 1);
}

TEST_F(PlayFilesGui, F5WritesAPngThatQtReadsAsTheFrame) {
  Start(true);
  const std::string path = Home.CopyCartridge("farsk_demo.nes", "Demo.nes");
  std::string title;
  // The frame as F5 finds it: the key is handled in the same frame's pump.
  platform::FastDib frame;
  // Thirty frames pass before F5 is tapped, and the title is read one frame later, when the
  // screenshot's message is up.
  FrameScript script(Frames(30) + std::vector<FrameScript::Step>{[&] {
                                                                   Tap(Qt::Key_F5);
                                                                   frame = *nes_ppu::FrameBuffer;
                                                                 },
                                                                 [&] { title = MainWidget()->windowTitle().toStdString(); }});
  EXPECT_TRUE(Drop({path}));
  Idle();
  // The steps fill in the frame and the title, so comparing them makes sense only if all 32 ran.
  ASSERT_TRUE(script.Finished());
  const std::string png = (Home.Root / "Pictures/Farsk/Demo_1.png").string();
  EXPECT_EQ(title, "Screenshot: ~/Pictures/Farsk/Demo_1.png");
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull()) << png;
  ASSERT_EQ(image.width(), 256);
  ASSERT_EQ(image.height(), 240);
  int differ = 0;
  std::vector<bool> colours(256);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 256; ++x) {
      // The buffer holds colour indices, so each pixel goes through the colour table before it is
      // compared with the PNG's RGB value.
      const platform::RgbQuad c = frame.Colors()[frame.Line(y)[x]];
      // Mismatches are counted and checked once, as an expectation per pixel could report up to
      // 256 x 240 = 61440 failures.
      if (image.pixel(x, y) != qRgb(c.Red, c.Green, c.Blue)) ++differ;
      colours[frame.Line(y)[x]] = true;
    }
  }
  EXPECT_EQ(differ, 0);
  // A blank frame would match a blank PNG exactly; needing four colour indices in use rules that
  // out.
  EXPECT_GE(std::count(colours.begin(), colours.end(), true), 4) << "a picture of the demo";
}

}  // namespace
}  // namespace gui
