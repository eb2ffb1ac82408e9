// Windows, the message queue and the keyboard state, as the program sees
// them. Messages reach a window procedure only when the program pumps:
// PeekMessage takes one from the queue (after letting the backend move its
// toolkit events in), DispatchMessage hands it to the window's procedure.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FastDib;

// Message numbers of this program (not any toolkit's).
enum Message : uint32_t {
  MsgNull = 0,
  MsgDestroy = 2,
  MsgMove = 3,
  MsgSetFocus = 7,
  MsgKillFocus = 8,
  MsgPaint = 15,
  MsgClose = 16,
  MsgQuit = 18,
  MsgSetFont = 48,
  MsgKeyDown = 256,
  MsgKeyUp = 257,
  MsgInitDialog = 272,
  MsgCommand = 273,
};

struct Window;
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct MenuItem {
  std::string Caption;  // empty with Id 0: a separator
  int Id = 0;
  std::vector<MenuItem> Items;  // a popup's items
};

struct Window {
  std::string ClassName;
  std::string Text;
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = false;
  bool Enabled = true;
  WindowProc Proc = nullptr;
  Window* Parent = nullptr;
  int Id = 0;
  std::vector<MenuItem> Menu;
  void* Native = nullptr;  // the backend's own object
};

struct Msg {
  Window* Target = nullptr;
  uint32_t Message = MsgNull;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// What a toolkit (or the headless stand-in) does for the program.
class Backend {
 public:
  virtual ~Backend() = default;
  // Moves waiting toolkit events into the message queue; never waits.
  virtual void ProcessEvents() {}
  // Waits until an event arrives (or a short while has passed).
  virtual void WaitEvents() {}
  virtual void WindowCreated(Window&) {}
  virtual void WindowChanged(Window&) {}  // text, position, visibility, menu
  virtual void WindowDestroyed(Window&) {}
  virtual void Present(Window& window, const FastDib& dib, int x, int y) = 0;
  // A modal message box with one OK button; returns when it is confirmed.
  virtual void MessageBox(Window* owner, const std::string& text, const std::string& caption) = 0;
};

void SetBackend(Backend* backend);  // nullptr: the headless backend
Backend& CurrentBackend();

// Windows.
Window* CreateWindow(const std::string& className, const std::string& title, int left, int top, int width,
                     int height, Window* parent, int id, WindowProc proc);
void DestroyWindow(Window* window);
void SetWindowText(Window* window, const std::string& text);
std::string GetWindowText(const Window* window);
void ShowWindow(Window* window, bool visible);
void EnableWindow(Window* window, bool enabled);
void SetMenuItemCaption(Window* window, int id, const std::string& caption);
std::string GetMenuItemCaption(const Window* window, int id);
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The queue.
void PostMessage(Window* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PeekMessage(Msg& msg);  // removes the message it returns
void TranslateMessage(const Msg& msg);
intptr_t DispatchMessage(const Msg& msg);
size_t PendingMessages();
void ClearMessages();

// Keyboard state by Windows virtual-key code, updated as key messages are
// dispatched. The 16-bit state is $FF80/$FF81 while the key is down.
uint16_t GetKeyState(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();

// Message boxes.
void MessageBox(Window* owner, const std::string& text, const std::string& caption);

// The headless backend keeps what the program showed so that tests and the
// runner can look at it.
class HeadlessBackend : public Backend {
 public:
  void Present(Window& window, const FastDib& dib, int x, int y) override;
  void MessageBox(Window* owner, const std::string& text, const std::string& caption) override;

  struct Box {
    Window* Owner;
    std::string Text;
    std::string Caption;
  };
  std::vector<Box> Boxes;
  uint64_t Presents = 0;
  Window* LastPresentWindow = nullptr;
  std::vector<uint8_t> LastFrame;  // the pixels of the last present, top-down
  bool KeepFrames = true;
};

HeadlessBackend& Headless();

// Virtual-key codes used by the program.
namespace vk {
constexpr int Return = 13, Space = 32, Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int F5 = 116, F6 = 117, F9 = 120;
constexpr int Add = 107, Subtract = 109, OemPlus = 187, OemMinus = 189;
}  // namespace vk

}  // namespace platform
