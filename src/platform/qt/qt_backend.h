// The desktop backend on Qt 6 Widgets. Qt's events become the program's
// messages; Qt runs only inside the program's pumps and modal loops
// (ProcessEvents, WaitEvents, ModalIdle).
#pragma once
#include <future>
#include <string>

#include "platform/window.h"

class QAction;
class QApplication;
class QSocketNotifier;
class QTimer;
class QWidget;

namespace platform {

class QtBackend : public Backend {
 public:
  // Creates the application object when there is none yet.
  QtBackend();
  ~QtBackend() override;

  void ProcessEvents() override;
  void WaitEvents() override;
  // Qt's event processing waits for the next event or a timer at the
  // deadline: repaints, keys and menus are handled while the process sleeps.
  void WaitEventsUntil(uint64_t deadline) override;
  void WindowCreated(Window& window) override;
  void WindowChanged(Window& window) override;
  void WindowDestroyed(Window& window) override;
  void Present(Window& window, const FastDib& dib, int x, int y) override;
  void MessageBox(Window* owner, const std::string& text, const std::string& caption) override;
  void ModalIdle(Window* modal) override;
  bool OpenFileDialog(Window* owner, const OpenFileOptions& options, std::string& path) override;
  // The list is a QListWidget named "choices", its first item current.
  bool ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                      const std::vector<std::string>& items, size_t& chosen) override;
  void SetForeground(Window& window) override;
  DialogBaseUnits FontBaseUnits(const Font& font) override;
  void PictureChanged(Window& window) override;
  bool AvailableArea(int& width, int& height) override;

  // The widget that stands for a window (the top-level widget, the dialog
  // or the control), and the widget its client area is drawn in.
  static QWidget* Widget(const Window* window);
  static QWidget* Client(const Window* window);
  // The menu action of a command identifier.
  static QAction* MenuAction(const Window* window, int id);
  // The window a widget stands for, or nullptr.
  static Window* WindowOf(const QWidget* widget);

  // What the pooled thread reads at the start: the machine's font list and
  // the default font (ReadFonts). A test may put work of its own in its
  // place before the first backend is made.
  static void ReadFonts();
  static void (*FontRead)();
  // Waits until the pooled font read has ended (at once when it has, or
  // when this backend started none).
  void FinishFontRead();

  // Presents so far (each converts the picture once).
  unsigned long Presents = 0;
  // Whether the X server sends a held key as repeated presses alone (no
  // release between them); false without X.
  bool DetectableAutoRepeat = false;

 private:
  // Watches the pipe of the signals that ask the program to end, once
  // there is one (platform/end_signals.h).
  void WatchEndSignals();

  QApplication* app_ = nullptr;
  std::future<void> fontRead_;  // the pooled font read this backend started
  QTimer* wake_ = nullptr;
  QSocketNotifier* endSignals_ = nullptr;
  int watchedFd_ = -1;
};

// The Windows virtual-key code of a Qt key, or 0 when the program has none.
int VirtualKeyFromQt(int qtKey, bool keypad);

}  // namespace platform
