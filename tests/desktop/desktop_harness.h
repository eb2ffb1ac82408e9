// The desktop program as a person runs it: its own process, in a real X
// window under a private Xvfb (or offscreen), driven with xdotool, and the
// servers it talks to started for the test and stopped after it.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/picture_files.h"
#include "temp_folder.h"

namespace desktop {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

inline bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process with its own environment changes (an empty value unsets
// the variable) and its output in files.
class Process {
 public:
  Process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::string& out, const std::string& err) {
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const auto& [name, value] : env) {
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
      }
      int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o >= 0) ::dup2(o, 1);
      if (e >= 0) ::dup2(e, 2);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      std::_Exit(127);
    }
  }
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  // The exit code once it ended within the time, else nothing.
  std::optional<int> Wait(double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Running()) {
      if (Clock::now() > until) return std::nullopt;
      Sleep(0.05);
    }
    return code_;
  }
  // Ends it (SIGTERM, then SIGKILL) if it still runs.
  void Stop() {
    if (!Running()) return;
    ::kill(pid_, SIGTERM);
    if (Wait(5)) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // CPU time used so far (user and system), in seconds.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(f);
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// A private X server: Xvfb picks a free display itself (-displayfd), with
// one screen of the given size and depth.
class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "800x600x24") {
    if (!OnPath("Xvfb")) return;
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::fflush(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() { Stop(); }
  // Ends the server (the display goes away under its clients).
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Output of a shell command (its first line), on the given display.
inline std::string Shell(const std::string& display, const std::string& command) {
  std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
  std::FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  ::pclose(p);
  size_t nl = out.find('\n');
  return nl == std::string::npos ? out : out.substr(0, nl);
}

// All the output of a shell command on the given display.
inline std::string ShellAll(const std::string& display, const std::string& command) {
  std::string full = "DISPLAY=" + display + " " + command + " 2>/dev/null";
  std::FILE* p = ::popen(full.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

inline std::string FindWindow(const std::string& display, const std::string& title, double seconds = 15) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    std::string id = Shell(display, "xdotool search --onlyvisible --name '^" + title + "$'");
    if (!id.empty()) return id;
    Sleep(0.1);
  }
  return {};
}

inline bool WaitFor(const std::function<bool()>& done, double seconds) {
  auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    Sleep(0.02);
  }
  return true;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run of the desktop program in a fresh home folder (settings, runtime
// folder), with the probe cartridge copied in. Sound is off unless a
// server is given: no PulseAudio server, an ALSA configuration without
// devices.
class Farsk {
 public:
  farsk_test::TempFolder Home;
  std::map<std::string, std::string> Env;

  explicit Farsk(const std::string& display) {
    fs::create_directories(Home / "config");
    farsk_test::WriteText(Home / "no-devices.conf", "");
    Env = {{"HOME", Home.Path()},
           {"XDG_CONFIG_HOME", Home / "config"},
           {"XDG_RUNTIME_DIR", Home.Path()},
           {"PULSE_SERVER", "unix:" + Home / "no-server"},
           // A session bus where none answers: the toolkit then goes on
           // without one instead of starting one of its own for the test.
           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Home / "no-session-bus"},
           {"ALSA_CONFIG_PATH", Home / "no-devices.conf"}};
    if (display.empty()) {
      Env["QT_QPA_PLATFORM"] = "offscreen";
    } else {
      Env["DISPLAY"] = display;
      Env["QT_QPA_PLATFORM"] = "xcb";
    }
  }
  std::string Copy(const std::string& cartridge) {
    fs::copy_file(std::string(FARSK_CART_DIR) + "/" + cartridge, Home / cartridge, fs::copy_options::overwrite_existing);
    return Home / cartridge;
  }
  Process& Start(std::vector<std::string> args) {
    args.insert(args.begin(), FARSK_DESKTOP);
    process_.reset();
    process_ = std::make_unique<Process>(args, Env, Home / "stdout.txt", Home / "stderr.txt");
    return *process_;
  }
  Process& Current() { return *process_; }
  std::string Out() const { return farsk_test::ReadText(Home / "stdout.txt"); }
  std::string Err() const { return farsk_test::ReadText(Home / "stderr.txt"); }

 private:
  std::unique_ptr<Process> process_;
};

// Little-endian counters in a file.
inline uint32_t Counter(const std::vector<uint8_t>& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
  return v;
}

// A window manager (openbox) on a private display, with a home of its own
// (its default configuration), until it is destroyed.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) {
    std::map<std::string, std::string> env = {{"DISPLAY", display}, {"HOME", home_.Path()},
                                              {"XDG_CONFIG_HOME", home_ / "config"}};
    process_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"}, env,
                                         home_ / "out.txt", home_ / "err.txt");
    // Ready once it names itself on the root window.
    ready_ = WaitFor([&] { return ShellAll(display, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                  std::string::npos; },
                     10);
  }
  bool Ready() const { return ready_; }

 private:
  farsk_test::TempFolder home_;
  std::unique_ptr<Process> process_;
  bool ready_ = false;
};

// A window's place on the screen and its size, as the X server has them
// (the window the program made, inside any frame the manager gave it).
struct Geometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const Geometry&) const = default;
};
inline Geometry WindowGeometry(const std::string& display, const std::string& window) {
  Geometry g;
  for (const std::string& line : Lines(ShellAll(display, "xwininfo -id " + window))) {
    auto value = [&](const std::string& label, int& out) {
      size_t at = line.find(label);
      if (at != std::string::npos) out = std::atoi(line.c_str() + at + label.size());
    };
    value("Absolute upper-left X:", g.X);
    value("Absolute upper-left Y:", g.Y);
    value("Width:", g.Width);
    value("Height:", g.Height);
  }
  return g;
}

// An RGB picture, three bytes a pixel, top line first.
struct Picture {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  uint32_t At(int x, int y) const {
    const uint8_t* p = Rgb.data() + (static_cast<size_t>(y) * Width + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// Frames of a screen area grabbed by ffmpeg's x11grab, `rate` a second for
// `seconds` (or one frame when seconds is 0), without the pointer.
inline std::vector<Picture> Grab(const std::string& display, int x, int y, int width, int height, double seconds,
                                 const std::string& folder, int rate = 60) {
  const std::string out = folder + "/grab.rgb";
  std::string length = seconds > 0 ? "-t " + std::to_string(seconds) : "-frames:v 1";
  std::string command = "ffmpeg -nostdin -loglevel error -y -f x11grab -draw_mouse 0 -framerate " +
                        std::to_string(rate) + " -video_size " + std::to_string(width) + "x" + std::to_string(height) +
                        " -i " + display + "+" + std::to_string(x) + "," + std::to_string(y) + " " + length +
                        " -fps_mode passthrough -pix_fmt rgb24 -f rawvideo '" + out + "' >'" + folder +
                        "/ffmpeg.log' 2>&1";
  std::vector<Picture> frames;
  if (std::system(command.c_str()) != 0) return frames;
  std::vector<uint8_t> bytes = farsk_test::ReadBytes(out);
  const size_t size = static_cast<size_t>(width) * height * 3;
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    frames.push_back(Picture{width, height, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + size)});
  }
  std::remove(out.c_str());
  return frames;
}

// The frame buffer of an 8-bit BMP (as farsk-run --screenshot writes it)
// as RGB, its top-left width x height, each pixel a scale x scale block.
inline Picture ScaledBmp(const std::vector<uint8_t>& bytes, int width, int height, int scale) {
  Picture out{width * scale, height * scale, {}};
  const farsk_test::BitmapFile bmp = farsk_test::ReadBitmap(bytes);
  if (!bmp.Error.empty() || bmp.Width < width || bmp.Lines() < height) return out;
  out.Rgb.resize(static_cast<size_t>(out.Width) * out.Height * 3);
  for (int y = 0; y < out.Height; ++y) {
    for (int x = 0; x < out.Width; ++x) {
      const std::array<int, 3> rgb = bmp.Rgb(x / scale, y / scale);
      uint8_t* p = out.Rgb.data() + (static_cast<size_t>(y) * out.Width + x) * 3;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(rgb[c]);
    }
  }
  return out;
}

}  // namespace desktop
