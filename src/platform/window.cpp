/*
 * Keeps the program's windows, message queue, key states and modal dialogs, and passes what must
 * be seen on the screen to the current backend. PeekMessage lets the backend, the gamepads and the
 * end signals add their messages, then takes the oldest; DispatchMessage and SendMessage both go
 * through Deliver, which updates the key table before the window's procedure runs. Functions that
 * change a window store the new value first and then tell the backend, which reads it from the
 * window. All state is global and has no lock, so calls must not overlap between threads.
 */
#include "platform/window.h"

#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "platform/gamepads.h"
#include "platform/headless/headless_backend.h"

namespace platform {
namespace {

Backend* Current = nullptr;
// Messages hold plain window pointers, so DestroyWindow also removes those addressed to the window
// it destroys.
std::deque<Msg> Queue;
// Owns the windows, in order of creation; every other Window pointer here only borrows.
std::vector<std::unique_ptr<Window>> Windows;
// Bit 0x8000 says that the key is down, bit 1 is the toggle that flips with each fresh press.
uint16_t KeyStates[256];
// Set by a fresh press and kept through the release, until ForgetKeyPresses.
bool KeyPresses[256];
std::map<std::string, WindowClass> Classes;
// Windows keep bare pointers to these fonts. Each font has its own allocation, so the pointers
// hold while the vector grows, and ResetWindowing leaves the fonts alone.
std::vector<std::unique_ptr<Font>> Fonts;

struct DialogState {
  bool Ended = false;
  intptr_t Result = 0;
};
// A map keeps an entry at its address while others come and go; a modal loop holds a reference to
// its dialog's Ended while nested dialogs add and remove theirs.
std::map<const Window*, DialogState> Dialogs;
std::map<uintptr_t, std::vector<std::string>> Drops;
uintptr_t LastDrop = 0;

// Searches depth first. An item with an empty caption is passed over even when its identifier
// matches, but its own items are still searched.
MenuItem* FindItem(std::vector<MenuItem>& items, int id) {
  for (MenuItem& item : items) {
    if (item.Id == id && !item.Caption.empty()) return &item;
    if (MenuItem* found = FindItem(item.Items, id)) return found;
  }
  return nullptr;
}

}  // namespace


// Sleeps first and handles events only afterwards, also when the deadline has already passed. A
// wait of 1,500,000,000 ns becomes 1 s and 500,000,000 ns; when a signal interrupts the sleep,
// nanosleep writes the rest back into ts and the loop sleeps only that.
void Backend::WaitEventsUntil(uint64_t deadline) {
  uint64_t now = MonotonicNanoseconds();
  if (now < deadline) {
    uint64_t wait = deadline - now;
    timespec ts{static_cast<time_t>(wait / 1000000000u), static_cast<long>(wait % 1000000000u)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  ProcessEvents();
}

void SetBackend(Backend* backend) { Current = backend; }
Backend& CurrentBackend() { return Current ? *Current : Headless(); }

// Without a procedure of its own the window takes the one registered for its class; if there is
// none either, Deliver uses DefWindowProc. The window is in the list before the backend hears of
// it, so IsWindow already holds during WindowCreated. The returned pointer stays owned by the
// list.
Window* CreateWindow(const std::string& className, const std::string& title, int left, int top, int width,
                     int height, Window* parent, int id, WindowProc proc, ControlKind kind) {
  auto window = std::make_unique<Window>();
  window->ClassName = className;
  window->Text = title;
  window->Left = left;
  window->Top = top;
  window->Width = width;
  window->Height = height;
  window->Parent = parent;
  window->Id = id;
  window->Proc = proc;
  window->Kind = kind;
  if (!proc) {
    if (const WindowClass* registered = FindClass(className)) window->Proc = registered->Proc;
  }
  Window* raw = window.get();
  Windows.push_back(std::move(window));
  CurrentBackend().WindowCreated(*raw);
  return raw;
}

// Compares addresses without reading through the pointer, so it can be asked about a window that
// is already gone.
bool IsWindow(const Window* window) {
  return window && std::any_of(Windows.begin(), Windows.end(), [window](const auto& w) { return w.get() == window; });
}

void DestroyWindow(Window* window) {
  if (!IsWindow(window)) return;
  // The window hears of it first, while it still exists; then its children go.
  SendMessage(window, MsgDestroy);
  // The handler may have destroyed the window itself, and then nothing is left to do.
  if (!IsWindow(window)) return;
  // Children returns a copy, which the loop needs because each call removes entries from the
  // window list.
  for (Window* child : Children(window)) DestroyWindow(child);
  CurrentBackend().WindowDestroyed(*window);
  Dialogs.erase(window);
  std::erase_if(Queue, [window](const Msg& m) { return m.Target == window; });
  std::erase_if(Windows, [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
}

namespace {

// A message on its way to its window, sent or taken from the queue: a key
// message updates the key-state table and the loss of the focus lets go of
// every key, whether or not the window is still there; then the window's
// procedure (or the default processing) has it.
intptr_t Deliver(Window* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == MsgKeyDown || message == MsgKeyUp) SetKeyDown(static_cast<int>(wParam), message == MsgKeyDown);
  if (message == MsgKillFocus) ReleaseAllKeys();
  if (!IsWindow(target)) return 0;
  if (!target->Proc) return DefWindowProc(target, message, wParam, lParam);
  return target->Proc(target, message, wParam, lParam);
}

}  // namespace

// Runs the procedure at once, ahead of anything queued, and returns its result, or 0 when the
// window no longer exists.
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return Deliver(window, message, wParam, lParam);
}

void SetForegroundWindow(Window* window) {
  if (IsWindow(window)) CurrentBackend().SetForeground(*window);
}

// A positive PictureWidth is what marks a picture window from here on; SetFullscreen ignores
// windows without it.
void MakePictureWindow(Window* window, int width, int height, const Placement& normal, bool maximized,
                       bool fullscreen) {
  if (!IsWindow(window) || width <= 0 || height <= 0) return;
  window->PictureWidth = width;
  window->PictureHeight = height;
  window->Normal = normal;
  window->Maximized = maximized;
  window->Fullscreen = fullscreen;
  CurrentBackend().PictureChanged(*window);
}

void SetFullscreen(Window* window, bool fullscreen) {
  if (!IsWindow(window) || window->PictureWidth <= 0) return;
  window->Fullscreen = fullscreen;
  CurrentBackend().PictureChanged(*window);
}

bool AvailableScreenArea(int& width, int& height) {
  width = height = 0;
  if (CurrentBackend().AvailableArea(width, height) && width > 0 && height > 0) return true;
  // Cleared again, since the backend may have filled in one side or an unusable size before the
  // answer was refused.
  width = height = 0;
  return false;
}

// A second registration under the same name replaces the first, but windows already created keep
// the procedure they copied.
void RegisterClass(const WindowClass& windowClass) { Classes[windowClass.Name] = windowClass; }

const WindowClass* FindClass(const std::string& name) {
  auto found = Classes.find(name);
  return found == Classes.end() ? nullptr : &found->second;
}

const Font* CreateFont(int height, int weight, const std::string& face) {
  Fonts.push_back(std::make_unique<Font>(Font{face, height, weight}));
  return Fonts.back().get();
}

// Direct children only, in order of creation; a null parent gives the top-level windows. A dialog
// counts as a child of its owner and so is destroyed with it.
std::vector<Window*> Children(const Window* parent) {
  std::vector<Window*> out;
  for (const auto& w : Windows) {
    if (w->Parent == parent) out.push_back(w.get());
  }
  return out;
}

// When several children share an identifier, the one created first is found.
Window* GetDlgItem(const Window* parent, int id) {
  for (const auto& w : Windows) {
    if (w->Parent == parent && w->Id == id) return w.get();
  }
  return nullptr;
}

void SetDlgItemText(Window* parent, int id, const std::string& text) { SetWindowText(GetDlgItem(parent, id), text); }

std::string GetDlgItemText(const Window* parent, int id) { return GetWindowText(GetDlgItem(parent, id)); }

// The base holds the pixels of 4 horizontal or 8 vertical units: 50 units with a base X of 6 are
// 300 / 4 = 75 pixels. Fractions are dropped.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base) { return units * base.X / 4; }
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base) { return units * base.Y / 8; }

namespace {
// Destroys the dialog however its modal loop ends (also when a handler
// raised an error).
struct DialogGuard {
  Window* Dialog;
  ~DialogGuard() { DestroyWindow(Dialog); }
};
}  // namespace

namespace {
// a + b, held at the ends of the int range: a window may stand anywhere.
int AddClamped(int a, int b) {
  // Added in 64 bits, as the int sum could overflow: 2147483647 + 10 stays at 2147483647.
  int64_t sum = int64_t{a} + b;
  return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

// Builds the dialog and its controls, lets the procedure prepare them, then runs a modal loop
// until EndDialog and returns the result given there. The font height adds half the divisor to
// round to the nearest pixel: 8 points give (768 + 36) / 72 = 11, negated for CreateFont.
intptr_t DialogBox(const DialogTemplate& t, Window* owner, WindowProc proc) {
  // The template gives the font's size in points; at 96 dots per inch 8
  // points is 11 pixels. Its units are measured with that font.
  const Font* font = CreateFont(-((t.FontPoints * 96 + 36) / 72), t.FontWeight, t.FontFace);
  DialogBaseUnits base = CurrentBackend().FontBaseUnits(*font);
  if (base.X <= 0 || base.Y <= 0) base = DialogBaseUnits{};
  auto x = [&base](int units) { return DialogUnitsToPixelsX(units, base); };
  auto y = [&base](int units) { return DialogUnitsToPixelsY(units, base); };
  int left = t.X, top = t.Y;
  // With an owner the position is in dialog units from the owner's corner; without one the
  // template's numbers are used as they stand.
  if (IsWindow(owner)) {
    left = AddClamped(owner->Left, x(t.X));
    top = AddClamped(owner->Top, y(t.Y));
  }
  Window* dialog = CreateWindow(DialogClassName, t.Caption, left, top, x(t.Width), y(t.Height), owner, t.Resource, proc);
  dialog->IsDialog = true;
  // Must be there before the procedure runs: EndDialog refuses a dialog without an entry, and
  // DialogEnded takes it as ended.
  Dialogs[dialog] = DialogState{};
  DialogGuard guard{dialog};
  dialog->TextFont = font;
  for (const DialogControl& c : t.Controls) {
    Window* control = CreateWindow(c.Kind == ControlKind::PushButton || c.Kind == ControlKind::GroupBox ? "BUTTON" : "STATIC",
                                   c.Text, x(c.X), y(c.Y), x(c.Width), y(c.Height), dialog, c.Id, nullptr, c.Kind);
    control->TextFont = font;
    control->Visible = true;
    CurrentBackend().WindowChanged(*control);
  }
  // Called directly once all the controls exist, so the handler can find and fill them. It may
  // already call EndDialog; the dialog is then not shown and the loop below ends at once.
  if (proc) proc(dialog, MsgInitDialog, 0, 0);
  if (!DialogEnded(dialog)) ShowWindow(dialog, true);
  RunModalLoop(Dialogs[dialog].Ended, dialog);
  // The result is read before the guard's destructor runs, which erases the entry.
  return Dialogs[dialog].Result;
}

// Only the first call counts; later ones return false and leave the result alone. The dialog is
// just hidden here, and DialogBox destroys it once its loop has ended.
bool EndDialog(Window* dialog, intptr_t result) {
  auto found = Dialogs.find(dialog);
  if (found == Dialogs.end() || found->second.Ended) return false;
  found->second.Ended = true;
  found->second.Result = result;
  ShowWindow(dialog, false);
  return true;
}

bool DialogEnded(const Window* dialog) {
  auto found = Dialogs.find(dialog);
  return found == Dialogs.end() || found->second.Ended;
}

namespace {
MessageDispatcher ModalDispatcher = nullptr;
}  // namespace

void SetModalDispatcher(MessageDispatcher dispatcher) { ModalDispatcher = dispatcher; }

// Windows go without MsgDestroy, so no procedure runs during the reset. The backend must hear of
// them while Current still points to it; afterwards the headless one, made anew, is in charge.
void ResetWindowing() {
  // Children were created after their parents: the last window goes first.
  for (auto window = Windows.rbegin(); window != Windows.rend(); ++window) CurrentBackend().WindowDestroyed(**window);
  Windows.clear();
  Dialogs.clear();
  Classes.clear();
  Queue.clear();
  Drops.clear();
  LastDrop = 0;
  for (uint16_t& state : KeyStates) state = 0;
  ForgetKeyPresses();
  ModalDispatcher = nullptr;
  Current = nullptr;
  Headless() = HeadlessBackend();
}

// The flag is taken by reference because handlers set it while the loop runs.
void RunModalLoop(const bool& done, Window* modal) {
  Msg msg;
  while (!done) {
    if (PeekMessage(msg)) {
      if (msg.Message == MsgQuit) continue;
      TranslateMessage(msg);
      if (ModalDispatcher) {
        ModalDispatcher(msg);
      } else {
        DispatchMessage(msg);
      }
    } else if (!done) {
      // PeekMessage also runs the backend's events, which may have ended the loop; without the
      // second test of the flag it could idle once more.
      CurrentBackend().ModalIdle(modal);
    }
  }
}

// The path is written only on success; a cancelled dialog or an empty choice leaves the caller's
// value alone.
bool GetOpenFileName(Window* owner, const OpenFileOptions& options, std::string& path) {
  std::string chosen;
  if (!CurrentBackend().OpenFileDialog(owner, options, chosen) || chosen.empty()) return false;
  path = chosen;
  if (options.ChangeFolder) {
    std::string folder = FolderPart(chosen);
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      // The folder stays as it was; the file itself is still opened by its full path.
    }
  }
  return true;
}

bool ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                    const std::vector<std::string>& items, size_t& chosen) {
  size_t index = 0;
  // An index outside the list counts as no choice, and the caller's value is then left untouched.
  if (items.empty() || !CurrentBackend().ChooseFromList(owner, title, text, items, index) || index >= items.size()) {
    return false;
  }
  chosen = index;
  return true;
}

// Returns a number that fits a message parameter, 1 for the first drop. The paths are kept until
// TakeDroppedFiles or a reset.
uintptr_t KeepDroppedFiles(std::vector<std::string> paths) {
  Drops[++LastDrop] = std::move(paths);
  return LastDrop;
}

// Hands the paths over once; a second call with the same number, or an unknown one, gives an empty
// list.
std::vector<std::string> TakeDroppedFiles(uintptr_t drop) {
  auto found = Drops.find(drop);
  if (found == Drops.end()) return {};
  std::vector<std::string> paths = std::move(found->second);
  Drops.erase(found);
  return paths;
}

void SetWindowText(Window* window, const std::string& text) {
  if (!window) return;
  window->Text = text;
  CurrentBackend().WindowChanged(*window);
}

std::string GetWindowText(const Window* window) { return window ? window->Text : std::string(); }

void ShowWindow(Window* window, bool visible) {
  if (!window) return;
  window->Visible = visible;
  CurrentBackend().WindowChanged(*window);
}

void EnableWindow(Window* window, bool enabled) {
  if (!window) return;
  window->Enabled = enabled;
  // The key table is shared by all windows, so disabling any one of them lets go of every key.
  if (!enabled) ReleaseAllKeys();
  CurrentBackend().WindowChanged(*window);
}

// An item given an empty caption can no longer be found by its identifier, as FindItem passes over
// it.
void SetMenuItemCaption(Window* window, int id, const std::string& caption) {
  if (!window) return;
  if (MenuItem* item = FindItem(window->Menu, id)) {
    item->Caption = caption;
    CurrentBackend().WindowChanged(*window);
  }
}

void SetMenu(Window* window, std::vector<MenuItem> menu) {
  if (!window) return;
  window->Menu = std::move(menu);
  CurrentBackend().WindowChanged(*window);
}

std::string GetMenuItemCaption(const Window* window, int id) {
  if (!window) return {};
  MenuItem* item = FindItem(const_cast<Window*>(window)->Menu, id);
  return item ? item->Caption : std::string();
}

// The font arrives as a pointer in wParam and is not copied, so it must outlive its use by the
// window; those from CreateFont do.
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == MsgClose) DestroyWindow(window);
  if (message == MsgSetFont && IsWindow(window)) {
    window->TextFont = reinterpret_cast<const Font*>(wParam);
    CurrentBackend().WindowChanged(*window);
  }
  return 0;
}

void PostMessage(Window* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Queue.push_back(Msg{target, message, wParam, lParam});
}

// Does not wait. All sources are asked before the queue is tested, so what they post can be
// returned by the same call; when it is empty, msg is left as it was.
bool PeekMessage(Msg& msg) {
  CurrentBackend().ProcessEvents();
  if (GamepadSource* gamepads = CurrentGamepads()) gamepads->ProcessEvents();
  PostEndSignals();
  if (Queue.empty()) return false;
  msg = Queue.front();
  Queue.pop_front();
  return true;
}

void TranslateMessage(const Msg&) {}

// A message whose window was destroyed after it was posted goes no further
// than the key state.
intptr_t DispatchMessage(const Msg& msg) { return Deliver(msg.Target, msg.Message, msg.WParam, msg.LParam); }

size_t PendingMessages() { return Queue.size(); }
void ClearMessages() { Queue.clear(); }

uint16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return KeyStates[virtualKey];
}

// From 0 a press gives 0xFF81, a repeat leaves that unchanged, and the release gives 1; the next
// press gives 0xFF80 and its release 0. Only a press of a key that was up flips the toggle and is
// noted in KeyPresses.
void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  uint16_t toggle = KeyStates[virtualKey] & 1;
  if (down) {
    if (!(KeyStates[virtualKey] & 0x8000)) {
      toggle ^= 1;  // a fresh press flips the toggle bit
      KeyPresses[virtualKey] = true;
    }
    KeyStates[virtualKey] = static_cast<uint16_t>(0xFF80 | toggle);
  } else {
    KeyStates[virtualKey] = toggle;
  }
}

// Keeps the toggle bits, so 0xFF81 becomes 1, and leaves the noted presses alone.
void ReleaseAllKeys() {
  for (uint16_t& state : KeyStates) state &= 1;
}

// Still true after the release, so a short press between two looks at the keys is not lost.
bool KeyWentDown(int virtualKey) { return virtualKey >= 0 && virtualKey <= 255 && KeyPresses[virtualKey]; }

void ForgetKeyPresses() { std::fill(std::begin(KeyPresses), std::end(KeyPresses), false); }

void MessageBox(Window* owner, const std::string& text, const std::string& caption) {
  CurrentBackend().MessageBox(owner, text, caption);
}

}  // namespace platform
