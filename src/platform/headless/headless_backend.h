// The headless backend: the stand-in for a toolkit that tests and the
// headless runner use, and the backend in force until the program installs
// another. Windows exist only as the platform layer's records; what the
// program shows (presents, message boxes) is kept so that a test can look
// at it, and modal dialogs are answered for the user.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

// The headless backend keeps what the program showed so that tests and the
// runner can look at it.
//
// Dialogs: when a modal dialog waits with nothing queued, the next entry of
// DialogAnswers is called with the dialog (it may look at the controls and
// post messages, for example a click on a button); with no answer left the
// dialog gets MsgClose, as if its close box had been clicked. The file
// dialog takes the next entry of FileAnswers (an empty text: cancelled); with
// none left it is cancelled; lists to choose from take ListAnswers alike.
// Message boxes are recorded and confirmed at once, after OnMessageBox (if
// set) has seen them.
class HeadlessBackend : public Backend {
 public:
  void Present(Window& window, const FastDib& dib, int x, int y) override;
  void MessageBox(Window* owner, const std::string& text, const std::string& caption) override;
  void ModalIdle(Window* modal) override;
  bool OpenFileDialog(Window* owner, const OpenFileOptions& options, std::string& path) override;
  bool ChooseFromList(Window* owner, const std::string& title, const std::string& text,
                      const std::vector<std::string>& items, size_t& chosen) override;
  void SetForeground(Window& window) override { Foreground = &window; }

  std::deque<std::function<void(Window* dialog)>> DialogAnswers;
  std::deque<std::string> FileAnswers;
  std::vector<OpenFileOptions> FileDialogs;  // what each file dialog was asked
  // Lists to choose from: the next entry of ListAnswers is the index chosen
  // (-1: cancelled); with none left the list is cancelled. Each list asked
  // for is kept.
  std::deque<int> ListAnswers;
  struct List {
    std::string Title;
    std::string Text;
    std::vector<std::string> Items;
  };
  std::vector<List> Lists;
  std::function<void(const std::string& text, const std::string& caption)> OnMessageBox;
  Window* Foreground = nullptr;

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

}  // namespace platform
