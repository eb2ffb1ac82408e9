// Windows, the message queue and the keyboard state, as the program sees
// them. Messages reach a window procedure only when the program pumps:
// PeekMessage takes one from the queue (after letting the backend move its
// toolkit events in), DispatchMessage hands it to the window's procedure.
#pragma once
#include <cstdint>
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
  // Files were dropped on a window that accepts them: wParam is the drop,
  // whose paths TakeDroppedFiles gives.
  MsgDropFiles = 563,
};

struct Window;
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct MenuItem {
  std::string Caption;  // empty with Id 0: a separator
  int Id = 0;           // 0 with a caption: a popup (one without items is shown disabled)
  std::vector<MenuItem> Items;  // a popup's items
};

// What a child control is; top-level windows are ControlNone.
enum class ControlKind { None, Static, CentredStatic, PushButton, GroupBox };

// A font as the program asks for it (height in pixels, negative: character
// height without the internal leading).
struct Font {
  std::string Face;
  int Height = 0;
  int Weight = 400;
};

// A registered window class: what windows of the class share.
struct WindowClass {
  std::string Name;
  uint32_t Style = 0;       // ClassRedrawOnResize...
  WindowProc Proc = nullptr;
  std::string Icon;         // icon resource name; empty: none
  std::string Cursor;       // "arrow"
  int Background = 0;       // system colour index + 1
  std::string MenuName;     // empty: none
};
constexpr uint32_t ClassHorizontalRedraw = 0x2, ClassVerticalRedraw = 0x1;
// The class of the windows that DialogBox creates for its dialogs.
inline constexpr char DialogClassName[] = "#32770";
constexpr int ColorWindowFrame = 6, ColorButtonFace = 15;

// Where a picture window stands when it is neither maximised nor
// fullscreen: its outer top-left corner (the point MsgMove gives) and the
// size of its picture area, the client area below the menu. Placed false:
// no place asked for, the window system chooses one.
struct Placement {
  bool Placed = false;
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;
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
  ControlKind Kind = ControlKind::None;
  const Font* TextFont = nullptr;  // nullptr: the system font
  bool IsDialog = false;
  bool AcceptsFiles = false;  // files dropped on it come as MsgDropFiles
  void* Native = nullptr;  // the backend's own object
  // A picture window (PictureWidth above 0; MakePictureWindow) shows the
  // top-left PictureWidth x PictureHeight pixels of each bitmap presented
  // into it, scaled by the largest whole factor that fits its picture area,
  // each pixel a square block, centred on black, and each present at once.
  // It can be resized, maximised and made fullscreen (where its menu is
  // hidden); the backend keeps Normal, Maximized and Fullscreen up to date
  // however that happens. Other top-level windows draw the bitmap 1:1 and
  // keep their size.
  int PictureWidth = 0, PictureHeight = 0;
  Placement Normal;
  bool Maximized = false;
  bool Fullscreen = false;
};

// A modal dialog box as its resource describes it, in dialog units.
struct DialogControl {
  int Id;
  ControlKind Kind;
  std::string Text;
  int X, Y, Width, Height;
};
struct DialogTemplate {
  int Resource = 0;
  std::string Caption;
  int X = 0, Y = 0, Width = 0, Height = 0;
  std::string FontFace;
  int FontPoints = 8;
  int FontWeight = 400;
  uint32_t Style = 0;
  std::vector<DialogControl> Controls;
};

// The open-file dialog's settings.
struct OpenFileOptions {
  std::string Title;
  std::string FilterDescription;
  std::string FilterPattern;     // "*.nes"
  std::string DefaultExtension;  // "nes"
  bool ChangeFolder = true;      // the chosen file's folder becomes the current folder
};

struct Msg {
  Window* Target = nullptr;
  uint32_t Message = MsgNull;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// A dialog's base units in pixels: the average character width and the
// character height of its font. A horizontal dialog unit is a quarter of
// the one, a vertical unit an eighth of the other.
struct DialogBaseUnits {
  int X = 6;
  int Y = 13;
};

// What a toolkit (or the headless stand-in) does for the program.
class Backend {
 public:
  virtual ~Backend() = default;
  // Moves waiting toolkit events into the message queue; never waits.
  virtual void ProcessEvents() {}
  // Waits until an event arrives (or a short while has passed).
  virtual void WaitEvents() {}
  // Waits until an event arrives or the monotonic clock (platform/clock.h)
  // reaches deadline, whichever comes first, moving what arrived into the
  // queue; returns at once when the deadline has passed. The process sleeps
  // meanwhile. Without a toolkit there is nothing to wait for but the
  // deadline.
  virtual void WaitEventsUntil(uint64_t deadline);
  virtual void WindowCreated(Window&) {}
  virtual void WindowChanged(Window&) {}  // text, position, visibility, menu
  virtual void WindowDestroyed(Window&) {}
  virtual void Present(Window& window, const FastDib& dib, int x, int y) = 0;
  // A modal message box with one OK button; returns when it is confirmed.
  // Backends that wait for a person run RunModalLoop until it is closed.
  virtual void MessageBox(Window* owner, const std::string& text, const std::string& caption) = 0;
  // Called by the modal loops when the program's queue is empty and the
  // modal window (a dialog box, or nullptr) is still open: a toolkit waits
  // for its next event; the headless backend answers for the user.
  virtual void ModalIdle(Window* modal) {
    (void)modal;
    WaitEvents();
  }
  // The open-file dialog, modal to owner; true with the chosen full path.
  virtual bool OpenFileDialog(Window* owner, const OpenFileOptions& options, std::string& path) = 0;
  // A modal list to choose one of the items from, with OK and Cancel; true
  // with the chosen item's index. Without a toolkit: cancelled.
  virtual bool ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                              const std::vector<std::string>& items, size_t& chosen) {
    (void)owner, (void)title, (void)text, (void)items, (void)chosen;
    return false;
  }
  virtual void SetForeground(Window&) {}
  // The base units of a dialog that uses the font, measured with the font
  // as the toolkit draws it; without a toolkit, those of the 8-point
  // system font (6 x 13).
  virtual DialogBaseUnits FontBaseUnits(const Font&) { return {}; }
  // The window became a picture window, or the program asked for another
  // Fullscreen: the toolkit's window follows.
  virtual void PictureChanged(Window&) {}
  // The size of the screen's area for windows (less panels and docks);
  // false when there is no screen.
  virtual bool AvailableArea(int& width, int& height) {
    (void)width;
    (void)height;
    return false;
  }
};

void SetBackend(Backend* backend);  // nullptr: the headless backend (platform/headless)
Backend& CurrentBackend();

// Back to the start of the process: no window, window class, dialog, queued
// message or key down, no modal dispatcher, the headless backend in place
// and as new. The backend that was in place hears of every window that
// goes; no window procedure does.
void ResetWindowing();

// Windows.
Window* CreateWindow(const std::string& className, const std::string& title, int left, int top, int width,
                     int height, Window* parent, int id, WindowProc proc, ControlKind kind = ControlKind::None);
void DestroyWindow(Window* window);
void SetWindowText(Window* window, const std::string& text);
std::string GetWindowText(const Window* window);
void ShowWindow(Window* window, bool visible);
void EnableWindow(Window* window, bool enabled);
void SetMenuItemCaption(Window* window, int id, const std::string& caption);
// Gives the window a new menu (the backend builds it anew).
void SetMenu(Window* window, std::vector<MenuItem> menu);
std::string GetMenuItemCaption(const Window* window, int id);
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window's procedure at once (default processing when it has
// none), without the queue; the key state follows a key message as it does
// when DispatchMessage delivers one.
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
bool IsWindow(const Window* window);
void SetForegroundWindow(Window* window);

// Makes a top-level window that is not shown yet a picture window of
// width x height pixels, standing as normal says (its size the picture
// area's), maximised or fullscreen when asked.
void MakePictureWindow(Window* window, int width, int height, const Placement& normal, bool maximized,
                       bool fullscreen);
// Puts a picture window in fullscreen, or back to its size and place.
void SetFullscreen(Window* window, bool fullscreen);
// The backend's AvailableArea; 0 x 0 and false without a screen.
bool AvailableScreenArea(int& width, int& height);

// Window classes. CreateWindow with a null procedure takes the class's.
void RegisterClass(const WindowClass& windowClass);
const WindowClass* FindClass(const std::string& name);

// Fonts live until the process ends; never nullptr.
const Font* CreateFont(int height, int weight, const std::string& face);

// Children.
Window* GetDlgItem(const Window* parent, int id);
void SetDlgItemText(Window* parent, int id, const std::string& text);
std::string GetDlgItemText(const Window* parent, int id);
std::vector<Window*> Children(const Window* parent);

// Dialog units to pixels for a dialog with the given base units.
int DialogUnitsToPixelsX(int units, const DialogBaseUnits& base = {});
int DialogUnitsToPixelsY(int units, const DialogBaseUnits& base = {});

// Modal dialog boxes: creates the dialog and its controls from the template
// (its dialog units converted with the base units of the template's font),
// sends MsgInitDialog to proc, shows the dialog and dispatches messages
// until EndDialog; returns EndDialog's result. The dialog is destroyed
// before it returns.
intptr_t DialogBox(const DialogTemplate& dialogTemplate, Window* owner, WindowProc proc);
// Ends the dialog's modal loop (the dialog is hidden at once); false when
// it had already ended.
bool EndDialog(Window* dialog, intptr_t result);
bool DialogEnded(const Window* dialog);

// Dispatches messages until done becomes true; with an empty queue the
// backend's ModalIdle runs. The loop of dialogs, message boxes and file
// dialogs. It hands each message to the modal dispatcher: DispatchMessage
// unless the program installed its own (one that reports errors).
void RunModalLoop(const bool& done, Window* modal);
using MessageDispatcher = intptr_t (*)(const Msg& msg);
void SetModalDispatcher(MessageDispatcher dispatcher);  // nullptr: DispatchMessage

// The open-file dialog; on success the path is the chosen file's full path
// and, when options.ChangeFolder is set, its folder is the current folder.
bool GetOpenFileName(Window* owner, const OpenFileOptions& options, std::string& path);
// The backend's list to choose from (Backend::ChooseFromList).
bool ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                    const std::vector<std::string>& items, size_t& chosen);

// Files dropped on a window: the backend keeps the paths and posts
// MsgDropFiles with the drop's number, which the window's procedure gives
// back once to take them. An unknown number gives none.
uintptr_t KeepDroppedFiles(std::vector<std::string> paths);
std::vector<std::string> TakeDroppedFiles(uintptr_t drop);

// MsgMove's lParam: the window's outer top-left corner, x in the low and y
// in the high half, each a whole signed int (16 bits each where lParam has
// only 32).
constexpr int PointBits = sizeof(intptr_t) >= 8 ? 32 : 16;
inline intptr_t PackPoint(int x, int y) {
  constexpr uint64_t mask = (uint64_t{1} << PointBits) - 1;
  return static_cast<intptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) & mask) |
                               ((static_cast<uint64_t>(static_cast<uint32_t>(y)) & mask) << PointBits));
}
inline int PointX(intptr_t lParam) {
  uint64_t bits = static_cast<uint64_t>(lParam);
  return PointBits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(bits)) : static_cast<int16_t>(bits & 0xFFFF);
}
inline int PointY(intptr_t lParam) {
  uint64_t bits = static_cast<uint64_t>(lParam) >> PointBits;
  return PointBits == 32 ? static_cast<int32_t>(static_cast<uint32_t>(bits)) : static_cast<int16_t>(bits & 0xFFFF);
}

// The queue.
void PostMessage(Window* target, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PeekMessage(Msg& msg);  // removes the message it returns
void TranslateMessage(const Msg& msg);
intptr_t DispatchMessage(const Msg& msg);
size_t PendingMessages();
void ClearMessages();

// Keyboard state by Windows virtual-key code, updated as key messages are
// dispatched or sent. The 16-bit state is $FF80/$FF81 while the key is down
// (bit 15, the down bit, set; bit 0 toggled by each fresh press), 0 or 1
// while it is up.
uint16_t GetKeyState(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
void ReleaseAllKeys();
// Whether the key went down (a press, not an auto-repeat) since the last
// ForgetKeyPresses, whether or not it is still down.
bool KeyWentDown(int virtualKey);
void ForgetKeyPresses();

// Message boxes.
void MessageBox(Window* owner, const std::string& text, const std::string& caption);


// Virtual-key codes used by the program.
namespace vk {
constexpr int Tab = 9, Return = 13, Pause = 19, Escape = 27, Space = 32, Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int F1 = 112, F5 = 116, F6 = 117, F9 = 120, F11 = 122, F12 = 123;
constexpr int Add = 107, Subtract = 109, OemPlus = 187, OemMinus = 189;
}  // namespace vk

}  // namespace platform
