// The "Info" and "About" dialogs on the real widgets: laid out in dialog
// units of the font they are drawn with, so that every text shows whole,
// the longest ones the cartridge header can give included.
#include <QFontMetrics>
#include <QGroupBox>

#include "gui_harness.h"
#include "nes/rom.h"

namespace gui {
namespace {

// A dialog's base units as the dialog font measures them: the average
// width of the 52 letters, rounded, and the font's height.
struct Base {
  int X, Y;
};
Base MeasuredBase(const QFont& font) {
  QFontMetrics metrics(font);
  return {(metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52,
          metrics.height()};
}

QRect InPixels(const Base& base, int x, int y, int width, int height) {
  return QRect(x * base.X / 4, y * base.Y / 8, width * base.X / 4, height * base.Y / 8);
}

struct Seen {
  std::vector<std::string> Texts;
  std::vector<std::string> Cut;  // what does not show whole, and why
  bool LayoutInUnits = false;
};

// Every static text's room against what its text needs in the label's own
// font; and the dialog and its controls where the template puts them, in
// units of that font.
Seen Look(QDialog* dialog, const platform::DialogTemplate& t) {
  Seen seen;
  std::vector<QLabel*> labels;
  for (QObject* child : dialog->children()) {
    if (auto* label = qobject_cast<QLabel*>(child)) labels.push_back(label);
  }
  if (labels.empty()) {
    seen.Cut.push_back("no static texts");
    return seen;
  }
  for (QLabel* label : labels) {
    const QString text = label->text();
    seen.Texts.push_back(text.toStdString());
    const QFontMetrics metrics(label->font());
    QSize needed;
    if (label->wordWrap()) {
      needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap | label->alignment(), text).size();
    } else {
      needed = QSize(metrics.horizontalAdvance(text), metrics.height());
    }
    std::ostringstream why;
    if (needed.width() > label->width()) why << " " << needed.width() << " px wide in " << label->width() << " px";
    if (needed.height() > label->height()) why << " " << needed.height() << " px high in " << label->height() << " px";
    if (!dialog->rect().contains(label->geometry())) why << " outside the dialog";
    if (!why.str().empty()) {
      std::ostringstream cut;
      cut << '"' << text.toStdString() << "\":" << why.str();
      seen.Cut.push_back(cut.str());
    }
  }

  const Base base = MeasuredBase(labels.front()->font());
  bool inUnits = dialog->size() == InPixels(base, 0, 0, t.Width, t.Height).size();
  for (const platform::DialogControl& c : t.Controls) {
    QWidget* control = platform::QtBackend::Widget(platform::GetDlgItem(platform::QtBackend::WindowOf(dialog), c.Id));
    inUnits = inUnits && control && control->geometry() == InPixels(base, c.X, c.Y, c.Width, c.Height);
  }
  seen.LayoutInUnits = inUnits;
  return seen;
}

// Looks at the next dialog that opens, then closes it with its button.
void LookWhenShown(const platform::DialogTemplate& t, Seen& seen) {
  WhenShown<QDialog>([&t, &seen](QDialog* dialog) {
    seen = Look(dialog, t);
    dialog->findChild<QPushButton*>()->click();
  });
}

class DialogTexts : public ::testing::Test {
 protected:
  TempHome Home;
  void SetUp() override { StartProgram(); }
};

TEST_F(DialogTexts, RomInfoShowsEveryTextWhole) {
  struct Case {
    const char* Cartridge;
    std::vector<std::string> Texts;
  };
  const Case cases[] = {
      {"info_example.nes",
       {"Rom Size :32 Kb", "VRom Size :8 Kb", "Not using any memory mapper", "Battery : No", "Trainer : No",
        "Mirroring : Yes", "Four Screen : No"}},
      {"info_longest.nes",
       {"Rom Size :4080 Kb", "VRom Size :2040 Kb", "Using memory mapper 34", "Battery : Yes", "Trainer : Yes",
        "Mirroring : Yes", "FourScreen : Yes"}},
  };
  for (const Case& c : cases) {
    Seen seen;
    FrameScript script({[&seen] {
                          LookWhenShown(front::InfoDialogTemplate(), seen);
                          Action(front::CmdRomInfo)->trigger();
                        },
                        [] {}});
    OpenThroughMenu(Home.CopyCartridge(c.Cartridge, c.Cartridge), script);
    ASSERT_TRUE(script.Finished()) << c.Cartridge;
    EXPECT_EQ(seen.Texts, c.Texts) << c.Cartridge;
    EXPECT_EQ(seen.Cut, std::vector<std::string>{}) << c.Cartridge;
    EXPECT_TRUE(seen.LayoutInUnits) << c.Cartridge;
  }
}

// "Rom info" opens only while a cartridge runs; the dialog itself, opened on
// a cartridge whose mapper does not start, has the three-digit mapper text.
TEST_F(DialogTexts, TheInfoDialogOfAThreeDigitMapperShowsItWhole) {
  FrameScript none({});
  OpenThroughMenu(Home.CopyCartridge("info_mapper255.nes", "info_mapper255.nes"), none);
  ASSERT_TRUE(nes::CartridgeLoaded());
  ASSERT_FALSE(nes::CartridgeReady());
  Seen seen;
  LookWhenShown(front::InfoDialogTemplate(), seen);
  platform::DialogBox(front::InfoDialogTemplate(), front::MainWindow, front::InfoDialogProc);
  EXPECT_EQ(seen.Texts, (std::vector<std::string>{"Rom Size :4080 Kb", "VRom Size :2040 Kb", "Using memory mapper 255",
                                                  "Battery : Yes", "Trainer : Yes", "Mirroring : Yes",
                                                  "FourScreen : Yes"}));
  EXPECT_EQ(seen.Cut, std::vector<std::string>{});
  EXPECT_TRUE(seen.LayoutInUnits);
}

TEST_F(DialogTexts, AboutShowsEveryTextWhole) {
  Seen seen;
  LookWhenShown(front::AboutDialogTemplate(), seen);
  Action(front::CmdAbout)->trigger();
  Idle();
  ASSERT_EQ(seen.Texts.size(), 3u);
  EXPECT_EQ(seen.Texts[2], "Contact: the Farsk developers");
  EXPECT_EQ(seen.Cut, std::vector<std::string>{});
  EXPECT_TRUE(seen.LayoutInUnits);
}

}  // namespace
}  // namespace gui
