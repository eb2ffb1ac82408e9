// The desktop program's front end on the real Qt widgets (offscreen): a
// fresh program in a temporary home, and ways to act as the user while the
// emulation runs.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "main/settings.h"
#include "main/windows.h"
#include "nes/machine.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"
#include "platform/window.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace gui {

namespace fs = std::filesystem;

inline std::string Cartridge(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name; }

// A temporary folder that holds the settings (XDG_CONFIG_HOME and HOME
// point into it) and the toolkit's runtime files (XDG_RUNTIME_DIR), and is
// the current folder.
struct TempHome {
  fs::path Root;
  TempHome() {
    std::string pattern = (fs::temp_directory_path() / "farsk-gui-XXXXXX").string();
    Root = ::mkdtemp(pattern.data());
    fs::create_directories(Root / "config");
    fs::create_directory(Root / "runtime");
    fs::permissions(Root / "runtime", fs::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (Root / "runtime").c_str(), 1);
    ::setenv("HOME", Root.c_str(), 1);
    // Qt takes its own settings folder from the environment only once per
    // process; the file dialog's settings go to this home too.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, QString::fromStdString((Root / "config").string()));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::current_path(Root);
  }
  ~TempHome() {
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(Root, ignored);
  }
  // A copy of one of our cartridges in the folder, under a name of its own.
  std::string CopyCartridge(const std::string& name, const std::string& as) const {
    fs::path to = Root / "roms" / as;
    fs::create_directories(to.parent_path());
    fs::copy_file(Cartridge(name), to, fs::copy_options::overwrite_existing);
    return to.string();
  }
  // The settings file, wherever the profile operations keep it in the home.
  std::string SettingsFile() const {
    for (const auto& entry : fs::recursive_directory_iterator(Root)) {
      if (entry.path().filename() == "Farsk.ini") return entry.path().string();
    }
    return {};
  }
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The value of key in [section] of an INI text, or "" when absent.
inline std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::string current, line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      current = line.substr(1, line.find(']') - 1);
    } else if (current == section && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return {};
}

inline platform::QtBackend& Backend() {
  static auto* backend = new platform::QtBackend;
  return *backend;
}

// The program as Startup leaves it just before its message loop.
inline void StartProgram() {
  platform::SetBackend(&Backend());
  platform::SetMidiSink(nullptr);
  front::StartWindows();
}

inline QWidget* MainWidget() { return platform::QtBackend::Widget(front::MainWindow); }
inline QWidget* MainClient() { return platform::QtBackend::Client(front::MainWindow); }
inline QAction* Action(int id) { return platform::QtBackend::MenuAction(front::MainWindow, id); }

// Lets Qt run and dispatches every message, as the idle message loop does.
inline void Idle() {
  for (int turn = 0; turn < 3; ++turn) {
    QCoreApplication::processEvents();
    while (front::MainLoopStep(false)) {
    }
  }
}

// The user's key on the main window, through Qt's key events.
inline void SendKey(QEvent::Type type, int qtKey, bool autoRepeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent event(type, qtKey, mods, QString(), autoRepeat);
  QCoreApplication::sendEvent(MainClient(), &event);
}
inline void Press(int qtKey, bool autoRepeat = false) { SendKey(QEvent::KeyPress, qtKey, autoRepeat); }
inline void Release(int qtKey) { SendKey(QEvent::KeyRelease, qtKey); }
inline void Tap(int qtKey) {
  Press(qtKey);
  Release(qtKey);
}

// Runs steps one per emulated frame, from the frame's message pump (Qt's
// timers fire only there while the emulation runs). Each step may act as
// the user. When the steps are done, the emulation is stopped the way the
// test harness does it (Running := 0, caption untouched), unless the last
// step returned with the emulation stopped already. MaxDepth records the
// deepest run-loop nesting seen.
class FrameScript {
 public:
  using Step = std::function<void()>;
  explicit FrameScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this]() { Tick(); });
    timer_.start();
  }
  int MaxDepth = 0;
  bool Finished() const { return next_ >= steps_.size(); }

 private:
  void Tick() {
    MaxDepth = std::max(MaxDepth, Vc6502::RunDepth);
    if (Vc6502::RunDepth == 0) return;  // only while the emulation runs
    if (nes_ppu::FrameNumber == lastFrame_) return;
    lastFrame_ = nes_ppu::FrameNumber;
    if (next_ < steps_.size()) {
      steps_[next_++]();
      return;
    }
    nes::Running = 0;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  uint64_t lastFrame_ = ~0ull;
  QTimer timer_;
};

// Does something with the next modal window that appears (a dialog, a
// message box or the file dialog), from inside its modal loop.
template <typename Widget>
void WhenShown(std::function<void(Widget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act]() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* found = qobject_cast<Widget*>(w);
      if (found && found->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(found);
        return;
      }
    }
  });
  timer->start();
}

// A frame step that waits: the script's steps run one per frame, so a
// step list can leave n frames of plain emulation.
inline std::vector<FrameScript::Step> Frames(int n) { return std::vector<FrameScript::Step>(n, [] {}); }

inline std::vector<FrameScript::Step> operator+(std::vector<FrameScript::Step> a, const std::vector<FrameScript::Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Chooses a file in the file dialog, as typing its name would. The
// dialog's own selectFile leaves the name field as it is while that field
// has the keyboard focus, which the dialog may or may not have given it by
// the time a test acts (a loaded machine): the accept then finds a folder
// and leaves the dialog open. The focus is taken away first.
inline void ChooseFile(QFileDialog* dialog, const std::string& path) {
  if (QWidget* focus = dialog->focusWidget()) focus->clearFocus();
  dialog->selectFile(QString::fromStdString(path));
}

// Opens a cartridge through "Load Rom" and its file dialog, the steps
// running from its first frame on; returns when the emulation stops.
inline void OpenThroughMenu(const std::string& path, FrameScript& script) {
  (void)script;
  WhenShown<QFileDialog>([path](QFileDialog* dialog) {
    ChooseFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
  Action(front::CmdLoadRom)->trigger();
  Idle();
}

inline std::vector<std::string> TextsOf(QWidget* dialog) {
  std::vector<std::string> texts;
  for (QObject* child : dialog->children()) {
    if (auto* label = qobject_cast<QLabel*>(child)) texts.push_back(label->text().toStdString());
  }
  return texts;
}

// Starts body in a child process with a fresh program; WaitChild gives its
// exit code (or -1 when it did not exit normally). body returning means the
// program did not end: the child then exits with 99. A child that runs
// longer than hangSeconds (when not 0; counted from before the program's
// start) is ended by SIGALRM: a program that hangs fails its test.
inline pid_t StartChild(const std::function<void()>& body, unsigned hangSeconds = 0) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (hangSeconds) ::alarm(hangSeconds);
    StartProgram();
    body();
    std::_Exit(99);
  }
  return pid;
}

inline int WaitChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int InChild(const std::function<void()>& body, unsigned hangSeconds = 0) {
  return WaitChild(StartChild(body, hangSeconds));
}

// From now on every message box that appears is confirmed with its OK
// button, after its caption and text have been appended to `file` as one
// line "Caption: text".
inline void RecordBoxes(const std::string& file) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [file]() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box || !box->isVisible()) continue;
      std::ofstream(file, std::ios::app) << box->windowTitle().toStdString() << ": " << box->text().toStdString() << "\n";
      box->button(QMessageBox::Ok)->click();
    }
  });
  timer->start();
}

// The lines of a text file (none when it is missing).
inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace gui
