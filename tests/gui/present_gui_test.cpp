// Presenting frames into the main window: each present's picture reaches
// the window, whatever part of it changed, whether the colour table
// changed, and however quickly presents follow each other; the debug lines
// show the latest text however often they are written.
#include <QElapsedTimer>
#include <QPaintEvent>

#include "gui_harness.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/state.h"

namespace gui {
namespace {

class Present : public ::testing::Test {
 protected:
  TempHome Home;
  platform::FastDib* Dib = nullptr;
  void SetUp() override {
    StartProgram();
    Dib = nes_ppu::FrameBuffer;
    Idle();
  }

  void Fill(uint8_t (*pixel)(int x, int y)) {
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) Dib->Line(y)[x] = pixel(x, y);
    }
  }
  void SetColours(int shift) {
    for (int i = 0; i < 256; ++i) {
      Dib->Colors()[i] = platform::RgbQuad{uint8_t(i + shift), uint8_t(255 - i), uint8_t(i / 2 + shift), 0};
    }
  }
  // The colour the client area shows at p, as painted from the window's picture.
  QRgb Shown(QPoint p) { return MainClient()->grab().toImage().pixel(p); }
  QRgb Expected(QPoint p) {
    const platform::RgbQuad& c = Dib->Colors()[Dib->Line(p.y())[p.x()]];
    return qRgb(c.Red, c.Green, c.Blue);
  }
  void ExpectShowsFrameBuffer(const char* what) {
    QImage shown = MainClient()->grab().toImage();
    int w = std::min(shown.width(), 320), h = std::min(shown.height(), 240);
    int wrong = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) wrong += shown.pixel(x, y) != Expected(QPoint(x, y));
    }
    EXPECT_EQ(wrong, 0) << what;
  }
};

TEST_F(Present, EveryPresentShowsTheWholeFrameWhateverChanged) {
  SetColours(0);
  Fill([](int x, int y) { return static_cast<uint8_t>((x / 8 + y) & 0x3F); });
  nes_ppu::PresentFrame();
  Idle();
  ExpectShowsFrameBuffer("first frame");

  struct Change {
    const char* What;
    QRect Area;  // of the frame buffer
  };
  const Change changes[] = {
      {"one pixel in the middle", QRect(101, 77, 1, 1)},
      {"one pixel at the left edge", QRect(0, 13, 1, 1)},
      {"the last visible column of a line", QRect(255, 200, 1, 1)},
      {"a sprite-sized block across an 8-pixel boundary", QRect(45, 120, 8, 16)},
      {"the bottom line", QRect(0, 239, 320, 1)},
      {"two far apart spots on one line", QRect(3, 50, 1, 1)},
  };
  int round = 1;
  for (const Change& c : changes) {
    for (int y = c.Area.top(); y <= c.Area.bottom(); ++y) {
      for (int x = c.Area.left(); x <= c.Area.right(); ++x) Dib->Line(y)[x] = static_cast<uint8_t>(0x40 + round);
    }
    if (std::string(c.What).rfind("two", 0) == 0) Dib->Line(50)[250] = static_cast<uint8_t>(0x80 + round);
    ++round;
    nes_ppu::PresentFrame();
    Idle();
    ExpectShowsFrameBuffer(c.What);
  }

  // Presenting the same picture again changes nothing.
  nes_ppu::PresentFrame();
  Idle();
  ExpectShowsFrameBuffer("same frame again");
}

TEST_F(Present, AColourTableChangeAloneRepaintsEveryPixel) {
  SetColours(0);
  Fill([](int x, int y) { return static_cast<uint8_t>((x + 3 * y) & 0xFF); });
  nes_ppu::PresentFrame();
  Idle();
  ExpectShowsFrameBuffer("before");
  QPoint p(30, 40);
  QRgb before = Shown(p);
  SetColours(7);  // the pixels stay, the colours change
  nes_ppu::PresentFrame();
  Idle();
  EXPECT_NE(Shown(p), before);
  ExpectShowsFrameBuffer("after the colour table changed");
  // The table of the frame-buffer itself, as the colour keys set it.
  nes_ppu::SetPalette(2);
  nes_ppu::PresentFrame();
  Idle();
  ExpectShowsFrameBuffer("after SetPalette(2)");
}

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

TEST_F(Present, PresentsInQuickSuccessionStillReachTheWindow) {
  SetColours(0);
  PaintCounter counter;
  MainClient()->installEventFilter(&counter);
  Fill([](int, int) { return uint8_t(1); });
  nes_ppu::PresentFrame();
  // A burst of presents, far faster than a screen shows them; the last one
  // is what the window must show once the toolkit has had its turn.
  int paintsBeforeLast = 0;
  for (int n = 2; n <= 20; ++n) {
    Fill([](int x, int y) { return static_cast<uint8_t>((x ^ y) & 0x3F); });
    Dib->Line(n)[n] = static_cast<uint8_t>(0x40 + n);
    paintsBeforeLast = counter.Paints;
    nes_ppu::PresentFrame();
    QCoreApplication::processEvents();
  }
  // Within a short while the last picture is painted without any further
  // present (at once when the machine was slow enough, else when the
  // repaint interval has passed).
  QElapsedTimer waited;
  waited.start();
  while (counter.Paints == paintsBeforeLast && waited.elapsed() < 2000) QCoreApplication::processEvents();
  EXPECT_GT(counter.Paints, paintsBeforeLast) << "the last present was never painted";
  MainClient()->removeEventFilter(&counter);
  ExpectShowsFrameBuffer("after the burst");
}

TEST_F(Present, DebugLinesShowTheLatestTextHoweverOftenWritten) {
  auto* line3 = qobject_cast<QLabel*>(platform::QtBackend::Widget(front::DebugLines[2]));
  auto* line6 = qobject_cast<QLabel*>(platform::QtBackend::Widget(front::DebugLines[5]));
  ASSERT_TRUE(line3 && line6);
  const char* texts[] = {"a", "a", "b", "a", "", "mmc1 init", "mmc1 init"};
  for (const char* text : texts) {
    front::ShowDebugLine(text, 3);
    EXPECT_EQ(line3->text().toStdString(), std::string("MMC debug    : ") + text);
    EXPECT_EQ(front::DebugLineText(3), std::string("MMC debug    : ") + text);
  }
  // The frame-rate line, written every frame, keeps its font and its text.
  for (int i = 0; i < 50; ++i) front::CountFrame();
  EXPECT_EQ(line6->text().toStdString(), front::DebugLineText(6));
  EXPECT_EQ(line6->text().toStdString().rfind("Fps          : ", 0), 0u);
  EXPECT_EQ(line6->font().pixelSize(), 11);
  EXPECT_EQ(line3->font().pixelSize(), 11);
}

}  // namespace
}  // namespace gui
