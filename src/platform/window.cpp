#include "platform/window.h"

#include <algorithm>

#include "platform/framebuffer.h"

namespace platform {
namespace {

Backend* Current = nullptr;
std::deque<Msg> Queue;
std::vector<std::unique_ptr<Window>> Windows;
uint16_t KeyStates[256];

MenuItem* FindItem(std::vector<MenuItem>& items, int id) {
  for (MenuItem& item : items) {
    if (item.Id == id && !item.Caption.empty()) return &item;
    if (MenuItem* found = FindItem(item.Items, id)) return found;
  }
  return nullptr;
}

}  // namespace

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

void SetBackend(Backend* backend) { Current = backend; }
Backend& CurrentBackend() { return Current ? *Current : Headless(); }

Window* CreateWindow(const std::string& className, const std::string& title, int left, int top, int width,
                     int height, Window* parent, int id, WindowProc proc) {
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
  Window* raw = window.get();
  Windows.push_back(std::move(window));
  CurrentBackend().WindowCreated(*raw);
  return raw;
}

void DestroyWindow(Window* window) {
  if (!window) return;
  CurrentBackend().WindowDestroyed(*window);
  std::erase_if(Queue, [window](const Msg& m) { return m.Target == window; });
  std::erase_if(Windows, [window](const std::unique_ptr<Window>& w) { return w.get() == window; });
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
  if (!enabled) ReleaseAllKeys();
  CurrentBackend().WindowChanged(*window);
}

void SetMenuItemCaption(Window* window, int id, const std::string& caption) {
  if (!window) return;
  if (MenuItem* item = FindItem(window->Menu, id)) {
    item->Caption = caption;
    CurrentBackend().WindowChanged(*window);
  }
}

std::string GetMenuItemCaption(const Window* window, int id) {
  if (!window) return {};
  MenuItem* item = FindItem(const_cast<Window*>(window)->Menu, id);
  return item ? item->Caption : std::string();
}

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t, intptr_t) {
  if (message == MsgClose) DestroyWindow(window);
  return 0;
}

void PostMessage(Window* target, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Queue.push_back(Msg{target, message, wParam, lParam});
}

bool PeekMessage(Msg& msg) {
  CurrentBackend().ProcessEvents();
  if (Queue.empty()) return false;
  msg = Queue.front();
  Queue.pop_front();
  return true;
}

void TranslateMessage(const Msg&) {}

intptr_t DispatchMessage(const Msg& msg) {
  if (msg.Message == MsgKeyDown || msg.Message == MsgKeyUp) SetKeyDown(static_cast<int>(msg.WParam), msg.Message == MsgKeyDown);
  if (msg.Message == MsgKillFocus) ReleaseAllKeys();
  Window* target = msg.Target;
  if (!target) return 0;
  // The window may have been destroyed after the message was posted.
  bool alive = std::any_of(Windows.begin(), Windows.end(), [target](const auto& w) { return w.get() == target; });
  if (!alive || !target->Proc) return 0;
  return target->Proc(target, msg.Message, msg.WParam, msg.LParam);
}

size_t PendingMessages() { return Queue.size(); }
void ClearMessages() { Queue.clear(); }

uint16_t GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return KeyStates[virtualKey];
}

void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey < 0 || virtualKey > 255) return;
  uint16_t toggle = KeyStates[virtualKey] & 1;
  if (down) {
    if (!(KeyStates[virtualKey] & 0x8000)) toggle ^= 1;  // a fresh press flips the toggle bit
    KeyStates[virtualKey] = static_cast<uint16_t>(0xFF80 | toggle);
  } else {
    KeyStates[virtualKey] = toggle;
  }
}

void ReleaseAllKeys() {
  for (uint16_t& state : KeyStates) state &= 1;
}

void MessageBox(Window* owner, const std::string& text, const std::string& caption) {
  CurrentBackend().MessageBox(owner, text, caption);
}

void HeadlessBackend::Present(Window& window, const FastDib& dib, int, int) {
  ++Presents;
  LastPresentWindow = &window;
  if (!KeepFrames) return;
  LastFrame.resize(static_cast<size_t>(dib.Width()) * dib.Height());
  for (int y = 0; y < dib.Height(); ++y) std::copy(dib.Line(y), dib.Line(y) + dib.Width(), LastFrame.begin() + static_cast<size_t>(y) * dib.Width());
}

void HeadlessBackend::MessageBox(Window* owner, const std::string& text, const std::string& caption) {
  Boxes.push_back(Box{owner, text, caption});
}

}  // namespace platform
