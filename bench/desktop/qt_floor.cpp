// The floor under the desktop program's first frame: the least a Qt 6
// program with a window, a menu bar and one painted picture takes from its
// launch to that paint on this machine, with none of Farsk in it. Timed as
// farsk-first-frame times the real program: from FARSK_LAUNCHED_NS
// (nanoseconds of the realtime clock, as `date +%s%N` prints them), or
// else from the start of main.
//
// Usage: farsk-qt-floor
// Prints "first frame after N ms", then ends. Needs a display.

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "launch_clock.h"

namespace {

class Picture : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QImage frame(256, 240, QImage::Format_RGB32);
    frame.fill(Qt::darkBlue);
    QPainter(this).drawImage(rect(), frame);
    std::printf("first frame after %.1f ms\n", bench::SinceLaunchMs());
    std::fflush(stdout);
    std::_Exit(0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  bench::NoteLaunch();
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu("File")->addAction("Open");
  window.setCentralWidget(new Picture);
  window.resize(512, 480);
  window.show();
  return app.exec();
}
